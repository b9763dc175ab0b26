/*
 * Keeps one process-wide table that gives DOS drive letters a host directory and a kind, and
 * answers queries about drives from it. The table is built on first use: PIXMORPH_DRIVES replaces
 * the defaults when it parses, otherwise the mounts and the home directory supply the entries. It
 * then stays as it is until ReloadDriveTable, and a generation number tells callers that it was
 * rebuilt. Lookups by letter or number end in driveAt, which counts A as 0, whereas DiskFree
 * counts A as 1 and takes 0 for the current drive.
 */
#include "platform/dos/drives.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/termtext.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// A malformed value is shown up to this many bytes: enough to recognise it, never a screenful.
constexpr size_t kReportedValueBytes = 200;

// The two report fields outlive a reload, so rereading the same bad value stays quiet while a
// different bad value is reported again.
struct TableState {
    bool loaded = false;
    std::vector<DriveEntry> drives;
    unsigned generation = 0;
    std::string lastReportedText; // a malformed PIXMORPH_DRIVES is reported once
    bool reported = false;
};

// A static inside the function is built on the first call, so the table also works when asked for
// during static initialisation.
TableState& tableState()
{
    static TableState s;
    return s;
}

unsigned g_errorMode = 0;

// "/mnt/usb//" becomes "/mnt/usb", while "/" stays because the last character is never removed.
// underDir relies on directories having no trailing slash.
std::string normalizeRoot(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// /proc/self/mounts writes blanks, tabs, newlines and backslashes in names as octal escapes.
std::string unescapeMountField(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape needs three more characters after the backslash, and a first digit up to 3
        // keeps the value within a byte. "\040" gives 0*64 + 4*8 + 0 = 32, a blank. Anything else
        // is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                // With the loop's own increment this passes over all four characters of the
                // escape.
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Mounts of these types get no letter of their own, and a home directory living on one counts as a
// fixed drive.
bool isPseudoFs(const std::string& type)
{
    static const char* const pseudo[] = {
        "proc",    "sysfs",       "cgroup",          "cgroup2",     "devpts",     "devtmpfs",  "securityfs",
        "debugfs", "tracefs",     "pstore",          "bpf",         "mqueue",     "hugetlbfs", "configfs",
        "fusectl", "binfmt_misc", "autofs",          "efivarfs",    "rpc_pipefs", "nsfs",      "selinuxfs",
        "overlay", "aufs",        "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "nfsd",      "rootfs",
    };
    return std::any_of(std::begin(pseudo), std::end(pseudo), [&](const char* p) { return type == p; });
}

bool isNetworkFs(const std::string& type)
{
    static const char* const net[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs"};
    return std::any_of(std::begin(net), std::end(net), [&](const char* p) { return type == p; });
}

// The file system type is tested before the device, so an iso9660 disc in a removable drive is a
// CD-ROM, not a removable drive. Without an isRemovableDevice callback the remaining types count
// as fixed.
int kindOfMount(const std::string& type, const std::string& device, const MountFacts& facts)
{
    if (type == "iso9660" || type == "udf")
        return DRIVE_CDROM;
    if (isNetworkFs(type))
        return DRIVE_REMOTE;
    if (type == "tmpfs" || type == "ramfs")
        return DRIVE_RAMDISK;
    if (facts.isRemovableDevice && facts.isRemovableDevice(device))
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

struct Mount {
    std::string device, point, type;
};

std::vector<Mount> parseMounts(const std::string& text)
{
    std::vector<Mount> mounts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Mount m;
        // Fields are split before unescaping, so an escaped blank in a mount point can't break the
        // field in two. Lines with fewer than three fields are skipped.
        if (!(fields >> m.device >> m.point >> m.type))
            continue;
        m.device = unescapeMountField(m.device);
        m.point = normalizeRoot(unescapeMountField(m.point));
        if (m.point.empty() || m.point[0] != '/')
            continue;
        // A later mount on the same point hides the earlier one.
        mounts.erase(
            std::remove_if(mounts.begin(), mounts.end(), [&](const Mount& o) { return o.point == m.point; }),
            mounts.end());
        mounts.push_back(std::move(m));
    }
    return mounts;
}

bool underDir(const std::string& path, const std::string& dir)
{
    // The root needs its own case: the test below would look for a second "/" right after the
    // first.
    if (dir == "/")
        return true;
    // The character after the prefix must be "/", so "/home2" is not under "/home". It exists
    // whenever it is read, because a path that starts with dir and differs from it is longer.
    return path == dir || (startsWith(path, dir) && path[dir.size()] == '/');
}

// A file that can't be opened reads as an empty string, which leaves the default table with just C
// and, where usable, H.
std::string readWholeFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A block device's removable flag lives on the whole disk, the parent of a partition's entry.
bool hostDeviceIsRemovable(const std::string& device)
{
    if (!startsWith(device, "/dev/"))
        return false;
    // Resolving links turns an alias of the device into the name that /sys/class/block lists.
    char resolved[PATH_MAX];
    if (!realpath(device.c_str(), resolved))
        return false;
    std::string name = resolved;
    name = name.substr(name.rfind('/') + 1);
    if (name.empty())
        return false;
    char sys[PATH_MAX];
    if (!realpath(("/sys/class/block/" + name).c_str(), sys))
        return false;
    // The entry itself is tried first, then its parent: a whole disk answers from its own flag, a
    // partition from its disk's. The first flag that can be read decides.
    for (const std::string& dir : {std::string(sys), std::string(sys) + "/.."}) {
        std::ifstream flag(dir + "/removable");
        int value = 0;
        if (flag >> value)
            return value == 1;
    }
    return false;
}

std::string hostHome()
{
    std::string home;
    if (const char* h = std::getenv("HOME"))
        home = h;
    // An empty HOME counts as unset, and the password database is asked instead. The result is
    // empty when neither gives a directory.
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()))
            home = pw->pw_dir ? pw->pw_dir : "";
    }
    return home;
}

std::vector<DriveEntry> loadTable()
{
    TableState& st = tableState();
    const char* env = std::getenv("PIXMORPH_DRIVES");
    if (env && *env) {
        // A table that parses is taken whole; no default C or H is added to it.
        if (auto table = ParseDriveTable(env))
            return *table;
        if (!st.reported || st.lastReportedText != env) {
            // The value is the environment's: shown escaped, and only its start when it is long.
            std::fprintf(stderr,
                         "pixmorph: PIXMORPH_DRIVES is malformed (expected letter=hostdir[:kind] items "
                         "separated by \";\"), using the default drives: %s\n",
                         TerminalText(env, kReportedValueBytes).c_str());
            st.reported = true;
            st.lastReportedText = env;
        }
    }
    MountFacts facts;
    facts.mountsText = readWholeFile("/proc/self/mounts");
    facts.home = hostHome();
    facts.isRemovableDevice = hostDeviceIsRemovable;
    return DefaultDriveTable(facts);
}

// The pointer leads into the shared table, so it must not be kept across ReloadDriveTable.
const DriveEntry* driveAt(int n)
{
    if (n < 0 || n > 25)
        return nullptr;
    for (const DriveEntry& d : DriveTable())
        if (d.letter == 'A' + n)
            return &d;
    return nullptr;
}

} // namespace

// All or nothing: one bad item rejects the whole text. "d=/mnt/x/; c=/srv/dos:network" gives C as
// a network drive on /srv/dos, then D as a fixed drive on /mnt/x.
std::optional<std::vector<DriveEntry>> ParseDriveTable(const std::string& text)
{
    std::vector<DriveEntry> table;
    size_t start = 0;
    // The bound includes text.size() so that the empty item after a trailing ";" is still visited;
    // start then moves past the end and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        start = end + 1;
        // Blanks around an item are forgiven, and so is an empty item (a trailing ";").
        const size_t first = item.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        item = item.substr(first, item.find_last_not_of(" \t") - first + 1);

        if (item.size() < 3 || item[1] != '=')
            return std::nullopt;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
        if (letter < 'A' || letter > 'Z')
            return std::nullopt;
        std::string dir = item.substr(2);
        int kind = DRIVE_FIXED;
        // The last colon always introduces a kind, so a directory holding a colon must have its
        // kind spelled out: "c=/a:b" is refused, "c=/a:b:fixed" means /a:b.
        const size_t colon = dir.rfind(':');
        if (colon != std::string::npos) {
            const std::string name = dir.substr(colon + 1);
            if (name == "removable")
                kind = DRIVE_REMOVABLE;
            else if (name == "fixed")
                kind = DRIVE_FIXED;
            else if (name == "network")
                kind = DRIVE_REMOTE;
            else if (name == "cdrom")
                kind = DRIVE_CDROM;
            else if (name == "ramdisk")
                kind = DRIVE_RAMDISK;
            else
                return std::nullopt;
            dir.resize(colon);
        }
        if (dir.empty() || dir[0] != '/')
            return std::nullopt;
        // Letters are compared after upper-casing, so "c=/a;C=/b" is a duplicate and is refused.
        if (std::any_of(table.begin(), table.end(), [&](const DriveEntry& d) { return d.letter == letter; }))
            return std::nullopt;
        table.push_back({letter, normalizeRoot(dir), kind});
        if (end == text.size())
            break;
    }
    // Text made up of blanks and separators alone gets here without an entry and counts as
    // malformed.
    if (table.empty())
        return std::nullopt;
    std::sort(table.begin(), table.end(),
              [](const DriveEntry& a, const DriveEntry& b) { return a.letter < b.letter; });
    return table;
}

std::vector<DriveEntry> DefaultDriveTable(const MountFacts& facts)
{
    const std::vector<Mount> mounts = parseMounts(facts.mountsText);
    std::vector<DriveEntry> table;
    table.push_back({'C', "/", DRIVE_FIXED});

    std::string home = normalizeRoot(facts.home);
    struct stat st {};
    // A home of "/" is left out because C already covers it.
    const bool haveHome =
        !home.empty() && home[0] == '/' && home != "/" && stat(home.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (haveHome) {
        // The home directory is the kind of the file system it lives on.
        const Mount* holder = nullptr;
        // The longest mount point above the home directory is the one that holds it: for /home/u,
        // "/home" wins over "/".
        for (const Mount& m : mounts)
            if (underDir(home, m.point) && (!holder || m.point.size() > holder->point.size()))
                holder = &m;
        int kind = DRIVE_FIXED;
        if (holder && !isPseudoFs(holder->type))
            kind = kindOfMount(holder->type, holder->device, facts);
        table.push_back({'H', home, kind});
    }

    std::vector<DriveEntry> removable, others;
    for (const Mount& m : mounts) {
        if (isPseudoFs(m.type) || m.point == "/" || (haveHome && m.point == home))
            continue;
        // Ordinary mounts qualify by place, network mounts wherever they are. The trailing slashes
        // mean that a mount on /mnt itself doesn't qualify.
        const bool wanted = startsWith(m.point, "/media/") || startsWith(m.point, "/run/media/") ||
                            startsWith(m.point, "/mnt/") || isNetworkFs(m.type);
        if (!wanted)
            continue;
        // The letter 0 is a placeholder until assign gives a real one.
        DriveEntry e{0, m.point, kindOfMount(m.type, m.device, facts)};
        (e.kind == DRIVE_REMOVABLE ? removable : others).push_back(std::move(e));
    }
    // Sorting by root makes the letters independent of the order in which things were mounted.
    auto byRoot = [](const DriveEntry& a, const DriveEntry& b) { return a.hostRoot < b.hostRoot; };
    std::stable_sort(removable.begin(), removable.end(), byRoot);
    std::stable_sort(others.begin(), others.end(), byRoot);

    auto taken = [&](char l) {
        return std::any_of(table.begin(), table.end(), [&](const DriveEntry& d) { return d.letter == l; });
    };
    // Letters already in the table are passed over. When the letters run out, the rest of the
    // group is dropped.
    auto assign = [&](std::vector<DriveEntry>& group, const std::string& order) {
        size_t next = 0;
        for (DriveEntry& e : group) {
            while (next < order.size() && taken(order[next]))
                ++next;
            if (next == order.size())
                return;
            e.letter = order[next++];
            table.push_back(e);
        }
    };
    // Removable drives choose first and may take A and B; the others start at D. With three
    // removable mounts and one share, the former get A, B and D and the share gets E. H is in
    // neither list, so it stays free when there is no home drive.
    assign(removable, "ABDEFGIJKLMNOPQRSTUVWXYZ");
    assign(others, "DEFGIJKLMNOPQRSTUVWXYZ");
    std::sort(table.begin(), table.end(),
              [](const DriveEntry& a, const DriveEntry& b) { return a.letter < b.letter; });
    return table;
}

const std::vector<DriveEntry>& DriveTable()
{
    TableState& st = tableState();
    if (!st.loaded) {
        st.drives = loadTable();
        st.loaded = true;
        ++st.generation;
    }
    return st.drives;
}

void ReloadDriveTable()
{
    tableState().loaded = false;
    DriveTable();
}

unsigned DriveTableGeneration()
{
    // Loading first means a caller never sees the 0 that stands before the first load.
    DriveTable();
    return tableState().generation;
}

// The entry is returned as a copy, so it stays valid after a reload. A character that is no letter
// falls outside 0 to 25 and gives nothing.
std::optional<DriveEntry> FindDrive(char letter)
{
    const int n = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (const DriveEntry* d = driveAt(n))
        return *d;
    return std::nullopt;
}

int GetDriveKind(int n)
{
    const DriveEntry* d = driveAt(n);
    return d ? d->kind : DRIVE_UNKNOWN;
}

// Coarser than GetDriveKind: a RAM disk is reported as fixed and a CD-ROM as remote.
int GetDriveType(int n)
{
    switch (GetDriveKind(n)) {
    case DRIVE_REMOVABLE:
        return DRIVE_REMOVABLE;
    case DRIVE_FIXED:
    case DRIVE_RAMDISK:
        return DRIVE_FIXED;
    case DRIVE_REMOTE:
    case DRIVE_CDROM:
        return DRIVE_REMOTE;
    default:
        return DRIVE_UNKNOWN;
    }
}

// Gives the free bytes, or -1 when there is no such drive or its root can't be used.
int64_t DiskFree(int n)
{
    // GetDir starts with the drive letter in upper case, so a current drive C gives 3, which
    // driveAt receives as 2.
    if (n == 0)
        n = GetDir(0)[0] - 'A' + 1;
    const DriveEntry* d = driveAt(n - 1);
    if (!d)
        return -1;
    struct stat st {};
    // The root must be a directory this process can list and enter; otherwise the drive gives -1
    // even if its file system could be measured.
    if (stat(d->hostRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        access(d->hostRoot.c_str(), R_OK | X_OK) != 0)
        return -1;
    struct statvfs vfs {};
    if (statvfs(d->hostRoot.c_str(), &vfs) != 0)
        return -1;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Both are
    // widened first so the product is formed in 64 bits.
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

// Hands back the previous mode so that a caller can restore it afterwards.
unsigned SetErrorMode(unsigned mode)
{
    const unsigned old = g_errorMode;
    g_errorMode = mode;
    return old;
}

uint32_t GetWinFlags()
{
    return WF_PMODE | WF_CPU486 | WF_ENHANCED | WF_WINNT;
}
