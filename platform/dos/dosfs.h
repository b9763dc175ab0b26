#pragma once
// The DOS view of the host file system: DOS paths resolved onto host paths (names matched
// without regard to letter case), one current drive with a current directory per drive, and
// the directory and file services over them. Failures raise EInOutError with a DOS error code
// and a message naming the path.
#include "platform/dos/sysutils.h"
#include <optional>
#include <string>
#include <string_view>

// DOS error codes used here.
enum : int {
    deFileNotFound = 2,
    dePathNotFound = 3,
    deTooManyOpenFiles = 4,
    deAccessDenied = 5,
    deInvalidDrive = 15,
    deCurrentDirectory = 16,
    deNotSameDevice = 17,
    deNoMoreFiles = 18,
    deWriteProtected = 19,
    deDriveNotReady = 21,
    deWriteFault = 29,
    deReadFault = 30,
    deDiskFull = 39,
    deFileExists = 80,
};

// "Path not found", "Access denied", ... for a code.
std::string DosErrorText(int code);
// The DOS code for a host errno value.
int DosErrorFromErrno(int err);
// A DOS path as every text shows it: the drive letter in lower case, as the tree shows it; the
// names keep their letters (in other letters a name could be another host file).
std::string ShownPath(std::string_view path);
// "<text>: <path>" for a code, the path as texts show it.
std::string DosErrorMessage(int code, std::string_view path);
// Raises EInOutError(code, DosErrorMessage(code, path)).
[[noreturn]] void RaiseDosError(int code, const std::string& path);
// As RaiseDosError for errno err; ENOENT becomes "path not found" when the host path's directory
// is missing as well.
[[noreturn]] void RaiseHostError(int err, const std::string& dosPath, const std::string& hostPath);

// Fills in the current drive and directory where they are missing and resolves "." and ".."
// (never above the root); "/" counts as "\". The result is in upper case; a trailing "\" stays.
// Text only: the disk is not consulted.
std::string ExpandFileName(const std::string& fileName);

// A name DOS can hold: none of * ? " < > | and no control character. Length is no test: long
// host names pass through.
bool ValidDosName(std::string_view name);
// For a file or directory about to be made: raises EInOutError 3 naming the path when the DOS
// path's last name is one DOS cannot hold.
void CheckNewName(const std::string& dosPath);

// The host path a DOS path stands for. Each existing component is matched without regard to
// letter case (exact spelling first, then the first match in byte order); components that do
// not exist are kept as written. Raises EInOutError 15 for a letter without a drive.
std::string DosToHost(const std::string& dosPath);
// The DOS path of a host path, by the drive whose root is its longest prefix ("C:\srv\a.ico");
// nothing when no drive holds it, or when a name below the drive's root holds a "\\" or ":".
// Relative host paths count from the process's working directory.
std::optional<std::string> HostToDos(const std::string& hostPath);
// The first name of a host path below its drive's root that no DOS path can spell (one holding
// "\\" or ":", or beginning with "."), which the DOS view's listings leave out; "" for none, or
// when no drive holds the path.
std::string FirstNonDosName(const std::string& hostPath);

// The current directory of a drive (0 the current drive, 1 for a), as "C:\dir\sub", its drive
// letter in upper case and its names as the host spells them. A letter without a drive gives
// its root.
std::string GetDir(int drive);
// Makes a directory current on its drive; a path naming a drive makes that drive current too
// ("d:" alone just switches to drive d's own current directory). The process's working
// directory follows. A directory whose DOS path exceeds 79 characters cannot be made current.
void ChDir(const std::string& path);
void MkDir(const std::string& path);
void RmDir(const std::string& path);

// Existence tests; never raise.
bool FileExists(const std::string& fileName);     // a file that is not a directory
bool DirectoryExists(const std::string& dirName); // a directory
// DOS file services: false when the host refuses. RenameFile never replaces another file.
bool DeleteFile(const std::string& fileName);
bool RenameFile(const std::string& oldName, const std::string& newName);
// The same on the real host file a catalogue keeps.
bool DeleteHostFile(const std::string& hostPath);
