// Moving between drives and directories in the main window as a user does: tabs picked with the
// mouse (scrolling the strip when the drives do not fit), a press on the tree dragged out of it,
// and a drive whose directory went away meanwhile. After each move the grid shows the tree's
// directory.
#include <filesystem>
#include "app_support.h"
#include "app/mygrid.h"
#include "nav/dirtree.h"
#include "nav/tabdrive.h"
#include "platform/ui/ui_support.h"

namespace {

struct Navigation : MainFormFixture {
    // Eight drives, each root holding one icon named after its letter; c: also has c:\icons.
    void SetUp() override
    {
        MainFormFixture::SetUp();
        std::string driveTable;
        for (char letter : std::string(kLetters)) {
            const std::string dir(1, letter);
            tmp.write(dir + "/" + dir + ".ico", SolidIcon(0xFF0000FF));
            driveTable += std::string(driveTable.empty() ? "" : ";") + letter + "=" + (tmp / dir);
        }
        tmp.write("c/icons/inside.ico", SolidIcon(0xFF00FF00));
        env.reset();
        env = std::make_unique<testutil::ScopedEnv>("PIXMORPH_DRIVES", driveTable);
        ReloadDriveTable();
        Settings("[General]\nSrcDirectory=c:\\icons\n");
        Start();
        strip = dynamic_cast<TTabDrive*>(form->FindComponent("SrcDrive"));
        ASSERT_NE(strip, nullptr);
    }
    void clickAt(TControl* c, int x, int y)
    {
        QTest::mouseClick(W(c), Qt::LeftButton, {}, QPoint(x, y));
        QApplication::processEvents();
    }
    // Scrolls the strip with its arrow buttons until the tab shows, then clicks it.
    void pickTab(int index)
    {
        for (int guard = 0; strip->ItemRect(index).IsEmpty() && guard < 30; ++guard) {
            const TRect s = strip->ScrollerRect();
            ASSERT_FALSE(s.IsEmpty()) << "tab " << index << " hidden without a scroller";
            const int half = s.Width() / 2;
            const bool right = index >= strip->FirstIndex();
            clickAt(strip, right ? s.Right - half / 2 : s.Left + half / 2, (s.Top + s.Bottom) / 2);
        }
        const TRect r = strip->ItemRect(index);
        ASSERT_FALSE(r.IsEmpty()) << "tab " << index << " cannot be scrolled into view";
        clickAt(strip, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    int tabOf(char letter) const { return TTabDrive::TabOfDrive(*strip->Tabs(), letter); }

    static constexpr const char* kLetters = "acdefgmx";
    TTabDrive* strip = nullptr;
};

TEST_F(Navigation, EveryDriveCanBePickedByMouseAndTheGridShowsIt)
{
    ASSERT_EQ(strip->Tabs()->Count(), 8);
    EXPECT_FALSE(strip->ScrollerRect().IsEmpty()) << "eight tabs do not fit in the left panel";
    EXPECT_EQ(Names(), std::vector<std::string>{"inside"});
    // From the last drive back to the first and forth again: every pick is a root but c:'s.
    std::string order = "xmgfedac";
    order += "cdefgmx";
    for (char letter : order) {
        pickTab(tabOf(letter));
        const std::string root = std::string(1, letter) + ":\\";
        const std::string dir = letter == 'c' ? "c:\\icons" : root;
        EXPECT_EQ(strip->TabIndex(), tabOf(letter));
        EXPECT_FALSE(strip->ItemRect(strip->TabIndex()).IsEmpty()) << "the current tab shows";
        EXPECT_EQ(form->SrcDir->Directory(), dir);
        EXPECT_EQ(form->SourceDir, dir);
        EXPECT_EQ(Names(), std::vector<std::string>{letter == 'c' ? "inside" : std::string(1, letter)})
            << dir;
        EXPECT_NE(Status().find(dir), std::string::npos) << Status();
    }
}

TEST_F(Navigation, ACurrentTabOutOfViewIsScrolledBackByKeys)
{
    pickTab(tabOf('x'));
    // Scrolling shows other tabs; moving the selection brings it back into view.
    while (strip->FirstIndex() > 0)
        clickAt(strip, strip->ScrollerRect().Left + 3, strip->ScrollerRect().Top + 6);
    EXPECT_TRUE(strip->ItemRect(tabOf('x')).IsEmpty());
    strip->SetFocus();
    QTest::keyClick(W(strip), Qt::Key_Left);
    QApplication::processEvents();
    EXPECT_EQ(strip->TabIndex(), tabOf('m'));
    EXPECT_FALSE(strip->ItemRect(tabOf('m')).IsEmpty());
    EXPECT_EQ(Names(), std::vector<std::string>{"m"});
}

TEST_F(Navigation, ADriveWhoseDirectoryWasRemovedOpensAtTheNearestParent)
{
    tmp.write("d/setup/deep/s.ico", SolidIcon(0xFF0000FF));
    pickTab(tabOf('d'));
    form->SrcDir->SetDirectory("d:\\setup\\deep");
    form->SrcDirClick(form->SrcDir);
    EXPECT_EQ(Names(), std::vector<std::string>{"s"});
    pickTab(tabOf('c'));
    std::filesystem::remove_all(tmp / "d/setup/deep");
    pickTab(tabOf('d'));
    EXPECT_EQ(form->SrcDir->Directory(), "d:\\setup");
    EXPECT_EQ(Names(), std::vector<std::string>{});
    EXPECT_NE(Status().find("d:\\setup"), std::string::npos) << Status();
    pickTab(tabOf('c'));
    std::filesystem::remove_all(tmp / "d/setup");
    pickTab(tabOf('d'));
    EXPECT_EQ(form->SrcDir->Directory(), "d:\\");
    EXPECT_EQ(Names(), std::vector<std::string>{"d"});
}

} // namespace
