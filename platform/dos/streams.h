#pragma once
// Byte streams in the manner of the class library: an abstract TStream, files opened by DOS path
// (or by the real host path a catalogue keeps), and a growable memory stream.
#include "platform/dos/sysutils.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A stream transfer came up short (ReadBuffer, WriteBuffer, CopyFrom).
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
// Reading came up short, or (the form reader's use) a window definition could not be read; the
// latter names the file and line: "icomain.frm(12): Unknown property Foo of TPanel".
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
    EReadError(const std::string& file, int line, const std::string& what)
        : EStreamError(file + "(" + std::to_string(line) + "): " + what), File(file), Line(line), What(what)
    {
    }
    std::string File;
    int Line = 0;
    std::string What;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// Open modes. The share flags are accepted and ignored: the host has no DOS share locks.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFFFF,
};

// Seek origins.
enum : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Transfers up to count bytes and returns how many moved (0 at the end of the data).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Returns the new position. Seeking past the end is allowed; a negative result is not.
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual void SetSize(int64_t newSize) = 0;

    // As Read/Write, but a short transfer raises EReadError / EWriteError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);

    int64_t Position();
    void SetPosition(int64_t pos) { Seek(pos, soFromBeginning); }
    virtual int64_t Size();

    // Copies count bytes from source's position; count 0 copies all of source from its start.
    // Returns the number of bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// The real host path of a file, as a catalogue keeps it: opened as it stands, never resolved
// again through the drive table.
struct HostPath {
    std::string path;
};

class TFileStream : public TStream {
public:
    // fileName is a DOS path ("c:\icons\a.ico", or relative to the current directory).
    // fmCreate creates or truncates. Failure raises EInOutError with the DOS code and the
    // message "Cannot open file <name>" (or "Cannot create file <name>" for fmCreate).
    TFileStream(const std::string& fileName, uint16_t mode);
    TFileStream(const HostPath& file, uint16_t mode);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    // Reads count bytes at offset without moving the position (fewer only at the end of the
    // file or on an error, which LastError keeps).
    int64_t ReadAt(void* buffer, int64_t count, int64_t offset);
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    void SetSize(int64_t newSize) override;
    int64_t Size() override;

    const std::string& FileName() const { return fileName_; }
    const std::string& HostFileName() const { return hostName_; }
    int Handle() const { return fd_; }
    // The file's size when it was opened: a hint, since the file may change while it is read.
    int64_t SizeAtOpen() const { return sizeAtOpen_; }
    // The host errno of the last transfer that failed (0 when none has), so that a writer that
    // ignored a short Write can still be told its data is incomplete.
    int LastError() const { return lastError_; }
    // Flushes to the device; raises EInOutError on failure (a full disk shows up here at the
    // latest).
    void Flush();

private:
    void open(const std::string& shownName, const std::string& hostName, uint16_t mode);

    std::string fileName_;
    std::string hostName_;
    int fd_ = -1;
    int lastError_ = 0;
    int64_t sizeAtOpen_ = -1;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    void SetSize(int64_t newSize) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }

    void Clear();
    const uint8_t* Memory() const { return data_.data(); }
    uint8_t* Memory() { return data_.data(); }
    const std::vector<uint8_t>& Bytes() const { return data_; }
    std::vector<uint8_t> TakeBytes();

    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& dest);
    void LoadFromFile(const std::string& fileName);
    // Replaces the file only once it is complete (see WriteFileReplacing in files.h).
    void SaveToFile(const std::string& fileName);

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

// How much of a file a reader may take, for readers of formats whose files have a largest size.
struct TReadBound {
    // A file larger than this is refused: at once when the system reports its size, after
    // MaxBytes + 1 bytes where it reports none (/proc files, which claim 0).
    uint64_t MaxBytes = UINT64_MAX;
    // Asked once about the file's first bytes (HeadBytes, or the whole of a shorter file). False
    // ends the read there: what was read is returned, and the reader refuses it as it would
    // refuse the whole file.
    bool (*Plausible)(const uint8_t* head, size_t size) = nullptr;
    static constexpr size_t HeadBytes = 64 * 1024;
};

// Reads a whole file by DOS path / by real host path; only a regular file (after following
// links) is read. Failures as TFileStream's; a file beyond the bound raises EInOutError
// (deReadFault, "File is too large to read: NAME").
std::vector<uint8_t> ReadFileBytes(const std::string& fileName, const TReadBound& bound = {});
std::vector<uint8_t> ReadFileBytes(const HostPath& file, const TReadBound& bound = {});
// The same bounded read from a stream already open, from its current position.
std::vector<uint8_t> ReadStreamBytes(TFileStream& in, const TReadBound& bound = {});
// The same bounded read of a file just opened and not read yet, sparing the size's lookup.
std::vector<uint8_t> ReadOpenedFileBytes(TFileStream& in, const TReadBound& bound = {});
