/*
 * Checks how DOS paths, drives and directories are carried out on a real host directory tree, by
 * comparing the DOS view with what the host file system holds. Each test runs on the DosTree
 * fixture, which maps c: and d: to fresh directories and starts at C:\. Current directories are
 * shared state: ChDir changes both the drive table and the process's working directory, so the
 * order of the ChDir calls decides what later relative paths mean. Failures are compared by DOS
 * error code through errorCodeOf, where 0 means that nothing was raised.
 */
#include "dos_fixture.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/files.h"
#include "platform/dos/shortstr.h"
#include "platform/dos/streams.h"

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

using DosPaths = DosTree;

namespace {

// The host's own view of the working directory. On failure it is empty, which matches no expected
// path.
std::string processCwd()
{
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? cwd : "";
}

} // namespace

TEST_F(DosPaths, ExpandFileNameFillsInDriveAndDirectory)
{
    tmp.mkdir("c/work/sub");
    tmp.mkdir("d/x");
    // Leaves c: at \work\sub and d: at \x; the bare "c:" then makes c: current again without
    // moving its directory.
    ChDir("c:\\work\\sub");
    ChDir("d:\\x");
    ChDir("c:");
    // Results come back in upper case, and a final backslash is kept. A path without a root starts
    // from the named drive's own directory, so "d:y" becomes D:\X\Y although c: is current.
    // Surplus ".." parts stop at the root. Drive e: is not mapped, yet its path expands, so
    // expansion does not need the drive to exist.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"icon.ico", "C:\\WORK\\SUB\\ICON.ICO"},
        {"..", "C:\\WORK"},
        {"..\\..\\..\\..", "C:\\"},
        {"\\a\\.\\b\\..\\c", "C:\\A\\C"},
        {"d:", "D:\\X"},
        {"d:\\x\\", "D:\\X\\"},
        {"d:y", "D:\\X\\Y"},
        {"c:foo", "C:\\WORK\\SUB\\FOO"},
        {"c:\\", "C:\\"},
        {"c:/work/Sub", "C:\\WORK\\SUB"},
        {"e:\\nowhere\\..\\z", "E:\\Z"},
        {"", "C:\\WORK\\SUB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandFileName(c.in), c.out) << "input: " << c.in;
}

TEST_F(DosPaths, EachDriveKeepsItsOwnCurrentDirectory)
{
    tmp.mkdir("c/one");
    tmp.mkdir("d/two/three");
    ChDir("c:\\one");
    ChDir("d:\\two\\three");
    // GetDir takes 0 for the current drive, 3 for c: and 4 for d:.
    EXPECT_EQ(GetDir(0), "D:\\two\\three");
    EXPECT_EQ(processCwd(), host("d/two/three"));

    ChDir("c:");
    EXPECT_EQ(GetDir(0), "C:\\one");
    EXPECT_EQ(GetDir(4), "D:\\two\\three");
    EXPECT_EQ(processCwd(), host("c/one"));

    // A relative change stays on the current drive; the other drive's directory stays put.
    ChDir("..");
    EXPECT_EQ(GetDir(3), "C:\\");
    ChDir("d:");
    EXPECT_EQ(GetDir(0), "D:\\two\\three");
    EXPECT_EQ(GetDir(3), "C:\\");

    // A drive whose directory was removed while another drive was current comes back at the
    // nearest parent that still exists.
    struct Case {
        const char* removed;
        const char* current;
    } cases[] = {{"d/two/three", "D:\\two"}, {"d/two", "D:\\"}};
    // Each round parks d: in the deep directory, switches to c:, removes part of the tree and
    // returns. Removing only "three" leads to D:\two; removing "two" as well leads to D:\.
    for (const Case& c : cases) {
        ChDir("d:\\two\\three");
        ChDir("c:");
        std::filesystem::remove_all(host(c.removed));
        ChDir("d:");
        EXPECT_EQ(GetDir(0), c.current) << c.removed;
        // Index 3 is the first character after "D:\". It is the terminating zero for the root,
        // which selects the host directory "d".
        EXPECT_EQ(processCwd(), host(c.current[3] ? "d/two" : "d")) << c.removed;
        // Restores the tree for the next round, which starts by entering this directory again.
        tmp.mkdir("d/two/three");
    }
    EXPECT_EQ(errorCodeOf([] { ChDir("d:\\gone"); }), 3) << "a named directory does not fall back";
}

TEST_F(DosPaths, ChangingToAnotherDrivesPathLeavesThatDriveThere)
{
    tmp.mkdir("d/deep");
    ChDir("d:\\deep");
    EXPECT_EQ(GetDir(0)[0], 'D');
    // A full path on another drive changes the current drive as well, but must not disturb where
    // d: stands.
    ChDir("c:\\");
    EXPECT_EQ(GetDir(4), "D:\\deep");
}

TEST_F(DosPaths, ChangeDirectoryFailures)
{
    tmp.write("c/file.txt", "x");
    // A missing directory and a plain file both give 3, while an unmapped drive gives 15.
    EXPECT_EQ(errorCodeOf([] { ChDir("c:\\missing"); }), 3);
    EXPECT_EQ(errorCodeOf([] { ChDir("c:\\file.txt"); }), 3);
    EXPECT_EQ(errorCodeOf([] { ChDir("q:\\"); }), 15);
    // Failures change nothing.
    EXPECT_EQ(GetDir(0), "C:\\");
    try {
        ChDir("c:\\missing");
    } catch (const EInOutError& e) {
        // The message repeats the path, so the user can see which one failed.
        EXPECT_NE(e.Message().find("c:\\missing"), std::string::npos) << e.Message();
    }
}

TEST_F(DosPaths, DirectoryBeyondSeventyNineCharactersIsOutOfReach)
{
    const std::string name(40, 'n');
    tmp.mkdir("c/" + name + "/" + name);
    ChDir("c:\\" + name); // 3 + 40 characters
    // The directory exists on the host, but its DOS path would be 3 + 40 + 1 + 40 = 84 characters,
    // over the limit of 79. The change is refused and the current directory stays.
    EXPECT_EQ(errorCodeOf([&] { ChDir(name); }), 3);
    EXPECT_EQ(GetDir(0), "C:\\" + name);
}

TEST_F(DosPaths, NamesMatchWithoutRegardToCaseExactSpellingFirst)
{
    // Three directories whose names differ only in letter case, which requires a host file system
    // that distinguishes case.
    tmp.write("c/Icons/Logo.ICO", "a");
    tmp.write("c/icons/logo.ico", "b");
    tmp.write("c/ICONS/other.ico", "c");
    tmp.write("c/Mixed/File.Ico", "d");
    // Exact spellings win.
    EXPECT_EQ(DosToHost("c:\\icons\\logo.ico"), host("c/icons/logo.ico"));
    EXPECT_EQ(DosToHost("c:\\Icons\\Logo.ICO"), host("c/Icons/Logo.ICO"));
    // Otherwise the first match in byte order: "ICONS" < "Icons" < "icons".
    EXPECT_EQ(DosToHost("c:\\iCoNs"), host("c/ICONS"));
    EXPECT_EQ(DosToHost("C:\\MIXED\\FILE.ICO"), host("c/Mixed/File.Ico"));
    // Missing parts are kept as written, below what was found.
    EXPECT_EQ(DosToHost("c:\\mixed\\New\\A.bmp"), host("c/Mixed/New/A.bmp"));
    EXPECT_TRUE(FileExists("c:\\MIXED\\file.ico"));
    // A directory is not a file, even though the name matches.
    EXPECT_FALSE(FileExists("c:\\mixed"));
    EXPECT_TRUE(DirectoryExists("c:\\MIXED"));
    // Every letter counts, not only ASCII ones.
    tmp.mkdir("c/ünïcödé");
    tmp.write("c/Дача/Σοφία.ico", "e");
    EXPECT_EQ(DosToHost("c:\\ÜNÏCÖDÉ"), host("c/ünïcödé"));
    EXPECT_EQ(DosToHost("c:\\дАЧА\\σΟΦΊΑ.ICO"), host("c/Дача/Σοφία.ico"));
    ChDir("c:\\ÜNÏCÖDÉ");
    // GetDir shows the spelling found on disk, not the one typed.
    EXPECT_EQ(GetDir(0), "C:\\ünïcödé");
}

TEST_F(DosPaths, DotDotNeverLeavesTheDriveRoot)
{
    // The same name exists just above the drive's root and inside it, so a path that climbed too
    // far would resolve to the outer file and be noticed.
    tmp.write("secret.txt", "outside the drive");
    tmp.write("c/secret.txt", "inside");
    EXPECT_EQ(DosToHost("c:\\..\\secret.txt"), host("c/secret.txt"));
    // The first ".." cancels "a", which need not exist; the other two stop at the root.
    EXPECT_EQ(DosToHost("c:\\a\\..\\..\\..\\secret.txt"), host("c/secret.txt"));
    ChDir("c:\\");
    ChDir("..");
    EXPECT_EQ(GetDir(0), "C:\\");
    EXPECT_EQ(processCwd(), host("c"));
}

TEST_F(DosPaths, HostToDosPicksTheLongestRoot)
{
    // The three roots are nested: c: holds e:, which holds f:. The root of f: is created only
    // after the table has been read.
    useDrives("c=" + tmp.path() + ";e=" + host("d") + ";f=" + host("d/sub"));
    tmp.mkdir("d/sub/x");
    EXPECT_EQ(HostToDos(host("d/sub/x")), "F:\\x");
    EXPECT_EQ(HostToDos(host("d")), "E:\\");
    // The ".." is resolved before a drive is chosen, so the path becomes d/sub, the root of f:.
    EXPECT_EQ(HostToDos(host("d/other/../sub")), "F:\\");
    // A root has to match whole names: "subway" merely begins with "sub", so the path belongs to
    // e:.
    EXPECT_EQ(HostToDos(host("d/subway")), "E:\\subway");
    EXPECT_EQ(HostToDos(tmp.path() + "/c"), "C:\\c");
    // A path below no mapped root has no DOS form, so the result is empty.
    EXPECT_FALSE(HostToDos("/").has_value());
    // Spelled as a DOS path, a name with a backslash would be two names.
    EXPECT_FALSE(HostToDos(host("d/sub/back\\slash/x")).has_value());
    EXPECT_FALSE(HostToDos(host("d/a:b")).has_value());
    EXPECT_EQ(HostToDos(host("d/.dot")), "E:\\.dot");
    // The names are checked in path order and the first one refused is returned. A name with a
    // leading dot is reported here, although HostToDos converts it.
    EXPECT_EQ(FirstNonDosName(host("d/sub/x/.dot/back\\slash")), ".dot");
    EXPECT_EQ(FirstNonDosName(host("d/sub/back\\slash/a:b")), "back\\slash");
    EXPECT_EQ(FirstNonDosName(host("d/sub/x")), "");
}

TEST_F(DosPaths, StartsInTheDirectoryTheProcessRunsIn)
{
    tmp.mkdir("d/start/here");
    ASSERT_EQ(chdir(host("d/start/here").c_str()), 0);
    // The current drive and directory are taken from the working directory when the table is read,
    // so the reload must follow the chdir. Other drives start at their root.
    ReloadDriveTable();
    EXPECT_EQ(GetDir(0), "D:\\start\\here");
    EXPECT_EQ(GetDir(3), "C:\\");
}

TEST_F(DosPaths, MakeAndRemoveDirectories)
{
    MkDir("c:\\New");
    struct stat st {};
    EXPECT_EQ(stat(host("c/New").c_str(), &st), 0);
    EXPECT_EQ(errorCodeOf([] { MkDir("c:\\new"); }), 5); // exists, in another letter case
    EXPECT_EQ(errorCodeOf([] { MkDir("c:\\missing\\child"); }), 3);
    EXPECT_EQ(errorCodeOf([] { MkDir("q:\\x"); }), 15);

    tmp.write("c/full/file", "x");
    // A directory with something in it is not removed and gives 5.
    EXPECT_EQ(errorCodeOf([] { RmDir("c:\\full"); }), 5);
    ChDir("c:\\new");
    // The current directory cannot be removed and gives 16, whatever its spelling; the test has to
    // leave it before RmDir succeeds.
    EXPECT_EQ(errorCodeOf([] { RmDir("c:\\NEW"); }), 16);
    ChDir("\\");
    RmDir("c:\\NEW");
    EXPECT_NE(stat(host("c/New").c_str(), &st), 0);
    EXPECT_EQ(errorCodeOf([] { RmDir("c:\\new"); }), 3);
}

// Names DOS cannot hold are refused wherever a file or directory is made; long names and names
// with dots, spaces or other punctuation pass.
TEST_F(DosPaths, NamesDosCannotHoldAreNeverMade)
{
    tmp.write("c/a.ico", "a");
    for (const char* bad :
         {"bad*name", "a?b", "x|y", "q\"t", "l<m", "g>h", "tab\tname", "bell\x07", "del\x7f"}) {
        SCOPED_TRACE(bad);
        const std::string path = std::string("c:\\") + bad;
        EXPECT_FALSE(ValidDosName(bad));
        // Each way of making a name is tried in turn. Those that raise give 3, while RenameFile
        // reports the refusal by returning false.
        EXPECT_EQ(errorCodeOf([&] { MkDir(path); }), 3);
        EXPECT_EQ(errorCodeOf([&] { WriteFileReplacing(path, std::vector<uint8_t>{'x'}); }), 3);
        EXPECT_EQ(errorCodeOf([&] { WriteFileExclusive(path, std::vector<uint8_t>{'x'}); }), 3);
        EXPECT_EQ(errorCodeOf([&] { TFileStream(path, fmCreate); }), 3);
        EXPECT_FALSE(RenameFile("c:\\a.ico", path));
    }
    // Looks at the host directly: no attempt left a file behind, and the source of the refused
    // renames is still there.
    EXPECT_EQ(testutil::listDir(host("c")), std::vector<std::string>{"a.ico"});
    for (const char* good : {"a long directory name.with.dots", "x+y,z;[1]=2", "caf\xc3\xa9"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(ValidDosName(good));
        MkDir(std::string("c:\\") + good);
        EXPECT_TRUE(DirectoryExists(std::string("c:\\") + good));
    }
}

TEST_F(DosPaths, DeleteAndRenameFiles)
{
    tmp.write("c/a.ico", "a");
    tmp.write("c/b.ico", "b");
    tmp.mkdir("c/dir");
    // "B.ICO" finds the existing b.ico, so a rename must look for its target without regard to
    // case.
    EXPECT_FALSE(RenameFile("c:\\a.ico", "c:\\B.ICO")) << "must not replace another file";
    EXPECT_EQ(testutil::readFile(host("c/b.ico")), std::vector<uint8_t>{'b'});
    EXPECT_TRUE(RenameFile("c:\\A.ICO", "c:\\dir\\moved.ico"));
    EXPECT_TRUE(testutil::fileExists(host("c/dir/moved.ico")));
    // Here the target matches the source itself, so the rule against replacing files must not
    // block it.
    EXPECT_TRUE(RenameFile("c:\\dir\\moved.ico", "c:\\dir\\Moved.ICO")) << "a change of letter case only";
    EXPECT_TRUE(testutil::fileExists(host("c/dir/Moved.ICO")));
    EXPECT_FALSE(testutil::fileExists(host("c/dir/moved.ico")));

    EXPECT_TRUE(DeleteFile("c:\\B.ico"));
    EXPECT_FALSE(testutil::fileExists(host("c/b.ico")));
    EXPECT_FALSE(DeleteFile("c:\\b.ico"));
    EXPECT_FALSE(DeleteFile("c:\\dir"));
    // An unmapped drive makes DeleteFile return false, where ChDir and MkDir raise 15.
    EXPECT_FALSE(DeleteFile("q:\\x"));
}

TEST_F(DosPaths, ErrorsCarryDosCodeAndPath)
{
    try {
        // The same errno gives two DOS codes, depending on the parent directory: c/nodir does not
        // exist, so this is 3, while the next call names a file directly in c, which does exist,
        // so it is 2.
        RaiseHostError(ENOENT, "c:\\nodir\\x.ico", host("c/nodir/x.ico"));
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 3);
        EXPECT_EQ(e.Message(), "Path not found: c:\\nodir\\x.ico");
    }
    try {
        RaiseHostError(ENOENT, "c:\\x.ico", host("c/x.ico"));
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 2);
        EXPECT_EQ(e.Message(), "File not found: c:\\x.ico");
    }
    EXPECT_EQ(DosErrorFromErrno(EACCES), 5);
    EXPECT_EQ(DosErrorFromErrno(ENOSPC), 39);

    // Messages name the path with its drive letter in lower case, as the tree shows it.
    const std::string deep = "C:\\" + std::string(80, 'x');
    // Only the drive letter is lowered; the rest keeps its case. The last path has 3 + 80 = 83
    // characters, and substr(1) swaps its "C" for "c" in the expected message.
    const std::pair<std::function<void()>, std::string> shown[] = {
        {[] { ChDir("C:\\NoDir"); }, "Path not found: c:\\NoDir"},
        {[] { TFileStream("C:\\Missing.ico", fmOpenRead); }, "Cannot open file c:\\Missing.ico"},
        {[&] { CheckedPath(deep); }, "Path longer than 79 characters: c" + deep.substr(1)},
    };
    for (const auto& [raise, message] : shown) {
        try {
            raise();
            ADD_FAILURE() << "no error for " << message;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}

TEST_F(DosPaths, RememberedListingsFollowChangesToTheDirectory)
{
    tmp.write("c/Icons/Logo.ico", "a");
    // A settled directory: its listing is remembered.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host("c/Icons").c_str(), old, 0), 0);
    EXPECT_EQ(DosToHost("c:\\icons\\LOGO.ICO"), host("c/Icons/Logo.ico"));
    // A lookup that finds nothing must not be remembered as absent for good, since a file of that
    // name appears next.
    EXPECT_EQ(DosToHost("c:\\icons\\NEW.ICO"), host("c/Icons/NEW.ICO")) << "absent, kept as written";

    tmp.write("c/Icons/New.ico", "b");
    // Renames on the host, past the DOS functions, so the remembered listing can only learn of it
    // from the directory itself.
    ASSERT_EQ(rename(host("c/Icons/Logo.ico").c_str(), host("c/Icons/LOGO.Ico").c_str()), 0);
    EXPECT_EQ(DosToHost("c:\\icons\\new.ICO"), host("c/Icons/New.ico"));
    EXPECT_EQ(DosToHost("c:\\icons\\logo.ico"), host("c/Icons/LOGO.Ico"));
}
