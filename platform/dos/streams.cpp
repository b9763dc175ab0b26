/*
 * Moves bytes between memory, files on the host and other streams, and reads whole files under a
 * size bound. The TStream helpers rest on the virtual Read, Write, Seek and Size, so copying works
 * the same between a file and a memory buffer. Both file constructors end in open(), which leaves
 * either a regular file in fd_ or an exception. Transfers report shortness by their count, and the
 * Buffer forms turn that into exceptions. The whole-file readers meet in readAll, which reads the
 * stream's descriptor directly and so moves its position.
 */
#include "platform/dos/streams.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A count of 0 never reaches Read. A negative count raises too, since the Read methods here
    // answer it with 0, which differs from count.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::Position()
{
    return Seek(0, soFromCurrent);
}

int64_t TStream::Size()
{
    // The size is found by seeking to the end, so the old position is saved first and put back
    // afterwards. The file and memory streams override this with versions that do not move.
    const int64_t pos = Seek(0, soFromCurrent);
    const int64_t size = Seek(0, soFromEnd);
    Seek(pos, soFromBeginning);
    return size;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // Zero means "everything", so the source is rewound first. A Size() of -1, a file stream's
    // answer when fstat fails, ends in the exception below.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0)
        throw EReadError("Stream read error");
    // The buffer is never larger than the copy needs: 150000 bytes go through 64 KB as 65536,
    // 65536 and 18928. If a later chunk fails, the earlier ones are already in this stream.
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 64 * 1024)));
    int64_t left = count;
    while (left > 0) {
        const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
        source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        left -= n;
    }
    return count;
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
{
    std::string host;
    try {
        // Only a name about to be created goes through CheckNewName. Errors from either call keep
        // their code but get the message that open() uses, so callers see one wording wherever the
        // failure arose.
        if (mode == fmCreate)
            CheckNewName(fileName);
        host = DosToHost(fileName);
    } catch (const EInOutError& e) {
        throw EInOutError(e.ErrorCode, (mode == fmCreate ? "Cannot create file " : "Cannot open file ") +
                                           ShownPath(fileName));
    }
    open(fileName, host, mode);
}

TFileStream::TFileStream(const HostPath& file, uint16_t mode)
{
    // The host path serves as both the shown and the real name, bypassing DosToHost.
    open(file.path, file.path, mode);
}

void TFileStream::open(const std::string& shownName, const std::string& hostName, uint16_t mode)
{
    fileName_ = shownName;
    hostName_ = hostName;
    int flags = O_CLOEXEC | O_NONBLOCK; // a FIFO must not hang the open; it is refused below
    // fmCreate must be tested before the mask below: 0xFFFF & 3 is 3, which would fall to the
    // default and open for reading.
    if (mode == fmCreate) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    } else {
        // The mask drops the share flags: fmOpenReadWrite with fmShareDenyWrite is 0x22, and 0x22
        // & 3 gives 2.
        switch (mode & 3) {
        case fmOpenWrite:
            flags |= O_WRONLY;
            break;
        case fmOpenReadWrite:
            flags |= O_RDWR;
            break;
        default:
            flags |= O_RDONLY;
            break;
        }
    }
    const std::string failure =
        (mode == fmCreate ? "Cannot create file " : "Cannot open file ") + ShownPath(shownName);
    // c_str() would end at an embedded NUL, so the system would open a shorter, different name.
    if (hostName.find('\0') != std::string::npos)
        throw EInOutError(dePathNotFound, failure);
    fd_ = ::open(hostName.c_str(), flags, 0666);
    if (fd_ < 0) {
        // errno is saved at once because the stat below may overwrite it.
        const int err = errno;
        int code = DosErrorFromErrno(err);
        // ENOENT stands for a missing file as well as a missing directory, which DOS tells apart.
        // The parent decides: "/a/b.ico" checks "/a", "/b.ico" checks "/", and a bare name checks
        // ".".
        if (err == ENOENT) {
            struct stat st {};
            const size_t slash = hostName.rfind('/');
            const std::string dir =
                slash == std::string::npos ? "." : (slash == 0 ? "/" : hostName.substr(0, slash));
            if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                code = dePathNotFound;
        }
        throw EInOutError(code, failure);
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        // The constructor is about to throw, so the destructor will not run and the descriptor has
        // to be closed here.
        fd_ = -1;
        throw EInOutError(deAccessDenied, failure);
    }
    sizeAtOpen_ = st.st_size;
    // O_NONBLOCK stays: it has no effect on the reads and writes of a regular file (mandatory
    // locks, the one exception, are gone from Linux), and clearing it cost a call a file.
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

namespace {

// Moves count bytes with read(2) or write(2), riding out interruptions and partial transfers;
// stops at the end of the data or at an error, which it leaves in lastError.
template <typename Buffer, typename Syscall>
int64_t transferAll(int fd, Buffer* buffer, int64_t count, int& lastError, Syscall call)
{
    int64_t done = 0;
    while (done < count) {
        // Each call asks for at most 1 GB, below Linux's own limit for one transfer; the loop
        // makes up the rest.
        const size_t want = static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30));
        const ssize_t n = call(fd, buffer + done, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            lastError = errno;
        // Zero from read is the end of the data, so it stops the loop without touching lastError.
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    // A successful transfer does not reset lastError_, so an earlier failure stays visible.
    return transferAll(fd_, static_cast<uint8_t*>(buffer), count, lastError_, ::read);
}

int64_t TFileStream::ReadAt(void* buffer, int64_t count, int64_t offset)
{
    auto* const base = static_cast<uint8_t*>(buffer);
    // The file offset follows the buffer pointer across partial reads: from offset 100 with 40
    // bytes in, at is base + 40 and the next read starts at 140.
    return transferAll(fd_, base, count, lastError_, [base, offset](int fd, uint8_t* at, size_t n) {
        return ::pread(fd, at, n, offset + (at - base));
    });
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    return transferAll(fd_, static_cast<const uint8_t*>(buffer), count, lastError_, ::write);
}

int64_t TFileStream::Seek(int64_t offset, int origin)
{
    // An origin other than the two tested counts from the beginning. A failed lseek comes back as
    // -1.
    const int whence = origin == soFromCurrent ? SEEK_CUR : (origin == soFromEnd ? SEEK_END : SEEK_SET);
    return ::lseek(fd_, offset, whence);
}

void TFileStream::SetSize(int64_t newSize)
{
    if (newSize < 0 || ::ftruncate(fd_, newSize) != 0)
        RaiseDosError(newSize < 0 ? deAccessDenied : DosErrorFromErrno(errno), fileName_);
    // ftruncate leaves the position alone. Left past the new end, the next write would open a gap
    // of zeros.
    if (Position() > newSize)
        Seek(newSize, soFromBeginning);
}

int64_t TFileStream::Size()
{
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        return -1;
    return st.st_size;
}

void TFileStream::Flush()
{
    // fsync gives EINVAL or EROFS for a file that does not support syncing, which is not counted
    // as lost data.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        RaiseDosError(DosErrorFromErrno(errno), fileName_);
}

// ---- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    const auto size = static_cast<int64_t>(data_.size());
    // Seek may have put the position past the end, which reads as the end of the data.
    if (count <= 0 || pos_ >= size)
        return 0;
    const int64_t n = std::min(count, size - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // Checked by subtraction, since adding first could overflow. The 0 returned makes WriteBuffer
    // raise.
    if (count > std::numeric_limits<int64_t>::max() - pos_)
        return 0;
    const int64_t end = pos_ + count;
    // Growing also fills any gap left by a seek: with 4 bytes held and the position at 10, writing
    // 2 gives 12 bytes, of which 4 to 9 are zero.
    if (end > static_cast<int64_t>(data_.size()))
        data_.resize(static_cast<size_t>(end));
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, int origin)
{
    // The base is never negative, so adding a negative offset cannot overflow; a positive one is
    // compared with the room left first. A refused seek leaves the position unchanged.
    const int64_t base = origin == soFromCurrent ? pos_ : (origin == soFromEnd ? Size() : 0);
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && offset > std::numeric_limits<int64_t>::max() - base))
        return -1;
    pos_ = base + offset;
    return pos_;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError("Invalid stream size");
    data_.resize(static_cast<size_t>(newSize));
    pos_ = std::min(pos_, newSize);
}

void TMemoryStream::Clear()
{
    data_.clear();
    pos_ = 0;
}

std::vector<uint8_t> TMemoryStream::TakeBytes()
{
    std::vector<uint8_t> out = std::move(data_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly, and the position
    // goes back to 0 with it.
    Clear();
    return out;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    source.SetPosition(0);
    const int64_t size = source.Size();
    if (size < 0)
        throw EReadError("Stream read error");
    // The old content is given up before the read, so a failing source does not leave the previous
    // bytes in place.
    data_.resize(static_cast<size_t>(size));
    pos_ = 0;
    source.ReadBuffer(data_.data(), size);
}

void TMemoryStream::SaveToStream(TStream& dest)
{
    // Writes the whole content whatever the current position, which stays where it is.
    dest.WriteBuffer(data_.data(), Size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    // The assignment happens after the read has succeeded, so a failure keeps the old content and
    // position.
    data_ = ReadFileBytes(fileName);
    pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName)
{
    WriteFileReplacing(fileName, data_);
}

// ---- whole files

namespace {

[[noreturn]] void tooLarge(const TFileStream& in)
{
    throw EInOutError(deReadFault, "File is too large to read: " + ShownPath(in.FileName()));
}

std::vector<uint8_t> readAll(TFileStream& in, const TReadBound& bound, int64_t size)
{
    // The reported size is only a hint: the file may change while it is read, and /proc files
    // report none. One byte more than the bound is asked for, so that going past it shows.
    if (size > 0 && static_cast<uint64_t>(size) > bound.MaxBytes)
        tooLarge(in);
    // Without the test, adding 1 to the unlimited bound would wrap to 0 and nothing would be read.
    const uint64_t most = bound.MaxBytes == UINT64_MAX ? UINT64_MAX : bound.MaxBytes + 1;
    std::vector<uint8_t> bytes;
    size_t got = 0;
    bool eof = false;
    int err = 0;
    // A read that comes short once the reported size is reached is the end of the file: asking
    // again for the zero that confirms it would cost a call per file. Short of that size, a short
    // read (which some file systems give mid-file) is only read on from.
    const auto fill = [&](uint64_t upTo) {
        // upTo is a total from the start of the read, not an increment. The buffer may be longer
        // than what was read; got counts the valid bytes.
        upTo = std::min(upTo, most);
        if (bytes.size() < upTo)
            bytes.resize(static_cast<size_t>(upTo));
        while (got < upTo && !eof) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(upTo - got, 1 << 30));
            const ssize_t n = ::read(in.Handle(), bytes.data() + got, want);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                err = errno;
            if (n <= 0) {
                eof = true;
                break;
            }
            got += static_cast<size_t>(n);
            // For a reported size of 1000, 1001 bytes are asked for; getting 1000 is short and
            // reaches the size, so one call is enough.
            if (static_cast<size_t>(n) < want && size > 0 && got >= static_cast<uint64_t>(size))
                eof = true;
        }
    };
    // A file of known size is taken in one read (its head first where it is larger than that);
    // one that reports none in doubling steps.
    const uint64_t whole = size > 0 ? static_cast<uint64_t>(size) + 1 : 0;
    // For 70000 reported bytes, the first read aims at 70001 without a Plausible test, but at
    // 65536 with one, so a wrong file costs just its head.
    fill(whole != 0 && (!bound.Plausible || whole <= TReadBound::HeadBytes)
             ? whole
             : (bound.Plausible ? TReadBound::HeadBytes : 64 * 1024));
    // After a read error the head is not judged, so that the error is what gets reported. A
    // refused head sets eof, which skips the remaining fills.
    if (bound.Plausible && err == 0 && !bound.Plausible(bytes.data(), got))
        eof = true;
    if (!eof && whole != 0)
        fill(whole);
    // Reached past the reported size or when there is none: the target doubles, 64 KB, 128 KB and
    // so on, until the end of the file or one byte past the bound.
    while (!eof && got < most)
        fill(std::max<uint64_t>(bytes.size() * 2, 64 * 1024));
    if (err != 0)
        RaiseDosError(err == EISDIR ? deAccessDenied : deReadFault, in.FileName());
    if (got > bound.MaxBytes)
        tooLarge(in);
    bytes.resize(got);
    // Shrinking may copy everything, so small slack, such as the one extra byte, is left alone.
    if (bytes.capacity() - got > 64 * 1024)
        bytes.shrink_to_fit();
    return bytes;
}

} // namespace

std::vector<uint8_t> ReadFileBytes(const std::string& fileName, const TReadBound& bound)
{
    TFileStream in(fileName, fmOpenRead);
    return ReadOpenedFileBytes(in, bound);
}

std::vector<uint8_t> ReadFileBytes(const HostPath& file, const TReadBound& bound)
{
    TFileStream in(file, fmOpenRead);
    return ReadOpenedFileBytes(in, bound);
}

std::vector<uint8_t> ReadOpenedFileBytes(TFileStream& in, const TReadBound& bound)
{
    // The size at opening fits here because nothing has been read yet; ReadStreamBytes asks for it
    // afresh.
    return readAll(in, bound, in.SizeAtOpen());
}

std::vector<uint8_t> ReadStreamBytes(TFileStream& in, const TReadBound& bound)
{
    return readAll(in, bound, in.Size());
}
