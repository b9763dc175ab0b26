#include "app/utils.h"
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include "platform/dos/dosfs.h"
#include "platform/dos/files.h"
#include "platform/dos/shortstr.h"
#include "platform/dos/streams.h"
#include "platform/ui/dialogs.h"

std::string JoinPath(const std::string& dir)
{
    if (dir.empty())
        return dir;
    const char last = dir.back();
    if (last == '\\' || last == '/' || last == ':')
        return CutText(dir);
    return CutText(dir + "\\");
}

std::string StripExtension(const std::string& name)
{
    return CutText(name.substr(0, name.find('.')));
}

std::string ExtractFilePath(const std::string& fileName)
{
    const size_t pos = fileName.find_last_of("\\:");
    return pos == std::string::npos ? std::string() : fileName.substr(0, pos + 1);
}

std::string LowerCaseAscii(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void ShowInfo(const std::string& text)
{
    MessageDlg(text, mtInformation, mbOK);
}

bool AskYesNo(const std::string& text)
{
    return MessageDlg(text, mtConfirmation, mbYes | mbNo) == mrYes;
}

void ShowError(const std::string& text)
{
    MessageDlg(text, mtError, mbOK);
}

bool DirExists(const std::string& dir)
{
    if (dir.empty())
        return false;
    const std::string saved = GetDir(0);
    bool exists = true;
    try {
        ChDir(dir);
    } catch (const EInOutError&) {
        exists = false;
    }
    // A failure to return is not ours to hide: it reaches the general error handler.
    ChDir(saved);
    return exists;
}

namespace {
std::string& SettingsOverride()
{
    static std::string path;
    return path;
}
} // namespace

std::string SettingsPathFor(const std::string& executable)
{
    const size_t slash = executable.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = executable.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return executable + ".ini";
    return executable.substr(0, dot) + ".ini";
}

std::string UserSettingsPath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(getuid());
            home = pw && pw->pw_dir ? pw->pw_dir : "/";
        }
        base = std::string(home) + "/.config";
    }
    return base + "/pixmorph/pixmorph.ini";
}

std::string SettingsFileFor(const std::string& executable)
{
    // Installed in a system directory the executable has no file beside it, and no user could
    // put one there.
    const std::string beside = SettingsPathFor(executable);
    struct stat st {};
    if (stat(beside.c_str(), &st) == 0)
        return beside;
    return UserSettingsPath();
}

std::string SettingsPath()
{
    if (!SettingsOverride().empty())
        return SettingsOverride();
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec)
        exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return SettingsFileFor(exe.string());
}

void SetSettingsPathOverride(const std::string& hostPath)
{
    SettingsOverride() = hostPath;
}

bool CopyFile(const HostPath& src, const std::string& dst)
{
    // Outside the try: a source that cannot be opened raises to the caller, and the general error
    // handler names the file.
    TFileStream in(src, fmOpenRead);
    try {
        const std::string target = CheckedPath(dst);
        // Through a temporary file a copy onto src itself (by another drive letter, a link) would
        // do no harm, but in a read-only directory the file is written in place: src would be
        // emptied before it is read.
        std::error_code ec;
        if (std::filesystem::equivalent(src.path, DosToHost(target), ec))
            return true;
        // The destination is replaced only once all of src has reached the new file.
        WriteFileReplacing(target, [&in](TStream& out) { out.CopyFrom(in, 0); });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
