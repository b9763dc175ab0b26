#pragma once
// Shared by the platform/dos sources only: DOS paths taken apart, and their resolution.
#include <string>
#include <vector>

namespace dosfs_detail {

struct DosPath {
    char drive = 'C';
    std::vector<std::string> names; // below the root, "." and ".." resolved
    bool trailingSlash = false;
};

struct Resolved {
    std::string host;               // the host path
    std::vector<std::string> names; // the components as the host spells them (as written if absent)
    bool allFound = true;           // every component exists
};

char asciiUpper(char c);
std::string joinHost(const std::string& dir, const std::string& name);
std::string hostParent(const std::string& hostPath);
// False for a host name that no DOS path can spell: "\\" separates a DOS path's names, ":"
// ends its drive and a DOS name never begins with "." (nor is "." or ".." a name). Such names
// are left out of every listing, so nothing acts on them.
bool dosAddressable(const std::string& hostName);

DosPath splitDosPath(const std::string& path, char currentDrive, const std::vector<std::string>& currentDir);
// Against the current drive and that drive's current directory.
DosPath expandDosPath(const std::string& path);
std::string dosPathText(const DosPath& p);
// Raises EInOutError 15 (naming shownPath) for a letter without a drive, 3 for a name holding
// a ":".
Resolved resolveDosPath(const DosPath& p, const std::string& shownPath);

} // namespace dosfs_detail
