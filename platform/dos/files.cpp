/*
 * Writes a whole file to a temporary one in the same directory, then renames it into place. The
 * DOS-path overloads check and translate the name, the byte-vector ones wrap their data in a
 * StreamWriter, and every call ends in writeReplacing or writeExclusive. Those two share makeTemp,
 * runWriter and TempFile, whose destructor removes the temporary file on an early exit. The order
 * matters: write, sync, end the stream, rename, and only then give up ownership of the temporary
 * file.
 */
#include "platform/dos/files.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/dospath_internal.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using dosfs_detail::hostParent;
using dosfs_detail::joinHost;

namespace {

mode_t defaultFileMode()
{
    // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the result is 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The file a chain of symbolic links ends at (which need not exist yet).
std::string followLinks(std::string path, const std::string& shownName)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        // readlink cuts a long target without an error, so a completely filled buffer counts as a
        // failure.
        if (n < 0 || static_cast<size_t>(n) >= target.size())
            RaiseDosError(dePathNotFound, shownName);
        target.resize(static_cast<size_t>(n));
        // A relative target counts from the link's own directory: /a/link pointing to b/c
        // continues at /a/b/c.
        path = target[0] == '/' ? target : joinHost(hostParent(path), target);
    }
    // Reached after 40 links, which is how a loop of links ends.
    RaiseDosError(dePathNotFound, shownName);
}

// A failed transfer, in the words of the DOS error it amounts to.
[[noreturn]] void raiseWriteFailure(int err, const std::string& shownName)
{
    RaiseDosError(err ? DosErrorFromErrno(err) : deWriteFault, shownName);
}

void runWriter(TFileStream& out, const StreamWriter& write, const std::string& shownName)
{
    try {
        write(out);
    } catch (const EStreamError&) {
        raiseWriteFailure(out.LastError(), shownName);
    }
    // An error the writer swallowed still counts, so that a partly written file does not reach the
    // rename.
    if (out.LastError() != 0)
        raiseWriteFailure(out.LastError(), shownName);
    // EINVAL and EROFS say that the file does not support syncing, not that data was lost.
    if (fsync(out.Handle()) != 0 && errno != EINVAL && errno != EROFS)
        raiseWriteFailure(errno, shownName);
}

struct TempFile {
    std::string path;
    bool live = false;
    ~TempFile()
    {
        if (live)
            unlink(path.c_str());
    }
};

// Makes the temporary file in dir with the given mode; false (errno set) when it cannot be made.
bool makeTemp(TempFile& temp, const std::string& dir, mode_t mode)
{
    std::string name = joinHost(dir, std::string(kTempFilePrefix) + "XXXXXX");
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    temp.path = name;
    // Owned from here on: when fchmod below fails, the destructor still removes the file.
    temp.live = true;
    const bool ok = fchmod(fd, mode) == 0;
    // close may change errno, and the callers report the one fchmod left.
    const int err = errno;
    close(fd);
    errno = err;
    return ok;
}

void writeReplacing(const std::string& hostDest, const std::string& shownName, const StreamWriter& write)
{
    // Links are resolved first, so that the rename replaces the linked file and not the link, and
    // the temporary file is made beside the real target.
    const std::string target = followLinks(hostDest, shownName);
    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        RaiseDosError(deAccessDenied, shownName);
    const mode_t mode = exists ? (st.st_mode & 07777) : defaultFileMode();

    TempFile temp;
    if (!makeTemp(temp, hostParent(target), mode)) {
        const int err = errno;
        if (exists && (err == EACCES || err == EPERM)) {
            // A writable file in a directory we may not add to: the only way left is in place.
            TFileStream out(HostPath{target}, fmOpenReadWrite);
            out.SetSize(0);
            runWriter(out, write, shownName);
            return;
        }
        RaiseHostError(err, shownName, target);
    }
    {
        TFileStream out(HostPath{temp.path}, fmOpenReadWrite);
        runWriter(out, write, shownName);
    }
    if (rename(temp.path.c_str(), target.c_str()) != 0)
        RaiseHostError(errno, shownName, target);
    temp.live = false;
}

void writeExclusive(const std::string& hostDest, const std::string& shownName, const StreamWriter& write)
{
    struct stat st {};
    // lstat also finds a dangling link. This check only spares a useless write; the steps after
    // the write decide between racing writers.
    if (lstat(hostDest.c_str(), &st) == 0)
        RaiseDosError(deFileExists, shownName);
    TempFile temp;
    if (!makeTemp(temp, hostParent(hostDest), defaultFileMode()))
        RaiseHostError(errno, shownName, hostDest);
    {
        TFileStream out(HostPath{temp.path}, fmOpenReadWrite);
        runWriter(out, write, shownName);
    }
    if (renameat2(AT_FDCWD, temp.path.c_str(), AT_FDCWD, hostDest.c_str(), RENAME_NOREPLACE) == 0) {
        temp.live = false;
        return;
    }
    if (errno != EINVAL && errno != ENOSYS)
        RaiseHostError(errno, shownName, hostDest);
    // The file system cannot rename without replacing: claim the name first, then replace
    // only our own empty placeholder.
    const int fd = open(hostDest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        RaiseHostError(errno, shownName, hostDest);
    close(fd);
    if (rename(temp.path.c_str(), hostDest.c_str()) != 0) {
        const int err = errno;
        // The empty placeholder must go, or the next exclusive write would find the name taken.
        unlink(hostDest.c_str());
        RaiseHostError(err, shownName, hostDest);
    }
    temp.live = false;
}

StreamWriter bytesWriter(const std::vector<uint8_t>& bytes)
{
    // The lambda holds only a reference, so the bytes must outlive the writer; the callers here
    // use it up within their own call.
    return [&bytes](TStream& out) { out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); };
}

} // namespace

void WriteFileReplacing(const std::string& fileName, const StreamWriter& write)
{
    CheckNewName(fileName);
    writeReplacing(DosToHost(fileName), fileName, write);
}

void WriteFileReplacing(const std::string& fileName, const std::vector<uint8_t>& bytes)
{
    WriteFileReplacing(fileName, bytesWriter(bytes));
}

void WriteFileReplacing(const HostPath& file, const StreamWriter& write)
{
    writeReplacing(file.path, file.path, write);
}

void WriteFileReplacing(const HostPath& file, const std::vector<uint8_t>& bytes)
{
    WriteFileReplacing(file, bytesWriter(bytes));
}

void WriteFileExclusive(const std::string& fileName, const StreamWriter& write)
{
    CheckNewName(fileName);
    writeExclusive(DosToHost(fileName), fileName, write);
}

void WriteFileExclusive(const std::string& fileName, const std::vector<uint8_t>& bytes)
{
    WriteFileExclusive(fileName, bytesWriter(bytes));
}

void WriteFileExclusive(const HostPath& file, const StreamWriter& write)
{
    writeExclusive(file.path, file.path, write);
}

void WriteFileExclusive(const HostPath& file, const std::vector<uint8_t>& bytes)
{
    WriteFileExclusive(file, bytesWriter(bytes));
}
