#pragma once
// The drive table: which DOS drive letters exist, the host directory each stands for, and what
// kind of drive it is. By default it is built from the host's mounts; PIXMORPH_DRIVES replaces
// it ("c=/srv/icons;d=/mnt/cd:cdrom;a=/media/usb:removable").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Drive kinds, as the drive-type query and the drive tabs know them.
enum : int {
    DRIVE_UNKNOWN = 0, // no drive with that letter
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

// GetWinFlags bits. WF_WINNT is always reported, so callers never attempt an absolute disk read.
enum : uint32_t {
    WF_PMODE = 0x0001,
    WF_CPU386 = 0x0004,
    WF_CPU486 = 0x0008,
    WF_ENHANCED = 0x0020,
    WF_WINNT = 0x4000,
};

enum : unsigned { SEM_FAILCRITICALERRORS = 0x0001, SEM_NOOPENFILEERRORBOX = 0x8000 };

struct DriveEntry {
    char letter = 0;      // 'A'..'Z'
    std::string hostRoot; // absolute host directory, no trailing slash except for "/"
    int kind = DRIVE_UNKNOWN;
};

// The table in letter order. Read from the environment and the host on first use.
const std::vector<DriveEntry>& DriveTable();
// Reads the table again (PIXMORPH_DRIVES or the host's mounts) and forgets every drive's current
// directory; the current drive becomes the one holding the process's working directory.
void ReloadDriveTable();
// Changes whenever the table is read again, so that state tied to it (current directories)
// knows to start afresh.
unsigned DriveTableGeneration();
// The entry of a letter (either case), or nothing when the letter has no drive.
std::optional<DriveEntry> FindDrive(char letter);

// Builds a table from the text of PIXMORPH_DRIVES; nothing when the text is malformed (an item
// without "=", a letter outside a..z, a relative directory, an unknown kind, a letter twice).
std::optional<std::vector<DriveEntry>> ParseDriveTable(const std::string& text);
// Builds the default table from mount-table text (in the /proc/self/mounts format), the user's
// home directory (may be empty) and a query for a block device's removable flag.
struct MountFacts {
    std::string mountsText;
    std::string home;
    bool (*isRemovableDevice)(const std::string& device) = nullptr;
};
std::vector<DriveEntry> DefaultDriveTable(const MountFacts& facts);

// Windows-style drive-type query, n = 0 for a. Reports what a 16-bit system sees: removable,
// fixed (RAM disks included) and remote (network drives and CD-ROMs); 0 for no drive.
int GetDriveType(int n);
// The full classification (0, 2..6) for the drive tabs, n = 0 for a, in place of the CD-ROM and
// RAM-disk probes.
int GetDriveKind(int n);
// Free bytes on drive n (0 the current drive, 1 for a); -1 for a letter without a drive or whose
// directory is gone or unreadable.
int64_t DiskFree(int n);
// The critical-error mode: kept and handed back, since the host never prompts.
unsigned SetErrorMode(unsigned mode);
uint32_t GetWinFlags();
