#pragma once
// Writing files so that a destination is replaced only once its new content is complete: the
// data goes to a temporary file beside the destination (named ".pixmorph-XXXXXX", so that no
// "*.ico" or "*.bmp" scan lists it) and is renamed over it. A destination that is a symbolic
// link is replaced at the link's target; the replaced file's permissions are kept. Where no
// temporary file can be made (a writable file in a read-only directory) the file is written in
// place instead. Any failure raises EInOutError naming the file; a failure before the rename
// leaves the old file as it was and no temporary file behind.
#include "platform/dos/streams.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes the destination's new content into the stream it is given. An exception from it
// abandons the write; EStreamError from short transfers is reported as EInOutError.
using StreamWriter = std::function<void(TStream&)>;

// fileName is a DOS path.
void WriteFileReplacing(const std::string& fileName, const std::vector<uint8_t>& bytes);
void WriteFileReplacing(const std::string& fileName, const StreamWriter& write);
void WriteFileReplacing(const HostPath& file, const std::vector<uint8_t>& bytes);
void WriteFileReplacing(const HostPath& file, const StreamWriter& write);

// As above, but never replaces anything: when the destination exists (a dangling symbolic link
// included), EInOutError 80 "File exists" is raised and nothing is written. The complete file
// appears at once, and of two writers racing for one name exactly one succeeds.
void WriteFileExclusive(const std::string& fileName, const std::vector<uint8_t>& bytes);
void WriteFileExclusive(const std::string& fileName, const StreamWriter& write);
void WriteFileExclusive(const HostPath& file, const std::vector<uint8_t>& bytes);
void WriteFileExclusive(const HostPath& file, const StreamWriter& write);

// The prefix of every temporary file these helpers make.
inline constexpr const char* kTempFilePrefix = ".pixmorph-";
