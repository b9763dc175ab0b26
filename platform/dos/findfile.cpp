#include "platform/dos/findfile.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/dospath_internal.h"
#include "platform/dos/shortstr.h"

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace dosfs_detail;

struct FindState {
    DIR* dir = nullptr;
    std::string hostDir;
    std::string mask;
    int attr = 0;
    bool atDriveRoot = false;
    bool directoriesOnly = false;
    bool namesOnly = false;
    ~FindState()
    {
        if (dir)
            closedir(dir);
    }
};

namespace {

bool globMatch(const std::string& name, const std::string& mask)
{
    // Iterative matching with one backtrack point, so no mask costs exponential time;
    // "?" stands for one character, not one byte.
    size_t n = 0, m = 0, starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && mask[m] == '?') {
            n += CharacterBytes(name, n);
            ++m;
        } else if (m < mask.size() && asciiUpper(mask[m]) == asciiUpper(name[n])) {
            ++n;
            ++m;
        } else if (starMask != std::string::npos) {
            // The latest star takes one more character and matching resumes behind it. With "a*b"
            // and "axbb" the star takes nothing, then "x", then "xb", after which the last "b"
            // fits.
            m = starMask + 1;
            starName += CharacterBytes(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    // Stars left over match empty text; anything else left in the mask means the name was too
    // short.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

int attributesOf(const std::string& name, const struct stat& st)
{
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    else if (S_ISREG(st.st_mode))
        attr |= faArchive;
    else
        attr |= faSysFile;
    if (!(st.st_mode & 0222))
        attr |= faReadOnly;
    if (!name.empty() && name[0] == '.')
        attr |= faHidden;
    return attr;
}

int nextMatch(TSearchRec& f)
{
    FindState* s = f.state_.get();
    if (!s || !s->dir)
        return deNoMoreFiles;
    while (const dirent* e = readdir(s->dir)) {
        // The entry's type, where the host gives it, rules out most entries of a large directory
        // without asking for their attributes; a link or an unknown type is asked about.
        if (s->directoriesOnly && e->d_type != DT_DIR && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
            continue;
        const std::string name = e->d_name;
        const bool dotEntry = name == "." || name == "..";
        if (dotEntry ? s->atDriveRoot : !dosAddressable(name))
            continue;
        if (!MatchesMask(name, s->mask))
            continue;
        // Relative to the open directory: a large directory's listing would otherwise spend
        // most of its time walking the same path again for every entry.
        const int at = dirfd(s->dir);
        struct stat st {};
        if (s->namesOnly)
            st.st_mode = (e->d_type == DT_DIR ? S_IFDIR : S_IFREG) | 0600;
        else if (fstatat(at, name.c_str(), &st, 0) != 0 &&
                 fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished since it was listed
        const std::string host = joinHost(s->hostDir, name);
        const int attr = attributesOf(name, st);
        // Only the special bits need asking for; read-only and archive files always match.
        if (attr & ~s->attr & (faHidden | faSysFile | faDirectory))
            continue;
        if (s->directoriesOnly && !(attr & faDirectory))
            continue;
        f.Name = name;
        f.Attr = attr;
        f.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
        f.Time = DosDateTime(static_cast<int64_t>(st.st_mtime));
        f.HostPath = host;
        f.ExcludeAttr = ~s->attr & faAnyFile;
        return 0;
    }
    return deNoMoreFiles;
}

} // namespace

bool MatchesMask(const std::string& name, const std::string& mask)
{
    if (mask == "*.*" || mask == "*")
        return true;
    if (globMatch(name, mask))
        return true;
    // "name.*" matches a name without any extension as well, as DOS has it.
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return globMatch(name, mask.substr(0, mask.size() - 2));
    return false;
}

int32_t DosDateTime(int64_t unixSeconds)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm tm {};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80)
        return (1 << 21) | (1 << 16);
    const int year = std::min(tm.tm_year - 80, 127);
    return static_cast<int32_t>(
        (static_cast<uint32_t>(year) << 25) | (static_cast<uint32_t>(tm.tm_mon + 1) << 21) |
        (static_cast<uint32_t>(tm.tm_mday) << 16) | (static_cast<uint32_t>(tm.tm_hour) << 11) |
        (static_cast<uint32_t>(tm.tm_min) << 5) | static_cast<uint32_t>(tm.tm_sec / 2));
}

namespace {

enum class SearchKind { Full, DirectoriesOnly, NamesOnly };

int startSearch(const std::string& path, int attr, SearchKind kind, TSearchRec& f)
{
    FindClose(f);
    if (attr == faVolumeID)
        return deNoMoreFiles;
    // The last component is the pattern; what is before it names the directory.
    std::string p = path;
    const size_t cut = p.find_last_of("\\/:");
    std::string dirPart = cut == std::string::npos ? "" : p.substr(0, cut + 1);
    std::string mask = cut == std::string::npos ? p : p.substr(cut + 1);
    if (mask.empty())
        mask = "*.*";
    if (dirPart.empty())
        dirPart.assign(1, '.'); // = "..." here is taken by GCC 12 for an overlapping copy (-Wrestrict)
    DosPath dp;
    Resolved r;
    try {
        dp = expandDosPath(dirPart);
        r = resolveDosPath(dp, path);
    } catch (const EInOutError& e) {
        return e.ErrorCode;
    }
    auto state = std::make_shared<FindState>();
    state->dir = opendir(r.host.c_str());
    if (!state->dir)
        return errno == ENOENT || errno == ENOTDIR ? dePathNotFound : DosErrorFromErrno(errno);
    state->hostDir = r.host;
    state->mask = mask;
    state->attr = attr;
    state->atDriveRoot = dp.names.empty();
    state->directoriesOnly = kind == SearchKind::DirectoriesOnly;
    state->namesOnly = kind == SearchKind::NamesOnly;
    f.state_ = std::move(state);
    const int rc = nextMatch(f);
    if (rc != 0)
        FindClose(f);
    return rc;
}

} // namespace

int FindFirst(const std::string& path, int attr, TSearchRec& f)
{
    return startSearch(path, attr, SearchKind::Full, f);
}

int FindFirstDirectory(const std::string& path, TSearchRec& f)
{
    return startSearch(path, faDirectory, SearchKind::DirectoriesOnly, f);
}

int FindFirstNames(const std::string& path, TSearchRec& f)
{
    return startSearch(path, faAnyFile, SearchKind::NamesOnly, f);
}

int FindNext(TSearchRec& f)
{
    return nextMatch(f);
}

void FindClose(TSearchRec& f)
{
    f.state_.reset();
}
