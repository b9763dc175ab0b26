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
    "usage: pixmorph-convert [--size WxH] [--output DIR] [--recursive] [--force] [--jobs N] PATH...\n"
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
    "  --size WxH    glyph width and height, each 1 to 32 (default 32x32)\n"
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
    "Reports on standard error: \"skipped NAME: REASON\" for a file that is not a valid icon or\n"
    "whose bitmap cannot be written, \"kept NAME: REASON\" for a bitmap left as it was. On a\n"
    "terminal a progress count is shown while the run goes on.\n"
    "\n"
    "Exit status: 0 when every icon was converted, 1 when any was skipped or kept, 2 for a\n"
    "usage error.\n";

struct Options {
    int Width = 32;
    int Height = 32;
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
        if (name != "--size" && name != "--output" && name != "--jobs")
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
            const size_t x = value.find_first_of("xX");
            if (x == std::string::npos || !parseSide(value.substr(0, x), o.Width) ||
                !parseSide(value.substr(x + 1), o.Height))
                throw UsageError{"--size wants WxH, each side 1 to 32, not \"" + value + "\""};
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

// One picture to convert, or one whose result is known before converting.
struct Task {
    std::string Input;  // as named on the command line, or the directory joined with the name
    std::string Output; // the bitmap's path
    std::optional<Result> Known;
    std::string Subdir; // below the directory named on the command line ("a/b"), for --output
    std::string OutputDir = {};
    int Dir = -1;               // the output directory's number in the writer
    std::optional<FileId> Id{}; // the input's, once known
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
                {dir, "", Result{Outcome::Skipped, "skipped " + dir + ": " + std::strerror(errno)}, subdir});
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
        tasks.push_back({joinPath(dir, name), "", std::nullopt, subdir, "", -1, id});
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

std::vector<Task> planTasks(const Options& o)
{
    std::vector<std::string> inputs;
    std::vector<Task> tasks;
    for (const std::string& path : o.Paths) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            tasks.push_back(
                {path, "", Result{Outcome::Skipped, "skipped " + path + ": " + std::strerror(errno)}, ""});
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            picturesIn(path, "", o.Recursive, tasks);
        } else {
            tasks.push_back({path, "", std::nullopt, "", "", -1, FileId{st.st_dev, st.st_ino}});
        }
    }
    // The first icon to claim an output name converts; later ones are reported, so that no two
    // jobs ever write one file.
    std::unordered_map<std::string, std::string> dirKeys;
    std::unordered_map<std::string, const std::string*> claimed; // directory key + name -> input
    std::map<std::string, std::optional<std::string>> made;      // subdirectory -> failure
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
        std::string dir = o.OutputDir.empty() ? parentOf(t.Input) : o.OutputDir;
        if (!o.OutputDir.empty() && !t.Subdir.empty()) {
            auto [m, first] = made.emplace(t.Subdir, std::nullopt);
            if (first)
                m->second = makeOutputDirs(o.OutputDir, t.Subdir);
            if (m->second) {
                t.Known = Result{Outcome::Skipped, "skipped " + t.Input + ": cannot make " + *m->second};
                continue;
            }
            dir = joinPath(o.OutputDir, t.Subdir);
        }
        t.OutputDir = dir;
        t.Output = joinPath(dir, name);
        if (inputPaths.count(t.Output)) {
            t.Known = ownInput(t);
            continue;
        }
        const auto [it, fresh] = claimed.emplace(directoryKey(dir, dirKeys) + "/" + name, &t.Input);
        if (!fresh)
            t.Known =
                Result{Outcome::Kept, "kept " + t.Output + ": written from " + *it->second + " in this run"};
    }
    return tasks;
}

// The glyph file of an icon, or the reason it has none: any failure while converting one icon
// is that icon's report, never the end of the run.
std::variant<std::vector<uint8_t>, Result> renderTask(const Task& t, const Options& o)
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
        return GlyphFileBytes(RenderIconGlyph(icon, o.Width, o.Height));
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

Result keptResult(const Task& t)
{
    return {Outcome::Kept, "kept " + t.Output + ": it exists (--force replaces it)"};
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
            s_.Err << TerminalText(r.Report) << '\n';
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

int RunConvert(const std::vector<std::string>& args, const ConvertStreams& streams)
{
    std::optional<Options> parsed;
    try {
        parsed = parseArguments(args);
    } catch (const UsageError& e) {
        streams.Err << "pixmorph-convert: " << TerminalText(e.Message) << '\n' << UsageText;
        return ExitUsage;
    }
    if (!parsed) {
        streams.Out << UsageText << '\n' << HelpText;
        return ExitConverted;
    }
    const Options& o = *parsed;
    std::vector<Task> tasks = planTasks(o);

    std::vector<Outcome> outcomes(tasks.size(), Outcome::Converted);
    Reporter reporter(streams, tasks.size());
    auto finish = [&](size_t i, const Result& r) {
        outcomes[i] = r.Kind;
        reporter.done(r);
    };
    GlyphWriter writer(o.Force, [&](size_t i, WriteResult w, const std::string& reason) {
        if (w == WriteResult::Written)
            finish(i, Result{});
        else if (w == WriteResult::Exists)
            finish(i, keptResult(tasks[i]));
        else
            finish(i, Result{Outcome::Skipped, "skipped " + tasks[i].Input + ": " + reason});
    });
    std::map<std::string, int> dirs;
    for (Task& t : tasks) {
        if (t.Known)
            continue;
        auto [it, fresh] = dirs.emplace(t.OutputDir, -1);
        if (fresh)
            it->second = writer.addDirectory(t.OutputDir);
        t.Dir = it->second;
        if (t.Dir < 0)
            t.Known = Result{Outcome::Skipped, "skipped " + t.Input + ": " + WriteErrorText(errno, t.Output)};
    }

    // The inputs' identities, looked up by all jobs together before any of them writes. They
    // tell whether a bitmap's name stands for an input; where no bitmap's name was taken when
    // the run began (a run into a new directory), none can, and nothing is looked up.
    const bool anyNameTaken = std::any_of(tasks.begin(), tasks.end(), [&](const Task& t) {
        return !t.Known && writer.exists(t.Dir, baseName(t.Output));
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

    std::atomic<size_t> next{0};
    auto work = [&] {
        identifyInputs();
        for (size_t i; (i = next.fetch_add(1)) < tasks.size();) {
            const Task& t = tasks[i];
            if (t.Known) {
                finish(i, *t.Known);
                continue;
            }
            const std::optional<FileId> there = writer.identity(t.Dir, baseName(t.Output));
            if (there && isInput(*there)) {
                finish(i, ownInput(t));
                continue;
            }
            // Keeping needs no bitmap, and is reported even where nothing could be written.
            if (!o.Force && writer.exists(t.Dir, baseName(t.Output))) {
                finish(i, keptResult(t));
                continue;
            }
            auto rendered = renderTask(t, o);
            if (const Result* failed = std::get_if<Result>(&rendered)) {
                finish(i, *failed);
                continue;
            }
            try {
                writer.write(i, t.Dir, t.Output, std::get<std::vector<uint8_t>>(rendered));
            } catch (const std::exception& e) {
                finish(i, Result{Outcome::Skipped, "skipped " + t.Input + ": " + e.what()});
            } catch (...) {
                finish(i, Result{Outcome::Skipped, "skipped " + t.Input + ": the bitmap cannot be written"});
            }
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

    const auto count = [&](Outcome k) { return std::count(outcomes.begin(), outcomes.end(), k); };
    const auto converted = count(Outcome::Converted), skipped = count(Outcome::Skipped),
               kept = count(Outcome::Kept);
    streams.Out << converted << " converted, " << skipped << " skipped, " << kept << " kept\n";
    return skipped + kept == 0 ? ExitConverted : ExitIncomplete;
}
