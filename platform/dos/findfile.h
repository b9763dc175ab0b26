#pragma once
// DOS file search over a host directory. Normal files always match; directories only when the
// mask has faDirectory; "." and ".." (below a drive's root) are hidden and match only with
// faHidden; devices, FIFOs and sockets count as system files (faSysFile); there is no volume
// label. Host names holding "\\" or ":" or beginning with "." are never listed: no DOS path
// could name them.
// Patterns use "*" and "?" without regard to letter case; "*.*" matches every name, and
// "*.ico" every name whose extension (after its last ".") is "ico". Entries come in the order
// the host lists them.
#include <cstdint>
#include <memory>
#include <string>

enum : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

struct TSearchRec {
    int32_t Time = 0; // DOS packed date and time of the last change, local time
    int64_t Size = 0;
    int Attr = 0;
    std::string Name; // as the host spells it, long names unchanged
    int ExcludeAttr = 0;
    // The real host file of the entry: act on it rather than on a name rebuilt from Name.
    std::string HostPath;

    std::shared_ptr<struct FindState> state_;
};

// 0 and the first match; otherwise a DOS error code: 18 no (more) matches, 3 the directory does
// not exist, 15 no such drive. The record must be given to FindClose when done.
int FindFirst(const std::string& path, int attr, TSearchRec& f);
int FindNext(TSearchRec& f);
// FindFirst with faDirectory that lists the directories alone: an entry the host's listing
// already says is something else is passed over unasked, so a directory of many files costs no
// call for each of them. FindNext and FindClose continue it.
int FindFirstDirectory(const std::string& path, TSearchRec& f);
// FindFirst with faAnyFile for a caller that needs only the names and host files, and opens each
// file anyway: no entry's attributes are asked for (Size and Time are 0; Attr holds faHidden by
// the name, and faDirectory where the host's listing says so, else faArchive), so each file is
// asked about once, by the caller's open. FindNext and FindClose continue it.
int FindFirstNames(const std::string& path, TSearchRec& f);
void FindClose(TSearchRec& f);

// The DOS wildcard rule the search uses, for callers that filter names themselves.
bool MatchesMask(const std::string& name, const std::string& mask);
// DOS packed date and time of a host time stamp (1980-01-01 00:00 for anything earlier).
int32_t DosDateTime(int64_t unixSeconds);
