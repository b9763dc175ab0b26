// pixmorph-convert run in-process on real files in temporary directories.
#include "app/render/convert.h"
#include "app/render/convert_write.h"
#include "app/render/glyph.h"
#include "platform/dos/cores.h"
#include "support/iconfactory.h"
#include "support/testutil.h"

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <fcntl.h>
#include <stdexcept>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using iconfactory::BuildIco;
using iconfactory::SolidEntry;
using testutil::TempDir;

namespace {

// Out takes the summary line or the help, Err the reports and the progress count. Status -1 stands
// until a run has returned.
struct Outcome {
    int Status = -1;
    std::string Out, Err;
};

// Runs the command's code inside the test process, which lets a test set the convert_testing seams
// beforehand and read both streams as strings.
Outcome Convert(const std::vector<std::string>& args, bool progress = false)
{
    std::ostringstream out, err;
    Outcome r;
    r.Status = RunConvert(args, ConvertStreams{out, err, progress});
    r.Out = out.str();
    r.Err = err.str();
    return r;
}

// One 32 x 32 image of a single colour, given as 0xRRGGBB, at the given bits per pixel.
std::vector<uint8_t> Icon(uint32_t colour, int bits = 4)
{
    return BuildIco({SolidEntry(32, 32, bits, colour)});
}

// What the convert button writes for these icon bytes at w x h.
std::vector<uint8_t> GlyphOf(const std::vector<uint8_t>& ico, int w = 32, int h = 32)
{
    // Goes straight from the icon bytes to the glyph bytes, past RunConvert with its jobs, batches
    // and files. Tests compare whole files with this, so a single differing byte fails them.
    TIcon icon;
    icon.LoadFromBytes(ico);
    return GlyphFileBytes(RenderIconGlyph(icon, w, h));
}

// Sorted because readdir() promises no order. Hidden names are included, which is how leftover
// temporaries show up. A directory that cannot be opened gives an empty list.
std::vector<std::string> Listing(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Runs body in a child process, as nobody when we are root (root may write anywhere), and
// returns its exit status.
int InChild(const std::function<int()>& body, bool dropRoot)
{
    // Whatever body changes, such as user, limits, seams, mounts or a fatal signal, ends with the
    // child and leaves the later tests alone.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: once setuid() has given up root, setgid() would be refused. Status
        // 100 says that root could not be dropped.
        if (dropRoot && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        // _exit() keeps the child from returning into the test framework and from running exit
        // handlers or flushing buffers copied from the parent.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 200 stands for death by a signal, which the kill tests expect, so body must not return 200
    // itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

class ConvertCommand : public ::testing::Test {
protected:
    // The framework makes a new fixture for each test, so each starts with an empty directory.
    TempDir tmp;
    // Different colours, so that a mixed-up glyph shows, and different depths: 4, 8 and 1 bits per
    // pixel.
    const std::vector<uint8_t> red = Icon(0xFF0000), blue = Icon(0x0000FF, 8), white = Icon(0xFFFFFF, 1);
};

} // namespace

TEST(GlyphFileName, IsTheLowerCaseNameLessItsLastExtension)
{
    // Only ASCII letters are lowered: the two UTF-8 bytes of the capital umlaut stay while the Z
    // after them becomes z. Just the last extension goes, so "a..ico" keeps a dot, and ".ico" has
    // no name left and gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"Logo.V2.ico", "logo.v2.bmp"}, {"ABC.ICO", "abc.bmp"},
        {"noext", "noext.bmp"},         {"\xC3\x84Z.ico", "\xC3\x84z.bmp"},
        {".hidden.ico", ".hidden.bmp"}, {".ico", ""},
        {"a..ico", "a..bmp"},           {"application-vnd.ms-excel.png", "application-vnd.ms-excel.bmp"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(GlyphFileName(in), out) << in;
}

TEST_F(ConvertCommand, DirectoryInputConvertsEveryIcoBesideItAndNothingElse)
{
    // The names mix letter case and extra dots; the output name is lower case in full, so Red.ico
    // gives red.bmp.
    tmp.write("icons/Red.ico", red);
    tmp.write("icons/BLUE.Ico", blue);
    tmp.write("icons/white.v2.ICO", white);
    tmp.write("icons/app.vnd.ms-excel.ico", red);
    tmp.write("icons/app.vnd.oasis.text.ico", blue);
    tmp.write("icons/notes.txt", "not an icon");
    tmp.write("icons/.hidden.ico", red);
    tmp.mkdir("icons/folder.ico");
    const Outcome r = Convert({tmp / "icons"});
    EXPECT_EQ(r.Status, ExitConverted) << r.Err;
    EXPECT_EQ(r.Err, "");
    // Five of the eight entries are converted. The text file, the hidden icon and the directory
    // named like an icon are passed over without a report and are not counted as skipped.
    EXPECT_EQ(r.Out, "5 converted, 0 skipped, 0 kept\n");
    EXPECT_EQ(Listing(tmp / "icons"),
              (std::vector<std::string>{".hidden.ico", "BLUE.Ico", "Red.ico", "app.vnd.ms-excel.bmp",
                                        "app.vnd.ms-excel.ico", "app.vnd.oasis.text.bmp",
                                        "app.vnd.oasis.text.ico", "blue.bmp", "folder.ico", "notes.txt",
                                        "red.bmp", "white.v2.ICO", "white.v2.bmp"}));
    EXPECT_EQ(testutil::readFile(tmp / "icons/red.bmp"), GlyphOf(red));
    EXPECT_EQ(testutil::readFile(tmp / "icons/blue.bmp"), GlyphOf(blue));
    EXPECT_EQ(testutil::readFile(tmp / "icons/white.v2.bmp"), GlyphOf(white));
    EXPECT_EQ(testutil::readFile(tmp / "icons/app.vnd.oasis.text.bmp"), GlyphOf(blue));
}

TEST_F(ConvertCommand, OutputDirectorySizeAndOneJobOrMany)
{
    for (int i = 0; i < 20; ++i)
        tmp.write("in/i" + std::to_string(i) + ".ico", i % 2 ? red : blue);
    tmp.write("single/Lone.ico", white);
    tmp.mkdir("out1");
    tmp.mkdir("out8");
    // One job and eight must give the same files: 20 from the directory and one from the icon
    // named by itself, 21 in all.
    for (const char* jobs : {"1", "8"}) {
        const std::string out = tmp / (std::string("out") + jobs);
        // Options are given in both spellings, with the value as the next argument and joined by
        // an equals sign.
        const Outcome r = Convert(
            {"--size", "16x24", "--jobs", jobs, "--output=" + out, tmp / "in", tmp / "single/Lone.ico"});
        EXPECT_EQ(r.Status, ExitConverted) << r.Err;
        EXPECT_EQ(Listing(out).size(), 21u);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(testutil::readFile(out + "/i" + std::to_string(i) + ".bmp"),
                      GlyphOf(i % 2 ? red : blue, 16, 24));
        EXPECT_EQ(testutil::readFile(out + "/lone.bmp"), GlyphOf(white, 16, 24));
    }
    EXPECT_EQ(Listing(tmp / "in").size(), 20u) << "nothing written beside the icons";
}

namespace {
// Staging directories in the output directory whenever a temporary name is given, and the most
// entries one of them held then.
std::string StagedIn;
size_t StagingDirsSeen = 0, MostStagedAtOnce = 0;
// Jobs reach the hook on threads of their own; the lock covers both maxima and makes the listings
// run one at a time.
std::mutex StagedCount;
void CountStagingDirs(const char* point)
{
    // The hook is called at other named points too, and only this one counts here.
    if (std::string(point) != "temporary name")
        return;
    const std::lock_guard lock(StagedCount);
    size_t dirs = 0;
    for (const std::string& name : Listing(StagedIn))
        if (name.rfind(".pixmorph-convert-dir-", 0) == 0) {
            ++dirs;
            // Another job may remove its staging directory between the two listings. The inner one
            // is then empty and cannot raise the maximum.
            MostStagedAtOnce = std::max(MostStagedAtOnce, Listing(StagedIn + "/" + name).size());
        }
    // The largest number seen at one moment, not a total over the run.
    StagingDirsSeen = std::max(StagingDirsSeen, dirs);
}
} // namespace

// A file system in memory has nothing to sync, and there the jobs replace files themselves, each
// in a staging directory of its own once it has replaced a few in a directory; its bitmaps are
// written and named all the same, over several batches, and replacing keeps a replaced file's
// permissions and replaces a symbolic link itself, never what it points to.
TEST_F(ConvertCommand, OutputInMemoryIsWrittenAndNamedAsOnADisk)
{
    struct statfs fs {};
    if (statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC)
        GTEST_SKIP() << "no file system in memory at /dev/shm";
    // Must be set before memory is constructed, which is to lie under /dev/shm. The fixture's tmp
    // was made earlier and stays where it is.
    const testutil::ScopedEnv there("TMPDIR", "/dev/shm");
    const TempDir memory;
    for (int i = 0; i < 40; ++i)
        tmp.write("in/i" + std::to_string(i) + ".ico", i % 2 ? red : blue);
    const size_t usualBatch = convert_testing::BatchSize, usualStaged = convert_testing::StagedAfter;
    // With 8 to a batch, the 40 icons take five batches.
    convert_testing::BatchSize = 8;
    convert_testing::AtPoint = CountStagingDirs;
    StagedIn = memory.path();
    // Replacing with staging directories from the first file, then from the usual count on.
    for (const size_t staged : {size_t{0}, size_t{0}, usualStaged}) {
        // False in the first round, which finds the directory empty and creates the 40 bitmaps.
        // The two later rounds find them there and replace them.
        const bool force = Listing(memory.path()).size() == 40;
        if (force) {
            // i1 gets permissions that a replacement has to carry over, i2 becomes a link to a
            // file outside the directory. Both are prepared anew in each replacing round, as the
            // round before left i2 a regular file.
            ASSERT_EQ(chmod((memory / "i1.bmp").c_str(), 0640), 0);
            tmp.write("elsewhere.bmp", "not ours");
            ASSERT_EQ(unlink((memory / "i2.bmp").c_str()), 0);
            ASSERT_EQ(symlink((tmp / "elsewhere.bmp").c_str(), (memory / "i2.bmp").c_str()), 0);
        }
        convert_testing::StagedAfter = staged;
        // The maxima belong to one round, so both are cleared before it.
        StagingDirsSeen = MostStagedAtOnce = 0;
        // Only the creating round names a number of jobs. The replacing rounds use the default,
        // which is why UsableCores() bounds their staging directories below.
        const Outcome r = Convert({force ? "--force" : "--jobs=4", "--output=" + memory.path(), tmp / "in"});
        EXPECT_EQ(r.Status, ExitConverted) << force << ": " << r.Err;
        EXPECT_EQ(r.Out, "40 converted, 0 skipped, 0 kept\n") << force;
        EXPECT_EQ(Listing(memory.path()).size(), 40u) << force << ": no staging directory is left";
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(testutil::readFile(memory / ("i" + std::to_string(i) + ".bmp")),
                      GlyphOf(i % 2 ? red : blue))
                << force;
        if (force) {
            // As many as the jobs that replaced, one temporary name at a time in each; from the
            // usual count on, each job replaces its first files in place.
            if (staged == 0) {
                EXPECT_GE(StagingDirsSeen, 1u);
                EXPECT_LE(StagingDirsSeen, UsableCores());
                EXPECT_EQ(MostStagedAtOnce, 1u);
            }
            // lstat() looks at the name itself. stat() would follow a link left in place and
            // report a regular file.
            struct stat st {};
            ASSERT_EQ(lstat((memory / "i1.bmp").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            ASSERT_EQ(lstat((memory / "i2.bmp").c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(testutil::readFile(tmp / "elsewhere.bmp"),
                      std::vector<uint8_t>({'n', 'o', 't', ' ', 'o', 'u', 'r', 's'}));
        }
    }
    // The seams are globals that later tests in this process would see, so they go back to their
    // old values.
    convert_testing::AtPoint = nullptr;
    convert_testing::BatchSize = usualBatch;
    convert_testing::StagedAfter = usualStaged;
}

TEST_F(ConvertCommand, ExistingBitmapIsKeptUnlessForced)
{
    tmp.write("a.ico", red);
    tmp.write("b.ico", blue);
    // Not a bitmap at all, so even a correct glyph written over it would be noticed.
    tmp.write("a.bmp", "precious");
    Outcome r = Convert({tmp / "a.ico", tmp / "b.ico"});
    EXPECT_EQ(r.Status, ExitConverted) << "a kept bitmap is no failure";
    EXPECT_TRUE(Has(r.Err, "kept " + (tmp / "a.bmp") + ": it exists")) << r.Err;
    EXPECT_EQ(testutil::readFile(tmp / "a.bmp"),
              std::vector<uint8_t>({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(testutil::readFile(tmp / "b.bmp"), GlyphOf(blue));

    // A mode set by hand, so the check after the forced run can tell kept permissions from newly
    // made ones.
    ASSERT_EQ(chmod((tmp / "a.bmp").c_str(), 0640), 0);
    r = Convert({"--force", tmp / "a.ico", tmp / "b.ico"});
    EXPECT_EQ(r.Status, ExitConverted) << r.Err;
    EXPECT_EQ(testutil::readFile(tmp / "a.bmp"), GlyphOf(red));
    struct stat st {};
    ASSERT_EQ(stat((tmp / "a.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file's permissions stay";
    // The full listing also shows that replacing left no temporary name behind.
    EXPECT_EQ(Listing(tmp.path()), (std::vector<std::string>{"a.bmp", "a.ico", "b.bmp", "b.ico"}));
}

TEST_F(ConvertCommand, BrokenFilesAreSkippedAndTheOthersConverted)
{
    tmp.write("d/good.ico", red);
    tmp.write("d/text.ico", "hello");
    // Type 2 in the header marks a cursor. Its image is as sound as an icon's, so the type alone
    // must get it skipped.
    tmp.write("d/cursor.ico", BuildIco({SolidEntry(32, 32, 4, 0x00FF00)}, 2));
    std::vector<uint8_t> cut = blue;
    // The directory at the front survives the cut and promises more image bytes than the file
    // still has.
    cut.resize(cut.size() / 2);
    tmp.write("d/cut.ico", cut);
    const Outcome r = Convert({tmp / "d", tmp / "missing.ico"});
    EXPECT_EQ(r.Status, ExitIncomplete);
    for (const char* name : {"d/text.ico: ", "d/cursor.ico: ", "d/cut.ico: ", "missing.ico: "})
        EXPECT_TRUE(Has(r.Err, "skipped " + (tmp / name))) << name << " in " << r.Err;
    // One line for each of the four bad inputs, among them the missing file, and none for the good
    // icon.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 4);
    EXPECT_EQ(r.Out, "1 converted, 4 skipped, 0 kept\n");
    EXPECT_EQ(testutil::readFile(tmp / "d/good.bmp"), GlyphOf(red));
    EXPECT_EQ(Listing(tmp / "d"),
              (std::vector<std::string>{"cursor.ico", "cut.ico", "good.bmp", "good.ico", "text.ico"}));
}

TEST_F(ConvertCommand, UnwritableOutputDirectoryIsReportedWithoutAPartialFile)
{
    tmp.write("a.ico", red);
    tmp.write("ro/a.bmp", "old");
    tmp.mkdir("ro2");
    // Run as root, the child becomes nobody and must still be able to reach the directory and read
    // the icon. Otherwise it would fail for another reason than the one tested.
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((tmp / "a.ico").c_str(), 0644), 0);
    ASSERT_EQ(chmod((tmp / "ro/a.bmp").c_str(), 0666), 0);
    // Without write permission on the directory no name in it can be made or replaced, though
    // a.bmp itself may be written by anyone.
    ASSERT_EQ(chmod((tmp / "ro").c_str(), 0555), 0);
    ASSERT_EQ(chmod((tmp / "ro2").c_str(), 0555), 0);
    // Exit status of the child: the command's status, plus 10 when the report was missing.
    const auto attempt = [&](std::vector<std::string> args, const std::string& output) {
        return InChild(
            [args, output] {
                const Outcome r = Convert(args);
                // An added 10 keeps a missing report apart from a wrong status, as only one number
                // comes back from the child.
                return r.Status + (Has(r.Err, "Access denied: " + output) ? 0 : 10);
            },
            true);
    };
    EXPECT_EQ(attempt({"--output", tmp / "ro2", tmp / "a.ico"}, tmp / "ro2/a.bmp"), ExitIncomplete);
    EXPECT_EQ(attempt({"--force", "--output", tmp / "ro", tmp / "a.ico"}, tmp / "ro/a.bmp"), ExitIncomplete)
        << "a writable old file in a read-only directory is not written in place";
    EXPECT_EQ(Listing(tmp / "ro2"), std::vector<std::string>{});
    EXPECT_EQ(Listing(tmp / "ro"), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(testutil::readFile(tmp / "ro/a.bmp"), std::vector<uint8_t>({'o', 'l', 'd'}));
    // Made writable again so that the files inside can be deleted with the temporary directory.
    chmod((tmp / "ro").c_str(), 0755);
    chmod((tmp / "ro2").c_str(), 0755);
}

TEST_F(ConvertCommand, WriteFailingHalfWayLeavesNoPartialFile)
{
    tmp.write("a.ico", red);
    tmp.write("b.ico", blue);
    tmp.write("out/b.bmp", "old");
    // A file-size limit below one glyph file makes the host refuse the rest of each write, as a
    // full disk would.
    const int status = InChild(
        [&] {
            // Crossing the limit raises SIGXFSZ, which would end the process. Ignored, it lets the
            // write return an error that the command can handle.
            signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit alike, set in the child, so that the files of the test process
            // stay unlimited.
            const rlimit limit{1000, 1000};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 100;
            const Outcome fresh = Convert({"--output", tmp / "out", tmp / "a.ico"});
            const Outcome forced = Convert({"--force", "--output", tmp / "out", tmp / "b.ico"});
            // Packs two statuses into one exit status: the fresh run's in the tens, the forced
            // run's in the ones, and 50 on top when either report is missing.
            return fresh.Status * 10 + forced.Status +
                   (Has(fresh.Err, "skipped") && Has(forced.Err, "skipped") ? 0 : 50);
        },
        false);
    EXPECT_EQ(status, ExitIncomplete * 10 + ExitIncomplete);
    EXPECT_EQ(Listing(tmp / "out"), std::vector<std::string>{"b.bmp"});
    // The forced run must not have touched the old file before its new one was complete.
    EXPECT_EQ(testutil::readFile(tmp / "out/b.bmp"), std::vector<uint8_t>({'o', 'l', 'd'}));
}

TEST_F(ConvertCommand, UsageErrorsPrintTheUsageAndConvertNothing)
{
    tmp.write("a.ico", red);
    const std::string icon = tmp / "a.ico";
    // The icon is good wherever it is given, so only the options can be at fault. The cases take
    // in missing inputs and values, sizes and job counts out of range, an output that is no
    // directory, unknown options, and --force together with --update, also as -fu.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--size", "0x5", icon},
        {"--size", "33x1", icon},
        {"--size", "12", icon},
        {"--size", "4x", icon},
        {"--size"},
        {"--jobs", "0", icon},
        {"--jobs", "many", icon},
        {"--output", icon, icon},
        {"--output", tmp / "a.ico/below", icon},
        {"--bogus", icon},
        {"-x", icon},
        {"-rx", icon},
        {"-s"},
        {"-j", "0", icon},
        {"--force=yes", icon},
        {"--force", "--update", icon},
        {"-fu", icon},
        {"--force"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        const Outcome r = Convert(args);
        EXPECT_EQ(r.Status, ExitUsage) << shown;
        EXPECT_TRUE(Has(r.Err, "usage: pixmorph-convert")) << shown;
    }
    // A usage error is found before any work, so even the good icon beside the bad option has no
    // bitmap.
    EXPECT_EQ(Listing(tmp.path()), std::vector<std::string>{"a.ico"});

    // Help that was asked for goes to standard output with the status of success, while usage
    // errors go to standard error.
    const Outcome help = Convert({"--help"});
    EXPECT_EQ(help.Status, ExitConverted);
    for (const char* part :
         {"--size WxH", "--output DIR", "--force", "--jobs N", "Exit status", "skipped NAME: REASON"})
        EXPECT_TRUE(Has(help.Out, part)) << part;
    const Outcome notADirectory = Convert({"-o", icon, icon});
    EXPECT_TRUE(Has(notADirectory.Err, "pixmorph-convert: not a directory: " + icon + "\n"))
        << notADirectory.Err;
}

TEST_F(ConvertCommand, TwoRunsAtOnceNeverOverwriteEachOther)
{
    // Both inputs hold the same 60 names in different colours, so the two runs compete for each
    // output name and the colour tells who won.
    for (int i = 0; i < 60; ++i) {
        tmp.write("r/i" + std::to_string(i) + ".ico", red);
        tmp.write("b/i" + std::to_string(i) + ".ico", blue);
    }
    tmp.mkdir("out");
    Outcome fromRed, fromBlue;
    std::thread t1([&] { fromRed = Convert({"--jobs", "3", "--output", tmp / "out", tmp / "r"}); });
    std::thread t2([&] { fromBlue = Convert({"--jobs", "3", "--output", tmp / "out", tmp / "b"}); });
    t1.join();
    t2.join();
    int keptByRed = 0, keptByBlue = 0;
    for (int i = 0; i < 60; ++i) {
        const std::string out = tmp / ("out/i" + std::to_string(i) + ".bmp");
        // A run that finds the name taken reports it as kept. Exactly one of the two must do so:
        // both would mean nobody wrote the file, neither that one overwrote the other.
        const bool redKept = Has(fromRed.Err, "kept " + out + ":");
        const bool blueKept = Has(fromBlue.Err, "kept " + out + ":");
        EXPECT_NE(redKept, blueKept) << "exactly one run writes " << out;
        keptByRed += redKept;
        keptByBlue += blueKept;
        // The content must come from the run that did not report the name as kept, and be whole.
        EXPECT_EQ(testutil::readFile(out), GlyphOf(redKept ? blue : red)) << out;
    }
    EXPECT_EQ(keptByRed + keptByBlue, 60);
    EXPECT_EQ(Listing(tmp / "out").size(), 60u);
}

namespace {

// Does not follow links, so S_ISLNK() can be asked of the result. A name that does not exist gives
// 0, which is neither a link nor a regular file.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The prefix is shorter than the command's own ".pixmorph-convert-", so names such as
// .pixmorph-Abc123 are listed too.
std::vector<std::string> TemporariesIn(const std::string& dir)
{
    std::vector<std::string> temps;
    for (const std::string& name : Listing(dir))
        if (name.rfind(".pixmorph-", 0) == 0)
            temps.push_back(name);
    return temps;
}

// Sets access and modification time one hour back, which makes a leftover old enough for the next
// run to remove. A link would be changed itself, not its target.
void Backdate(const std::string& path)
{
    const timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

namespace {

// What a terminal shows once it has been given the text: its lines, the cursor's last.
std::vector<std::string> TerminalLines(const std::string& text)
{
    std::vector<std::string> lines(1);
    size_t column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Taken anew for each character, since emplace_back() may move the lines.
        std::string& line = lines.back();
        if (text.compare(i, 3, "\033[K") == 0) {
            // Erases from the cursor to the end of the line. The position is held to the line's
            // length because erase() throws beyond it; with the loop's own step, i += 2 passes the
            // three characters of the sequence.
            line.erase(std::min(column, line.size()));
            i += 2;
        } else if (text[i] == '\r') {
            // Moves the cursor and deletes nothing: "abc\rX" leaves "Xbc", and "abc\r\033[KX"
            // leaves "X". A count that is not cleared properly would show this way.
            column = 0;
        } else if (text[i] == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            // Grows the line only when the cursor is at its end; elsewhere the old character is
            // overwritten.
            line.resize(std::max(line.size(), column + 1), ' ');
            line[column++] = text[i];
        }
    }
    return lines;
}

} // namespace

// The count is drawn for the first icon done, whichever it is; a report that comes after it
// clears it and it is not drawn again for a while. Either way the terminal ends as a run without
// the count leaves it. With one job, no helper threads and batches of one file, the icons finish
// in the order given.
TEST_F(ConvertCommand, ProgressLineIsShownOnlyWhenAskedAndClearedAtTheEnd)
{
    tmp.write("a.ico", red);
    tmp.write("bad.ico", "x");
    const struct Case {
        const char* name;
        std::vector<std::string> icons;
        bool inOrder;
    } cases[] = {
        {"good, bad", {"a.ico", "bad.ico"}, false},
        {"good, then bad", {"a.ico", "bad.ico"}, true},
        {"bad, then good", {"bad.ico", "a.ico"}, true},
        {"good only", {"a.ico"}, true},
    };
    // Gives each run an output directory of its own. In a shared one the second run would find the
    // bitmap and report it as kept.
    int runs = 0;
    for (const Case& c : cases) {
        auto run = [&](bool progress) {
            const std::string out = tmp / ("out" + std::to_string(runs++));
            EXPECT_EQ(::mkdir(out.c_str(), 0777), 0);
            std::vector<std::string> args = {"--output", out};
            if (c.inOrder)
                args.insert(args.end(), {"--jobs", "1"});
            for (const std::string& icon : c.icons)
                args.push_back(tmp / icon);
            // Both seams are local to the lambda and so cover a single run. No helper threads and
            // batches of one file fix the order; the cases not in order leave it open.
            testutil::Seam<int> threads(convert_testing::ThreadsAllowed, c.inOrder ? 0 : -1);
            testutil::Seam<size_t> batch(convert_testing::BatchSize, c.inOrder ? 1 : 0);
            return Convert(args, progress);
        };
        // The same icons with and without the count. Reports name the input, so the different
        // output directories do not make the two texts differ.
        const Outcome shown = run(true), quiet = run(false);
        const std::string count = " of " + std::to_string(c.icons.size()) + " icons";
        EXPECT_TRUE(Has(shown.Err, count)) << c.name << ": " << shown.Err;
        EXPECT_FALSE(Has(quiet.Err, "\r")) << c.name << ": " << quiet.Err;
        // The bad icon is part of just those cases that have two icons.
        EXPECT_EQ(Has(quiet.Err, "skipped " + (tmp / "bad.ico")), c.icons.size() == 2) << c.name;
        // The raw texts differ by the count and its clearing; what is left on the screen must not.
        EXPECT_EQ(TerminalLines(shown.Err), TerminalLines(quiet.Err)) << c.name;
    }
}

TEST_F(ConvertCommand, NewFilesTakeTheUmaskAndNoRunChangesIt)
{
    for (int i = 0; i < 40; ++i)
        tmp.write("in/i" + std::to_string(i) + ".ico", red);
    // The mask can be read only by setting it, so it is set to 0 here and the old value kept for
    // the end.
    const mode_t before = umask(0);
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        for (const bool force : {false, true}) {
            // Covers both ways to make a file, with a name from the start and without one until it
            // is complete, since either must apply the mask.
            for (const bool unnamed : {true, false}) {
                testutil::Seam<bool> files(convert_testing::UnnamedFiles, unnamed);
                const std::string out =
                    tmp / ("out" + std::to_string(mask) + (force ? "f" : "") + (unnamed ? "u" : ""));
                ASSERT_EQ(::mkdir(out.c_str(), 0777), 0);
                // Set after the output directory was made, so it governs only what the run
                // creates. The mask belongs to the whole process: a job that changed it for a
                // moment would give the files of the other seven jobs wrong modes.
                umask(mask);
                std::vector<std::string> args = {"--jobs", "8", "--output", out, tmp / "in"};
                if (force)
                    args.insert(args.begin(), "--force");
                const Outcome r = Convert(args);
                // Reads what the run left behind and clears the mask for the next directory.
                const mode_t after = umask(0);
                EXPECT_EQ(after, mask) << "the process mask is left as it was";
                EXPECT_EQ(r.Status, ExitConverted) << r.Err;
                // A mask of 022 gives 0644, one of 077 gives 0600.
                for (int i = 0; i < 40; ++i)
                    EXPECT_EQ(ModeOf(out + "/i" + std::to_string(i) + ".bmp") & 0777, 0666 & ~mask)
                        << out << " file " << i;
            }
        }
    }
    umask(before);
}

TEST_F(ConvertCommand, ForceReplacesASymbolicLinkItselfAndWithoutItTheLinkIsKept)
{
    tmp.write("a.ico", red);
    tmp.write("elsewhere/victim.txt", "victim");
    struct Case {
        const char* target; // what the link in the output directory points to
        const char* mustStayAbsent;
    };
    // One link leads to an existing file, the other to nothing. Opening the second for writing
    // could create its target, which is why that name must stay absent. Both targets are relative
    // to the output directory.
    for (const Case& c :
         {Case{"../elsewhere/victim.txt", ""}, Case{"../elsewhere/nothere", "elsewhere/nothere"}}) {
        for (const bool force : {false, true}) {
            const std::string out = tmp / "out", link = out + "/a.bmp";
            tmp.mkdir("out");
            // The round before left a link or a bitmap under this name, and symlink() fails on a
            // name that exists.
            unlink(link.c_str());
            ASSERT_EQ(symlink(c.target, link.c_str()), 0);
            std::vector<std::string> args = {"--output", out, tmp / "a.ico"};
            if (force)
                args.insert(args.begin(), "--force");
            const Outcome r = Convert(args);
            // Holds with and without --force: the link's target is not written in either case.
            EXPECT_EQ(testutil::readFile(tmp / "elsewhere/victim.txt"),
                      std::vector<uint8_t>({'v', 'i', 'c', 't', 'i', 'm'}));
            if (*c.mustStayAbsent) {
                EXPECT_FALSE(testutil::fileExists(tmp / c.mustStayAbsent))
                    << "nothing made through a dangling link";
            }
            if (force) {
                EXPECT_EQ(r.Status, ExitConverted) << r.Err;
                EXPECT_TRUE(S_ISREG(ModeOf(link))) << "the link itself is replaced";
                EXPECT_EQ(testutil::readFile(link), GlyphOf(red));
            } else {
                EXPECT_EQ(r.Err, "kept " + link + ": it exists (--force replaces it)\n");
                EXPECT_TRUE(S_ISLNK(ModeOf(link)));
            }
        }
    }
    EXPECT_EQ(Listing(tmp / "elsewhere"), std::vector<std::string>{"victim.txt"});
}

// A hard link to an input is the input's own file: never replaced. A symbolic link to it is
// only a name: replacing it, as --force does, leaves the input alone; without --force it is kept.
TEST_F(ConvertCommand, AnOutputThatIsAnInputIsNeverWritten)
{
    tmp.write("in/a.ico", blue);
    for (const char* dir : {"hard", "soft", "softdir"})
        tmp.mkdir(dir);
    // One file under two names, so writing hard/a.bmp would destroy the icon even though the paths
    // differ.
    ASSERT_EQ(link((tmp / "in/a.ico").c_str(), (tmp / "hard/a.bmp").c_str()), 0);
    // Each output is tried with the icon named by itself or found through its directory. The hard
    // link is refused even under --force, so both reports are the same there; a forced run over a
    // symbolic link reports nothing.
    const struct Case {
        std::vector<std::string> args;
        std::string kept, forced; // the reports without and with --force
    } cases[] = {
        {{"--output", tmp / "hard", tmp / "in/a.ico"},
         "skipped " + (tmp / "in/a.ico") + ": would replace its own input\n",
         "skipped " + (tmp / "in/a.ico") + ": would replace its own input\n"},
        {{"--output", tmp / "hard", tmp / "in"},
         "skipped " + (tmp / "in/a.ico") + ": would replace its own input\n",
         "skipped " + (tmp / "in/a.ico") + ": would replace its own input\n"},
        {{"--output", tmp / "soft", tmp / "in/a.ico"},
         "kept " + (tmp / "soft/a.bmp") + ": it exists (--force replaces it)\n",
         ""},
        {{"--output", tmp / "softdir", tmp / "in"},
         "kept " + (tmp / "softdir/a.bmp") + ": it exists (--force replaces it)\n",
         ""},
    };
    for (const Case& c : cases) {
        for (const bool force : {false, true}) {
            // Relies on each case giving "--output" first and its directory second.
            const std::string out = c.args[1];
            // The links are made anew because a forced run replaces them. The hard link is made
            // once, above, since no run may replace it.
            if (out != tmp / "hard") {
                unlink((out + "/a.bmp").c_str());
                ASSERT_EQ(symlink("../in/a.ico", (out + "/a.bmp").c_str()), 0);
            }
            std::vector<std::string> a = c.args;
            if (force)
                a.insert(a.begin(), "--force");
            const Outcome r = Convert(a);
            const std::string& said = force ? c.forced : c.kept;
            EXPECT_EQ(r.Err, said) << force;
            // A kept bitmap still counts as success; a skipped input makes the run incomplete.
            EXPECT_EQ(r.Status, Has(said, "skipped") ? ExitIncomplete : ExitConverted) << force;
            EXPECT_EQ(testutil::readFile(tmp / "in/a.ico"), blue);
            if (out != tmp / "hard") {
                // The link survives exactly when --force was not given.
                EXPECT_EQ(S_ISLNK(ModeOf(out + "/a.bmp")), !force) << out;
                if (force) {
                    EXPECT_EQ(testutil::readFile(out + "/a.bmp"), GlyphOf(blue));
                }
            }
        }
    }
}

TEST_F(ConvertCommand, RefusedThreadsLeaveTheRunToThoseItHas)
{
    for (int i = 0; i < 30; ++i)
        tmp.write("in/i" + std::to_string(i) + ".ico", i % 2 ? red : blue);
    // 30 icons at 4 to a batch make eight batches, so a run short of threads has to go on through
    // several.
    testutil::Seam<size_t> batch(convert_testing::BatchSize, 4);
    // Eight jobs are asked for while none, one or three threads are granted. The result must be
    // complete each time, with nothing skipped for lack of a thread.
    for (const int allowed : {0, 1, 3}) {
        for (const bool force : {false, true}) {
            testutil::Seam<int> threads(convert_testing::ThreadsAllowed, allowed);
            const std::string out = tmp / ("out" + std::to_string(allowed) + (force ? "f" : ""));
            // mkdir() takes a name below the temporary directory, so the leading path and its
            // slash are cut off again, leaving for example "out3f".
            tmp.mkdir(out.substr(tmp.path().size() + 1));
            std::vector<std::string> args = {"--jobs", "8", "--output", out, tmp / "in"};
            if (force)
                args.insert(args.begin(), "--force");
            const Outcome r = Convert(args);
            EXPECT_EQ(r.Status, ExitConverted) << allowed << r.Err;
            EXPECT_EQ(r.Out, "30 converted, 0 skipped, 0 kept\n");
            for (int i = 0; i < 30; ++i)
                EXPECT_EQ(testutil::readFile(out + "/i" + std::to_string(i) + ".bmp"),
                          GlyphOf(i % 2 ? red : blue));
        }
    }
}

namespace {
// The descriptors this process holds open.
size_t OpenDescriptors()
{
    // Listing the directory opens a descriptor that is counted as well. It adds the same one to
    // each count, so two counts can still be compared.
    return Listing("/proc/self/fd").size();
}
} // namespace

// With every number of threads the system may give (none, no link thread, no release thread,
// one): each replaced file is let go of by the end of the run, so that its space comes back.
TEST_F(ConvertCommand, ForceReplacesAFullDirectoryOverManyBatches)
{
    for (int i = 0; i < 30; ++i)
        tmp.write("in/i" + std::to_string(i) + ".ico", i % 2 ? red : blue);
    testutil::Seam<size_t> batch(convert_testing::BatchSize, 4);
    // The directories are named by the value plus one, so -1 gives out0 and 4 gives out5.
    for (const int allowed : {0, 1, 3, 4, -1}) {
        testutil::Seam<int> threads(convert_testing::ThreadsAllowed, allowed);
        const std::string out = "out" + std::to_string(allowed + 1);
        for (int i = 0; i < 30; ++i) {
            const std::string old = out + "/i" + std::to_string(i) + ".bmp";
            tmp.write(old, "old");
            // Each third file is 0600 and the others 0644, so a replacement that took its
            // permissions from the umask or from a neighbour would be noticed.
            ASSERT_EQ(chmod((tmp / old).c_str(), i % 3 ? 0644 : 0600), 0);
        }
        // Counted right before the run. An equal count afterwards shows that the replaced files
        // were closed before RunConvert returned, also those handed to another thread.
        const size_t descriptors = OpenDescriptors();
        const Outcome r = Convert({"--force", "--jobs", "8", "--output", tmp / out, tmp / "in"});
        EXPECT_EQ(r.Status, ExitConverted) << allowed << r.Err;
        EXPECT_EQ(r.Out, "30 converted, 0 skipped, 0 kept\n");
        EXPECT_EQ(OpenDescriptors(), descriptors) << allowed << ": a replaced file is still held";
        EXPECT_EQ(Listing(tmp / out).size(), 30u) << "no temporary names left";
        for (int i = 0; i < 30; ++i) {
            const std::string bmp = tmp / (out + "/i" + std::to_string(i) + ".bmp");
            EXPECT_EQ(testutil::readFile(bmp), GlyphOf(i % 2 ? red : blue)) << allowed << " " << i;
            EXPECT_EQ(ModeOf(bmp) & 0777, i % 3 ? 0644u : 0600u) << allowed << " " << i;
        }
    }
}

namespace {
// Picks what the hook throws: 1 a standard exception, 2 a plain int, 3 a system error; with 0 it
// throws nothing. It is set before a run starts its jobs.
int ThrowAt = 0;
void ThrowWhenRendering(const char* point)
{
    if (std::string(point) != "render")
        return;
    if (ThrowAt == 1)
        throw std::runtime_error("library broke");
    // Not derived from std::exception, so a handler for that type alone would miss it, and an
    // exception leaving a thread ends the process.
    if (ThrowAt == 2)
        throw 42;
    // The error std::thread gives when no thread can be had. Thrown from a rendering, it must
    // still count as a failure of that icon.
    if (ThrowAt == 3)
        throw std::system_error(EAGAIN, std::generic_category(), "no thread");
}
} // namespace

TEST_F(ConvertCommand, AnyFailureInAJobSkipsOnlyThatIcon)
{
    tmp.write("a.ico", red);
    tmp.write("b.ico", blue);
    testutil::Seam<void (*)(const char*)> seam(convert_testing::AtPoint, ThrowWhenRendering);
    for (const int kind : {1, 2, 3}) {
        ThrowAt = kind;
        const Outcome r = Convert({"--jobs", "2", tmp / "a.ico", tmp / "b.ico"});
        EXPECT_EQ(r.Status, ExitIncomplete);
        // Both icons reach the hook, so both are skipped. The run itself returns normally with its
        // summary.
        EXPECT_EQ(r.Out, "0 converted, 2 skipped, 0 kept\n") << kind;
        EXPECT_TRUE(Has(r.Err, "skipped " + (tmp / "a.ico") + ": ")) << r.Err;
    }
    ThrowAt = 0;
    EXPECT_EQ(Listing(tmp.path()), (std::vector<std::string>{"a.ico", "b.ico"}));
}

namespace {
const char* KillAt = "";
void KillWhenPassing(const char* point)
{
    // SIGKILL cannot be caught, so no destructor or cleanup runs and the directory stays just as
    // it was at that point.
    if (std::string(point) == KillAt)
        kill(getpid(), SIGKILL);
}
} // namespace

// A kill at each point of a write: no temporary name is ever left by unnamed files but in the
// instant a replacement has one, and the next run removes what a kill left there.
TEST_F(ConvertCommand, AKilledRunLeavesNoTemporaryFileForLong)
{
    for (int i = 0; i < 6; ++i)
        tmp.write("in/i" + std::to_string(i) + ".ico", red);
    struct Case {
        const char* point;
        bool force, unnamed;
        // A range, because with named files a kill before the commit may find one to all six of
        // the batch written.
        size_t fewestLeft, mostLeft; // temporaries right after the kill
    };
    // Unnamed files leave nothing when killed at the commit. A replacement passes through one
    // temporary name even then, so a kill at that point leaves exactly one.
    const Case cases[] = {
        {"commit", false, true, 0, 0},         {"commit", true, true, 0, 0},
        {"temporary name", true, true, 1, 1},  {"commit", false, false, 1, 6},
        {"temporary name", true, false, 1, 1}, {"temporary name", false, false, 1, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = tmp / ("out" + std::to_string(n++));
        tmp.mkdir(out.substr(tmp.path().size() + 1));
        if (c.force)
            for (int i = 0; i < 6; ++i)
                tmp.write(out.substr(tmp.path().size() + 1) + "/i" + std::to_string(i) + ".bmp", "old");
        std::vector<std::string> args = {"--jobs", "1", "--output", out, tmp / "in"};
        if (c.force)
            args.insert(args.begin(), "--force");
        // The seams are set in the child only, so the runs further down, in this process, are not
        // killed.
        const int status = InChild(
            [&] {
                convert_testing::UnnamedFiles = c.unnamed;
                convert_testing::AtPoint = KillWhenPassing;
                KillAt = c.point;
                Convert(args);
                return 0;
            },
            false);
        // Also proves that the point was reached: a child that passed it by would return 0.
        EXPECT_EQ(status, 200) << c.point << ": killed";
        const std::vector<std::string> left = TemporariesIn(out);
        EXPECT_GE(left.size(), c.fewestLeft) << c.point << " force " << c.force << " unnamed " << c.unnamed;
        EXPECT_LE(left.size(), c.mostLeft) << c.point << " force " << c.force << " unnamed " << c.unnamed;
        for (int i = 0; i < 6; ++i) {
            const std::string bmp = out + "/i" + std::to_string(i) + ".bmp";
            // Checked without --force only, as with it the old content may still stand under the
            // name.
            if (testutil::fileExists(bmp) && !c.force) {
                EXPECT_EQ(testutil::readFile(bmp), GlyphOf(red)) << "a name only for a complete file";
            }
        }
        // A leftover is removed only once it is stale: not by a run straight after the kill.
        testutil::Seam<bool> files(convert_testing::UnnamedFiles, c.unnamed);
        // Forced, so that the bitmaps written before the kill are made again and all six can be
        // compared at the end. Where args has --force already, it is not added twice.
        std::vector<std::string> again = args;
        if (!c.force)
            again.insert(again.begin(), "--force");
        // The leftovers are only moments old here, and their number must not change, either by
        // removal or by new ones.
        Convert(again);
        EXPECT_EQ(TemporariesIn(out).size(), left.size());
        for (const std::string& name : left)
            Backdate(out + "/" + name);
        const Outcome r = Convert(again);
        EXPECT_EQ(r.Status, ExitConverted) << r.Err;
        // Once they are an hour old the same command clears them all away.
        EXPECT_EQ(TemporariesIn(out), std::vector<std::string>{});
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(testutil::readFile(out + "/i" + std::to_string(i) + ".bmp"), GlyphOf(red));
    }
}

// In memory a killed replacement leaves its temporary name in the job's staging directory, and
// the next run removes both once they are stale.
TEST_F(ConvertCommand, AKilledReplacementInMemoryLeavesOnlyItsStagingDirectory)
{
    struct statfs fs {};
    if (statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC)
        GTEST_SKIP() << "no file system in memory at /dev/shm";
    const testutil::ScopedEnv there("TMPDIR", "/dev/shm");
    const TempDir memory;
    for (int i = 0; i < 6; ++i) {
        tmp.write("in/i" + std::to_string(i) + ".ico", red);
        memory.write("i" + std::to_string(i) + ".bmp", "old");
    }
    const std::vector<std::string> args = {"--force", "--jobs", "1", "--output", memory.path(), tmp / "in"};
    const int status = InChild(
        [&] {
            // Makes the job use its staging directory from the first file on, so the kill at the
            // first temporary name finds one.
            convert_testing::StagedAfter = 0;
            convert_testing::AtPoint = KillWhenPassing;
            KillAt = "temporary name";
            Convert(args);
            return 0;
        },
        false);
    EXPECT_EQ(status, 200) << "killed";
    // The output directory shows a single leftover, the staging directory, and the temporary file
    // lies inside it.
    const std::vector<std::string> left = TemporariesIn(memory.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".pixmorph-convert-dir-", 0), 0u) << left[0];
    const std::vector<std::string> staged = Listing(memory / left[0]);
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(staged[0].rfind(".pixmorph-convert-", 0), 0u) << staged[0];
    // The kill came before the first file was put in place, so all six old bitmaps are untouched.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(testutil::readFile(memory / ("i" + std::to_string(i) + ".bmp")),
                  std::vector<uint8_t>({'o', 'l', 'd'}));
    EXPECT_EQ(Convert(args).Status, ExitConverted);
    EXPECT_EQ(TemporariesIn(memory.path()), left) << "not stale yet";
    // Only the directory's own time is set back; the newer name inside does not keep it from being
    // removed.
    Backdate(memory / left[0]);
    EXPECT_EQ(Convert(args).Status, ExitConverted);
    EXPECT_EQ(TemporariesIn(memory.path()), std::vector<std::string>{});
    EXPECT_EQ(Listing(memory.path()).size(), 6u);
}

TEST_F(ConvertCommand, OnlyOurOwnStaleTemporariesAreRemoved)
{
    tmp.write("a.ico", red);
    // The names taken for the command's own end in six characters, such as Locked and Stale1. One
    // with a longer ending or with another prefix must stay, however old.
    tmp.write("out/.pixmorph-convert-Locked", "in use by a live run");
    tmp.write("out/.pixmorph-Abc123", "the main window is saving");
    tmp.write("out/.pixmorph-convert-Stale1", "left by a kill");
    tmp.write("out/.pixmorph-convert-toolongname", "not ours");
    // Staging directories: one a live run holds, one left by a kill, one that holds a file of
    // someone else's.
    tmp.write("out/.pixmorph-convert-dir-Locked/.pixmorph-convert-Abc123", "in use");
    tmp.write("out/.pixmorph-convert-dir-Stale1/.pixmorph-convert-Abc123", "left by a kill");
    tmp.write("out/.pixmorph-convert-dir-Other1/notes.txt", "not ours");
    // Makes all of them old, so age protects none, and what stays does so for its lock, its name
    // or its content.
    for (const std::string& name : TemporariesIn(tmp / "out"))
        Backdate(tmp / ("out/" + name));
    // flock() belongs to the open file, not to the process, so this lock also holds against the
    // descriptors that Convert opens in the same process.
    const int held = open((tmp / "out/.pixmorph-convert-Locked").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const int heldDir = open((tmp / "out/.pixmorph-convert-dir-Locked").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(heldDir, LOCK_EX), 0);
    Convert({"--output", tmp / "out", tmp / "a.ico"});
    // Both names ending in Stale1 are gone, the directory together with the file in it. The
    // staging directory holding a foreign file stays, and so does that file.
    EXPECT_EQ(TemporariesIn(tmp / "out"),
              (std::vector<std::string>{".pixmorph-Abc123", ".pixmorph-convert-Locked",
                                        ".pixmorph-convert-dir-Locked", ".pixmorph-convert-dir-Other1",
                                        ".pixmorph-convert-toolongname"}));
    EXPECT_EQ(Listing(tmp / "out/.pixmorph-convert-dir-Locked").size(), 1u);
    EXPECT_EQ(Listing(tmp / "out/.pixmorph-convert-dir-Other1"), std::vector<std::string>{"notes.txt"});
    // Closing gives up the locks, and with them the only thing that kept the two Locked entries.
    close(held);
    close(heldDir);
    // a.bmp exists by now and is kept, so the cleaning does not depend on a bitmap being written.
    Convert({"--output", tmp / "out", tmp / "a.ico"});
    EXPECT_EQ(TemporariesIn(tmp / "out"),
              (std::vector<std::string>{".pixmorph-Abc123", ".pixmorph-convert-dir-Other1",
                                        ".pixmorph-convert-toolongname"}));
}

TEST_F(ConvertCommand, ReportsShowControlCharactersInNamesEscaped)
{
    // Control characters appear as C escapes, octal where there is no short form, and the
    // backslash is doubled so that the result can be read only one way. Printable UTF-8 stays as
    // it is. The csi literal is in two parts because a hex escape would take the 2 after it as
    // another digit.
    const std::pair<std::string, std::string> cases[] = {
        {"clear\033[2J.ico", "clear\\033[2J.ico"},
        {"line\nbreak.ico", "line\\nbreak.ico"},
        {"tab\tbell\a.ico", "tab\\tbell\\a.ico"},
        {"csi\xC2\x9B"
         "2J.ico",
         "csi\\302\\2332J.ico"},
        {"raw\x9B.ico", "raw\\233.ico"},
        {"back\\slash.ico", "back\\\\slash.ico"},
        {"\xC3\x84rger.ico", "\xC3\x84rger.ico"},
    };
    for (const auto& [name, shown] : cases) {
        tmp.write(name, "not an icon");
        const Outcome r = Convert({tmp / name});
        // Compares up to the first colon after the temporary path, which leaves out the reason
        // that follows.
        EXPECT_EQ(r.Err.substr(0, r.Err.find(':', tmp.path().size())), "skipped " + (tmp / shown)) << shown;
        EXPECT_EQ(r.Err.find_first_of("\033\a\t\x9B"), std::string::npos) << shown;
        // A newline inside the name must not split the report, as readers count one line for each
        // file.
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << shown;
    }
    // Usage errors show names as well and have to escape them in the same way.
    tmp.write("file\033[2J", "not a directory");
    const Outcome usage = Convert({"--output", tmp / "file\033[2J", tmp / "x.ico"});
    EXPECT_TRUE(Has(usage.Err, "file\\033[2J")) << usage.Err;
    EXPECT_EQ(usage.Err.find('\033'), std::string::npos);
}

namespace {

// The checksum PNG uses, worked out bit by bit over the bytes from the given offset to the end.
uint32_t Crc32(const std::vector<uint8_t>& bytes, size_t from)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        // 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the polynomial
        // is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// The shifts 24, 16, 8 and 0 put the high byte first: 32 becomes 00 00 00 20.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data,
              bool goodCrc = true)
{
    PutBigEndian(png, static_cast<uint32_t>(data.size()));
    // Taken after the length has been written, because the checksum covers the type and the data
    // but not the length.
    const size_t start = png.size();
    // Copies exactly four characters, so type must be at least that long.
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    // Without goodCrc the field is 0, which does not match this picture's data. Everything else in
    // the chunk stays well formed.
    PutBigEndian(png, goodCrc ? Crc32(png, start) : 0);
}

// A 32 x 32 red PNG whose image data fails its checksum: the decoder complains and gives up.
std::vector<uint8_t> PngThatMakesTheDecoderWarn()
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, 32);
    PutBigEndian(header, 32);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    PutChunk(png, "IHDR", header);
    std::vector<uint8_t> raw;
    for (int y = 0; y < 32; ++y) {
        // Each row begins with its filter byte, 0 for none, followed by 32 pixels of four bytes.
        // That makes 32 x 129 = 4128 bytes in raw.
        raw.push_back(0);
        for (int x = 0; x < 32; ++x)
            raw.insert(raw.end(), {0xFF, 0, 0, 0xFF});
    }
    // zlib around one stored deflate block.
    std::vector<uint8_t> z = {0x78,
                              0x01,
                              0x01,
                              static_cast<uint8_t>(raw.size()),
                              static_cast<uint8_t>(raw.size() >> 8),
                              static_cast<uint8_t>(~raw.size()),
                              static_cast<uint8_t>(~raw.size() >> 8)};
    // A stored block gives its length and the complement of it in two bytes each, low byte first:
    // 4128 is 20 10, its complement DF EF. The data must stay below 65,536 bytes to fit one block.
    z.insert(z.end(), raw.begin(), raw.end());
    // Adler-32, the checksum that ends zlib data: two sums modulo 65521, the first starting at 1.
    // Unlike the block's length it is stored with the high byte first.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(z, b << 16 | a);
    // Only this chunk has a bad checksum. The header before it is valid, so the decoder gets as
    // far as the image data.
    PutChunk(png, "IDAT", z, false);
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace

// The real command, as a user runs it: standard error holds its reports and nothing else.
TEST_F(ConvertCommand, LibraryMessagesNeverAppearAmongTheReports)
{
    tmp.write("in/warns.ico", BuildIco({iconfactory::PngEntry(32, 32, PngThatMakesTheDecoderWarn())}));
    tmp.write("in/bad.ico", "x");
    tmp.write("in/good.ico", red);
    // A separate process, because a library writes to the real standard error, which the string
    // streams of Convert do not catch. The redirections leave only that stream in the pipe.
    const std::string command =
        std::string(PIXMORPH_BINARY_DIR) + "/pixmorph-convert " + (tmp / "in") + " 2>&1 >/dev/null";
    FILE* run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string err;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, run))
        err.append(buffer, n);
    EXPECT_EQ(WEXITSTATUS(pclose(run)), ExitIncomplete);
    EXPECT_TRUE(Has(err, "skipped " + (tmp / "in/bad.ico") + ": ")) << err;
    EXPECT_TRUE(Has(err, "skipped " + (tmp / "in/warns.ico") + ": ")) << err;
    // Two lines for the two skipped icons. Any message from a library would add to the count.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_TRUE(testutil::fileExists(tmp / "in/good.bmp"));
}

// In a mount namespace of its own, so that the read-only file system goes with the child.
TEST_F(ConvertCommand, OnAReadOnlyFileSystemAnExistingBitmapIsKept)
{
    tmp.write("a.ico", red);
    tmp.write("b.ico", blue);
    tmp.mkdir("ro");
    const std::string ro = tmp / "ro";
    const int status = InChild(
        [&] {
            // A new mount namespace still shares its mount events with the old one until the tree
            // is made private. Without that step the mounts below could appear outside the child.
            // Status 99 says that one of these calls was refused.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", ro.c_str(), "tmpfs", 0, "size=1m") != 0)
                return 99;
            // Has to be written before the remount, after which nothing can be created there.
            tmp.write("ro/a.bmp", "old");
            if (mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return 98;
            // The two icons show the two outcomes: a.bmp exists and is kept, b.bmp cannot be
            // created and its icon is skipped.
            const Outcome r = Convert({"--output", ro, tmp / "a.ico", tmp / "b.ico"});
            const bool reported = r.Err.find("kept " + ro + "/a.bmp: it exists") != std::string::npos;
            const bool newSkipped = r.Err.find("skipped " + (tmp / "b.ico") + ": ") != std::string::npos;
            // The added 10 and 20 tell which report was missing; with both present the plain
            // status comes back.
            return r.Status + (reported ? 0 : 10) + (newSkipped ? 0 : 20);
        },
        false);
    // Mounting takes rights the tests may not have, so these two statuses skip the test rather
    // than fail it.
    if (status == 99 || status == 98)
        GTEST_SKIP() << "cannot mount a file system here";
    EXPECT_EQ(status, ExitIncomplete);
}
