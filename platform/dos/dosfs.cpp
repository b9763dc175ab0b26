#include "platform/dos/dosfs.h"
#include "platform/dos/drives.h"
#include "platform/dos/dospath_internal.h"
#include "platform/dos/shortstr.h"
#include "platform/dos/unicase.h"

#include <algorithm>
#include <climits>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dosfs_detail {

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// An empty dir returns name unchanged, so a relative name stays relative instead of turning into a
// path from the root. "/" and "srv" give "/srv", without a doubled slash.
std::string joinHost(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string hostParent(const std::string& hostPath)
{
    const size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return hostPath.substr(0, slash);
}

bool dosAddressable(const std::string& hostName)
{
    return hostName.find_first_of("\\:") == std::string::npos && (hostName.empty() || hostName[0] != '.');
}

namespace {

struct DirState {
    // Zero differs from the generation of a loaded table, which counts from 1, so the first call
    // of dirState fills the state.
    unsigned generation = 0;
    char drive = 'C';
    std::array<std::vector<std::string>, 26> dirs; // names below each drive's root
};

// Hands out the one shared state after checking it against the drive table. When the table has
// been reloaded, the directories of all drives are dropped together, because they were names below
// roots that may now be different.
DirState& dirState()
{
    static DirState s;
    const unsigned gen = DriveTableGeneration();
    if (s.generation != gen) {
        s = DirState{};
        s.generation = gen;
        // Start where the process runs, if a drive holds that place.
        const std::vector<DriveEntry>& table = DriveTable();
        // Without a C drive the lowest letter is taken: the table is sorted by letter, so front()
        // has it.
        s.drive = FindDrive('C') ? 'C' : (table.empty() ? 'C' : table.front().letter);
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) {
            if (auto dos = HostToDos(cwd)) {
                // HostToDos returns a drive letter and a leading backslash, so the 'C' and the
                // empty directory given here as defaults do not come into play.
                const DosPath p = splitDosPath(*dos, 'C', {});
                s.drive = p.drive;
                s.dirs[p.drive - 'A'] = p.names;
            }
        }
    }
    return s;
}

} // namespace

// The name in dir that matches name without regard to letter case (the first in byte order),
// or "" for none. The listings of settled directories are remembered by the directory's
// identity and change time, so that resolving thousands of names spelled in another case
// lists their directory once, not once per name.
static std::string matchIgnoringCase(const std::string& dir, const std::string& name)
{
    struct Listing {
        std::string dir;
        dev_t dev;
        ino_t ino;
        timespec changed;
        std::map<std::string, std::string> byFoldedName; // first in byte order
    };
    static std::vector<Listing> memos;

    struct stat st {};
    if (stat(dir.c_str(), &st) != 0)
        return "";
    for (const Listing& m : memos) {
        if (m.dir == dir && m.dev == st.st_dev && m.ino == st.st_ino &&
            m.changed.tv_sec == st.st_mtim.tv_sec && m.changed.tv_nsec == st.st_mtim.tv_nsec) {
            const auto it = m.byFoldedName.find(FoldCase(name));
            return it == m.byFoldedName.end() ? "" : it->second;
        }
    }

    Listing listing{dir, st.st_dev, st.st_ino, st.st_mtim, {}};
    DIR* d = opendir(dir.c_str());
    if (!d)
        return "";
    while (const dirent* e = readdir(d)) {
        const std::string entry = e->d_name;
        if (!dosAddressable(entry))
            continue;
        auto [it, fresh] = listing.byFoldedName.emplace(FoldCase(entry), entry);
        if (!fresh && entry < it->second)
            it->second = entry;
    }
    closedir(d);
    const auto it = listing.byFoldedName.find(FoldCase(name));
    std::string match = it == listing.byFoldedName.end() ? "" : it->second;
    // A directory changed within the last moments may change again within the same tick of
    // its time stamp, unseen; only a settled one is remembered.
    if (std::time(nullptr) - st.st_mtim.tv_sec >= 3) {
        if (memos.size() >= 8)
            memos.erase(memos.begin());
        memos.push_back(std::move(listing));
    }
    return match;
}

// Pure text work. currentDir must belong to the drive that path names, since a path without a
// leading backslash starts from it whatever the letter. Example: "d:..\b\" with currentDir x, y
// gives drive D; ".." removes y and b is added, so the names are x, b with a trailing slash.
DosPath splitDosPath(const std::string& path, char currentDrive, const std::vector<std::string>& currentDir)
{
    DosPath out;
    std::string rest = path;
    std::replace(rest.begin(), rest.end(), '/', '\\');
    out.drive = currentDrive;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        out.drive = asciiUpper(rest[0]);
        rest = rest.substr(2);
    }
    // Only one leading backslash is removed; further ones yield empty names, which the loop skips.
    if (!rest.empty() && rest[0] == '\\')
        rest = rest.substr(1);
    else
        out.names = currentDir;
    out.trailingSlash = !rest.empty() && rest.back() == '\\';
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string name = rest.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            // At the root there is nothing to remove, so ".." stays there: "C:\..\a" is "C:\a".
            if (!out.names.empty())
                out.names.pop_back();
            continue;
        }
        out.names.push_back(name);
    }
    if (out.names.empty())
        out.trailingSlash = false; // the root is written "C:\" anyway
    return out;
}

// The drive letter is read here ahead of splitDosPath, because that function needs the directory
// of the drive the path names, which may not be the current one. A letter without a drive still
// expands, counting from its root, and is refused later by resolveDosPath.
DosPath expandDosPath(const std::string& path)
{
    DirState& st = dirState();
    char drive = st.drive;
    std::string p = path;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0])))
        drive = asciiUpper(p[0]);
    return splitDosPath(path, st.drive, st.dirs[drive - 'A']);
}

std::string dosPathText(const DosPath& p)
{
    std::string s(1, p.drive);
    s += ":\\";
    for (size_t i = 0; i < p.names.size(); ++i) {
        if (i)
            s += '\\';
        s += p.names[i];
    }
    // For the root the prefix already ends in a backslash, so none is added.
    if (p.trailingSlash && !p.names.empty())
        s += '\\';
    return s;
}

// Follows the names from the drive's host root, one lookup at a time. With C at "/" and a host
// directory "/docs", the names "Docs", "NEW.TXT" go like this: "/Docs" is missing, the listing of
// "/" offers "docs", then "NEW.TXT" has no match. The result is "/docs/NEW.TXT" with allFound
// false, which is what a caller about to create that file needs.
Resolved resolveDosPath(const DosPath& p, const std::string& shownPath)
{
    const std::optional<DriveEntry> drive = FindDrive(p.drive);
    if (!drive)
        RaiseDosError(deInvalidDrive, shownPath);
    Resolved r;
    r.host = drive->hostRoot;
    bool listable = true; // once a component is missing, nothing below it can be listed
    for (const std::string& name : p.names) {
        // Only a drive letter takes a colon; a name with one would reach a host file that no
        // listing shows.
        if (name.find(':') != std::string::npos)
            RaiseDosError(dePathNotFound, shownPath);
        std::string candidate = joinHost(r.host, name);
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
        // found. That lets DeleteFile and RenameFile reach such a link.
        if (lstat(candidate.c_str(), &st) == 0) {
            r.host = std::move(candidate);
            r.names.push_back(name);
            continue;
        }
        const int err = errno;
        std::string match;
        // Only ENOENT says that this spelling is absent. After any other error, such as EACCES,
        // the name is kept as written and the caller's own system call meets the error.
        if (listable && err == ENOENT)
            match = matchIgnoringCase(r.host, name);
        if (match.empty()) {
            listable = false;
            r.host = std::move(candidate);
            r.names.push_back(name);
            r.allFound = false;
        } else {
            r.host = joinHost(r.host, match);
            r.names.push_back(match);
        }
    }
    return r;
}

// drive must be an upper-case letter from A to Z, because it indexes the array directly. names
// should be the host's spelling, as GetDir shows them unchanged.
void setCurrent(char drive, const std::vector<std::string>& names)
{
    DirState& st = dirState();
    st.drive = drive;
    st.dirs[drive - 'A'] = names;
}

} // namespace dosfs_detail

using namespace dosfs_detail;

std::string DosErrorText(int code)
{
    switch (code) {
    case deFileNotFound:
        return "File not found";
    case dePathNotFound:
        return "Path not found";
    case deTooManyOpenFiles:
        return "Too many open files";
    case deAccessDenied:
        return "Access denied";
    case deInvalidDrive:
        return "Invalid drive";
    case deCurrentDirectory:
        return "Cannot remove the current directory";
    case deNotSameDevice:
        return "Not the same device";
    case deNoMoreFiles:
        return "No more files";
    case deWriteProtected:
        return "Disk is write-protected";
    case deDriveNotReady:
        return "Drive not ready";
    case deWriteFault:
        return "Write fault";
    case deReadFault:
        return "Read fault";
    case deDiskFull:
        return "Disk full";
    case deFileExists:
        return "File exists";
    default:
        // A code without a text of its own still gives a usable message: 7 becomes "I/O error 7".
        return "I/O error " + std::to_string(code);
    }
}

// Several errno values share one DOS code. ENOENT is reported as a missing file here, so the
// directory operations replace it with "path not found" themselves.
int DosErrorFromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return deFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return dePathNotFound;
    case EMFILE:
    case ENFILE:
        return deTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
        return deAccessDenied;
    case EXDEV:
        return deNotSameDevice;
    case EROFS:
        return deWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return deDriveNotReady;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return deDiskFull;
    case EEXIST:
        return deFileExists;
    default:
        // Every errno value not listed above ends as a write fault, whatever operation failed.
        return deWriteFault;
    }
}

std::string ShownPath(std::string_view path)
{
    std::string shown(path);
    if (shown.size() >= 2 && shown[1] == ':' && shown[0] >= 'A' && shown[0] <= 'Z')
        shown[0] = static_cast<char>(shown[0] - 'A' + 'a');
    return shown;
}

std::string DosErrorMessage(int code, std::string_view path)
{
    return DosErrorText(code) + ": " + ShownPath(path);
}

void RaiseDosError(int code, const std::string& path)
{
    throw EInOutError(code, DosErrorMessage(code, path));
}

bool ValidDosName(std::string_view name)
{
    for (const char ch : name) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative numbers
        // and being refused as control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || std::string_view("*?\"<>|").find(ch) != std::string_view::npos)
            return false;
    }
    return true;
}

// Tests the part after the last separator or colon: for "C:\dir\a*b" that is "a*b". The
// directories before it are not tested, and a path ending in a separator leaves an empty name,
// which passes.
void CheckNewName(const std::string& dosPath)
{
    const size_t cut = dosPath.find_last_of("\\/:");
    if (!ValidDosName(cut == std::string::npos ? dosPath : dosPath.substr(cut + 1)))
        RaiseDosError(dePathNotFound, dosPath);
}

void RaiseHostError(int err, const std::string& dosPath, const std::string& hostPath)
{
    int code = DosErrorFromErrno(err);
    // ENOENT does not tell whether the file or its directory is missing, so the parent is looked
    // up. err is a copy, so this stat cannot disturb it through errno.
    if (err == ENOENT) {
        struct stat st {};
        if (stat(hostParent(hostPath).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            code = dePathNotFound;
    }
    RaiseDosError(code, dosPath);
}

std::string ExpandFileName(const std::string& fileName)
{
    std::string s = dosPathText(expandDosPath(fileName));
    // Only a to z change, so the bytes of accented UTF-8 letters stay as they are.
    std::transform(s.begin(), s.end(), s.begin(), asciiUpper);
    return s;
}

std::string DosToHost(const std::string& dosPath)
{
    // The system calls take the path as a C string, which would end at the NUL and name something
    // other than the text given.
    if (dosPath.find('\0') != std::string::npos)
        RaiseDosError(dePathNotFound, dosPath);
    return resolveDosPath(expandDosPath(dosPath), dosPath).host;
}

// The drive holding a host path and the rest of the path below that drive's root, "/" separated
// ("" for the root itself); nothing when no drive holds it.
static std::optional<std::pair<char, std::string>> hostOnDrive(const std::string& hostPath)
{
    std::string abs = hostPath;
    if (abs.empty() || abs[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return std::nullopt;
        abs = joinHost(cwd, abs);
    }
    // Lexical clean-up: the host path is taken as written, symbolic links and all.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= abs.size()) {
        size_t end = abs.find('/', start);
        if (end == std::string::npos)
            end = abs.size();
        const std::string part = abs.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string clean;
    for (const std::string& part : parts)
        clean += "/" + part;
    if (clean.empty())
        clean.assign(1, '/'); // = "..." here is taken by GCC 12 for an overlapping copy (-Wrestrict)

    auto prefixLength = [&](const std::string& root) -> long {
        if (root == "/")
            return 0;
        if (clean == root || (clean.compare(0, root.size(), root) == 0 && clean[root.size()] == '/'))
            return static_cast<long>(root.size());
        return -1;
    };
    const DriveEntry* best = nullptr;
    long bestLength = -1;
    std::string bestRoot;
    for (const DriveEntry& d : DriveTable()) {
        std::vector<std::string> roots{d.hostRoot};
        char real[PATH_MAX];
        if (realpath(d.hostRoot.c_str(), real) && d.hostRoot != real)
            roots.emplace_back(real);
        for (const std::string& root : roots) {
            const long len = prefixLength(root);
            if (len > bestLength) {
                best = &d;
                bestLength = len;
                bestRoot = root;
            }
        }
    }
    if (!best)
        return std::nullopt;
    return std::make_pair(best->letter, clean.substr(static_cast<size_t>(bestLength)));
}

std::optional<std::string> HostToDos(const std::string& hostPath)
{
    auto onDrive = hostOnDrive(hostPath);
    // Spelled with backslashes such a name would be two names, or a drive.
    if (!onDrive || onDrive->second.find_first_of("\\:") != std::string::npos)
        return std::nullopt;
    std::string& rest = onDrive->second;
    std::replace(rest.begin(), rest.end(), '/', '\\');
    if (rest.empty())
        rest.assign(1, '\\'); // = "..." here is taken by GCC 12 for an overlapping copy (-Wrestrict)
    return std::string(1, onDrive->first) + ":" + rest;
}

std::string FirstNonDosName(const std::string& hostPath)
{
    const auto onDrive = hostOnDrive(hostPath);
    if (!onDrive)
        return "";
    const std::string& rest = onDrive->second;
    for (size_t start = 1; start < rest.size();) {
        const size_t end = std::min(rest.find('/', start), rest.size());
        const std::string name = rest.substr(start, end - start);
        if (!dosAddressable(name))
            return name;
        start = end + 1;
    }
    return "";
}

std::string GetDir(int drive)
{
    DirState& st = dirState();
    DosPath p;
    // 1 to 26 stand for A to Z. Any other number, not just 0, means the current drive.
    p.drive = (drive >= 1 && drive <= 26) ? static_cast<char>('A' + drive - 1) : st.drive;
    p.names = st.dirs[p.drive - 'A'];
    return dosPathText(p);
}

// "d:" alone: the path names a drive and nothing on it.
static bool NamesADriveOnly(const std::string& path)
{
    return path.size() == 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

static bool IsHostDirectory(const std::string& hostPath)
{
    struct stat st {};
    return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ChDir(const std::string& path)
{
    DosPath p = expandDosPath(path);
    Resolved r = resolveDosPath(p, path);
    // A drive's remembered directory may have been removed from outside since it was left; its
    // nearest existing parent (at worst the root) is current then, so the drive stays reachable.
    if (NamesADriveOnly(path)) {
        while (!p.names.empty() && !IsHostDirectory(r.host)) {
            p.names.pop_back();
            r = resolveDosPath(p, path);
        }
    }
    struct stat st {};
    if (stat(r.host.c_str(), &st) != 0) {
        const int err = errno;
        RaiseDosError(err == ENOENT ? dePathNotFound : DosErrorFromErrno(err), path);
    }
    if (!S_ISDIR(st.st_mode))
        RaiseDosError(dePathNotFound, path);
    DosPath spelled = p;
    spelled.names = r.names;
    spelled.trailingSlash = false;
    if (TextLength(dosPathText(spelled)) > kMaxPathLength)
        throw EInOutError(dePathNotFound, "Path longer than 79 characters: " + ShownPath(path));
    if (chdir(r.host.c_str()) != 0)
        RaiseHostError(errno, path, r.host);
    setCurrent(p.drive, r.names);
}

void MkDir(const std::string& path)
{
    CheckNewName(path);
    const DosPath p = expandDosPath(path);
    if (p.names.empty())
        RaiseDosError(deAccessDenied, path);
    const Resolved r = resolveDosPath(p, path);
    if (mkdir(r.host.c_str(), 0777) != 0) {
        const int err = errno;
        // DOS answers "access denied" for a directory that exists already.
        RaiseDosError(
            err == EEXIST ? deAccessDenied : (err == ENOENT ? dePathNotFound : DosErrorFromErrno(err)), path);
    }
}

// Refuses a drive's root and the current directory of the drive named, even when another drive is
// current. A parent of the current directory is left to rmdir, which refuses a directory that is
// not empty.
void RmDir(const std::string& path)
{
    const DosPath p = expandDosPath(path);
    if (p.names.empty())
        RaiseDosError(deAccessDenied, path);
    const Resolved r = resolveDosPath(p, path);
    DirState& st = dirState();
    const std::vector<std::string>& current = st.dirs[p.drive - 'A'];
    // The sizes must be compared first, since std::equal reads as many names from r.names as
    // current has.
    if (current.size() == r.names.size() &&
        std::equal(current.begin(), current.end(), r.names.begin(),
                   [](const std::string& a, const std::string& b) { return SameTextIgnoringCase(a, b); }))
        RaiseDosError(deCurrentDirectory, path);
    if (rmdir(r.host.c_str()) != 0) {
        const int err = errno;
        RaiseDosError(err == ENOENT ? dePathNotFound : DosErrorFromErrno(err), path);
    }
}

bool FileExists(const std::string& fileName)
{
    try {
        struct stat st {};
        // stat follows symbolic links, so a link counts as a file only if its target exists and is
        // not a directory.
        return stat(DosToHost(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    } catch (const EInOutError&) {
        return false;
    }
}

bool DirectoryExists(const std::string& dirName)
{
    try {
        struct stat st {};
        return stat(DosToHost(dirName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    } catch (const EInOutError&) {
        return false;
    }
}

// lstat and unlink both act on the entry itself: a symbolic link is removed even if it points to a
// directory, and the target stays. A real directory is refused.
bool DeleteHostFile(const std::string& hostPath)
{
    struct stat st {};
    if (lstat(hostPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return unlink(hostPath.c_str()) == 0;
}

bool DeleteFile(const std::string& fileName)
{
    try {
        return DeleteHostFile(DosToHost(fileName));
    } catch (const EInOutError&) {
        return false;
    }
}

bool RenameFile(const std::string& oldName, const std::string& newName)
{
    try {
        const std::string from = DosToHost(oldName);
        CheckNewName(newName);
        const DosPath to = expandDosPath(newName);
        if (to.names.empty())
            return false;
        Resolved target = resolveDosPath(to, newName);
        struct stat a {
        }, b{};
        if (lstat(from.c_str(), &a) != 0)
            return false;
        if (lstat(target.host.c_str(), &b) == 0) {
            if (a.st_dev != b.st_dev || a.st_ino != b.st_ino)
                return false; // never replaces another file
            // Only the letter case changes: rename to the spelling asked for.
            target.host = joinHost(hostParent(target.host), to.names.back());
            if (target.host == from)
                return true;
            return rename(from.c_str(), target.host.c_str()) == 0;
        }
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.host.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // The file system cannot refuse to replace; the check above has to do.
        return rename(from.c_str(), target.host.c_str()) == 0;
    } catch (const EInOutError&) {
        return false;
    }
}
