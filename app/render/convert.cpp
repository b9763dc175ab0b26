#include "app/render/convert.h"
#include "app/render/convert_write.h"
#include "app/render/glyph.h"
#include "platform/dos/cores.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/files.h"
#include "platform/dos/findfile.h"
#include "platform/dos/streams.h"
#include "platform/dos/termtext.h"
#include "platform/graphics/codecs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <getopt.h>
#include <map>
#include <memory>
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

struct Options {
    std::vector<TSize> Sizes = {{32, 32}}; // each picture's bitmaps, in this order
    int States = 1;                        // glyphs in a bitmap's strip of button states
    std::string Sheet = {};                // the sheet's path, FILE.bmp, if one is asked for
    std::string OutputDir = {};
    bool Force = false;
    bool Update = false;
    bool Recursive = false;
    bool Quiet = false;
    bool DryRun = false;
    bool Help = false;
    bool Version = false;
    unsigned Jobs = 0;
    std::vector<std::string> Paths = {};
};

// Thrown by parseArguments and caught in RunConvert around that call alone. It does not derive
// from std::exception, so a handler for that type would let it pass.
struct UsageError {
    std::string Message;
};

// Takes one or two decimal digits and nothing else, so signs, blanks and empty text fail before
// std::stoi could throw. "08" gives 8, while "032" is refused for its length. On a range failure
// side has already been overwritten, which does no harm because the caller then throws.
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

// One command-line option: its names, the value it takes (null: none), its lines in --help, and
// what it does to the options. --help and getopt_long are both made from this table.
struct OptionSpec {
    const char* Long;
    char Short;
    const char* Value;
    const char* Help;
    void (*Apply)(Options&, const std::string& value);
};

const OptionSpec OptionTable[] = {
    {"size", 's', "WxH[,...]",
     "glyph width and height, each 1 to 32 (default 32x32); with\n"
     "several sizes each picture is drawn once and scaled to each,\n"
     "and each size's bitmaps go into a subdirectory named after it\n"
     "(\"16x16/open.bmp\") of where they would go",
     [](Options& o, const std::string& v) { o.Sizes = parseSizes(v); }},
    {"states", 't', "N",
     "write each bitmap as a strip of N button states side by side,\n"
     "1 to 4 (default 1): up, disabled, clicked, down",
     [](Options& o, const std::string& v) {
         if (v.size() != 1 || v[0] < '1' || v[0] > '0' + MaxGlyphStates)
             throw UsageError{"--states wants a number from 1 to " + std::to_string(MaxGlyphStates) +
                              ", not \"" + v + "\""};
         o.States = v[0] - '0';
     }},
    {"sheet", 'S', "FILE.bmp",
     "also write every glyph of the run side by side in the order of\n"
     "the reports as one bitmap, and FILE.txt with one picture name a\n"
     "line in that order; with several sizes one sheet each,\n"
     "FILE-WxH.bmp",
     [](Options& o, const std::string& v) {
         const std::string name = v.substr(v.find_last_of('/') + 1);
         if (name.size() <= 4 || !MatchesMask(name, "*.bmp"))
             throw UsageError{"--sheet wants a bitmap's name, FILE.bmp, not \"" + v + "\""};
         o.Sheet = v;
     }},
    {"output", 'o', "DIR",
     "write the bitmaps into DIR, made with its parents when missing\n"
     "(default: beside each picture); those of a subdirectory go under\n"
     "the same relative path in DIR",
     [](Options& o, const std::string& v) {
         if (v.empty())
             throw UsageError{"--output needs a directory"};
         o.OutputDir = v;
     }},
    {"recursive", 'r', nullptr, "take the pictures of a directory's subdirectories too",
     [](Options& o, const std::string&) { o.Recursive = true; }},
    {"force", 'f', nullptr, "replace existing bitmaps (default: keep them)",
     [](Options& o, const std::string&) { o.Force = true; }},
    {"update", 'u', nullptr, "replace a bitmap only when its picture is newer",
     [](Options& o, const std::string&) { o.Update = true; }},
    {"jobs", 'j', "N", "convert N pictures at a time (default: the processor cores it may use)",
     [](Options& o, const std::string& v) {
         const bool digits = !v.empty() && v.size() <= 4 &&
                             std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
         if (!digits || std::stoi(v) < 1)
             throw UsageError{"--jobs wants a number from 1 to 9999, not \"" + v + "\""};
         o.Jobs = static_cast<unsigned>(std::stoi(v));
     }},
    {"quiet", 'q', nullptr, "print only the failures",
     [](Options& o, const std::string&) { o.Quiet = true; }},
    {"dry-run", 'n', nullptr, "say what would be converted, kept and replaced; write nothing",
     [](Options& o, const std::string&) { o.DryRun = true; }},
    {"help", 'h', nullptr, "show this text and exit", [](Options& o, const std::string&) { o.Help = true; }},
    {"version", 'V', nullptr, "show the version and exit",
     [](Options& o, const std::string&) { o.Version = true; }},
};

// The options' part of --help, one entry a line or more, the descriptions in one column.
std::string optionsHelp()
{
    std::string text = "Options:\n";
    constexpr size_t Column = 22;
    for (const OptionSpec& spec : OptionTable) {
        std::string names = std::string("  -") + spec.Short + ", --" + spec.Long;
        if (spec.Value)
            names += std::string(" ") + spec.Value;
        names.resize(std::max(Column, names.size() + 1), ' ');
        std::string help = spec.Help;
        for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += Column + 1)
            help.insert(at + 1, Column, ' ');
        text += names + help + "\n";
    }
    return text;
}

const char* const UsageText = "usage: pixmorph-convert [OPTION]... PATH...\n"
                              "       pixmorph-convert --help | --version\n";

const char* const AboutText =
    "Converts icon, PNG and SVG files into button glyph bitmaps, exactly as PIXMORPH's convert\n"
    "button does: each picture is drawn at 32 x 32 on silver, scaled to the glyph size by nearest\n"
    "neighbour with white turned into silver, its bottom-left pixel set white (the button's\n"
    "transparent colour), and written as a 24-bit Windows bitmap. A PNG file is drawn as an icon's\n"
    "PNG entry is (by its alpha, shrunk by area averaging when larger than 32 x 32); an SVG file is\n"
    "rendered at 32 x 32.\n"
    "\n"
    "PATH is a \".ico\", \".png\" or \".svg\" file or a directory; for a directory every such file\n"
    "in it is converted (the extension in any letter case; names beginning with \".\" are left\n"
    "out), and with --recursive those of its subdirectories too (links to directories are not\n"
    "followed). The bitmap is named after the picture: its name less the last extension, letters\n"
    "A to Z in lower case, with \".bmp\" (\"Logo.V2.ico\" gives \"logo.v2.bmp\").\n"
    "\n";

const char* const NotesText =
    "\n"
    "Short options may be bundled (-rf); a value may follow as --name=VALUE; -- ends the options.\n"
    "\n"
    "A bitmap appears only once it is complete, so an interrupted run leaves no partial file.\n"
    "An existing bitmap is never replaced without --force or --update, even by another run at the\n"
    "same time. Replacing takes the directory entry itself: a symbolic link in a bitmap's place is\n"
    "replaced, never the file it points to, and a replaced regular file keeps its permissions (a\n"
    "read-only bitmap stays read-only). No bitmap replaces one of the pictures given. When two\n"
    "pictures give one bitmap name (\"open.svg\" and \"open.png\"), the first one named that can be\n"
    "converted is, and the other is reported as skipped.\n"
    "\n"
    "In a strip the up, clicked and down states are the glyph itself. The disabled state is the\n"
    "glyph as a button draws it disabled: its figure (every pixel neither silver nor white) in\n"
    "grey RGB(128,128,128) over a copy of the figure one pixel right and one down in the\n"
    "highlight cream RGB(255,251,240), the rest silver. The highlight is not white, which a\n"
    "button takes for transparent; cream is the colour nearest white that no display depth\n"
    "turns into white. The strip's bottom-left pixel stays white.\n"
    "\n"
    "A sheet holds each picture drawn once, whatever --states, also one whose bitmaps are kept;\n"
    "a picture that cannot be drawn, or whose bitmap name another one took, is left out. The\n"
    "sheets and the list are replaced whenever the run draws any picture, and like the bitmaps\n"
    "they appear only once complete and never through a symbolic link. A sheet is at most\n"
    "32768 pixels wide.\n"
    "\n"
    "Reports on standard error, in the order of the pictures: \"skipped NAME: REASON\" for a file\n"
    "that is not a valid picture or whose bitmap cannot be written, \"kept NAME: REASON\" for a\n"
    "bitmap left as it was. On a terminal a progress count is shown while the run goes on.\n"
    "\n"
    "Exit status: 0 when every picture was converted or its bitmap kept, 1 when one could not be\n"
    "converted or written or a sheet not written, 2 for a usage error. The closing count counts\n"
    "pictures, whatever the number of sizes.\n";

// Parses the arguments with getopt_long, which keeps its state in globals: one parse at a time.
Options parseArguments(const std::vector<std::string>& args)
{
    static std::mutex parsing;
    const std::lock_guard lock(parsing);
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.push_back("pixmorph-convert");
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string shorts = ":";
    std::vector<option> longs;
    for (const OptionSpec& spec : OptionTable) {
        shorts += spec.Short;
        if (spec.Value)
            shorts += ':';
        longs.push_back(option{spec.Long, spec.Value ? required_argument : no_argument, nullptr, spec.Short});
    }
    longs.push_back(option{nullptr, 0, nullptr, 0});

    Options o;
    bool sawJobs = false;
    optind = 0; // starts getopt afresh for each run, also in one process
    opterr = 0;
    const int argc = static_cast<int>(words.size());
    for (int c; (c = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr)) != -1;) {
        // The word that held the option, for the messages: a long one is always behind optind.
        const std::string word = optind >= 1 && optind <= argc ? argv[static_cast<size_t>(optind) - 1] : "";
        const bool longForm = word.rfind("--", 0) == 0;
        const std::string shown =
            longForm ? word.substr(0, word.find('=')) : std::string("-") + static_cast<char>(optopt);
        if (c == '?') {
            if (longForm && optopt != 0 && word.find('=') != std::string::npos)
                throw UsageError{"option " + shown + " takes no value"};
            throw UsageError{"unknown option " + (longForm || optopt == 0
                                                      ? shown
                                                      : std::string("-") + static_cast<char>(optopt))};
        }
        if (c == ':')
            throw UsageError{"option " + shown + " needs a value"};
        const auto spec = std::find_if(std::begin(OptionTable), std::end(OptionTable),
                                       [c](const OptionSpec& s) { return s.Short == c; });
        spec->Apply(o, optarg ? optarg : "");
        sawJobs = sawJobs || c == 'j';
    }
    o.Paths.assign(argv.begin() + optind, argv.end() - 1);
    if (o.Help || o.Version)
        return o;
    if (o.Paths.empty())
        throw UsageError{"no picture file or directory given"};
    if (o.Force && o.Update)
        throw UsageError{"--force and --update exclude each other"};
    if (!sawJobs)
        o.Jobs = UsableCores();
    return o;
}

// Gives "." for "a.ico", "/" for "/a.ico" and "d" for "d/a.ico", so the result is never empty and
// can be handed to stat or joinPath.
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
    // Avoids doubling the slash when dir already ends in one, as "/" does.
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Duplicate: the same picture planned again (the same file named twice, or a directory and a
// file in it), converted once under its first place and neither reported nor counted again.
enum class Outcome { Converted, Skipped, Kept, Duplicate };

struct Result {
    Outcome Kind = Outcome::Converted;
    std::string Report = {}; // empty for a converted picture
    bool ToOut = false;      // a dry run's line, for standard output
    // A picture's bitmaps' own outcomes, reported after it: one a size.
    std::vector<Result> Also = {};
};

constexpr size_t NoTask = static_cast<size_t>(-1);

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
    // The pictures that give one bitmap name form a chain in the planned order: the name goes
    // to the first that converts, and one that fails hands it on to the next.
    size_t Next = NoTask;
    bool Follows = false; // an earlier picture of the chain comes first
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
// the jobs, which look them all up at once. An entry with a picture's name that is no regular
// file (a FIFO, a socket, a device, a dangling link) is a task all the same, reported as it is
// when named on the command line; only directories are no pictures.
void picturesIn(const std::string& dir, const std::string& subdir, bool recursive, std::vector<Task>& tasks)
{
    struct Entry {
        std::string Name;
        std::optional<FileId> Id;
        std::optional<Result> Known;
        bool operator<(const Entry& other) const { return Name < other.Name; }
    };
    std::vector<Entry> files;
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
        else if (!isPictureName(name) || e->d_type == DT_DIR)
            continue;
        else if (e->d_type == DT_REG)
            files.push_back({name, std::nullopt, std::nullopt});
        else if (typeKnown && e->d_type != DT_LNK)
            files.push_back({name, std::nullopt, std::nullopt});
        else if (!lookUp(0))
            files.push_back(
                {name, std::nullopt,
                 Result{Outcome::Skipped, "skipped " + joinPath(dir, name) + ": " + std::strerror(errno)}});
        else if (!S_ISDIR(st.st_mode))
            files.push_back({name, FileId{st.st_dev, st.st_ino}, std::nullopt});
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    for (Entry& f : files)
        tasks.push_back({joinPath(dir, f.Name), std::move(f.Known), subdir, f.Id});
    for (const std::string& name : dirs)
        picturesIn(joinPath(dir, name), subdir.empty() ? name : subdir + "/" + name, true, tasks);
}

// Makes dir/subdir, one name at a time, refusing a link anywhere below dir: the converter never
// writes through a symbolic link, also not one standing for a directory.
std::optional<std::string> makeOutputDirs(const std::string& dir, const std::string& subdir)
{
    // For "a/b" the loop makes dir/a and then dir/a/b. The mode given to mkdir is narrowed by the
    // process's umask.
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
        // mkdir reports EEXIST for whatever holds the name, a file or a link included, so the kind
        // is checked afterwards; lstat, unlike stat, does not see through a link.
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0)
            return path + ": " + std::strerror(errno);
        if (!S_ISDIR(st.st_mode))
            return path + ": not a directory";
    }
    return std::nullopt;
}

// Makes dir and its missing parents as mkdir -p does (each with 0777 less the umask); the reason
// when it cannot. A name on the way that is no directory is a usage error.
std::optional<std::string> makeDirectories(const std::string& dir, bool make)
{
    for (size_t end = dir.find_first_not_of('/');; end = dir.find_first_not_of('/', end)) {
        end = end == std::string::npos ? dir.size() : dir.find('/', end);
        if (end == std::string::npos)
            end = dir.size();
        const std::string path = dir.substr(0, end);
        struct stat st {};
        if (stat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                throw UsageError{"not a directory: " + path};
        } else if (errno == ENOENT && !make) {
            return std::nullopt;
        } else if (errno != ENOENT || (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)) {
            return "cannot make " + path + ": " + std::strerror(errno);
        }
        if (end == dir.size())
            return std::nullopt;
    }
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
    // The reference stays valid while more directories are cached, because an unordered_map does
    // not move its elements when it grows. A directory that stat cannot read is keyed by its
    // spelling.
    return cache.emplace(dir, key).first->second;
}

std::optional<FileId> identityOf(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// "16x24": the name of a size's subdirectory and of its sheet.
std::string SizeName(TSize s)
{
    return std::to_string(s.cx) + "x" + std::to_string(s.cy);
}

// A picture's outcome from its bitmaps', which are reported with it: skipped when one of them
// is, else converted when one was written, else kept.
Result pictureResult(std::vector<Result> bitmaps)
{
    Result r;
    r.Kind = Outcome::Kept;
    for (const Result& b : bitmaps)
        if (b.Kind == Outcome::Skipped || (b.Kind == Outcome::Converted && r.Kind == Outcome::Kept))
            r.Kind = b.Kind;
    bitmaps.erase(
        std::remove_if(bitmaps.begin(), bitmaps.end(), [](const Result& b) { return b.Report.empty(); }),
        bitmaps.end());
    r.Also = std::move(bitmaps);
    return r;
}

std::vector<Task> planTasks(const Options& o)
{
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
        } else if (!isPictureName(baseName(path))) {
            tasks.push_back(
                {path,
                 Result{Outcome::Skipped,
                        "skipped " + path + ": not a picture this program reads (.ico, .png, .svg)"},
                 ""});
        } else {
            tasks.push_back({path, std::nullopt, "", FileId{st.st_dev, st.st_ino}});
        }
    }
    // Pictures of one bitmap name are chained, so that no two jobs ever write one file.
    std::unordered_map<std::string, std::string> dirKeys;
    std::unordered_map<std::string, std::vector<size_t>> claims; // directory key + name -> pictures
    std::map<std::string, std::optional<std::string>> made;      // directory made -> failure
    // No output may be one of the inputs: the same path here, the same file (checked in the jobs,
    // against every input's identity).
    std::unordered_set<std::string> inputPaths;
    for (const Task& t : tasks)
        inputPaths.insert(t.Input);
    for (size_t i = 0; i < tasks.size(); ++i) {
        Task& t = tasks[i];
        if (t.Known)
            continue;
        const std::string name = GlyphFileName(baseName(t.Input));
        if (name.empty()) {
            t.Known = Result{Outcome::Skipped, "skipped " + t.Input + ": no name before its extension"};
            continue;
        }
        // Makes base/below once for all the pictures whose bitmaps go there.
        const auto makeDirs = [&](const std::string& base, const std::string& below) {
            auto [m, first] = made.emplace(joinPath(base, below), std::nullopt);
            if (first && !o.DryRun)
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
                if (const auto failed = makeDirs(dir, SizeName(size)))
                    g.Known = Result{Outcome::Skipped, "skipped " + t.Input + ": cannot make " + *failed};
                g.OutputDir = joinPath(dir, SizeName(size));
            }
            g.Output = joinPath(g.OutputDir, name);
            if (!g.Known && inputPaths.count(g.Output))
                g.Known = ownInput(t);
        }
        if (std::all_of(t.Targets.begin(), t.Targets.end(),
                        [](const Target& g) { return g.Known.has_value(); })) {
            std::vector<Result> known;
            for (const Target& g : t.Targets)
                known.push_back(*g.Known);
            t.Known = known.size() == 1 ? known.front() : pictureResult(std::move(known));
            continue;
        }
        // The sizes' subdirectories of one directory are that directory's alone, so pictures
        // share their bitmaps' names at every size or at none: one chain serves them all.
        std::vector<size_t>& chain = claims[directoryKey(dir, dirKeys) + "/" + name];
        // Only pictures that share a name are looked up here, to tell one file met twice.
        const auto same = [&](size_t k) {
            Task& other = tasks[k];
            if (other.Input == t.Input)
                return true;
            if (!other.Id)
                other.Id = identityOf(other.Input);
            if (!t.Id)
                t.Id = identityOf(t.Input);
            return t.Id && other.Id == t.Id;
        };
        if (std::any_of(chain.begin(), chain.end(), same)) {
            t.Known = Result{Outcome::Duplicate};
            continue;
        }
        if (!chain.empty()) {
            tasks[chain.back()].Next = i;
            t.Follows = true;
        }
        chain.push_back(i);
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

Result keptResult(const Target& g, bool dryRun)
{
    return {Outcome::Kept,
            (dryRun ? "would keep " : "kept ") + g.Output + ": it exists (--force replaces it)", dryRun};
}

// A later picture of a chain once the bitmap's name went to an earlier one; with several sizes
// the first size's bitmap stands for all.
Result nameTaken(const Task& t, const Task& owner, Outcome ownerOutcome)
{
    const std::string& output = t.Targets.front().Output;
    if (ownerOutcome == Outcome::Skipped)
        return {Outcome::Skipped,
                "skipped " + t.Input + ": " + output + " could not be written from " + owner.Input};
    return {Outcome::Skipped, "skipped " + t.Input + ": " + output + " is the bitmap of " + owner.Input};
}

// True when the picture is newer than its bitmap (as cp -u and make see it), or the bitmap's name
// leads nowhere.
bool pictureIsNewer(const Task& t, const Target& g)
{
    struct stat picture {
    }, bitmap{};
    if (stat(g.Output.c_str(), &bitmap) != 0 || stat(t.Input.c_str(), &picture) != 0)
        return true;
    return std::pair{picture.st_mtim.tv_sec, picture.st_mtim.tv_nsec} >
           std::pair{bitmap.st_mtim.tv_sec, bitmap.st_mtim.tv_nsec};
}

// Reports and the progress line share standard error. Reports come out in the planned order,
// whatever job finishes first: each outcome fills its own slot, and whoever holds the lock prints
// the slots ready from the first one not printed yet; finish prints the rest.
class Reporter {
public:
    Reporter(const ConvertStreams& s, const std::vector<Task>& tasks, bool quiet)
        : s_(s), quiet_(quiet), results_(tasks.size()),
          ready_(std::make_unique<std::atomic<char>[]>(tasks.size()))
    {
        total_ = static_cast<size_t>(std::count_if(tasks.begin(), tasks.end(), [](const Task& t) {
            return !(t.Known && t.Known->Kind == Outcome::Duplicate);
        }));
    }

    void done(size_t i, Result r)
    {
        const bool counted = r.Kind != Outcome::Duplicate;
        results_[i] = std::move(r);
        ready_[i].store(1, std::memory_order_release);
        const size_t n = counted ? ++done_ : done_.load();
        const auto now = std::chrono::steady_clock::now();
        const auto drawTime = [&] {
            return s_.Progress && now - lastDrawn_.load() >= std::chrono::milliseconds(100);
        };
        if (next_.load(std::memory_order_relaxed) != i && !drawTime())
            return;
        std::unique_lock lock(m_, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        const bool printed = printReady();
        if (drawTime()) {
            lastDrawn_ = now;
            s_.Err << "\r" << n << " of " << total_ << " icons" << std::flush;
            drawn_ = true;
        } else if (printed) {
            s_.Err.flush();
        }
    }

    void finish()
    {
        std::lock_guard<std::mutex> lock(m_);
        printReady();
        clearLine();
        s_.Err.flush();
        s_.Out.flush();
    }

    Outcome outcome(size_t i) const { return results_[i].Kind; }

    size_t count(Outcome k) const
    {
        return static_cast<size_t>(
            std::count_if(results_.begin(), results_.end(), [k](const Result& r) { return r.Kind == k; }));
    }

private:
    // Under the lock; true when anything was printed.
    bool printReady()
    {
        bool printed = false;
        size_t at = next_.load(std::memory_order_relaxed);
        for (; at < results_.size() && ready_[at].load(std::memory_order_acquire); ++at) {
            Result& r = results_[at];
            printed = print(r) || printed;
            for (Result& also : r.Also)
                printed = print(also) || printed;
            std::vector<Result>().swap(r.Also);
        }
        next_.store(at, std::memory_order_relaxed);
        return printed;
    }

    // True when it printed a line.
    bool print(Result& r)
    {
        if (r.Report.empty() || (quiet_ && r.Kind != Outcome::Skipped))
            return false;
        clearLine();
        (r.ToOut ? s_.Out : s_.Err) << TerminalText(r.Report) << '\n';
        std::string().swap(r.Report);
        return true;
    }

    void clearLine()
    {
        // Returns to the line's start and erases to its end, so that a report does not run into a
        // leftover count. drawn_ is touched only with m_ held.
        if (drawn_)
            s_.Err << "\r\033[K";
        drawn_ = false;
    }

    const ConvertStreams& s_;
    const bool quiet_;
    size_t total_ = 0;
    std::vector<Result> results_;
    std::unique_ptr<std::atomic<char>[]> ready_;
    std::atomic<size_t> next_{0};
    std::mutex m_;
    std::atomic<size_t> done_{0};
    std::atomic<std::chrono::steady_clock::time_point> lastDrawn_{};
    bool drawn_ = false;
};

} // namespace

std::string GlyphFileName(const std::string& iconFileName)
{
    const size_t dot = iconFileName.rfind('.');
    std::string stem = iconFileName.substr(0, dot);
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
            if (sheets.count(directoryKey(g.OutputDir, dirKeys) + "/" + baseName(g.Output)))
                return "--sheet " + o.Sheet + " would replace the bitmap of " + t.Input;
    return std::nullopt;
}

// Writes the sheets of the glyphs drawn, in the planned order, and their list of picture names,
// each replacing what has its name as a bitmap with --force would be; returns the reports of
// those that could not be written (and a dry run's lines).
std::vector<Result> writeSheets(const Options& o, const std::vector<Task>& tasks,
                                const std::vector<std::vector<TBitmap>>& onSheet)
{
    std::vector<size_t> drawn;
    for (size_t i = 0; i < tasks.size(); ++i)
        if (!onSheet[i].empty())
            drawn.push_back(i);
    const std::vector<std::string> paths = sheetPaths(o);
    std::vector<Result> reports;
    const auto failed = [&](const std::string& path, const std::string& reason) {
        reports.push_back({Outcome::Skipped, "skipped " + path + ": " + reason});
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (size_t k = 0; k < o.Sizes.size(); ++k) {
        const size_t w = static_cast<size_t>(o.Sizes[k].cx);
        std::vector<const TBitmap*> glyphs;
        for (const size_t i : drawn)
            if (!onSheet[i][k].Empty())
                glyphs.push_back(&onSheet[i][k]);
        if (drawn.empty()) {
            failed(paths[k], "no picture was drawn");
        } else if (drawn.size() * w > static_cast<size_t>(MaxSheetWidth) || glyphs.size() < drawn.size()) {
            failed(paths[k], "more glyphs " + std::to_string(w) + " pixels wide than " +
                                 std::to_string(static_cast<size_t>(MaxSheetWidth) / w) +
                                 ", the most a sheet holds");
        } else {
            try {
                files.emplace_back(paths[k],
                                   o.DryRun ? std::vector<uint8_t>{} : GlyphFileBytes(GlyphSheet(glyphs)));
            } catch (const Exception& e) {
                failed(paths[k], e.Message());
            }
        }
    }
    if (files.empty())
        return reports;
    std::string list;
    for (const size_t i : drawn)
        list += TerminalText(tasks[i].Input) + '\n';
    files.emplace_back(paths.back(), std::vector<uint8_t>(list.begin(), list.end()));
    if (o.DryRun) {
        for (const auto& f : files)
            reports.push_back({Outcome::Converted, "would write " + f.first, true});
        return reports;
    }

    GlyphWriter writer(true, [&](size_t id, WriteResult w, const std::string& reason) {
        if (w != WriteResult::Written)
            failed(files[id].first, reason.empty() ? "it exists" : reason);
    });
    std::map<std::string, int> dirs;
    for (size_t id = 0; id < files.size(); ++id) {
        auto [it, fresh] = dirs.emplace(parentOf(files[id].first), -1);
        if (fresh)
            it->second = writer.addDirectory(it->first);
        if (it->second < 0)
            failed(files[id].first, WriteErrorText(errno, files[id].first));
    }
    writer.fitToOpenFiles(1);
    for (size_t id = 0; id < files.size(); ++id)
        if (const int dir = dirs[parentOf(files[id].first)]; dir >= 0)
            writer.write(id, dir, files[id].first, files[id].second);
    writer.finish();
    return reports;
}

} // namespace

int RunConvert(const std::vector<std::string>& args, const ConvertStreams& streams)
{
    Options o;
    try {
        o = parseArguments(args);
        if (!o.Help && !o.Version && !o.OutputDir.empty())
            if (const std::optional<std::string> failed = makeDirectories(o.OutputDir, !o.DryRun)) {
                streams.Err << "pixmorph-convert: " << TerminalText(*failed) << '\n';
                return ExitIncomplete;
            }
    } catch (const UsageError& e) {
        streams.Err << "pixmorph-convert: " << TerminalText(e.Message) << '\n' << UsageText;
        return ExitUsage;
    }
    if (o.Help) {
        streams.Out << UsageText << '\n' << AboutText << optionsHelp() << NotesText;
        return ExitConverted;
    }
    if (o.Version) {
        streams.Out << "pixmorph-convert " << PIXMORPH_VERSION << "\n";
        return ExitConverted;
    }
    std::vector<Task> tasks = planTasks(o);
    if (const auto clash = sheetClash(o, tasks)) {
        streams.Err << "pixmorph-convert: " << TerminalText(*clash) << '\n' << UsageText;
        return ExitUsage;
    }

    const bool replacing = o.Force || o.Update;
    const size_t sizes = o.Sizes.size();
    Reporter reporter(streams, tasks, o.Quiet);
    // The outcome of each picture of a chain that is under way, and the rest of the chain for a
    // picture whose bitmap is being written: they wait for its outcome.
    std::mutex chains;
    std::vector<char> settled(tasks.size(), 0); // Outcome + 1 once known
    std::unordered_map<size_t, size_t> waiting;
    const auto finish = [&](size_t i, Result r) {
        const Outcome kind = r.Kind;
        size_t rest = NoTask;
        if (tasks[i].Next != NoTask || tasks[i].Follows) {
            const std::lock_guard lock(chains);
            settled[i] = static_cast<char>(static_cast<int>(kind) + 1);
            if (const auto it = waiting.find(i); it != waiting.end()) {
                rest = it->second;
                waiting.erase(it);
            }
        }
        reporter.done(i, std::move(r));
        for (size_t k = rest; k != NoTask; k = tasks[k].Next)
            reporter.done(k, nameTaken(tasks[k], tasks[i], kind));
    };
    const auto giveUpRest = [&](size_t owner, Outcome kind) {
        for (size_t k = tasks[owner].Next; k != NoTask; k = tasks[k].Next)
            reporter.done(k, nameTaken(tasks[k], tasks[owner], kind));
    };
    // A picture is done once each of its bitmaps is: written, kept or failed. Besides its
    // bitmaps, the job holds the picture until it has handed them all to the writer.
    std::vector<Result> bitmapResults(tasks.size() * sizes);
    const std::unique_ptr<std::atomic<size_t>[]> left(new std::atomic<size_t>[tasks.size()]);
    const auto outcomeOf = [&](size_t i) {
        const auto first = bitmapResults.begin() + static_cast<std::ptrdiff_t>(i * sizes);
        const std::vector<Result> bitmaps(
            std::make_move_iterator(first),
            std::make_move_iterator(first + static_cast<std::ptrdiff_t>(sizes)));
        return sizes == 1 ? bitmaps.front() : pictureResult(bitmaps);
    };
    const auto release = [&](size_t i) {
        if (left[i].fetch_sub(1, std::memory_order_acq_rel) == 1)
            finish(i, outcomeOf(i));
    };
    const auto bitmapDone = [&](size_t i, size_t k, Result r) {
        bitmapResults[i * sizes + k] = std::move(r);
        release(i);
    };

    std::unique_ptr<GlyphWriter> writer;
    if (!o.DryRun) {
        writer = std::make_unique<GlyphWriter>(
            replacing, [&](size_t id, WriteResult w, const std::string& reason) {
                const size_t i = id / sizes, k = id % sizes;
                if (w == WriteResult::Written)
                    bitmapDone(i, k, Result{});
                else if (w == WriteResult::Exists)
                    bitmapDone(i, k, keptResult(tasks[i].Targets[k], false));
                else
                    bitmapDone(i, k, Result{Outcome::Skipped, "skipped " + tasks[i].Input + ": " + reason});
            });
        std::map<std::string, int> dirs;
        for (Task& t : tasks) {
            if (t.Known)
                continue;
            for (Target& g : t.Targets) {
                if (g.Known)
                    continue;
                auto [it, fresh] = dirs.emplace(g.OutputDir, -1);
                if (fresh)
                    it->second = writer->addDirectory(g.OutputDir);
                g.Dir = it->second;
                if (g.Dir < 0)
                    g.Known = Result{Outcome::Skipped,
                                     "skipped " + t.Input + ": " + WriteErrorText(errno, g.Output)};
            }
        }
    }
    const auto pending = [](const Task& t, const Target& g) { return !t.Known && !g.Known; };
    // What a bitmap's name stands for: the writer knows each directory's names from before the
    // run; a dry run looks them up.
    const auto nameTakenNow = [&](const Target& g) {
        struct stat st {};
        return writer ? writer->exists(g.Dir, baseName(g.Output)) : lstat(g.Output.c_str(), &st) == 0;
    };
    const auto entryAt = [&](const Target& g) -> std::optional<FileId> {
        if (writer)
            return writer->identity(g.Dir, baseName(g.Output));
        struct stat st {};
        if (lstat(g.Output.c_str(), &st) != 0)
            return std::nullopt;
        return FileId{st.st_dev, st.st_ino};
    };

    // The inputs' identities, looked up by all jobs together before any of them writes. They
    // tell whether a bitmap's name stands for an input; where no bitmap's name was taken when
    // the run began (a run into a new directory), none can, and nothing is looked up.
    const bool anyNameTaken = std::any_of(tasks.begin(), tasks.end(), [&](const Task& t) {
        return std::any_of(t.Targets.begin(), t.Targets.end(),
                           [&](const Target& g) { return pending(t, g) && nameTakenNow(g); });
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

    // With a sheet, every picture that takes its bitmaps' name is drawn, also where its bitmaps
    // are kept, and its glyphs wait here for the sheets; a size's glyphs no longer, once more of
    // them are drawn than its sheet can hold.
    const bool sheet = !o.Sheet.empty();
    std::vector<std::vector<TBitmap>> onSheet(sheet ? tasks.size() : 0);
    std::atomic<size_t> drawnForSheet{0};
    const auto keepForSheet = [&](size_t i, std::vector<TBitmap>& glyphs) {
        if (!sheet)
            return;
        const size_t drawn = drawnForSheet.fetch_add(1) + 1;
        for (size_t k = 0; k < sizes; ++k)
            if (drawn * static_cast<size_t>(o.Sizes[k].cx) > static_cast<size_t>(MaxSheetWidth))
                glyphs[k] = TBitmap();
        onSheet[i] = std::move(glyphs);
    };

    // Converts the pictures of one chain in turn until one takes the bitmaps' name (converted,
    // or kept where they exist); those after it are reported once its outcome is known.
    const auto convertChain = [&](size_t first) {
        std::vector<size_t> toWrite;
        std::vector<char> taken;
        for (size_t i = first; i != NoTask; i = tasks[i].Next) {
            const Task& t = tasks[i];
            if (t.Known) {
                const Outcome kind = t.Known->Kind;
                finish(i, *t.Known);
                if (kind == Outcome::Skipped)
                    continue;
                giveUpRest(i, kind);
                return;
            }
            left[i].store(sizes + 1, std::memory_order_relaxed);
            toWrite.clear();
            taken.assign(sizes, 0);
            for (size_t k = 0; k < sizes; ++k) {
                const Target& g = t.Targets[k];
                if (g.Known) {
                    bitmapDone(i, k, *g.Known);
                    continue;
                }
                // The directory entry is what a bitmap replaces: a link there to an input is
                // replaced itself, and only the input's own file (a hard link) is refused.
                const std::optional<FileId> there = entryAt(g);
                if (there && isInput(*there)) {
                    bitmapDone(i, k, ownInput(t));
                    continue;
                }
                // Keeping needs no bitmap, and is reported even where nothing could be written.
                taken[k] = there || nameTakenNow(g);
                if (taken[k] && (!replacing || (o.Update && !pictureIsNewer(t, g)))) {
                    bitmapDone(i, k,
                               replacing ? Result{Outcome::Kept,
                                                  (o.DryRun ? "would keep " : "kept ") + g.Output +
                                                      ": not older than " + t.Input,
                                                  o.DryRun}
                                         : keptResult(g, o.DryRun));
                    continue;
                }
                toWrite.push_back(k);
            }
            std::optional<std::vector<TBitmap>> glyphs;
            if (!toWrite.empty() || sheet) {
                auto rendered = renderTask(t, o);
                if (Result* failed = std::get_if<Result>(&rendered)) {
                    // The picture's one report stands for all its bitmaps, kept ones included.
                    finish(i, std::move(*failed));
                    continue;
                }
                glyphs = std::move(std::get<std::vector<TBitmap>>(rendered));
            }
            if (!writer) {
                for (const size_t k : toWrite) {
                    const Target& g = t.Targets[k];
                    bitmapDone(i, k,
                               Result{Outcome::Converted,
                                      taken[k] ? "would replace " + g.Output + " from " + t.Input
                                               : "would convert " + t.Input + " to " + g.Output,
                                      true});
                }
            }
            for (const size_t k : toWrite) {
                if (!writer)
                    break;
                const Target& g = t.Targets[k];
                try {
                    const TBitmap& glyph = (*glyphs)[k];
                    writer->write(i * sizes + k, g.Dir, g.Output,
                                  o.States == 1 ? GlyphFileBytes(glyph)
                                                : GlyphFileBytes(GlyphStrip(glyph, o.States)));
                } catch (const std::exception& e) {
                    bitmapDone(i, k, Result{Outcome::Skipped, "skipped " + t.Input + ": " + e.what()});
                } catch (...) {
                    bitmapDone(
                        i, k,
                        Result{Outcome::Skipped, "skipped " + t.Input + ": the bitmap cannot be written"});
                }
            }
            if (glyphs)
                keepForSheet(i, *glyphs);
            release(i);
            if (t.Next == NoTask)
                return;
            std::unique_lock lock(chains);
            if (settled[i] == 0) {
                waiting.emplace(i, t.Next);
                return;
            }
            const auto kind = static_cast<Outcome>(settled[i] - 1);
            lock.unlock();
            if (kind == Outcome::Skipped)
                continue;
            giveUpRest(i, kind);
            return;
        }
    };

    std::atomic<size_t> next{0};
    auto work = [&] {
        identifyInputs();
        for (size_t i; (i = next.fetch_add(1)) < tasks.size();) {
            const Task& t = tasks[i];
            if (t.Follows)
                continue;
            if (t.Known && t.Next == NoTask)
                finish(i, *t.Known);
            else
                convertChain(i);
        }
    };
    // The system may refuse threads (a process limit): the run goes on with those it gave.
    size_t jobs = o.Jobs;
    if (writer) {
        jobs = writer->fitToOpenFiles(jobs);
        writer->startCommitThread();
    }
    const size_t threads = std::min<size_t>(jobs, std::max<size_t>(1, tasks.size()));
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
    if (writer)
        writer->finish();
    reporter.finish();

    bool sheetFailed = false;
    if (sheet) {
        // A picture whose bitmaps could not be written is no glyph of the run.
        for (size_t i = 0; i < tasks.size(); ++i)
            if (reporter.outcome(i) == Outcome::Skipped)
                onSheet[i].clear();
        const std::vector<Result> reports = writeSheets(o, tasks, onSheet);
        for (const Result& r : reports) {
            if (r.Kind == Outcome::Skipped || !o.Quiet)
                (r.ToOut ? streams.Out : streams.Err) << TerminalText(r.Report) << '\n';
            sheetFailed = sheetFailed || r.Kind == Outcome::Skipped;
        }
    }

    const size_t converted = reporter.count(Outcome::Converted), skipped = reporter.count(Outcome::Skipped),
                 kept = reporter.count(Outcome::Kept);
    if (!o.Quiet && o.DryRun)
        streams.Out << "dry run: " << converted << " would be converted, " << skipped << " skipped, " << kept
                    << " kept; nothing was written\n";
    else if (!o.Quiet)
        streams.Out << converted << " converted, " << skipped << " skipped, " << kept << " kept\n";
    return skipped == 0 && !sheetFailed ? ExitConverted : ExitIncomplete;
}
