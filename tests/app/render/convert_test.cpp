// pixmorph-convert run in-process on real files in temporary directories.
#include "app/render/convert.h"
#include "app/render/glyph.h"
#include "support/iconfactory.h"
#include "support/testutil.h"

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using iconfactory::BuildIco;
using iconfactory::SolidEntry;
using testutil::TempDir;

namespace {

struct Outcome {
    int Status = -1;
    std::string Out, Err;
};

Outcome Convert(const std::vector<std::string>& args, bool progress = false)
{
    std::ostringstream out, err;
    Outcome r;
    r.Status = RunConvert(args, ConvertStreams{out, err, progress});
    r.Out = out.str();
    r.Err = err.str();
    return r;
}

std::vector<uint8_t> Icon(uint32_t colour, int bits = 4) { return BuildIco({SolidEntry(32, 32, bits, colour)}); }

// What the convert button writes for these icon bytes at w x h.
std::vector<uint8_t> GlyphOf(const std::vector<uint8_t>& ico, int w = 32, int h = 32)
{
    TIcon icon;
    icon.LoadFromBytes(ico);
    return GlyphFileBytes(RenderIconGlyph(icon, w, h));
}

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

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs body in a child process, as nobody when we are root (root may write anywhere), and
// returns its exit status.
int InChild(const std::function<int()>& body, bool dropRoot)
{
    const pid_t child = fork();
    if (child == 0) {
        if (dropRoot && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

class ConvertCommand : public ::testing::Test {
protected:
    TempDir tmp;
    const std::vector<uint8_t> red = Icon(0xFF0000), blue = Icon(0x0000FF, 8), white = Icon(0xFFFFFF, 1);
};

} // namespace

TEST(GlyphFileName, IsTheLowerCaseNameBeforeTheFirstDot)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Logo.V2.ico", "logo.bmp"}, {"ABC.ICO", "abc.bmp"}, {"noext", "noext.bmp"},
        {"\xC3\x84Z.ico", "\xC3\x84z.bmp"}, {".hidden.ico", ""}, {".ico", ""}, {"a..ico", "a.bmp"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(GlyphFileName(in), out) << in;
}

TEST_F(ConvertCommand, DirectoryInputConvertsEveryIcoBesideItAndNothingElse)
{
    tmp.write("icons/Red.ico", red);
    tmp.write("icons/BLUE.Ico", blue);
    tmp.write("icons/white.v2.ICO", white);
    tmp.write("icons/notes.txt", "not an icon");
    tmp.write("icons/.hidden.ico", red);
    tmp.mkdir("icons/folder.ico");
    const Outcome r = Convert({tmp / "icons"});
    EXPECT_EQ(r.Status, ExitConverted) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, "3 converted, 0 skipped, 0 kept\n");
    EXPECT_EQ(Listing(tmp / "icons"), (std::vector<std::string>{".hidden.ico", "BLUE.Ico", "Red.ico", "blue.bmp",
                                                                "folder.ico", "notes.txt", "red.bmp", "white.bmp",
                                                                "white.v2.ICO"}));
    EXPECT_EQ(testutil::readFile(tmp / "icons/red.bmp"), GlyphOf(red));
    EXPECT_EQ(testutil::readFile(tmp / "icons/blue.bmp"), GlyphOf(blue));
    EXPECT_EQ(testutil::readFile(tmp / "icons/white.bmp"), GlyphOf(white));
}

TEST_F(ConvertCommand, OutputDirectorySizeAndOneJobOrMany)
{
    for (int i = 0; i < 20; ++i)
        tmp.write("in/i" + std::to_string(i) + ".ico", i % 2 ? red : blue);
    tmp.write("single/Lone.ico", white);
    tmp.mkdir("out1");
    tmp.mkdir("out8");
    for (const char* jobs : {"1", "8"}) {
        const std::string out = tmp / (std::string("out") + jobs);
        const Outcome r = Convert({"--size", "16x24", "--jobs", jobs, "--output=" + out, tmp / "in", tmp / "single/Lone.ico"});
        EXPECT_EQ(r.Status, ExitConverted) << r.Err;
        EXPECT_EQ(Listing(out).size(), 21u);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(testutil::readFile(out + "/i" + std::to_string(i) + ".bmp"), GlyphOf(i % 2 ? red : blue, 16, 24));
        EXPECT_EQ(testutil::readFile(out + "/lone.bmp"), GlyphOf(white, 16, 24));
    }
    EXPECT_EQ(Listing(tmp / "in").size(), 20u) << "nothing written beside the icons";
}

TEST_F(ConvertCommand, ExistingBitmapIsKeptUnlessForced)
{
    tmp.write("a.ico", red);
    tmp.write("b.ico", blue);
    tmp.write("a.bmp", "precious");
    Outcome r = Convert({tmp / "a.ico", tmp / "b.ico"});
    EXPECT_EQ(r.Status, ExitIncomplete);
    EXPECT_TRUE(Has(r.Err, "kept " + (tmp / "a.bmp") + ": it exists")) << r.Err;
    EXPECT_EQ(testutil::readFile(tmp / "a.bmp"), std::vector<uint8_t>({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(testutil::readFile(tmp / "b.bmp"), GlyphOf(blue));

    ASSERT_EQ(chmod((tmp / "a.bmp").c_str(), 0640), 0);
    r = Convert({"--force", tmp / "a.ico", tmp / "b.ico"});
    EXPECT_EQ(r.Status, ExitConverted) << r.Err;
    EXPECT_EQ(testutil::readFile(tmp / "a.bmp"), GlyphOf(red));
    struct stat st {};
    ASSERT_EQ(stat((tmp / "a.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file's permissions stay";
    EXPECT_EQ(Listing(tmp.path()), (std::vector<std::string>{"a.bmp", "a.ico", "b.bmp", "b.ico"}));
}

TEST_F(ConvertCommand, BrokenFilesAreSkippedAndTheOthersConverted)
{
    tmp.write("d/good.ico", red);
    tmp.write("d/text.ico", "hello");
    tmp.write("d/cursor.ico", BuildIco({SolidEntry(32, 32, 4, 0x00FF00)}, 2));
    std::vector<uint8_t> cut = blue;
    cut.resize(cut.size() / 2);
    tmp.write("d/cut.ico", cut);
    const Outcome r = Convert({tmp / "d", tmp / "missing.ico"});
    EXPECT_EQ(r.Status, ExitIncomplete);
    for (const char* name : {"d/text.ico: ", "d/cursor.ico: ", "d/cut.ico: ", "missing.ico: "})
        EXPECT_TRUE(Has(r.Err, "skipped " + (tmp / name))) << name << " in " << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 4);
    EXPECT_EQ(r.Out, "1 converted, 4 skipped, 0 kept\n");
    EXPECT_EQ(testutil::readFile(tmp / "d/good.bmp"), GlyphOf(red));
    EXPECT_EQ(Listing(tmp / "d"), (std::vector<std::string>{"cursor.ico", "cut.ico", "good.bmp", "good.ico", "text.ico"}));
}

TEST_F(ConvertCommand, UnwritableOutputDirectoryIsReportedWithoutAPartialFile)
{
    tmp.write("a.ico", red);
    tmp.write("ro/a.bmp", "old");
    tmp.mkdir("ro2");
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((tmp / "a.ico").c_str(), 0644), 0);
    ASSERT_EQ(chmod((tmp / "ro/a.bmp").c_str(), 0666), 0);
    ASSERT_EQ(chmod((tmp / "ro").c_str(), 0555), 0);
    ASSERT_EQ(chmod((tmp / "ro2").c_str(), 0555), 0);
    // Exit status of the child: the command's status, plus 10 when the report was missing.
    const auto attempt = [&](std::vector<std::string> args, const std::string& output) {
        return InChild([args, output] {
            const Outcome r = Convert(args);
            return r.Status + (Has(r.Err, "Access denied: " + output) ? 0 : 10);
        }, true);
    };
    EXPECT_EQ(attempt({"--output", tmp / "ro2", tmp / "a.ico"}, tmp / "ro2/a.bmp"), ExitIncomplete);
    EXPECT_EQ(attempt({"--force", "--output", tmp / "ro", tmp / "a.ico"}, tmp / "ro/a.bmp"), ExitIncomplete)
        << "a writable old file in a read-only directory is not written in place";
    EXPECT_EQ(Listing(tmp / "ro2"), std::vector<std::string>{});
    EXPECT_EQ(Listing(tmp / "ro"), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(testutil::readFile(tmp / "ro/a.bmp"), std::vector<uint8_t>({'o', 'l', 'd'}));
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
    const int status = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 100;
        const Outcome fresh = Convert({"--output", tmp / "out", tmp / "a.ico"});
        const Outcome forced = Convert({"--force", "--output", tmp / "out", tmp / "b.ico"});
        return fresh.Status * 10 + forced.Status + (Has(fresh.Err, "skipped") && Has(forced.Err, "skipped") ? 0 : 50);
    }, false);
    EXPECT_EQ(status, ExitIncomplete * 10 + ExitIncomplete);
    EXPECT_EQ(Listing(tmp / "out"), std::vector<std::string>{"b.bmp"});
    EXPECT_EQ(testutil::readFile(tmp / "out/b.bmp"), std::vector<uint8_t>({'o', 'l', 'd'}));
}

TEST_F(ConvertCommand, UsageErrorsPrintTheUsageAndConvertNothing)
{
    tmp.write("a.ico", red);
    const std::string icon = tmp / "a.ico";
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--size", "0x5", icon},
        {"--size", "33x1", icon},
        {"--size", "12", icon},
        {"--size", "4x", icon},
        {"--size"},
        {"--jobs", "0", icon},
        {"--jobs", "many", icon},
        {"--output", tmp / "nowhere", icon},
        {"--bogus", icon},
        {"-x", icon},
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
    EXPECT_EQ(Listing(tmp.path()), std::vector<std::string>{"a.ico"});

    const Outcome help = Convert({"--help"});
    EXPECT_EQ(help.Status, ExitConverted);
    for (const char* part : {"--size WxH", "--output DIR", "--force", "--jobs N", "Exit status", "skipped NAME: REASON"})
        EXPECT_TRUE(Has(help.Out, part)) << part;
}

TEST_F(ConvertCommand, TwoIconsWithOneBitmapNameNeverRace)
{
    tmp.write("a.ico", red);
    tmp.write("a.b.ico", blue);
    for (const bool force : {false, true}) {
        std::vector<std::string> args = {"--jobs", "2", tmp / "a.ico", tmp / "a.b.ico"};
        if (force)
            args.insert(args.begin(), "--force");
        const Outcome r = Convert(args);
        EXPECT_EQ(r.Status, ExitIncomplete);
        EXPECT_EQ(r.Err, "kept " + (tmp / "a.bmp") + ": written from " + (tmp / "a.ico") + " in this run\n");
        EXPECT_EQ(testutil::readFile(tmp / "a.bmp"), GlyphOf(red)) << "the first one named wins";
    }
    // The same icon named twice, once through its directory.
    tmp.write("d/x.ico", white);
    const Outcome r = Convert({tmp / "d/x.ico", tmp / "d"});
    EXPECT_EQ(r.Status, ExitIncomplete);
    EXPECT_EQ(r.Out, "1 converted, 0 skipped, 1 kept\n");
}

TEST_F(ConvertCommand, TwoRunsAtOnceNeverOverwriteEachOther)
{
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
        const bool redKept = Has(fromRed.Err, "kept " + out + ":");
        const bool blueKept = Has(fromBlue.Err, "kept " + out + ":");
        EXPECT_NE(redKept, blueKept) << "exactly one run writes " << out;
        keptByRed += redKept;
        keptByBlue += blueKept;
        EXPECT_EQ(testutil::readFile(out), GlyphOf(redKept ? blue : red)) << out;
    }
    EXPECT_EQ(keptByRed + keptByBlue, 60);
    EXPECT_EQ(Listing(tmp / "out").size(), 60u);
}

TEST_F(ConvertCommand, ProgressLineIsShownOnlyWhenAskedAndClearedAtTheEnd)
{
    tmp.write("a.ico", red);
    tmp.write("bad.ico", "x");
    const Outcome shown = Convert({tmp / "a.ico", tmp / "bad.ico"}, true);
    EXPECT_TRUE(Has(shown.Err, " of 2 icons")) << shown.Err;
    EXPECT_TRUE(Has(shown.Err, "skipped " + (tmp / "bad.ico")));
    EXPECT_EQ(shown.Err.substr(shown.Err.size() - 4), "\r\033[K");
    ASSERT_EQ(unlink((tmp / "a.bmp").c_str()), 0);
    const Outcome quiet = Convert({tmp / "a.ico", tmp / "bad.ico"});
    EXPECT_FALSE(Has(quiet.Err, "\r")) << quiet.Err;
}
