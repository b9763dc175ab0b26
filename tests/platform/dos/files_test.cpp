/*
 * Checks that files are written whole or not at all, through WriteFileReplacing and
 * WriteFileExclusive, which take either bytes or a callback that fills a TStream. Each test
 * prepares files in the fixture's host tree, writes by a DOS path or a HostPath, and then inspects
 * the host side directly: content, permissions, links and inode. Listing the directory afterwards
 * shows whether a temporary or half-written file was left behind. Failures are compared by their
 * DOS error codes.
 */
#include "dos_fixture.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/files.h"

#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

using SafeWrite = DosTree;

namespace {

std::vector<uint8_t> bytesOf(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Everything in a directory, so that a stray temporary file shows.
std::vector<std::string> listing(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // The host returns entries in no fixed order, so they are sorted to be comparable with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    // If stat fails, the zeroed struct makes the result 0.
    return st.st_mode & 07777;
}

} // namespace

TEST_F(SafeWrite, CreatesAndReplacesKeepingPermissions)
{
    WriteFileReplacing("c:\\new.bmp", bytesOf("first"));
    EXPECT_EQ(testutil::readFile(host("c/new.bmp")), bytesOf("first"));

    // A mode unlike the usual one for new files shows that the replacement takes over the old
    // file's permissions.
    ASSERT_EQ(chmod(host("c/new.bmp").c_str(), 0640), 0);
    // The other letter case has to find the existing file. Were it taken as a new name, the
    // listing below would show NEW.BMP beside new.bmp.
    WriteFileReplacing("c:\\NEW.BMP", [](TStream& out) { out.WriteBuffer("second", 6); });
    EXPECT_EQ(testutil::readFile(host("c/new.bmp")), bytesOf("second"));
    EXPECT_EQ(modeOf(host("c/new.bmp")), 0640u);
    EXPECT_EQ(listing(host("c")), std::vector<std::string>{"new.bmp"});
}

TEST_F(SafeWrite, SymbolicLinkIsReplacedAtItsTarget)
{
    tmp.write("d/real.bmp", "old");
    ASSERT_EQ(chmod(host("d/real.bmp").c_str(), 0600), 0);
    ASSERT_EQ(symlink(host("d/real.bmp").c_str(), host("c/link.bmp").c_str()), 0);
    // This link is relative and points at another link, so the write has to follow two steps,
    // chain.bmp to link.bmp to d/real.bmp, and leave both links in place.
    ASSERT_EQ(symlink("link.bmp", host("c/chain.bmp").c_str()), 0);

    WriteFileReplacing("c:\\chain.bmp", bytesOf("new"));
    struct stat st {};
    ASSERT_EQ(lstat(host("c/link.bmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(host("c/chain.bmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(testutil::readFile(host("d/real.bmp")), bytesOf("new"));
    EXPECT_EQ(modeOf(host("d/real.bmp")), 0600u);
    // The directory of the target is the one listed, since a temporary file made beside the real
    // file would remain there.
    EXPECT_EQ(listing(host("d")), std::vector<std::string>{"real.bmp"});
}

TEST_F(SafeWrite, WritableFileInReadOnlyDirectoryIsWrittenInPlace)
{
    // The old content is longer than the new, so writing in place without cutting the file would
    // leave the old tail after "short".
    tmp.write("c/ro/a.bmp", "a longer old content");
    // The file is made writable for everyone because the child below runs as a user who does not
    // own it.
    ASSERT_EQ(chmod(host("c/ro/a.bmp").c_str(), 0666), 0);
    // Without write permission on the directory no temporary file can be made or renamed there,
    // which leaves writing in place as the only way.
    ASSERT_EQ(chmod(host("c/ro").c_str(), 0555), 0);
    struct stat before {
    }, after{};
    ASSERT_EQ(stat(host("c/ro/a.bmp").c_str(), &before), 0);
    int newFileCode = 0;
    const auto body = [&] {
        WriteFileReplacing("c:\\ro\\a.bmp", bytesOf("short"));
        newFileCode = errorCodeOf([] { WriteFileReplacing("c:\\ro\\b.bmp", bytesOf("x")); });
    };
    if (geteuid() != 0) {
        body();
    } else {
        // Root may add to any directory: run as nobody in a child to meet the permission check.
        ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
        // The other user needs search permission on each directory above the file; otherwise the
        // writes would fail for a reason this test is not about.
        ASSERT_EQ(chmod(host("c").c_str(), 0755), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group has to go first: once the user id is given up, the process may no longer
            // change its group.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            try {
                body();
            } catch (...) {
                _exit(3);
            }
            // The child's copy of newFileCode is lost with its memory, so the exit status carries
            // it to the parent; 5 fits in the eight bits available. Using _exit also skips the
            // destructors and exit handlers, which belong to the parent. The statuses 2 and 3
            // above mark a failed setup and fail the check for 5.
            _exit(newFileCode);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        newFileCode = WEXITSTATUS(status);
    }
    EXPECT_EQ(testutil::readFile(host("c/ro/a.bmp")), bytesOf("short"));
    ASSERT_EQ(stat(host("c/ro/a.bmp").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place, not replaced";
    EXPECT_EQ(newFileCode, 5) << "a new file cannot be made there at all";
    EXPECT_EQ(listing(host("c/ro")), std::vector<std::string>{"a.bmp"});
    // Write permission is given back so that the entries of this directory can be removed again.
    chmod(host("c/ro").c_str(), 0755);
}

TEST_F(SafeWrite, FailureHalfWayLeavesTheOldFileAndNoTemporary)
{
    tmp.write("c/keep.bmp", "precious");
    // A type local to the test shows that the callback's own exception comes out as it was thrown,
    // not turned into an I/O error.
    struct Oops : Exception {
        using Exception::Exception;
    };
    EXPECT_THROW(WriteFileReplacing("c:\\keep.bmp",
                                    [](TStream& out) {
                                        out.WriteBuffer("partial", 7);
                                        throw Oops("encoder failed");
                                    }),
                 Oops);
    EXPECT_EQ(testutil::readFile(host("c/keep.bmp")), bytesOf("precious"));
    EXPECT_EQ(listing(host("c")), std::vector<std::string>{"keep.bmp"});
}

TEST_F(SafeWrite, WriteErrorOfTheHostIsAnInOutError)
{
    tmp.write("c/keep.bmp", "precious");
    // A file-size limit makes the host refuse writes past 4 KiB, as a full disk would.
    struct sigaction ignore {
    }, old{};
    // By default SIGXFSZ ends the process; when it is ignored, the write past the limit returns an
    // error instead.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit limit{}, saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    limit = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the saved value can be
    // set again without privileges.
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::vector<uint8_t> big(10000, 7);
    // The outcomes are kept in variables and checked after the limit and the signal action are
    // restored, so a failing check does not report while file writes are still restricted.
    int code = 0;
    std::string message;
    try {
        WriteFileReplacing("c:\\keep.bmp", big);
    } catch (const EInOutError& e) {
        code = e.ErrorCode;
        message = e.Message();
    }
    // A writer that ignores the short count is caught as well.
    int ignoredCode = errorCodeOf(
        [&] { WriteFileReplacing("c:\\keep.bmp", [&](TStream& out) { out.Write(big.data(), 10000); }); });
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_EQ(code, 39);
    // The message names the path as the caller spelled it, not the host file behind it.
    EXPECT_EQ(message, "Disk full: c:\\keep.bmp");
    EXPECT_EQ(ignoredCode, 39);
    EXPECT_EQ(testutil::readFile(host("c/keep.bmp")), bytesOf("precious"));
    EXPECT_EQ(listing(host("c")), std::vector<std::string>{"keep.bmp"});
}

TEST_F(SafeWrite, CopyOntoItselfLeavesTheFileIntact)
{
    tmp.write("c/self.ico", std::string(100000, 's'));
    // The source is open while the same file is replaced under another letter case. If the target
    // were emptied before the copy, nothing would be left to read.
    TFileStream src("c:\\self.ico", fmOpenRead);
    WriteFileReplacing("C:\\SELF.ICO", [&](TStream& out) { out.CopyFrom(src, src.Size()); });
    EXPECT_EQ(testutil::readFile(host("c/self.ico")), bytesOf(std::string(100000, 's')));
}

TEST_F(SafeWrite, ExclusiveCreateNeverReplaces)
{
    WriteFileExclusive("c:\\out.bmp", bytesOf("one"));
    EXPECT_EQ(testutil::readFile(host("c/out.bmp")), bytesOf("one"));
    EXPECT_EQ(errorCodeOf([] { WriteFileExclusive("c:\\OUT.bmp", bytesOf("two")); }), 80);
    EXPECT_EQ(testutil::readFile(host("c/out.bmp")), bytesOf("one"));

    // A link whose target does not exist still occupies its name: creation has to fail with 80 and
    // must not make the target through the link.
    ASSERT_EQ(symlink(host("d/absent.bmp").c_str(), host("c/dangling.bmp").c_str()), 0);
    EXPECT_EQ(errorCodeOf([] { WriteFileExclusive("c:\\dangling.bmp", bytesOf("x")); }), 80);
    EXPECT_FALSE(testutil::fileExists(host("d/absent.bmp")));

    // Here the file is new, so a failing callback has to take the half-written file away again;
    // the listing below has no half.bmp.
    EXPECT_THROW(WriteFileExclusive(HostPath{host("c/half.bmp")},
                                    [](TStream& out) {
                                        out.WriteBuffer("x", 1);
                                        throw EInOutError(29, "stop");
                                    }),
                 EInOutError);
    EXPECT_EQ(listing(host("c")), (std::vector<std::string>{"dangling.bmp", "out.bmp"}));
    EXPECT_EQ(errorCodeOf([] { WriteFileExclusive("c:\\nodir\\x.bmp", bytesOf("x")); }), 3);
}
