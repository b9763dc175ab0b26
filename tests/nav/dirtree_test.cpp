// The directory tree on temporary drives: going to directories and drives, lazy reading, the
// order of children, what is left out, pictures and errors.
#include <algorithm>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include "nav_support.h"

namespace {

using TreeTest = NavFixture;

TEST_F(TreeTest, WindowCreationShowsTheCurrentDriveRootUnread)
{
    tmp.mkdir("c/work/sub");
    showTree();
    EXPECT_EQ(tree->Drive(), 'c');
    EXPECT_EQ(tree->Directory(), "c:\\");
    ASSERT_EQ(tree->ItemCount(), 1);
    EXPECT_EQ(tree->Items(1)->Text(), "c:");
    EXPECT_EQ(tree->SelectedItem(), 1);
    EXPECT_FALSE(tree->Items(1)->Expanded());
    EXPECT_EQ(tree->Perform(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS);
    EXPECT_EQ(tree->Options(), 0u);

    // Expanding reads one level, and the expand event comes after the reading.
    int childrenSeen = -1;
    tree->OnExpand = [&](TObject*, int index) { childrenSeen = static_cast<int>(childTexts(index).size()); };
    QTest::keyClick(W(tree), Qt::Key_Plus);
    EXPECT_EQ(childTexts(1), (std::vector<std::string>{"work"}));
    EXPECT_EQ(childrenSeen, 1);
    EXPECT_EQ(tree->ItemCount(), 2) << "sub is read only when work is expanded";
}

TEST_F(TreeTest, SetDirectoryForms)
{
    tmp.mkdir("c/work/sub");
    tmp.mkdir("c/Windows");
    tmp.mkdir("d/pics");
    showTree();
    struct Case {
        std::string before; // a directory to go to first ("" for none)
        std::string given;
        std::string held;
        std::string dosCwd;
    };
    const Case cases[] = {
        {"", "c:\\work\\sub", "c:\\work\\sub", "C:\\work\\sub"},
        {"", "C:\\WORK\\", "c:\\work", "C:\\work"},            // trailing backslash dropped
        {"c:\\work", "sub", "c:\\work\\sub", "C:\\work\\sub"}, // relative to the current directory
        {"c:\\work\\sub", "..\\..\\windows", "c:\\windows", "C:\\Windows"},
        {"c:\\work", "c:\\", "c:\\", "C:\\"}, // a root keeps its backslash
        {"c:\\work", "c:", "c:\\", "C:\\"},   // drive and colon: that drive's root
        {"", "d:\\PICS", "d:\\pics", "D:\\pics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        if (!c.before.empty())
            tree->SetDirectory(c.before);
        tree->SetDirectory(c.given);
        EXPECT_EQ(tree->Directory(), c.held);
        EXPECT_EQ(GetDir(0), c.dosCwd);
        EXPECT_EQ(hostCwd(), DosToHost(c.dosCwd));
        EXPECT_EQ(tree->Drive(), c.held[0]);
        EXPECT_EQ(tree->Items(1)->Text(), c.held.substr(0, 2));
        // The selected node is the directory (the drive node stands for the root).
        EXPECT_EQ(selectedPath(), c.held.size() == 3 ? c.held.substr(0, 2) : c.held);
    }
}

TEST_F(TreeTest, TheSameDirectoryInAnotherSpellingChangesNothing)
{
    tmp.mkdir("c/windows");
    showTree();
    std::vector<std::string> events;
    tree->OnChange = [&](TObject*) { events.push_back("change " + tree->Directory()); };
    tree->OnClick = [&](TObject*) { events.push_back("click " + tree->Directory()); };
    tree->SetDirectory("C:\\WINDOWS");
    EXPECT_EQ(tree->Directory(), "c:\\windows");
    // The directory is stored before the selection moves, so every event sees the new one; the
    // row change clicks once.
    EXPECT_EQ(events,
              (std::vector<std::string>{"change c:\\windows", "click c:\\windows", "change c:\\windows"}));
    events.clear();
    tree->SetDirectory("c:\\windows");
    tree->SetDirectory("c:\\windows\\");
    EXPECT_TRUE(events.empty());
}

TEST_F(TreeTest, SetDriveGoesToTheDrivesOwnCurrentDirectory)
{
    tmp.mkdir("d/pics/small");
    ChDir("d:\\pics\\small"); // d keeps this as its current directory
    ChDir("c:\\");
    showTree();
    tree->SetDrive('d');
    EXPECT_EQ(tree->Drive(), 'd');
    EXPECT_EQ(tree->Directory(), "d:\\pics\\small");
    EXPECT_EQ(GetDir(0), "D:\\pics\\small");
    EXPECT_EQ(selectedPath(), "d:\\pics\\small");
    EXPECT_EQ(tree->Items(1)->Text(), "d:");

    // The same drive in the other case, or no letter, is ignored.
    const int items = tree->ItemCount();
    tree->SetDrive('D');
    tree->SetDrive('1');
    EXPECT_EQ(tree->Directory(), "d:\\pics\\small");
    EXPECT_EQ(tree->ItemCount(), items);

    tree->SetDrive('c');
    EXPECT_EQ(tree->Directory(), "c:\\");
    // Whereas "d:" goes to the root of d.
    tree->SetDirectory("d:");
    EXPECT_EQ(tree->Directory(), "d:\\");
    EXPECT_EQ(GetDir(4), "D:\\");
}

TEST_F(TreeTest, ChildrenAreSortedBytewiseByTheirConvertedNames)
{
    std::vector<std::string> names{"Zeta", "_under", "9nine", "alpha", "Alp", "beta2", "beta10", "~tilde"};
    std::mt19937 rng(7);
    for (int i = 0; i < 40; ++i) {
        std::string n(1, static_cast<char>('a' + rng() % 26));
        for (int k = 0; k < static_cast<int>(rng() % 6); ++k)
            n += "abcdefghijklmnopqrstuvwxyz0123456789_"[rng() % 37];
        if (std::find(names.begin(), names.end(), n) == names.end() && n != "alp")
            names.push_back(n);
    }
    for (const std::string& n : names)
        tmp.mkdir("c/" + n);
    // Left out: plain files, dot names, hidden directories.
    tmp.write("c/afile.txt", "x");
    tmp.mkdir("c/.hidden");
    showTree();
    tree->Items(1)->Expand();

    std::vector<std::string> expected;
    for (const std::string& n : names)
        expected.push_back(LowerCase(n));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(childTexts(1), expected);
    EXPECT_EQ(childTexts(1).front(), "9nine");
    EXPECT_LT(std::find(expected.begin(), expected.end(), "_under"),
              std::find(expected.begin(), expected.end(), "alp"));
    EXPECT_LT(std::find(expected.begin(), expected.end(), "alp"),
              std::find(expected.begin(), expected.end(), "alpha"));

    // A node is read once per build: a directory made later does not show until a rebuild.
    tmp.mkdir("c/aaa");
    tree->Items(1)->Collapse();
    tree->Items(1)->Expand();
    EXPECT_EQ(childTexts(1), expected);
    tree->BuildTree();
    tree->Items(1)->Expand();
    EXPECT_EQ(childTexts(1).size(), expected.size() + 1);
}

TEST_F(TreeTest, TextCaseSpellsNamesFromDisk)
{
    tmp.mkdir("c/MixedCase/Inner");
    showTree();
    tree->SetTextCase(tcUpperCase);
    EXPECT_EQ(tree->Items(1)->Text(), "C:");
    tree->SetDirectory("c:\\mixedcase\\inner");
    EXPECT_EQ(tree->Directory(), "C:\\MIXEDCASE\\INNER");
    EXPECT_EQ(selectedPath(), "C:\\MIXEDCASE\\INNER");

    // As is: the directory and drive come from the system unconverted.
    tree->SetTextCase(tcAsIs);
    EXPECT_EQ(tree->Drive(), 'C');
    EXPECT_EQ(tree->Directory(), "C:\\MixedCase\\Inner");
    EXPECT_EQ(selectedPath(), "C:\\MixedCase\\Inner");
}

TEST_F(TreeTest, LetterCaseBeyondAscii)
{
    tmp.mkdir("c/Ärger/ünïcödé");
    showTree();
    // Any spelling reaches the directory; the tree shows it in lower case by Unicode's rules.
    tree->SetDirectory("c:\\ÄRGER\\ÜNÏCÖDÉ");
    EXPECT_EQ(tree->Directory(), "c:\\ärger\\ünïcödé");
    EXPECT_EQ(selectedPath(), "c:\\ärger\\ünïcödé");
    EXPECT_EQ(hostCwd(), tmp / "c/Ärger/ünïcödé");
    tree->SetTextCase(tcUpperCase);
    tree->SetDirectory("c:\\ärger");
    EXPECT_EQ(tree->Directory(), "C:\\ÄRGER");
    EXPECT_EQ(selectedPath(), "C:\\ÄRGER");
}

TEST_F(TreeTest, PictureRule)
{
    tmp.mkdir("c/deep/inner");
    tmp.mkdir("c/empty");
    tmp.mkdir("c/dotonly/.git"); // a dot name does not count as a subdirectory
    tmp.write("c/withfile/file.txt", "x");
    showTree();
    tree->Items(1)->Expand();
    auto node = [&](const std::string& name) { return tree->GetTextItem(name); };
    EXPECT_EQ(tree->NodePicture(node("deep")), opHand);
    EXPECT_EQ(tree->NodePicture(node("empty")), opClosed);
    EXPECT_EQ(tree->NodePicture(node("dotonly")), opClosed);
    EXPECT_EQ(tree->NodePicture(node("withfile")), opClosed);
    tree->Items(node("deep"))->Expand();
    EXPECT_EQ(tree->NodePicture(node("deep")), opOpen);
    EXPECT_EQ(tree->NodePicture(node("inner")), opClosed);
    tree->Items(node("empty"))->Expand();
    EXPECT_EQ(tree->NodePicture(node("empty")), opClosed);
    EXPECT_FALSE(tree->Items(1)->HasSubdirs()) << "the drive node never gets the flag";
}

// What counts as a subdirectory for the expand mark, and what a read lists: the entry's kind is
// taken from the listing where the host gives it, so links and unusual entries must still be
// asked about, and a directory among many files must still be found.
TEST_F(TreeTest, ExpandMarkFollowsWhatAReadWouldList)
{
    tmp.mkdir("c/target");
    tmp.mkdir("c/linkonly");
    ASSERT_EQ(symlink((tmp / "c/target").c_str(), (tmp / "c/linkonly/tolink").c_str()), 0);
    tmp.mkdir("c/brokenlink");
    ASSERT_EQ(symlink((tmp / "c/nothere").c_str(), (tmp / "c/brokenlink/gone").c_str()), 0);
    tmp.mkdir("c/filelink");
    tmp.write("c/filelink/real.txt", "x");
    ASSERT_EQ(symlink((tmp / "c/filelink/real.txt").c_str(), (tmp / "c/filelink/link").c_str()), 0);
    tmp.mkdir("c/unaddressable/a:b"); // no DOS path names it
    tmp.mkdir("c/fifoonly");
    ASSERT_EQ(mkfifo((tmp / "c/fifoonly/pipe").c_str(), 0600), 0);
    for (int i = 0; i < 3000; ++i)
        tmp.write("c/late/f" + std::to_string(i) + ".ico", "x");
    tmp.mkdir("c/late/sub");
    for (int i = 0; i < 3000; ++i)
        tmp.write("c/filesonly/f" + std::to_string(i) + ".ico", "x");
    showTree();
    tree->Items(1)->Expand();
    const struct {
        const char* dir;
        bool marked;
        std::vector<std::string> children;
    } cases[] = {
        {"linkonly", true, {"tolink"}}, {"brokenlink", false, {}}, {"filelink", false, {}},
        {"unaddressable", false, {}},   {"fifoonly", false, {}},   {"late", true, {"sub"}},
        {"filesonly", false, {}},
    };
    for (const auto& c : cases) {
        const int node = tree->GetTextItem(c.dir);
        ASSERT_GT(node, 0) << c.dir;
        EXPECT_EQ(tree->Items(node)->HasSubdirs(), c.marked) << c.dir;
        tree->Items(node)->Expand();
        EXPECT_EQ(childTexts(node), c.children) << c.dir;
    }
}

TEST_F(TreeTest, DirectoriesTheTreeCannotReach)
{
    tmp.mkdir("c/.hid/sub");
    tmp.mkdir("c/work");
    showTree();
    tree->SetDirectory("c:\\work");
    const int items = tree->ItemCount();

    // A hidden last component: the working directory has changed before the selection fails.
    EXPECT_EQ(messageOf([&] { tree->SetDirectory("c:\\.hid"); }), "Invalid selection");
    EXPECT_EQ(GetDir(0), "C:\\.hid");
    EXPECT_EQ(tree->Directory(), "c:\\.hid");
    // A hidden inner component.
    EXPECT_EQ(messageOf([&] { tree->SetDirectory("c:\\.hid\\sub"); }), "Outline index not found");

    // A directory that does not exist: the input/output error, the new text kept, nodes as they were.
    int code = 0;
    try {
        tree->SetDirectory("c:\\nothere");
    } catch (const EInOutError& e) {
        code = e.ErrorCode;
    }
    EXPECT_EQ(code, dePathNotFound);
    EXPECT_EQ(tree->Directory(), "c:\\nothere");
    EXPECT_EQ(tree->ItemCount(), items);

    // A drive without a directory behind it.
    EXPECT_NE(errorCodeOf([&] { tree->SetDrive('q'); }), 0);
    EXPECT_EQ(tree->Drive(), 'q');
}

TEST_F(TreeTest, APathLongerThanTheLimitIsRefusedNotCut)
{
    // 3 + 8 * 9 = 75 characters fit; one more level does not.
    std::string rel = "c";
    std::string dos = "c:";
    for (int i = 0; i < 8; ++i) {
        rel += "/dir" + std::to_string(i) + "xxxx";
        dos += "\\dir" + std::to_string(i) + "xxxx";
    }
    tmp.mkdir(rel + "/longer");
    showTree();
    tree->SetDirectory(dos);
    EXPECT_EQ(tree->Directory(), dos);
    const std::string tooLong = dos + "\\longer";
    ASSERT_GT(tooLong.size(), 79u);
    EXPECT_EQ(errorCodeOf([&] { tree->SetDirectory(tooLong); }), dePathNotFound);
    EXPECT_EQ(tree->Directory(), dos);
    EXPECT_EQ(errorCodeOf([&] { tree->SetDirectory("longer"); }), dePathNotFound);
    EXPECT_EQ(GetDir(0), UpperCase(dos.substr(0, 2)) + dos.substr(2));
}

} // namespace
