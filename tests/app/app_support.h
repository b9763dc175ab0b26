#pragma once
// Shared by the main window's tests: a temporary tree mapped as drive c: through PIXMORPH_DRIVES,
// a settings file beside it (pointed to by the settings-path hook), and the main window shown
// under the offscreen platform.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QTest>
#include <climits>
#include <memory>
#include <string>
#include <vector>
#include "app/aboutme.h"
#include "app/icomain.h"
#include "app/utils.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/drives.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "support/iconfactory.h"
#include "support/testutil.h"
#include "platform/ui/dialogs_support.h"

// A 32 x 32 4-bit icon of one colour all over.
inline std::vector<uint8_t> SolidIcon(uint32_t colour)
{
    return iconfactory::BuildIco({iconfactory::SolidEntry(32, 32, 4, colour)});
}

inline std::vector<uint8_t> SolidBmp(int w, int h, uint32_t colour)
{
    iconfactory::BmpImage b;
    b.Width = w;
    b.Height = h;
    b.Pixels.assign(static_cast<size_t>(w * h), colour);
    return iconfactory::BuildBmp(b);
}

struct MainFormFixture : ::testing::Test {
    testutil::TempDir tmp;
    std::unique_ptr<testutil::ScopedEnv> env;
    std::string oldCwd;
    TMainForm* form = nullptr;

    void SetUp() override
    {
        App();
        InstallMessageBoxDialog();
        char buf[PATH_MAX];
        oldCwd = getcwd(buf, sizeof buf) ? buf : "/";
        tmp.mkdir("c/icons");
        env = std::make_unique<testutil::ScopedEnv>("PIXMORPH_DRIVES", "c=" + (tmp / "c"));
        ReloadDriveTable();
        ChDir("C:\\");
        SetSettingsPathOverride(tmp / "pixmorph.ini");
    }
    void TearDown() override
    {
        CloseForm();
        // The about command makes the box on first use, owned by the application; a later test
        // makes its own of the same name.
        delete AboutBox;
        QApplication::processEvents();
        SetSettingsPathOverride("");
        if (chdir(oldCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << oldCwd;
        env.reset();
        ReloadDriveTable();
    }

    void Settings(const std::string& text) { tmp.write("pixmorph.ini", text); }

    // The main block's step: the window, made (with its own catalogue and flags) and shown.
    void Start()
    {
        form = new TMainForm(&App());
        ShowAndWait(form);
    }
    void CloseForm()
    {
        if (!form)
            return;
        form->Close();
        QApplication::processEvents();
        delete form;
        form = nullptr;
    }
    std::string Status() const { return form->BottomPanel->Caption(); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (int i = 0; form && form->AppState.Catalogue && i < form->AppState.Catalogue->Count(); ++i)
            out.push_back(form->AppState.Catalogue->Name(i));
        return out;
    }
};
