#include "app/render/convert.h"
#include "app/cores.h"
#include "app/render/convert_write.h"
#include "app/render/glyph.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/files.h"
#include "platform/dos/findfile.h"
#include "platform/dos/streams.h"
#include "platform/graphics/codecs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <system_error>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <variant>

namespace {

const char* const UsageText =
    "usage: pixmorph-convert [--size WxH[,WxH...]] [--states N] [--sheet FILE.bmp] [--output DIR]\n"
    "                        [--recursive] [--force] [--jobs N] PATH...\n"
    "       pixmorph-convert --help | --version\n";

const char* const HelpText =
    "Converts icon files into button glyph bitmaps, exactly as PIXMORPH's convert button does:\n"
    "each icon is drawn at 32 x 32 on silver, scaled to the glyph size by nearest neighbour with\n"
    "white turned into silver, its bottom-left pixel set white (the button's transparent colour),\n"
    "and written as a 24-bit Windows bitmap. A PNG file is drawn as an icon's PNG entry is (by its\n"
    "alpha, shrunk by area averaging when larger than 32 x 32); an SVG file is rendered at 32 x 32.\n"
    "\n"
    "PATH is a \".ico\", \".png\" or \".svg\" file or a directory; for a directory every such file\n"
    "in it is converted (the extension in any letter case; names beginning with \".\" are left\n"
    "out), and with --recursive those of its subdirectories too (links to directories are not\n"
    "followed). The bitmap is named after the picture: the name before its first \".\", letters\n"
    "A to Z in lower case, with \".bmp\" (\"Logo.V2.ico\" gives \"logo.bmp\").\n"
    "\n"
    "Options:\n"
    "  --size WxH[,WxH...]\n"
    "                glyph width and height, each 1 to 32 (default 32x32); with several sizes\n"
    "                each picture is drawn once and scaled to each, and each size's bitmaps go\n"
    "                into a subdirectory named after it (\"16x16/open.bmp\") of where they go\n"
    "  --states N    write each bitmap as a strip of N button states side by side, 1 to 4\n"
    "                (default 1): up, disabled, clicked, down\n"
    "  --sheet FILE.bmp\n"
    "                also write every glyph of the run side by side, in the order the\n"
    "                pictures are named (the arguments in turn, a directory's by name), as one\n"
    "                bitmap, and FILE.txt with one picture name a line in that order; with\n"
    "                several sizes one sheet each, FILE-WxH.bmp\n"
    "  --output DIR  write the bitmaps into DIR (default: beside each icon), those of a\n"
    "                subdirectory under the same relative path in DIR\n"
    "  --recursive   take the pictures of a directory's subdirectories too\n"
    "  --force       replace existing bitmaps (default: keep them and report them)\n"
    "  --jobs N      convert N icons at a time (default: the processor cores it may use)\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "A bitmap appears only once it is complete, so an interrupted run leaves no partial file.\n"
    "An existing bitmap is never replaced without --force, even by another run at the same\n"
    "time. --force replaces a symbolic link in a bitmap's place, never the file it points to;\n"
    "no bitmap replaces one of the icons given. When two icons give the same bitmap name\n"
    "(\"a.ico\" and \"a.b.ico\"), the first one named is converted and the other reported as\n"
    "kept.\n"
    "\n"
    "In a strip the up, clicked and down states are the glyph itself. The disabled state is the\n"
    "glyph as a button draws it disabled: its figure (every pixel neither silver nor white) in\n"
    "grey RGB(128,128,128) over a copy of the figure one pixel right and one down in the\n"
    "highlight cream RGB(255,251,240), the rest silver. The highlight is not white, which a\n"
    "button takes for transparent; cream is the colour nearest white that no display depth\n"
    "turns into white. The strip's bottom-left pixel stays white.\n"
    "\n"
    "A sheet holds each picture drawn once, whatever --states, also one whose bitmaps are kept;\n"
    "a picture that cannot be drawn, or whose bitmap name an earlier one took, is left out.\n"
    "The sheet and its list are replaced whenever the run draws any picture, and like the\n"
    "bitmaps they appear only once complete and never through a symbolic link. A sheet is at\n"
    "most 32768 pixels wide.\n"
    "\n"
    "Reports on standard error: \"skipped NAME: REASON\" for a file that is not a valid icon or\n"
    "whose bitmap cannot be written, \"kept NAME: REASON\" for a bitmap left as it was. On a\n"
    "terminal a progress count is shown while the run goes on.\n"
    "\n"
    "Exit status: 0 when every icon was converted, 1 when any was skipped or kept or a sheet\n"
    "not written, 2 for a usage error. The closing count counts pictures: one is converted when\n"
    "each of its bitmaps was written.\n";

struct Options {
    std::vector<TSize> Sizes = {{32, 32}}; // each picture's bitmaps, in this order
    int States = 1;                        // glyphs in a bitmap's strip of button states
    std::string Sheet = {};                // the sheet's path, FILE.bmp, if one is asked for
    std::string OutputDir = {};
    bool Force = false;
    bool Recursive = false;
    unsigned Jobs = 0;
    std::vector<std::string> Paths;
};

struct UsageError {
    std::string Message;
};

bool parseSide(const std::string& text, int& side)
{
    if (text.empty() || text.size() > 2 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    side = std::stoi(text);
    return side >= MinGlyphSide && side <= MaxGlyphSide;
}

// "16x16,24x24": the sizes in their order, each WxH with sides 1 to 32, none twice.
std::vector<TSize> parseSizes(const std::string& value)
{
    std::vector<TSize> sizes;
    for (size_t start = 0; start <= value.size();) {
        const size_t comma = std::min(value.find(',', start), value.size());
        const std::string one = value.substr(start, comma - start);
        const size_t x = one.find_first_of("xX");
        TSize s{};
        if (x == std::string::npos || !parseSide(one.substr(0, x), s.cx) ||
            !parseSide(one.substr(x + 1), s.cy))
            throw UsageError{"--size wants WxH or a list W1xH1,W2xH2,..., each side 1 to 32, not \"" + value +
                             "\""};
        if (std::find(sizes.begin(), sizes.end(), s) != sizes.end())
            throw UsageError{"--size names " + one + " twice"};
        sizes.push_back(s);
        start = comma + 1;
    }
    return sizes;
}

// The sheet's path: a bitmap's name, its list beside it.
std::string parseSheet(const std::string& value)
{
    const size_t slash = value.find_last_of('/');
    const std::string name = slash == std::string::npos ? value : value.substr(slash + 1);
    if (name.size() <= 4 || !MatchesMask(name, "*.bmp"))
        throw UsageError{"--sheet wants a bitmap's name, FILE.bmp, not \"" + value + "\""};
    return value;
}

// Parses the arguments; nothing when --help was asked for.
std::optional<Options> parseArguments(const std::vector<std::string>& args)
{
    Options o;
    bool sawJobs = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            o.Paths.insert(o.Paths.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        if (a == "--help" || a == "-h")
            return std::nullopt;
        if (a == "--force") {
            o.Force = true;
            continue;
        }
        if (a == "--recursive" || a == "-r") {
            o.Recursive = true;
            continue;
        }
        if (a.rfind("--", 0) != 0 || a.size() == 2) {
            if (a.size() > 1 && a[0] == '-')
                throw UsageError{"unknown option " + a};
            o.Paths.push_back(a);
            continue;
        }
        // Options with a value, as "--name VALUE" or "--name=VALUE".
        const size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        if (name != "--size" && name != "--output" && name != "--jobs" && name != "--states" &&
            name != "--sheet")
            throw UsageError{"unknown option " + a};
        std::string value;
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
        } else {
            if (i + 1 >= args.size())
                throw UsageError{name + " needs a value"};
            value = args[++i];
        }
        if (name == "--size") {
            o.Sizes = parseSizes(value);
        } else if (name == "--states") {
            if (value.size() != 1 || value[0] < '1' || value[0] > '0' + MaxGlyphStates)
                throw UsageError{"--states wants a number from 1 to " + std::to_string(MaxGlyphStates) +
                                 ", not \"" + value + "\""};
            o.States = value[0] - '0';
        } else if (name == "--sheet") {
            o.Sheet = parseSheet(value);
        } else if (name == "--output") {
            if (value.empty())
                throw UsageError{"--output needs a directory"};
            o.OutputDir = value;
        } else {
            const bool digits =
                !value.empty() && value.size() <= 4 &&
                std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits || std::stoi(value) < 1)
                throw UsageError{"--jobs wants a number from 1 to 9999, not \"" + value + "\""};
            o.Jobs = static_cast<unsigned>(std::stoi(value));
            sawJobs = true;
        }
    }
    if (o.Paths.empty())
        throw UsageError{"no picture file or directory given"};
    if (!o.OutputDir.empty()) {
        struct stat st {};
        if (stat(o.OutputDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw UsageError{"--output: no such directory: " + o.OutputDir};
    }
    if (!sawJobs)
        o.Jobs = UsableCores();
    return o;
}

std::string parentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& dir, const std::string& name)
{
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

enum class Outcome { Converted, Skipped, Kept };

struct Result {
    Outcome Kind = Outcome::Converted;
    std::string Report; // empty for a converted icon
};

// A file's identity (device and inode), so that no output can be one of the inputs whatever its
// name or links.
using FileId = std::pair<dev_t, ino_t>;

// One bitmap of a picture, at one of the run's sizes.
struct Target {
    std::string Output; // the bitmap's path
    std::string OutputDir;
    int Dir = -1; // the output directory's number in the writer
    std::optional<Result> Known{};
};

// One picture to convert, or one whose result is known before converting.
struct Task {
    std::string Input; // as named on the command line, or the directory joined with the name
    std::optional<Result> Known;
    std::string Subdir;            // below the directory named on the command line ("a/b"), for --output
    std::optional<FileId> Id{};    // the input's, once known
    std::vector<Target> Targets{}; // a bitmap for each size, in the order of --size
};

Result ownInput(const Task& t)
{
    return {Outcome::Skipped, "skipped " + t.Input + ": would replace its own input"};
}

bool isPictureName(const std::string& name)
{
    return MatchesMask(name, "*.ico") || MatchesMask(name, "*.png") || MatchesMask(name, "*.svg");
}

// The pictures of a directory, in byte order of their names so runs are repeatable, and with
// recursive those of its subdirectories after them, each directory's in turn. A link to a
// directory is not followed, so no loop of links can make the walk endless. The type of an entry
// comes with its name where the file system gives it; the identity of a regular file is left to
// the jobs, which look them all up at once.
void picturesIn(const std::string& dir, const std::string& subdir, bool recursive, std::vector<Task>& tasks)
{
    std::vector<std::pair<std::string, std::optional<FileId>>> files;
    std::vector<std::string> dirs;
    DIR* d = opendir(dir.c_str());
    if (!d) {
        if (!subdir.empty())
            tasks.push_back(
                {dir, Result{Outcome::Skipped, "skipped " + dir + ": " + std::strerror(errno)}, subdir});
        return;
    }
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        // Only an entry of no given type, or a link, is looked up here, by its name in dir.
        struct stat st {};
        const auto lookUp = [&](int flags) { return fstatat(dirfd(d), e->d_name, &st, flags) == 0; };
        const bool typeKnown = e->d_type != DT_UNKNOWN;
        if (recursive &&
            (typeKnown ? e->d_type == DT_DIR : lookUp(AT_SYMLINK_NOFOLLOW) && S_ISDIR(st.st_mode)))
            dirs.push_back(name);
        else if (!isPictureName(name))
            continue;
        else if (e->d_type == DT_REG)
            files.emplace_back(name, std::nullopt);
        else if ((!typeKnown || e->d_type == DT_LNK) && lookUp(0) && S_ISREG(st.st_mode))
            files.emplace_back(name, FileId{st.st_dev, st.st_ino});
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    for (const auto& [name, id] : files)
        tasks.push_back({joinPath(dir, name), std::nullopt, subdir, id});
    for (const std::string& name : dirs)
        picturesIn(joinPath(dir, name), subdir.empty() ? name : subdir + "/" + name, true, tasks);
}

// Makes dir/subdir, one name at a time, refusing a link anywhere below dir: the converter never
// writes through a symbolic link, also not one standing for a directory.
std::optional<std::string> makeOutputDirs(const std::string& dir, const std::string& subdir)
{
    std::string path = dir;
    size_t start = 0;
    while (start < subdir.size()) {
        size_t end = subdir.find('/', start);
        if (end == std::string::npos)
            end = subdir.size();
        path = joinPath(path, subdir.substr(start, end - start));
        start = end + 1;
        if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
            return path + ": " + std::strerror(errno);
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0)
            return path + ": " + std::strerror(errno);
        if (!S_ISDIR(st.st_mode))
            return path + ": not a directory";
    }
    return std::nullopt;
}

// The directory's identity, so that two spellings of one output directory are seen as one.
const std::string& directoryKey(const std::string& dir, std::unordered_map<std::string, std::string>& cache)
{
    auto it = cache.find(dir);
    if (it != cache.end())
        return it->second;
    struct stat st {};
    std::string key =
        stat(dir.c_str(), &st) == 0 ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) : dir;
    return cache.emplace(dir, key).first->second;
}

// "16x24": the name of a size's subdirectory and of its sheet.
std::string SizeName(TSize s)
{
    return std::to_string(s.cx) + "x" + std::to_string(s.cy);
}

std::vector<Task> planTasks(const Options& o)
{
    std::vector<std::string> inputs;
    std::vector<Task> tasks;
    for (const std::string& path : o.Paths) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            tasks.push_back(
                {path, Result{Outcome::Skipped, "skipped " + path + ": " + std::strerror(errno)}, ""});
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            picturesIn(path, "", o.Recursive, tasks);
        } else {
            tasks.push_back({path, std::nullopt, "", FileId{st.st_dev, st.st_ino}});
        }
    }
    // The first icon to claim an output name converts; later ones are reported, so that no two
    // jobs ever write one file.
    std::unordered_map<std::string, std::string> dirKeys;
    std::unordered_map<std::string, const std::string*> claimed; // directory key + name -> input
    std::map<std::string, std::optional<std::string>> made;      // directory made -> failure
    // No output may be one of the inputs: the same path here, the same file (checked in the jobs,
    // against every input's identity).
    std::unordered_set<std::string> inputPaths;
    for (const Task& t : tasks)
        inputPaths.insert(t.Input);
    for (Task& t : tasks) {
        if (t.Known)
            continue;
        const std::string name = GlyphFileName(baseName(t.Input));
        if (name.empty()) {
            t.Known = Result{Outcome::Skipped, "skipped " + t.Input + ": no name before the first \".\""};
            continue;
        }
        // Makes base/below once for all the pictures whose bitmaps go there.
        const auto makeDirs = [&](const std::string& base, const std::string& below) {
            auto [m, first] = made.emplace(joinPath(base, below), std::nullopt);
            if (first)
                m->second = makeOutputDirs(base, below);
            return m->second;
        };
        std::string dir = o.OutputDir.empty() ? parentOf(t.Input) : o.OutputDir;
        if (!o.OutputDir.empty() && !t.Subdir.empty()) {
            if (const auto failed = makeDirs(o.OutputDir, t.Subdir)) {
                t.Known = Result{Outcome::Skipped, "skipped " + t.Input + ": cannot make " + *failed};
                continue;
            }
            dir = joinPath(o.OutputDir, t.Subdir);
        }
        for (const TSize size : o.Sizes) {
            Target& g = t.Targets.emplace_back(Target{"", dir});
            if (o.Sizes.size() > 1) {
                if (const auto failed = makeDirs(dir, SizeName(size))) {
                    g.Known = Result{Outcome::Skipped, "skipped " + t.Input + ": cannot make " + *failed};
                    continue;
                }
                g.OutputDir = joinPath(dir, SizeName(size));
            }
            g.Output = joinPath(g.OutputDir, name);
            if (inputPaths.count(g.Output)) {
                g.Known = ownInput(t);
                continue;
            }
            const auto [it, fresh] =
                claimed.emplace(directoryKey(g.OutputDir, dirKeys) + "/" + name, &t.Input);
            if (!fresh)
                g.Known = Result{Outcome::Kept,
                                 "kept " + g.Output + ": written from " + *it->second + " in this run"};
        }
    }
    return tasks;
}

// The glyphs of a picture at the run's sizes, drawn once, or the reason it has none: any failure
// while converting one picture is that picture's report, never the end of the run.
std::variant<std::vector<TBitmap>, Result> renderTask(const Task& t, const Options& o)
{
    const auto skipped = [&](const std::string& reason) {
        return Result{Outcome::Skipped, "skipped " + t.Input + ": " + reason};
    };
    try {
        GlyphWriter::atPoint("render");
        TIcon icon;
        const std::string name = baseName(t.Input);
        if (MatchesMask(name, "*.png")) {
            const std::vector<uint8_t> bytes = ReadImageFile(HostPath{t.Input}, TImageFileKind::Png);
            icon.SetImage(DecodePngAsIcon(bytes.data(), bytes.size()));
        } else if (MatchesMask(name, "*.svg")) {
            const std::vector<uint8_t> bytes = ReadImageFile(HostPath{t.Input}, TImageFileKind::Svg);
            icon.SetImage(RenderSvgAsIcon(bytes.data(), bytes.size()));
        } else {
            icon.LoadFromFile(HostPath{t.Input});
        }
        return RenderIconGlyphs(icon, o.Sizes);
    } catch (const Exception& e) {
        return skipped(e.Message());
    } catch (const std::bad_alloc&) {
        return skipped("out of memory");
    } catch (const std::exception& e) {
        return skipped(e.what());
    } catch (...) {
        return skipped("conversion failed");
    }
}

Result keptResult(const Target& g)
{
    return {Outcome::Kept, "kept " + g.Output + ": it exists (--force replaces it)"};
}

// The reports of a picture's bitmaps are given together, one after another; NUL stands between
// two, as no name can hold it.
constexpr char ReportBreak = '\0';

// A picture's outcome from its bitmaps': the worst of them, with all their reports.
Result pictureResult(const Result* results, size_t n)
{
    Result r;
    for (size_t k = 0; k < n; ++k) {
        if (results[k].Kind == Outcome::Skipped ||
            (results[k].Kind == Outcome::Kept && r.Kind == Outcome::Converted))
            r.Kind = results[k].Kind;
        if (results[k].Report.empty())
            continue;
        if (!r.Report.empty())
            r.Report += ReportBreak;
        r.Report += results[k].Report;
    }
    return r;
}

// Shows a report as `ls -b` shows names: control characters, bytes that are no UTF-8 and the C1
// controls as escapes, so that no file name can drive the terminal.
std::string escapedForTerminal(const std::string& text)
{
    std::string out;
    const auto octal = [&out](unsigned char c) {
        out += '\\';
        out += static_cast<char>('0' + (c >> 6));
        out += static_cast<char>('0' + ((c >> 3) & 7));
        out += static_cast<char>('0' + (c & 7));
    };
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        static const char* const named = "abtnvfr";
        if (c >= 7 && c <= 13) {
            out += '\\';
            out += named[c - 7];
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            octal(c);
            ++i;
            continue;
        }
        if (c == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A UTF-8 sequence passes whole when it is well formed and no C1 control (U+0080..U+009F).
        const size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        bool whole = length != 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (whole && length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            whole = false;
        if (!whole) {
            octal(c);
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

// Reports and the progress line share standard error; one lock keeps their lines whole.
class Reporter {
public:
    Reporter(const ConvertStreams& s, size_t total) : s_(s), total_(total) {}

    void done(const Result& r)
    {
        const size_t n = ++done_;
        const auto now = std::chrono::steady_clock::now();
        if (r.Report.empty() && !(s_.Progress && now - lastDrawn_.load() >= std::chrono::milliseconds(100)))
            return;
        std::lock_guard<std::mutex> lock(m_);
        if (!r.Report.empty()) {
            clearLine();
            for (size_t start = 0; start <= r.Report.size();) {
                const size_t end = std::min(r.Report.find(ReportBreak, start), r.Report.size());
                s_.Err << escapedForTerminal(r.Report.substr(start, end - start)) << '\n';
                start = end + 1;
            }
        }
        if (s_.Progress && now - lastDrawn_.load() >= std::chrono::milliseconds(100)) {
            lastDrawn_ = now;
            s_.Err << "\r" << n << " of " << total_ << " icons" << std::flush;
            drawn_ = true;
        }
        s_.Err.flush();
    }

    void finish()
    {
        std::lock_guard<std::mutex> lock(m_);
        clearLine();
        s_.Err.flush();
    }

private:
    void clearLine()
    {
        if (drawn_)
            s_.Err << "\r\033[K";
        drawn_ = false;
    }

    const ConvertStreams& s_;
    const size_t total_;
    std::mutex m_;
    std::atomic<size_t> done_{0};
    std::atomic<std::chrono::steady_clock::time_point> lastDrawn_{};
    bool drawn_ = false;
};

} // namespace

std::string GlyphFileName(const std::string& iconFileName)
{
    std::string stem = iconFileName.substr(0, iconFileName.find('.'));
    if (stem.empty())
        return "";
    for (char& c : stem)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return stem + ".bmp";
}

namespace {

// The sheets' files: one bitmap a size, FILE.bmp or with several sizes FILE-WxH.bmp, then the
// list FILE.txt.
std::vector<std::string> sheetPaths(const Options& o)
{
    const std::string stem = o.Sheet.substr(0, o.Sheet.size() - 4), ext = o.Sheet.substr(o.Sheet.size() - 4);
    std::vector<std::string> paths;
    for (const TSize s : o.Sizes)
        paths.push_back(o.Sizes.size() == 1 ? o.Sheet : stem + "-" + SizeName(s) + ext);
    paths.push_back(stem + ".txt");
    return paths;
}

// A sheet in the place of one of the run's bitmaps would replace it: that is a usage error.
std::optional<std::string> sheetClash(const Options& o, const std::vector<Task>& tasks)
{
    if (o.Sheet.empty())
        return std::nullopt;
    std::unordered_map<std::string, std::string> dirKeys;
    std::unordered_set<std::string> sheets;
    for (const std::string& p : sheetPaths(o))
        sheets.insert(directoryKey(parentOf(p), dirKeys) + "/" + baseName(p));
    for (const Task& t : tasks)
        for (const Target& g : t.Targets)
            if (!g.Output.empty() &&
                sheets.count(directoryKey(g.OutputDir, dirKeys) + "/" + baseName(g.Output)))
                return "--sheet " + o.Sheet + " would replace the bitmap of " + t.Input;
    return std::nullopt;
}

// Writes the sheets of the glyphs drawn, in the planned order, and their list of picture names,
// each replacing what has its name as a bitmap with --force would be; returns the reports of
// those that could not be written.
std::vector<std::string> writeSheets(const Options& o, const std::vector<Task>& tasks,
                                     const std::vector<std::vector<TBitmap>>& onSheet)
{
    std::vector<size_t> drawn;
    for (size_t i = 0; i < tasks.size(); ++i)
        if (!onSheet[i].empty())
            drawn.push_back(i);
    const std::vector<std::string> paths = sheetPaths(o);
    std::vector<std::string> failures;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (size_t k = 0; k < o.Sizes.size(); ++k) {
        const int w = o.Sizes[k].cx;
        if (drawn.empty()) {
            failures.push_back("skipped " + paths[k] + ": no picture was drawn");
            continue;
        }
        if (drawn.size() * static_cast<size_t>(w) > static_cast<size_t>(MaxSheetWidth)) {
            failures.push_back("skipped " + paths[k] + ": " + std::to_string(drawn.size()) + " glyphs " +
                               std::to_string(w) + " pixels wide make more than " +
                               std::to_string(MaxSheetWidth) + " pixels");
            continue;
        }
        std::vector<const TBitmap*> glyphs;
        for (const size_t i : drawn)
            glyphs.push_back(&onSheet[i][k]);
        try {
            files.emplace_back(paths[k], GlyphFileBytes(GlyphSheet(glyphs)));
        } catch (const Exception& e) {
            failures.push_back("skipped " + paths[k] + ": " + e.Message());
        }
    }
    if (files.empty())
        return failures;
    std::string list;
    for (const size_t i : drawn)
        list += escapedForTerminal(tasks[i].Input) + '\n';
    files.emplace_back(paths.back(), std::vector<uint8_t>(list.begin(), list.end()));

    GlyphWriter writer(true, [&](size_t id, WriteResult w, const std::string& reason) {
        if (w != WriteResult::Written)
            failures.push_back("skipped " + files[id].first + ": " + (reason.empty() ? "it exists" : reason));
    });
    std::map<std::string, int> dirs;
    for (size_t id = 0; id < files.size(); ++id) {
        const std::string dir = parentOf(files[id].first);
        auto [it, fresh] = dirs.emplace(dir, -1);
        if (fresh)
            it->second = writer.addDirectory(dir);
        if (it->second < 0) {
            failures.push_back("skipped " + files[id].first + ": " + WriteErrorText(errno, files[id].first));
            continue;
        }
        writer.write(id, it->second, files[id].first, files[id].second);
    }
    writer.finish();
    return failures;
}

} // namespace

int RunConvert(const std::vector<std::string>& args, const ConvertStreams& streams)
{
    std::optional<Options> parsed;
    try {
        parsed = parseArguments(args);
    } catch (const UsageError& e) {
        streams.Err << "pixmorph-convert: " << escapedForTerminal(e.Message) << '\n' << UsageText;
        return ExitUsage;
    }
    if (!parsed) {
        streams.Out << UsageText << '\n' << HelpText;
        return ExitConverted;
    }
    const Options& o = *parsed;
    std::vector<Task> tasks = planTasks(o);
    if (const auto clash = sheetClash(o, tasks)) {
        streams.Err << "pixmorph-convert: " << escapedForTerminal(*clash) << '\n' << UsageText;
        return ExitUsage;
    }
    if (std::any_of(tasks.begin(), tasks.end(),
                    [](const Task& t) { return !t.Known && MatchesMask(baseName(t.Input), "*.svg"); }))
        PrepareSvgRendering();

    const size_t sizes = o.Sizes.size();
    std::vector<Outcome> outcomes(tasks.size(), Outcome::Converted);
    Reporter reporter(streams, tasks.size());
    auto finish = [&](size_t i, const Result& r) {
        outcomes[i] = r.Kind;
        reporter.done(r);
    };
    // A picture is done once each of its bitmaps is: written, kept or failed.
    std::vector<Result> targetResults(tasks.size() * sizes);
    // Besides its bitmaps, the job holds the picture until it has handed them all to the writer.
    std::unique_ptr<std::atomic<size_t>[]> left(new std::atomic<size_t>[tasks.size()]);
    std::vector<std::optional<Result>> undrawn(tasks.size()); // a picture that could not be drawn
    const auto release = [&](size_t i) {
        if (left[i].fetch_sub(1, std::memory_order_acq_rel) == 1)
            finish(i, undrawn[i] ? *undrawn[i] : pictureResult(&targetResults[i * sizes], sizes));
    };
    const auto targetDone = [&](size_t i, size_t k, Result r) {
        targetResults[i * sizes + k] = std::move(r);
        release(i);
    };
    GlyphWriter writer(o.Force, [&](size_t id, WriteResult w, const std::string& reason) {
        const size_t i = id / sizes, k = id % sizes;
        if (w == WriteResult::Written)
            targetDone(i, k, Result{});
        else if (w == WriteResult::Exists)
            targetDone(i, k, keptResult(tasks[i].Targets[k]));
        else
            targetDone(i, k, Result{Outcome::Skipped, "skipped " + tasks[i].Input + ": " + reason});
    });
    std::map<std::string, int> dirs;
    for (Task& t : tasks) {
        for (Target& g : t.Targets) {
            if (t.Known || g.Known)
                continue;
            auto [it, fresh] = dirs.emplace(g.OutputDir, -1);
            if (fresh)
                it->second = writer.addDirectory(g.OutputDir);
            g.Dir = it->second;
            if (g.Dir < 0)
                g.Known =
                    Result{Outcome::Skipped, "skipped " + t.Input + ": " + WriteErrorText(errno, g.Output)};
        }
    }
    const auto open = [](const Task& t, const Target& g) { return !t.Known && !g.Known; };

    // The inputs' identities, looked up by all jobs together before any of them writes. They
    // tell whether a bitmap's name stands for an input; where no bitmap's name was taken when
    // the run began (a run into a new directory), none can, and nothing is looked up.
    const bool anyNameTaken = std::any_of(tasks.begin(), tasks.end(), [&](const Task& t) {
        return std::any_of(t.Targets.begin(), t.Targets.end(), [&](const Target& g) {
            return open(t, g) && writer.exists(g.Dir, baseName(g.Output));
        });
    });
    std::atomic<size_t> nextInput{0}, inputsKnown{0};
    const auto identifyInputs = [&] {
        if (!anyNameTaken)
            return;
        for (size_t i; (i = nextInput.fetch_add(1)) < tasks.size();) {
            Task& t = tasks[i];
            struct stat st {};
            if (!t.Known && !t.Id && stat(t.Input.c_str(), &st) == 0)
                t.Id = FileId{st.st_dev, st.st_ino};
            if (inputsKnown.fetch_add(1, std::memory_order_acq_rel) + 1 == tasks.size())
                inputsKnown.notify_all();
        }
        for (size_t n; (n = inputsKnown.load(std::memory_order_acquire)) < tasks.size();)
            inputsKnown.wait(n, std::memory_order_acquire);
    };
    // Sorted when an output's name is first found taken, which a run into a new directory never
    // needs.
    std::vector<FileId> inputs;
    std::once_flag inputsSorted;
    const auto isInput = [&](const FileId& id) {
        std::call_once(inputsSorted, [&] {
            for (const Task& t : tasks)
                if (!t.Known && t.Id)
                    inputs.push_back(*t.Id);
            std::sort(inputs.begin(), inputs.end());
        });
        return std::binary_search(inputs.begin(), inputs.end(), id);
    };

    // With a sheet, every picture that holds a bitmap name of its own is drawn, also where its
    // bitmaps are kept, and its glyphs wait here for the sheets; a size's glyphs no longer, once
    // more of them are drawn than its sheet can hold.
    const bool sheet = !o.Sheet.empty();
    std::vector<std::vector<TBitmap>> onSheet(sheet ? tasks.size() : 0);
    std::atomic<size_t> drawnForSheet{0};

    std::atomic<size_t> next{0};
    auto work = [&] {
        identifyInputs();
        std::vector<size_t> toWrite;
        for (size_t i; (i = next.fetch_add(1)) < tasks.size();) {
            const Task& t = tasks[i];
            if (t.Known) {
                finish(i, *t.Known);
                continue;
            }
            left[i].store(sizes + 1, std::memory_order_relaxed);
            toWrite.clear();
            bool named = false; // a bitmap name of this picture's own
            for (size_t k = 0; k < sizes; ++k) {
                const Target& g = t.Targets[k];
                if (g.Known) {
                    targetDone(i, k, *g.Known);
                    continue;
                }
                named = true;
                const std::optional<FileId> there = writer.identity(g.Dir, baseName(g.Output));
                if (there && isInput(*there)) {
                    targetDone(i, k, ownInput(t));
                    continue;
                }
                // Keeping needs no bitmap, and is reported even where nothing could be written.
                if (!o.Force && writer.exists(g.Dir, baseName(g.Output))) {
                    targetDone(i, k, keptResult(g));
                    continue;
                }
                toWrite.push_back(k);
            }
            if (toWrite.empty() && !(sheet && named)) {
                release(i);
                continue;
            }
            auto rendered = renderTask(t, o);
            if (const Result* failed = std::get_if<Result>(&rendered)) {
                // The picture's one report stands for all its bitmaps, kept ones included.
                undrawn[i] = *failed;
                for (const size_t k : toWrite)
                    targetResults[i * sizes + k] = *failed;
                left[i].fetch_sub(toWrite.size(), std::memory_order_relaxed);
                release(i);
                continue;
            }
            std::vector<TBitmap>& glyphs = std::get<std::vector<TBitmap>>(rendered);
            for (const size_t k : toWrite) {
                const Target& g = t.Targets[k];
                try {
                    writer.write(i * sizes + k, g.Dir, g.Output,
                                 GlyphFileBytes(GlyphStrip(glyphs[k], o.States)));
                } catch (const std::exception& e) {
                    targetDone(i, k, Result{Outcome::Skipped, "skipped " + t.Input + ": " + e.what()});
                } catch (...) {
                    targetDone(
                        i, k,
                        Result{Outcome::Skipped, "skipped " + t.Input + ": the bitmap cannot be written"});
                }
            }
            if (sheet && named) {
                const size_t drawn = drawnForSheet.fetch_add(1) + 1;
                for (size_t k = 0; k < sizes; ++k)
                    if (drawn * static_cast<size_t>(o.Sizes[k].cx) > static_cast<size_t>(MaxSheetWidth))
                        glyphs[k] = TBitmap();
                onSheet[i] = std::move(glyphs);
            }
            release(i);
        }
    };
    // The system may refuse threads (a process limit): the run goes on with those it gave.
    writer.startCommitThread();
    const size_t threads = std::min<size_t>(o.Jobs, std::max<size_t>(1, tasks.size()));
    std::vector<std::thread> pool;
    for (size_t i = 1; i < threads; ++i) {
        try {
            pool.push_back(StartThread(work));
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& t : pool)
        t.join();
    writer.finish();
    reporter.finish();

    bool sheetFailed = false;
    if (sheet) {
        const std::vector<std::string> failures = writeSheets(o, tasks, onSheet);
        for (const std::string& f : failures)
            streams.Err << escapedForTerminal(f) << '\n';
        sheetFailed = !failures.empty();
    }

    const auto count = [&](Outcome k) { return std::count(outcomes.begin(), outcomes.end(), k); };
    const auto converted = count(Outcome::Converted), skipped = count(Outcome::Skipped),
               kept = count(Outcome::Kept);
    streams.Out << converted << " converted, " << skipped << " skipped, " << kept << " kept\n";
    return skipped + kept == 0 && !sheetFailed ? ExitConverted : ExitIncomplete;
}
