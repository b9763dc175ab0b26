/*
 * Runs file and memory streams against a temporary tree that stands in for DOS drives, so a file
 * can be reached by its DOS name or by its host path. Read and Seek report a shortfall in their
 * result, while ReadBuffer, WriteBuffer and CopyFrom throw. Whole-file reads can also carry a
 * TReadBound, a size limit with an optional check of the first block, which decides how much of a
 * source is taken in.
 */
#include "dos_fixture.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/streams.h"

#include <algorithm>
#include <sys/stat.h>

using FileStreams = DosTree;

TEST_F(FileStreams, CreateWriteReadSeekAndSize)
{
    {
        TFileStream out("c:\\Data.bin", fmCreate);
        out.WriteBuffer("hello world", 11);
        EXPECT_EQ(out.Position(), 11);
        // The position stands at 11 when the file shrinks to 5 bytes, so it has to be pulled back
        // to the new end.
        out.SetSize(5);
        EXPECT_EQ(out.Size(), 5);
        EXPECT_EQ(out.Position(), 5);
    }
    // The name differs in case from the one the file was created with; the host name must keep the
    // spelling on disk.
    TFileStream in("C:\\DATA.BIN", fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(in.HostFileName(), host("c/Data.bin"));
    char buf[8] = {};
    EXPECT_EQ(in.Read(buf, 8), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    // Two before the end of 5 bytes is 3. Two bytes are left, so asking ReadBuffer for 3 throws,
    // where Read above just returned 5 of the 8 wanted.
    EXPECT_EQ(in.Seek(-2, soFromEnd), 3);
    EXPECT_THROW(in.ReadBuffer(buf, 3), EReadError);
    EXPECT_THROW(in.WriteBuffer("x", 1), EWriteError) << "opened for reading only";
}

TEST_F(FileStreams, OpenFailuresNameTheFile)
{
    tmp.mkdir("c/dir");
    // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here.
    // The refusal must come without that wait, or the test hangs.
    ASSERT_EQ(mkfifo(host("c/fifo.ico").c_str(), 0644), 0);
    struct Case {
        const char* name;
        uint16_t mode;
        // A missing file gives 2, a missing directory 3, something other than a regular file 5,
        // and a drive without a mapping 15.
        int code;
        const char* message;
    } cases[] = {
        {"c:\\missing.ico", fmOpenRead, 2, "Cannot open file c:\\missing.ico"},
        {"c:\\nodir\\x.ico", fmOpenRead, 3, "Cannot open file c:\\nodir\\x.ico"},
        {"c:\\nodir\\x.ico", fmCreate, 3, "Cannot create file c:\\nodir\\x.ico"},
        {"c:\\dir", fmOpenRead, 5, "Cannot open file c:\\dir"},
        {"c:\\fifo.ico", fmOpenRead, 5, "Cannot open file c:\\fifo.ico"},
        {"q:\\x.ico", fmOpenRead, 15, "Cannot open file q:\\x.ico"},
    };
    for (const Case& c : cases) {
        try {
            TFileStream f(c.name, c.mode);
            ADD_FAILURE() << c.name << " opened";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, c.code) << c.name;
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(FileStreams, ReadWholeFilesAndCopyBetweenStreams)
{
    tmp.write("c/in.ico", std::string(200000, 'z'));
    const std::vector<uint8_t> bytes = ReadFileBytes("c:\\IN.ico");
    EXPECT_EQ(bytes.size(), 200000u);
    EXPECT_EQ(ReadFileBytes(HostPath{host("c/in.ico")}), bytes);
    EXPECT_THROW(ReadFileBytes("c:\\none"), EInOutError);

    TFileStream in("c:\\in.ico", fmOpenRead);
    // Starting at 100 shows that a count of 0 rewinds the source first; copying from the position
    // would give 199900 bytes.
    in.SetPosition(100);
    TMemoryStream mem;
    EXPECT_EQ(mem.CopyFrom(in, 0), 200000) << "0 copies everything from the start";
    EXPECT_EQ(mem.Bytes(), bytes);
    // Only 10 bytes remain from here, so a copy of 20 cannot be completed and throws.
    in.SetPosition(199990);
    EXPECT_THROW(mem.CopyFrom(in, 20), EReadError);

    // What is written after the file was opened is read too.
    tmp.write("c/grows.ico", "abc");
    TFileStream growing(HostPath{host("c/grows.ico")}, fmOpenRead);
    tmp.write("c/grows.ico", std::string(70000, 'g'));
    EXPECT_EQ(ReadStreamBytes(growing).size(), 70000u);
}

// A bound holds whether the system reports the size (refused unread) or not (/proc files claim 0
// and are refused once one byte more than the bound has come), and a file in reach reads whole.
TEST_F(FileStreams, ReadingStopsAtTheBound)
{
    tmp.write("c/in.ico", std::string(100000, 'z'));
    const std::string status = "/proc/self/status"; // reports size 0, holds some hundreds of bytes
    struct stat st {};
    ASSERT_EQ(stat(status.c_str(), &st), 0);
    // If the system reported a real size here, the two /proc rows below would no longer test the
    // case of an unknown size.
    ASSERT_EQ(st.st_size, 0);
    struct Case {
        std::string file;
        uint64_t bound;
        bool fits;
    } cases[] = {
        {host("c/in.ico"), 100000, true},
        {host("c/in.ico"), 99999, false},
        {status, 1 << 20, true},
        {status, 16, false},
    };
    for (const Case& c : cases) {
        try {
            const std::vector<uint8_t> bytes = ReadFileBytes(HostPath{c.file}, {c.bound});
            EXPECT_TRUE(c.fits) << c.file << " read past its bound " << c.bound;
            // More than 16 bytes from the status file also proves that its second row, bound to
            // 16, has something to refuse.
            EXPECT_GT(bytes.size(), 16u) << c.file;
            EXPECT_LE(bytes.size(), c.bound);
        } catch (const EInOutError& e) {
            EXPECT_FALSE(c.fits) << c.file << ": " << e.Message();
            EXPECT_EQ(e.ErrorCode, deReadFault);
            EXPECT_EQ(e.Message(), "File is too large to read: " + c.file);
        }
    }
    EXPECT_EQ(ReadFileBytes("c:\\in.ico", {100000}).size(), 100000u) << "by DOS path too";
    EXPECT_THROW(ReadFileBytes("c:\\in.ico", {1000}), EInOutError);
}

// A file whose first bytes cannot begin the reader's format is read no further than them, so
// that an endless source of the wrong kind costs one block.
TEST_F(FileStreams, ImplausibleStartEndsTheRead)
{
    // Three blocks long, so that a read stopped after the first block differs in size from a full
    // one.
    std::string text(3 * TReadBound::HeadBytes, 'z');
    text[0] = 'B';
    tmp.write("c/a.bmp", text);
    const auto startsWithB = [](const uint8_t* head, size_t size) { return size > 0 && head[0] == 'B'; };
    const auto startsWithM = [](const uint8_t* head, size_t size) { return size > 0 && head[0] == 'M'; };
    EXPECT_EQ(ReadFileBytes(HostPath{host("c/a.bmp")}, {UINT64_MAX, startsWithB}).size(), text.size());
    // A refused start is no error: the caller gets the first block back and can judge the format
    // from it. UINT64_MAX keeps the size limit out of play.
    const std::vector<uint8_t> head = ReadFileBytes(HostPath{host("c/a.bmp")}, {UINT64_MAX, startsWithM});
    EXPECT_EQ(head.size(), TReadBound::HeadBytes);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), text.begin()));
    const std::vector<uint8_t> pagemap =
        ReadFileBytes(HostPath{"/proc/self/pagemap"}, {UINT64_MAX, startsWithM});
    EXPECT_LE(pagemap.size(), TReadBound::HeadBytes) << "an endless file, stopped after its first block";
}

TEST(MemoryStream, GrowsOnWriteAndReadsBack)
{
    TMemoryStream m;
    m.WriteBuffer("abc", 3);
    // Seeking past the end is allowed and does not grow the stream. The write at 6 does, filling
    // bytes 3 to 5 with zeros and leaving the position at 7.
    EXPECT_EQ(m.Seek(6, soFromBeginning), 6);
    m.WriteBuffer("z", 1);
    EXPECT_EQ(m.Bytes(), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 0, 'z'}));
    EXPECT_EQ(m.Seek(-1, soFromBeginning), -1);
    EXPECT_EQ(m.Position(), 7) << "a failed seek keeps the position";
    m.SetPosition(1);
    char two[2];
    m.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "bc");
    // The read of two bytes from 1 left the position at 3, so shrinking to 2 moves it to the new
    // end, where Read returns 0 instead of throwing.
    m.SetSize(2);
    EXPECT_EQ(m.Position(), 2);
    EXPECT_EQ(m.Read(two, 2), 0);
    EXPECT_THROW(m.SetSize(-1), EStreamError);
}
