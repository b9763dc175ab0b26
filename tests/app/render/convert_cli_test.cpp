// pixmorph-convert's command line as a build step meets it: options, reports, reruns, names
// shared by two pictures, and the real binary under small open-file limits and from an empty
// folder with the documentation's examples.
#include "app/render/convert.h"
#include "app/render/convert_write.h"
#include "app/render/glyph.h"
#include "support/iconfactory.h"
#include "support/testutil.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using testutil::TempDir;

namespace {

struct Ran {
    int Status = -1;
    std::string Out, Err;
};

Ran Convert(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    Ran r;
    r.Status = RunConvert(args, ConvertStreams{out, err, false});
    r.Out = out.str();
    r.Err = err.str();
    return r;
}

// The real binary, run by the shell in dir, with its streams captured.
Ran Binary(const std::string& dir, const std::vector<std::string>& args, const std::string& before = "")
{
    // Outside dir, so that no listing there sees it, and a name of its own, since other test
    // programs may run the binary at the same time.
    const char* tmp = std::getenv("TMPDIR");
    std::string errFile = std::string(tmp && *tmp ? tmp : "/tmp") + "/pixmorph-stderr-XXXXXX";
    const int errFd = mkstemp(errFile.data());
    if (errFd < 0)
        return Ran{};
    close(errFd);
    std::string command =
        "cd " + testutil::ShellQuoted(dir) + " && " + before + " " PIXMORPH_BINARY_DIR "/pixmorph-convert";
    for (const std::string& a : args)
        command += " " + testutil::ShellQuoted(a);
    command += " 2>" + testutil::ShellQuoted(errFile);
    Ran r;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, p))
        r.Out.append(buffer, n);
    const int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<uint8_t> err = testutil::readFile(errFile);
    r.Err.assign(err.begin(), err.end());
    unlink(errFile.c_str());
    return r;
}

std::vector<uint8_t> Icon(uint32_t colour)
{
    return iconfactory::BuildIco({iconfactory::SolidEntry(32, 32, 4, colour)});
}

std::vector<uint8_t> GlyphOf(const std::vector<uint8_t>& ico)
{
    TIcon icon;
    icon.LoadFromBytes(ico);
    return GlyphFileBytes(RenderIconGlyph(icon, 32, 32));
}

std::vector<uint8_t> Png(uint32_t argb)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(argb);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

const std::string GoodSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2 2\"><rect width=\"1\" "
                            "height=\"2\" fill=\"#00f\"/></svg>";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every name below dir with its size and modification time: what a run that writes nothing
// leaves as it was.
std::map<std::string, std::string> Snapshot(const std::string& dir, const std::string& prefix = "")
{
    std::map<std::string, std::string> all;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return all;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        lstat((dir + "/" + name).c_str(), &st);
        all[prefix + name] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                             std::to_string(st.st_mtim.tv_nsec) + "/" + std::to_string(st.st_mode);
        if (S_ISDIR(st.st_mode))
            all.merge(Snapshot(dir + "/" + name, prefix + name + "/"));
    }
    closedir(d);
    return all;
}

void SetTime(const std::string& path, time_t when)
{
    const timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

// Each short form, alone or bundled, does what its long form does.
TEST(ConvertCli, ShortFormsAndBundlesMeanTheirLongForms)
{
    TempDir tmp;
    tmp.write("in/a.ico", Icon(0xFF0000));
    tmp.write("in/sub/b.ico", Icon(0x00FF00));
    tmp.write("in/bad.ico", "x");
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"-rf", "-s", "16x8", "-j", "2", "-o", "OUT"},
         {"--recursive", "--force", "--size", "16x8", "--jobs=2", "--output=OUT"}},
        {{"-rq", "-oOUT"}, {"--recursive", "--quiet", "--output", "OUT"}},
        {{"-nu", "-r", "-o", "OUT"}, {"--dry-run", "--update", "--recursive", "--output", "OUT"}},
        {{"-s16x16", "-j1", "-oOUT"}, {"--size=16x16", "--jobs", "1", "--output", "OUT"}},
    };
    int n = 0;
    for (const auto& [shortForm, longForm] : cases) {
        std::vector<Ran> runs;
        std::vector<std::map<std::string, std::string>> made;
        for (const auto* args : {&shortForm, &longForm}) {
            const std::string out = tmp / ("out" + std::to_string(n++));
            std::vector<std::string> a;
            for (const std::string& word : *args)
                a.push_back(std::regex_replace(word, std::regex("OUT"), out));
            a.push_back(tmp / "in");
            Ran r = Convert(a);
            r.Out = std::regex_replace(r.Out, std::regex(out), "OUT");
            r.Err = std::regex_replace(r.Err, std::regex(out), "OUT");
            runs.push_back(r);
            std::map<std::string, std::string> files;
            for (const std::string name : {"a.bmp", "sub/b.bmp"})
                if (testutil::fileExists(out + "/" + name)) {
                    const std::vector<uint8_t> bytes = testutil::readFile(out + "/" + name);
                    files[name] = std::string(bytes.begin(), bytes.end());
                }
            made.push_back(files);
        }
        EXPECT_EQ(runs[0].Status, runs[1].Status) << shortForm[0];
        EXPECT_EQ(runs[0].Out, runs[1].Out) << shortForm[0];
        EXPECT_EQ(runs[0].Err, runs[1].Err) << shortForm[0];
        EXPECT_EQ(made[0], made[1]) << shortForm[0];
        EXPECT_FALSE(runs[0].Err.empty()) << shortForm[0] << ": the broken icon is reported";
    }
    EXPECT_EQ(Convert({"-V"}).Out, Convert({"--version"}).Out);
    EXPECT_EQ(Convert({"-h"}).Out, Convert({"--help"}).Out);
}

// --help, the manual page and the README name the same options, each with its short form.
TEST(ConvertCli, HelpTheManualPageAndTheReadmeListTheSameOptions)
{
    std::set<std::string> help, manual, readme;
    const std::regex helpLine(R"(^  -([a-zA-Z]), --([a-z-]+))");
    for (const std::string& line : Lines(Convert({"--help"}).Out)) {
        std::smatch m;
        if (std::regex_search(line, m, helpLine))
            help.insert("-" + m[1].str() + " --" + m[2].str());
    }
    std::ifstream page(PIXMORPH_SOURCE_DIR "/docs/man/pixmorph-convert.1.in");
    const std::regex manLine(R"(^\.B[IR]? +\\-([a-zA-Z])(?: [^\\]*)? *\\-\\-([a-z\\-]+))");
    bool inOptions = false;
    std::string previous;
    for (std::string line; std::getline(page, line); previous = line) {
        if (line.rfind(".SH", 0) == 0)
            inOptions = line == ".SH OPTIONS";
        std::smatch m;
        if (inOptions && previous == ".TP" && std::regex_search(line, m, manLine))
            manual.insert("-" + m[1].str() + " --" +
                          std::regex_replace(m[2].str(), std::regex(R"(\\-)"), "-"));
    }
    std::ifstream readmeFile(PIXMORPH_SOURCE_DIR "/README.md");
    std::stringstream text;
    text << readmeFile.rdbuf();
    const std::string all = text.str();
    const std::string converter = all.substr(all.find("## Batch conversion"));
    for (const std::string& option : help) {
        const std::string shortForm = option.substr(0, 2), longForm = option.substr(3);
        if (converter.find("`" + longForm) != std::string::npos &&
            converter.find("(`" + shortForm + "`)") != std::string::npos)
            readme.insert(option);
    }
    EXPECT_GE(help.size(), 10u);
    EXPECT_EQ(manual, help);
    EXPECT_EQ(readme, help) << "each option in the README as `--name` with its short form (`-x`)";
}

// A bitmap's name belongs to the first picture of that name that converts: one that fails hands
// it on, and a later one is told whose bitmap it is. One file met twice converts once.
TEST(ConvertCli, ABitmapNameGoesToTheFirstPictureThatConverts)
{
    TempDir tmp;
    const std::vector<uint8_t> red = Icon(0xFF0000);
    struct Case {
        std::map<std::string, std::string> files; // "ico", "svg", "bad"
        std::vector<std::string> args;
        int status;
        const char* bitmap;
        const char* from; // the picture the bitmap is the glyph of
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {{{"open.svg", "bad"}, {"open.ico", "ico"}},
         {"open.svg", "open.ico"},
         ExitIncomplete,
         "open.bmp",
         "open.ico",
         {"skipped open.svg: "}},
        {{{"open.svg", "bad"}, {"open.ico", "ico"}},
         {"open.ico", "open.svg"},
         ExitIncomplete,
         "open.bmp",
         "open.ico",
         {"skipped open.svg: ./open.bmp is the bitmap of open.ico"}},
        {{{"open.svg", "svg"}, {"open.ico", "ico"}},
         {"open.svg", "open.ico"},
         ExitIncomplete,
         "open.bmp",
         "open.svg",
         {"skipped open.ico: ./open.bmp is the bitmap of open.svg"}},
        {{{"d/Open.svg", "bad"}, {"d/open.ico", "ico"}, {"d/open.svg", "svg"}},
         {"-o", ".", "d"},
         ExitIncomplete,
         "open.bmp",
         "d/open.ico",
         {"skipped d/Open.svg: ", "skipped d/open.svg: ./open.bmp is the bitmap of d/open.ico"}},
        {{{"d/open.ico", "ico"}},
         {"d/open.ico", "d", "d/../d/open.ico", "d"},
         ExitConverted,
         "d/open.bmp",
         "d/open.ico",
         {}},
        {{{"d/open.ico", "ico"}},
         {"-r", "-o", ".", "d", "d/open.ico"},
         ExitConverted,
         "open.bmp",
         "d/open.ico",
         {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string sub = std::to_string(n++), dir = tmp / sub;
        for (const auto& [name, kind] : c.files) {
            if (kind == "ico")
                tmp.write(sub + "/" + name, red);
            else
                tmp.write(sub + "/" + name, kind == "svg" ? GoodSvg : "<svg");
        }
        for (const std::string jobs : {"1", "4"}) {
            std::vector<std::string> args = c.args;
            args.insert(args.begin(), {"--force", "--jobs", jobs});
            const Ran r = Binary(dir, args);
            SCOPED_TRACE(sub + " with " + jobs + " jobs");
            EXPECT_EQ(r.Status, c.status) << r.Err;
            EXPECT_EQ(r.Out.rfind("1 converted, ", 0), 0u) << r.Out;
            const std::vector<std::string> lines = Lines(r.Err);
            ASSERT_EQ(lines.size(), c.reports.size()) << r.Err;
            for (size_t i = 0; i < lines.size(); ++i)
                EXPECT_EQ(lines[i].rfind(c.reports[i], 0), 0u) << lines[i];
            const std::string bitmap = dir + "/" + c.bitmap;
            if (std::string(c.from).find(".ico") != std::string::npos) {
                EXPECT_EQ(testutil::readFile(bitmap), GlyphOf(red));
            } else {
                EXPECT_TRUE(testutil::fileExists(bitmap));
                EXPECT_NE(testutil::readFile(bitmap), GlyphOf(red));
            }
        }
    }
}

// Many jobs finish in any order; the reports come in the planned one, as one job gives them.
TEST(ConvertCli, ReportsComeInThePlannedOrderWhateverJobFinishesFirst)
{
    TempDir tmp;
    for (int i = 0; i < 150; ++i) {
        const std::string name = "in/p" + std::to_string(1000 + i);
        if (i % 3 == 0)
            tmp.write(name + ".ico", "broken");
        else if (i % 3 == 1)
            tmp.write(name + ".svg", GoodSvg);
        else
            tmp.write(name + ".png", Png(0xFF00FF00u));
        if (i % 5 == 0)
            tmp.write("out/p" + std::to_string(1000 + i) + ".bmp", "kept");
    }
    testutil::Seam<size_t> batch(convert_testing::BatchSize, 4);
    std::string expected;
    for (int run = 0; run < 13; ++run) {
        const std::string out = "out" + std::to_string(run);
        for (int i = 0; i < 150; i += 5)
            tmp.write(out + "/p" + std::to_string(1000 + i) + ".bmp", "kept");
        const Ran r = Convert({"--jobs", run == 0 ? "1" : "8", "--output", tmp / out, tmp / "in"});
        const std::string said = std::regex_replace(r.Err, std::regex(tmp / (out + "/")), "OUT/");
        if (run == 0) {
            expected = said;
            ASSERT_EQ(Lines(said).size(), 40u + 30u) << said;
        } else {
            EXPECT_EQ(said, expected) << "run " << run;
        }
    }
}

// A rerun keeps every bitmap and succeeds; --quiet leaves it silent; --update replaces only the
// bitmap whose picture is newer.
TEST(ConvertCli, ARerunSucceedsAndUpdateReplacesOnlyWhatIsOlder)
{
    TempDir tmp;
    const std::vector<uint8_t> red = Icon(0xFF0000), blue = Icon(0x0000FF);
    for (int i = 0; i < 12; ++i)
        tmp.write("in/i" + std::to_string(i) + ".ico", red);
    const std::vector<std::string> args = {"--jobs", "4", "--output", tmp / "out", tmp / "in"};
    Ran r = Convert(args);
    ASSERT_EQ(r.Status, ExitConverted) << r.Err;
    r = Convert(args);
    EXPECT_EQ(r.Status, ExitConverted) << r.Err;
    EXPECT_EQ(r.Out, "0 converted, 0 skipped, 12 kept\n");
    EXPECT_EQ(Lines(r.Err).size(), 12u);
    std::vector<std::string> quiet = args;
    quiet.insert(quiet.begin(), "-q");
    r = Convert(quiet);
    EXPECT_EQ(r.Status, ExitConverted);
    EXPECT_EQ(r.Out + r.Err, "");

    const time_t now = time(nullptr);
    for (int i = 0; i < 12; ++i) {
        SetTime(tmp / ("in/i" + std::to_string(i) + ".ico"), now - 200);
        SetTime(tmp / ("out/i" + std::to_string(i) + ".bmp"), now - 100);
    }
    tmp.write("in/i7.ico", blue);
    SetTime(tmp / "in/i7.ico", now - 50);
    SetTime(tmp / "in/i3.ico", now - 100); // as old as its bitmap: kept
    std::vector<std::string> update = args;
    update.insert(update.begin(), "-u");
    r = Convert(update);
    EXPECT_EQ(r.Status, ExitConverted) << r.Err;
    EXPECT_EQ(r.Out, "1 converted, 0 skipped, 11 kept\n");
    EXPECT_EQ(Lines(r.Err)[0], "kept " + (tmp / "out/i0.bmp") + ": not older than " + (tmp / "in/i0.ico"));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(testutil::readFile(tmp / ("out/i" + std::to_string(i) + ".bmp")),
                  GlyphOf(i == 7 ? blue : red))
            << i;
}

// A dry run reads the pictures and says what a run would do, and changes nothing: no directory
// is made, no bitmap written, no temporary file of an earlier run removed.
TEST(ConvertCli, ADryRunSaysWhatWouldHappenAndWritesNothing)
{
    TempDir tmp;
    tmp.write("in/a.ico", Icon(0xFF0000));
    tmp.write("in/b.ico", Icon(0x00FF00));
    tmp.write("in/bad.ico", "x");
    tmp.write("in/sub/c.svg", GoodSvg);
    tmp.write("out/b.bmp", "old");
    tmp.write("out/.pixmorph-convert-Stale1", "left by a kill");
    SetTime(tmp / "out/.pixmorph-convert-Stale1", time(nullptr) - 3600);
    const struct Case {
        std::vector<std::string> options;
        std::vector<std::string> said; // standard output
    } cases[] = {
        {{"-r", "-o", tmp / "new/deeper"},
         {"would convert " + (tmp / "in/a.ico") + " to " + (tmp / "new/deeper/a.bmp"),
          "would convert " + (tmp / "in/b.ico") + " to " + (tmp / "new/deeper/b.bmp"),
          "would convert " + (tmp / "in/sub/c.svg") + " to " + (tmp / "new/deeper/sub/c.bmp"),
          "dry run: 3 would be converted, 1 skipped, 0 kept; nothing was written"}},
        {{"-o", tmp / "out"},
         {"would convert " + (tmp / "in/a.ico") + " to " + (tmp / "out/a.bmp"),
          "would keep " + (tmp / "out/b.bmp") + ": it exists (--force replaces it)",
          "dry run: 1 would be converted, 1 skipped, 1 kept; nothing was written"}},
        {{"-f", "-o", tmp / "out"},
         {"would convert " + (tmp / "in/a.ico") + " to " + (tmp / "out/a.bmp"),
          "would replace " + (tmp / "out/b.bmp") + " from " + (tmp / "in/b.ico"),
          "dry run: 2 would be converted, 1 skipped, 0 kept; nothing was written"}},
    };
    const auto before = Snapshot(tmp.path());
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.begin(), "-n");
        args.push_back(tmp / "in");
        const Ran r = Convert(args);
        EXPECT_EQ(r.Status, ExitIncomplete);
        EXPECT_EQ(Lines(r.Out), c.said);
        EXPECT_EQ(Lines(r.Err),
                  std::vector<std::string>{"skipped " + (tmp / "in/bad.ico") + ": Icon file is truncated"});
    }
    EXPECT_EQ(Snapshot(tmp.path()), before);
}

// --output DIR is made with its missing parents as mkdir -p makes them; a name on the way that
// is no directory is a usage error naming it.
TEST(ConvertCli, TheOutputDirectoryIsMadeWithItsParents)
{
    TempDir tmp;
    tmp.write("a.ico", Icon(0xFF0000));
    tmp.write("file", "x");
    const mode_t before = umask(027);
    Ran r = Convert({"-o", tmp / "made/deeper/still/", tmp / "a.ico"});
    umask(before);
    EXPECT_EQ(r.Status, ExitConverted) << r.Err;
    EXPECT_TRUE(testutil::fileExists(tmp / "made/deeper/still/a.bmp"));
    for (const char* dir : {"made", "made/deeper", "made/deeper/still"}) {
        struct stat st {};
        ASSERT_EQ(stat((tmp / dir).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0750u) << dir;
    }
    for (const std::string& blocked : {tmp / "file", tmp / "file/below"}) {
        r = Convert({"-o", blocked, tmp / "a.ico"});
        EXPECT_EQ(r.Status, ExitUsage);
        EXPECT_EQ(Lines(r.Err)[0], "pixmorph-convert: not a directory: " + (tmp / "file"));
    }
}

// Each pixmorph-convert line of the README's and the manual page's examples, run as written in
// an empty folder that holds only the pictures and directories it names, succeeds.
TEST(ConvertCli, TheDocumentedExamplesRunFromAnEmptyFolder)
{
    std::vector<std::string> examples;
    std::ifstream readme(PIXMORPH_SOURCE_DIR "/README.md");
    for (std::string line; std::getline(readme, line);)
        if (line.rfind("    pixmorph-convert ", 0) == 0 && line.find('[') == std::string::npos)
            examples.push_back(line.substr(4, line.find(" #") - 4));
    std::ifstream page(PIXMORPH_SOURCE_DIR "/docs/man/pixmorph-convert.1.in");
    bool inExample = false;
    for (std::string line; std::getline(page, line);) {
        if (line == ".EX" || line == ".EE")
            inExample = line == ".EX";
        else if (inExample)
            examples.push_back(std::regex_replace(line, std::regex(R"(\\-)"), "-"));
    }
    ASSERT_GE(examples.size(), 6u);
    // The options that take a value, from --help.
    std::set<std::string> valued;
    const std::regex helpLine(R"(^  (-[a-zA-Z]), (--[a-z-]+) [A-Z])");
    for (const std::string& line : Lines(Convert({"--help"}).Out)) {
        std::smatch m;
        if (std::regex_search(line, m, helpLine))
            valued.insert({m[1].str(), m[2].str()});
    }
    ASSERT_TRUE(valued.count("--output"));
    int n = 0;
    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        TempDir tmp;
        std::istringstream words(example);
        std::vector<std::string> args;
        std::string word;
        words >> word;
        ASSERT_EQ(word, "pixmorph-convert");
        bool value = false;
        while (words >> word) {
            args.push_back(word);
            if (value || word[0] == '-') {
                value = !value && valued.count(word);
                continue;
            }
            const std::string ext = word.size() > 4 ? word.substr(word.size() - 4) : "";
            if (ext == ".ico")
                tmp.write(word, Icon(0xFF0000));
            else if (ext == ".svg")
                tmp.write(word, GoodSvg);
            else if (ext == ".png")
                tmp.write(word, Png(0xFF0000FFu));
            else {
                tmp.write(word + "/a.ico", Icon(0x00FF00));
                tmp.write(word + "/sub/b.svg", GoodSvg);
            }
        }
        const Ran r = Binary(tmp.path(), args);
        EXPECT_EQ(r.Status, ExitConverted) << r.Err;
        EXPECT_EQ(r.Err, "");
        ++n;
    }
}

// Under a small open-file limit the batches shrink, down to one file at a time, and every icon
// converts, new or replaced, at any limit that leaves room for one picture and one bitmap, into
// one output directory or into many.
TEST(ConvertCli, EveryIconConvertsUnderASmallOpenFileLimit)
{
    TempDir tmp;
    for (int i = 0; i < 120; ++i)
        tmp.write("in/i" + std::to_string(i) + ".ico", Icon(0xFF0000u + static_cast<uint32_t>(i)));
        // Standard input, output and error, the reports' own copy of standard error, the output
        // directory: five; then a picture, and its bitmap with the file it replaces. The address
        // sanitizer's runtime checks memory through a pipe of its own in each thread: there, two
        // descriptors more, and one job.
#ifdef __SANITIZE_ADDRESS__
    constexpr int RuntimeFiles = 2;
    const std::string jobs = "1";
#else
    constexpr int RuntimeFiles = 0;
    const std::string jobs = "8";
#endif
    // Descriptors this process leaves open across exec (a test runner's) the binary starts with.
    int inherited = 0;
    for (const std::string& name : testutil::listDir("/proc/self/fd")) {
        const int fd = std::atoi(name.c_str()), flags = fcntl(fd, F_GETFD);
        inherited += fd > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0;
    }
    for (const int least : {7, 8, 12, 32, 48, 300}) {
        const int limit = least + RuntimeFiles + inherited;
        const std::string out = "out" + std::to_string(limit);
        for (const bool force : {false, true}) {
            SCOPED_TRACE(std::to_string(limit) + (force ? " --force" : ""));
            std::vector<std::string> args = {"--jobs", jobs, "--output", out, "in"};
            if (force)
                args.insert(args.begin(), "--force");
            const Ran r = Binary(tmp.path(), args, "prlimit --nofile=" + std::to_string(limit) + " --");
            EXPECT_EQ(r.Status, ExitConverted) << r.Err.substr(0, 500);
            EXPECT_EQ(r.Out, "120 converted, 0 skipped, 0 kept\n");
            for (int i = 0; i < 120; i += 17)
                EXPECT_EQ(testutil::readFile(tmp / (out + "/i" + std::to_string(i) + ".bmp")),
                          GlyphOf(Icon(0xFF0000u + static_cast<uint32_t>(i))));
        }
    }
    // A tree has more output directories than the limit leaves descriptors for.
    constexpr int Subdirs = 24;
    for (int i = 0; i < Subdirs; ++i)
        tmp.write("tree/d" + std::to_string(i) + "/x.ico", Icon(0x00FF00u + static_cast<uint32_t>(i)));
    for (const int least : {7, 12}) {
        const int limit = least + RuntimeFiles + inherited;
        const std::string out = "tree" + std::to_string(limit);
        for (const bool force : {false, true}) {
            SCOPED_TRACE("tree " + std::to_string(limit) + (force ? " --force" : ""));
            std::vector<std::string> args = {"-r", "--jobs", jobs, "--output", out, "tree"};
            if (force)
                args.insert(args.begin(), "--force");
            const Ran r = Binary(tmp.path(), args, "prlimit --nofile=" + std::to_string(limit) + " --");
            EXPECT_EQ(r.Status, ExitConverted) << r.Err.substr(0, 500);
            EXPECT_EQ(r.Out, std::to_string(Subdirs) + " converted, 0 skipped, 0 kept\n");
            for (int i = 0; i < Subdirs; i += 5)
                EXPECT_EQ(testutil::readFile(tmp / (out + "/d" + std::to_string(i) + "/x.bmp")),
                          GlyphOf(Icon(0x00FF00u + static_cast<uint32_t>(i))));
        }
    }
}

// In a directory a FIFO, a socket, a link to a device and a dangling link with a picture's name
// are reported as each is when named on the command line.
TEST(ConvertCli, SpecialFilesInADirectoryAreReportedAsWhenNamed)
{
    TempDir tmp;
    tmp.write("d/good.ico", Icon(0xFF0000));
    ASSERT_EQ(mkfifo((tmp / "d/fifo.ico").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/null", (tmp / "d/device.png").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.svg", (tmp / "d/dangling.svg").c_str()), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sockPath = tmp / "d/socket.ico";
    ASSERT_LT(sockPath.size(), sizeof address.sun_path);
    std::copy(sockPath.begin(), sockPath.end(), address.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const Ran all = Convert({"-o", tmp / "out", tmp / "d"});
    EXPECT_EQ(all.Status, ExitIncomplete);
    EXPECT_EQ(all.Out, "1 converted, 4 skipped, 0 kept\n");
    std::string byName;
    for (const char* name : {"dangling.svg", "device.png", "fifo.ico", "socket.ico"})
        byName += Convert({"-o", tmp / "out", tmp / ("d/" + std::string(name))}).Err;
    EXPECT_EQ(all.Err, byName);
    EXPECT_EQ(Lines(all.Err).size(), 4u) << all.Err;
    tmp.write("d/picture.bmp", "BM");
    EXPECT_EQ(Convert({tmp / "d/picture.bmp"}).Err,
              "skipped " + (tmp / "d/picture.bmp") +
                  ": not a picture this program reads (.ico, .png, .svg)\n");
    close(sock);
}
