/*
 * Reads the command line into an exit status or one PATH, keeps that PATH for later, and resolves
 * it into a DOS directory and perhaps a file to select. The PATH must be stored before the working
 * directory moves, since a relative one is completed from it. Bad input is reported through the
 * returned structures rather than by an exception of this code's own.
 */
#include "app/startpath.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <climits>
#include <exception>
#include <ostream>
#include "app/utils.h"
#include "platform/dos/dosfs.h"

namespace {

const char* const kUsage = "usage: pixmorph [PATH]\n"
                           "       pixmorph --help | --version\n";

const char* const kHelp =
    "\n"
    "Turns Windows icons into bitmap push-button glyphs: browse a directory's icons (or bitmaps),\n"
    "try one on a test button at the glyph size you pick, and save it as a bitmap file.\n"
    "\n"
    "  PATH        open with this directory in place of the settings' SrcDirectory; an icon or\n"
    "              bitmap file opens its directory with that file selected. A DOS path (c:\\icons)\n"
    "              or a host path (/home/me/icons, anything that begins with /), which is shown\n"
    "              through the drive table.\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Settings are read from the file beside the executable (pixmorph.ini), or where there is none\n"
    "from $XDG_CONFIG_HOME/pixmorph/pixmorph.ini (~/.config/pixmorph/pixmorph.ini); never written.\n"
    "PIXMORPH_DRIVES replaces the drive table, e.g. 'c=/srv/icons;d=/mnt/cd:cdrom'.\n"
    "Exit status: 0, or 2 for a usage error or a display that cannot be opened.\n"
    "See pixmorph(1).\n";

std::optional<std::string>& startArgument()
{
    static std::optional<std::string> path;
    return path;
}

bool hasExtension(const std::string& name, const char* ext)
{
    // Just the text from the last dot counts, and ext must be given in lower case with its dot:
    // "A.ICO" matches ".ico", "a.ico.bak" does not.
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && LowerCaseAscii(name.substr(dot)) == ext;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    TCommandLine c;
    // The first "--" clears this, and every later argument is then a PATH, even "--help" or a
    // second "--".
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            out << kUsage << kHelp;
            c.ExitStatus = 0;
            return c;
        } else if (options && a == "--version") {
            out << "pixmorph " << PIXMORPH_VERSION << "\n";
            c.ExitStatus = 0;
            return c;
        } else if (options && a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to be an option and is taken as a PATH. The first deciding
            // argument ends the loop, so "--help --bad" gives 0 and "--bad --help" gives 2.
            err << "pixmorph: unknown option " << a << "\n" << kUsage;
            c.ExitStatus = 2;
            return c;
        } else if (c.Path) {
            err << "pixmorph: one PATH at most\n" << kUsage;
            c.ExitStatus = 2;
            return c;
        } else {
            c.Path = a;
        }
    }
    return c;
}

bool IsDosSpelling(const std::string& path)
{
    // A file manager passes an absolute host path, whose names may hold a backslash.
    if (!path.empty() && path[0] == '/')
        return false;
    // The cast matters because isalpha is undefined for negative values, which a byte above 127
    // can be where char is signed.
    const bool drive =
        path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    return drive || path.find('\\') != std::string::npos;
}

void SetStartArgument(const std::optional<std::string>& path)
{
    startArgument() = path;
    if (!path || path->empty() || IsDosSpelling(*path) || (*path)[0] == '/')
        return;
    // The DOS view moves the working directory as directories are made current; the path is
    // the user's, relative to where the program was started.
    char cwd[PATH_MAX];
    // Started in /home/me, "icons" becomes "/home/me/icons". If getcwd fails, the relative path
    // stored above stays.
    if (getcwd(cwd, sizeof cwd))
        startArgument() = std::string(cwd) + "/" + *path;
}

const std::optional<std::string>& StartArgument()
{
    return startArgument();
}

TStartPath ResolveStartPath(const std::string& path)
{
    TStartPath start;
    std::string dosPath = path;
    if (!IsDosSpelling(path)) {
        if (const std::string name = FirstNonDosName(path); !name.empty()) {
            start.Error = "Cannot open " + path + ": the DOS view cannot reach it, since " + name +
                          " cannot be a DOS name.";
            return start;
        }
        // The names were checked first, so a failure here is put down to the drive table and not
        // to a name.
        const std::optional<std::string> dos = HostToDos(path);
        if (!dos) {
            start.Error = "No drive holds " + path + ".";
            return start;
        }
        // The names keep the host's spelling, since a lower-cased name could match another
        // directory.
        dosPath = ShownPath(*dos);
    }
    std::string hostPath;
    try {
        hostPath = DosToHost(dosPath);
    } catch (const std::exception& e) {
        start.Error = e.what();
        return start;
    }
    struct stat st {};
    // A path that stat cannot find counts as no file: it goes on as a directory, without an error
    // from here.
    const bool file = stat(hostPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    if (file) {
        // For "c:\icons\a.ico" sep is 8, which leaves "c:\icons\" and then "c:\icons"; "c:\a.ico"
        // leaves "c:\", whose three characters keep the backslash. FileName is cut from the host
        // path, so it has the host's spelling.
        const size_t sep = dosPath.find_last_of("\\:");
        start.FileName = hostPath.substr(hostPath.rfind('/') + 1);
        dosPath = dosPath.substr(0, sep + 1);
        // "c:\icons\" names the same directory as "c:\icons"; a drive's root keeps its backslash.
        if (dosPath.size() > 3 && dosPath.back() == '\\')
            dosPath.pop_back();
        if (hasExtension(start.FileName, ".ico"))
            start.Icons = true;
        else if (hasExtension(start.FileName, ".bmp"))
            start.Icons = false;
    }
    // The file name is already off, so the directory alone is measured: 79 characters pass, 80 do
    // not. The reset drops FileName and Icons, leaving a result that carries just the error.
    if (dosPath.size() > 79) {
        start = TStartPath{};
        start.Error = "Cannot open " + path + ": its DOS path is longer than 79 characters.";
        return start;
    }
    start.Directory = dosPath;
    return start;
}
