#pragma once
// Shared by the tests of the edit, list and dialog controls: a temporary tree mapped as drives
// c: and d: through PIXMORPH_DRIVES, and answering a dialog once it is up.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QTimer>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include "platform/dos/dosfs.h"
#include "platform/dos/drives.h"
#include "platform/ui/dialogs.h"
#include "support/testutil.h"
#include "ui_support.h"

// c:\ holds icons\ (a.bmp, B.BMP, c.ico, .hidden.bmp), Work\ and zeta\; d:\ holds out\ (old.bmp,
// notes.txt) and out\sub\. Drive c: is current, at its root.
struct DriveTreeFixture : ::testing::Test {
    testutil::TempDir tmp;
    std::unique_ptr<testutil::ScopedEnv> env;
    std::string oldCwd;

    void SetUp() override
    {
        App();
        char buf[PATH_MAX];
        oldCwd = getcwd(buf, sizeof buf) ? buf : "/";
        tmp.write("c/icons/a.bmp", "a");
        tmp.write("c/icons/B.BMP", "b");
        tmp.write("c/icons/c.ico", "c");
        tmp.write("c/icons/.hidden.bmp", "h");
        tmp.mkdir("c/Work");
        tmp.mkdir("c/zeta");
        tmp.write("d/out/old.bmp", "o");
        tmp.write("d/out/notes.txt", "n");
        tmp.mkdir("d/out/sub");
        env = std::make_unique<testutil::ScopedEnv>("PIXMORPH_DRIVES",
                                                    "c=" + (tmp / "c") + ";d=" + (tmp / "d"));
        ReloadDriveTable();
        ChDir("C:\\");
    }
    void TearDown() override
    {
        QApplication::processEvents();
        if (chdir(oldCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << oldCwd;
        env.reset();
        ReloadDriveTable();
    }
};

// Runs `answer` once a dialog of ours with that caption is the active modal window.
inline void WhenDialog(const std::string& caption, std::function<void(TForm*)> answer)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, caption, answer] {
        TForm* f = ActiveDialog();
        if (f && f->Caption() == caption && W(f)->isVisible()) {
            timer->stop();
            timer->deleteLater();
            answer(f);
        }
    });
    timer->start(10);
}

template <class T> T* Child(TForm* form, const char* name)
{
    auto* c = dynamic_cast<T*>(form->FindComponent(name));
    EXPECT_NE(c, nullptr) << "no " << name;
    return c;
}

inline void ClickControl(TControl* c)
{
    QTest::mouseClick(W(c), Qt::LeftButton);
}
inline void Type(TControl* c, const char* text)
{
    QTest::keyClicks(W(c), text);
}
inline void Press(TControl* c, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(W(c), key, mods);
}
// A double click as the system delivers it: press, release, the double-click press, release.
inline void DoubleClick(TControl* c, QPoint p)
{
    QTest::mouseClick(W(c), Qt::LeftButton, {}, p);
    QTest::mouseDClick(W(c), Qt::LeftButton, {}, p);
    QTest::mouseRelease(W(c), Qt::LeftButton, {}, p);
}
