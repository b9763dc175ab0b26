// The drive tabs on a drive table of a (removable), c and a CD-ROM d, with the main window's
// composition: a left panel holding the tree and, below it, the strip bound to it.
#include <cstdio>
#include <filesystem>
#include "nav/tabdrive.h"
#include "nav_support.h"
#include "platform/dos/drives.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/filectrl.h"

namespace {

// Runs a drive tab strip over small drive tables kept in a temporary directory and checks the tabs
// it shows, the one it selects, and how a pick moves the tree or directory list bound to it.
// Set-up installs the table and makes c:\icons current; a test then reads this form text or builds
// its controls by hand, and showing the form creates the windows, which is when the tabs are
// filled. Clicks and keys go through the widgets, and the outcome is read back from the controls
// and GetDir. LastGoodTab is static, so it belongs to the class and not to one strip.
const char* const kPanelDefinition = "object F: TForm\n"
                                     "  object LeftPanel: TPanel\n"
                                     "    Left = 0\n"
                                     "    Top = 0\n"
                                     "    Width = 129\n"
                                     "    Height = 246\n"
                                     "    Align = alLeft\n"
                                     "    BevelOuter = bvLowered\n"
                                     "    object SrcDir: TDirTree\n"
                                     "      Left = 1\n"
                                     "      Top = 1\n"
                                     "      Width = 127\n"
                                     "      Height = 223\n"
                                     "      Align = alClient\n"
                                     "      Options = []\n"
                                     "      Font.Color = clBlue\n"
                                     "      Font.Height = -12\n"
                                     "      Font.Name = 'Arial'\n"
                                     "      Font.Style = [fsBold]\n"
                                     "      ParentFont = False\n"
                                     "    end\n"
                                     "    object SrcDrive: TTabDrive\n"
                                     "      Left = 1\n"
                                     "      Top = 224\n"
                                     "      Width = 127\n"
                                     "      Height = 21\n"
                                     "      Align = alBottom\n"
                                     "      Font.Height = -11\n"
                                     "      Font.Name = 'MS Sans Serif'\n"
                                     "      ParentFont = False\n"
                                     "      Tabs.Strings = (' a ' ' c ' ' d ' ' e ' ' f ' ' g ')\n"
                                     "      TabIndex = 1\n"
                                     "      DirTreeBox = SrcDir\n"
                                     "      SnapOnDirBox = True\n"
                                     "      OnDriveNotReady = DriveNotReady\n"
                                     "    end\n"
                                     "  end\n"
                                     "end\n";

struct TabTest : NavFixture {
    void SetUp() override
    {
        NavFixture::SetUp();
        tmp.mkdir("a");
        tmp.mkdir("c/icons");
        tmp.mkdir("d/disc");
        // An entry is letter=host directory with an optional kind after a colon, and semicolons
        // part the entries; c has no kind and comes out as DRIVE_FIXED. The slash binds tighter
        // than the plus, so each path is joined before the text around it.
        useDrives("a=" + tmp / "a" + ":removable;c=" + tmp / "c" + ";d=" + tmp / "d" + ":cdrom");
        // Gives c a current directory other than its root, so a test can tell a drive's own
        // directory from a plain jump to the root.
        ChDir("c:\\icons");
        form->Handlers.AddFunction<void(TObject*)>("DriveNotReady", [this](TObject*) { ++notReady; });
    }
    void readPanelForm()
    {
        ReadComponentText(*form, kPanelDefinition, "tabs.frm");
        panel = dynamic_cast<TPanel*>(form->FindComponent("LeftPanel"));
        tree = dynamic_cast<TDirTree*>(form->FindComponent("SrcDir"));
        strip = dynamic_cast<TTabDrive*>(form->FindComponent("SrcDrive"));
        // A cast gives null when the name is missing or the class differs. googletest's fatal
        // assertions need a void function, so the helper hands its results over in members.
        ASSERT_TRUE(panel && tree && strip);
        strip->OnClick = [this](TObject*) { ++clicks; };
    }
    std::vector<std::string> tabTexts() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < strip->Tabs()->Count(); ++i)
            out.push_back(strip->Tabs()->Get(i));
        return out;
    }
    void clickTab(int index)
    {
        const TRect r = strip->ItemRect(index);
        ASSERT_FALSE(r.IsEmpty()) << "tab " << index << " does not show";
        QTest::mouseClick(W(strip), Qt::LeftButton, {},
                          QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    }

    TPanel* panel = nullptr;
    TTabDrive* strip = nullptr;
    int notReady = 0;
    int clicks = 0;
};

TEST_F(TabTest, WindowCreationReplacesTheStoredTabsWithTheDrivesFound)
{
    readPanelForm();
    EXPECT_EQ(strip->Tabs()->Count(), 6) << "stored tabs stay until the window is created";
    EXPECT_EQ(strip->DirTreeBox(), tree);
    EXPECT_TRUE(strip->SnapOnDirBox());
    ShowAndWait(form);

    EXPECT_EQ(tabTexts(), (std::vector<std::string>{" a ", " c ", " d "}));
    EXPECT_EQ(strip->TabDriveKind(0), DRIVE_REMOVABLE);
    EXPECT_EQ(strip->TabDriveKind(1), DRIVE_FIXED);
    EXPECT_EQ(strip->TabDriveKind(2), DRIVE_CDROM);
    EXPECT_EQ(strip->TabIndex(), 1);
    EXPECT_EQ(TTabDrive::LastGoodTab, 1);
    EXPECT_EQ(tree->Drive(), 'c');
    EXPECT_EQ(tree->Directory(), "c:\\icons");
    // The strip moved its panel: the panel keeps its aligned place and takes the tree's width.
    EXPECT_EQ(panel->Left(), 0);
    EXPECT_EQ(panel->Top(), 0);
    EXPECT_EQ(panel->Width(), 127);
}

TEST_F(TabTest, PickingDrivesAndANotReadyOne)
{
    readPanelForm();
    ShowAndWait(form);
    // Drops any clicks counted while the window was being created, so the counts below come from
    // the picks alone.
    clicks = 0;

    clickTab(2);
    EXPECT_EQ(strip->TabIndex(), 2);
    EXPECT_EQ(strip->DriveLetter(), 'd');
    EXPECT_EQ(tree->Drive(), 'd');
    EXPECT_EQ(tree->Directory(), "d:\\");
    // Drive number 0 asks for the current drive, so this shows that the pick changed it for the
    // whole program and not just in the tree.
    EXPECT_EQ(GetDir(0), "D:\\");
    EXPECT_EQ(TTabDrive::LastGoodTab, 2);
    EXPECT_EQ(clicks, 1);

    // The tab already selected runs nothing.
    clickTab(2);
    EXPECT_EQ(clicks, 1);

    // The floppy's directory is gone: not ready, back to the last good tab, the tree stays.
    std::filesystem::remove_all(tmp / "a");
    // The strip was filled while the directory existed, so tab 0 is still there to click and the
    // failure comes with the pick.
    clickTab(0);
    EXPECT_EQ(notReady, 1);
    EXPECT_EQ(strip->TabIndex(), 2);
    EXPECT_EQ(strip->DriveLetter(), 'd');
    EXPECT_EQ(tree->Drive(), 'd');
    EXPECT_EQ(tree->Directory(), "d:\\");
    EXPECT_EQ(clicks, 2) << "the return to the last good tab clicks once";

    // Keys pick tabs as well.
    QTest::keyClick(W(strip), Qt::Key_Left);
    EXPECT_EQ(strip->TabIndex(), 1);
    EXPECT_EQ(tree->Directory(), "c:\\icons") << "drive c kept its own current directory";
}

TEST_F(TabTest, WithoutATabForTheCurrentDriveTheLastTabIsSelected)
{
    // The drive view always has a tab for its current drive, so the rule is checked on the list.
    TStringList tabs;
    for (const char* t : {" a ", " c ", " d "})
        tabs.Add(t);
    // The letter matches in either case: C finds the tab with c at index 1.
    EXPECT_EQ(TTabDrive::TabOfDrive(tabs, 'C'), 1);
    EXPECT_EQ(TTabDrive::TabOfDrive(tabs, 'd'), 2);
    // No tab has e, so the answer is the last index, 3 - 1 = 2.
    EXPECT_EQ(TTabDrive::TabOfDrive(tabs, 'E'), 2);
    tabs.Insert(0, " e ");
    EXPECT_EQ(TTabDrive::TabOfDrive(tabs, 'H'), 3);
    EXPECT_EQ(TTabDrive::TabOfDrive(tabs, 'e'), 0);
    tabs.Clear();
    // An empty list has no last tab; the result is -1, which must not be used as an index.
    EXPECT_EQ(TTabDrive::TabOfDrive(tabs, 'C'), -1);

    // On a window, the current drive b (not the first) is the one selected.
    tmp.mkdir("b");
    // Replaces the fixture's table: e borrows the host directory of d, and b sits in the middle,
    // so index 1 can be neither the first tab nor the fallback to the last.
    useDrives("a=" + tmp / "a" + ":removable;b=" + tmp / "b" + ";e=" + tmp / "d" + ":network");
    ChDir("b:\\");
    strip = new TTabDrive(form);
    strip->SetParent(form);
    strip->SetBounds(0, 0, 200, 21);
    ShowAndWait(form);
    EXPECT_EQ(tabTexts(), (std::vector<std::string>{" a ", " b ", " e "}));
    EXPECT_EQ(strip->TabIndex(), 1);
    EXPECT_EQ(strip->DriveLetter(), 'b');
    EXPECT_EQ(TTabDrive::LastGoodTab, 1);
    EXPECT_EQ(TTabDrive::FillDirectory, "B:\\");
}

TEST_F(TabTest, BindingOneControlUnbindsTheOther)
{
    tree = new TDirTree(form);
    tree->SetParent(form);
    tree->SetBounds(1, 1, 127, 223);
    auto* list = new TDirectoryListBox(form);
    list->SetParent(form);
    list->SetBounds(140, 1, 127, 223);
    strip = new TTabDrive(form);
    strip->SetParent(form);
    strip->SetBounds(0, 300, 200, 21);

    // Only a binding to a real control drops the other one: tree, then list, then tree again
    // leaves just the tree, and a null list changes nothing for it.
    strip->SetDirTreeBox(tree);
    strip->SetDirList(list);
    EXPECT_EQ(strip->DirList(), list);
    EXPECT_EQ(strip->DirTreeBox(), nullptr);
    strip->SetDirTreeBox(tree);
    EXPECT_EQ(strip->DirTreeBox(), tree);
    EXPECT_EQ(strip->DirList(), nullptr);
    strip->SetDirList(nullptr);
    EXPECT_EQ(strip->DirTreeBox(), tree) << "clearing one leaves the other";

    // With the list bound, a pick switches the list and leaves the tree alone.
    strip->SetDirList(list);
    ShowAndWait(form);
    // The tree has to start on c, or the last check would prove nothing.
    ASSERT_EQ(tree->Drive(), 'c');
    clickTab(2);
    EXPECT_EQ(list->Drive(), 'D');
    EXPECT_EQ(tree->Drive(), 'c');
}

TEST_F(TabTest, SnapsBelowTheBoundTree)
{
    tree = new TDirTree(form);
    tree->SetParent(form);
    tree->SetBounds(1, 1, 127, 223);
    strip = new TTabDrive(form);
    strip->SetParent(form);
    strip->SetBounds(40, 300, 200, 21);
    strip->SetDirTreeBox(tree);
    strip->SetSnapOnDirBox(true);
    // Snapping acts at once, before a window exists. Top is the tree's 1 + 223 = 224, left and
    // width come from the tree, and the strip keeps its own height.
    EXPECT_EQ(strip->Top(), 224);
    EXPECT_EQ(strip->Left(), 1);
    EXPECT_EQ(strip->Width(), 127);
    EXPECT_EQ(strip->Height(), 21);

    // Off, nothing moves; glyphs change nothing that shows.
    strip->SetSnapOnDirBox(false);
    tree->SetTop(50);
    // Binding the tree again gives the strip a chance to snap; if it still did, it would land at
    // 50 + 223 = 273.
    strip->SetDirTreeBox(tree);
    EXPECT_EQ(strip->Top(), 224);
    ShowAndWait(form);
    const QImage before = Grab(strip);
    strip->SetUseGlyphs(true);
    EXPECT_TRUE(strip->UseGlyphs());
    EXPECT_EQ(Grab(strip), before);
}

TEST_F(TabTest, DriveKindsAndReadiness)
{
    tmp.mkdir("n");
    tmp.mkdir("r");
    useDrives("a=" + tmp / "a" + ":removable;c=" + tmp / "c" + ";d=" + tmp / "d" + ":cdrom;n=" + tmp / "n" +
              ":network;r=" + tmp / "r" + ":ramdisk");
    // n counts letters from a = 0, so 13 is n, 17 is r and 25 is z. The table lists neither b nor
    // z, and both come out as unknown.
    const struct {
        int n;
        int kind;
    } cases[] = {{0, DRIVE_REMOVABLE}, {1, DRIVE_UNKNOWN},  {2, DRIVE_FIXED},   {3, DRIVE_CDROM},
                 {13, DRIVE_REMOTE},   {17, DRIVE_RAMDISK}, {25, DRIVE_UNKNOWN}};
    for (const auto& c : cases)
        EXPECT_EQ(TTabDrive::GetDriveKind(c.n), c.kind) << "drive " << static_cast<char>('a' + c.n);

    const unsigned outer = SEM_NOOPENFILEERRORBOX;
    // SetErrorMode returns the mode it replaces. Setting a known nonzero mode first lets the last
    // call both restore the saved mode and report what the readiness checks left behind.
    const unsigned saved = SetErrorMode(outer);
    EXPECT_TRUE(TTabDrive::IsDriveReady('c'));
    EXPECT_TRUE(TTabDrive::IsDriveReady('N'));
    EXPECT_FALSE(TTabDrive::IsDriveReady('b'));
    std::filesystem::remove_all(tmp / "r");
    EXPECT_FALSE(TTabDrive::IsDriveReady('r'));
    EXPECT_EQ(SetErrorMode(saved), outer) << "the error mode is put back";
}

} // namespace
