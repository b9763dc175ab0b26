// SVG pictures that reach for other files or for the machine's memory and time, through the real
// command: each one's glyph comes from its own bytes or it is skipped with the budget it broke,
// the pictures beside it convert, and no process of the run opens a file a picture names. And a
// renderer killed in the middle of a run: the run goes on with a new one.
#include "app/render/convert.h"
#include "support/iconfactory.h"
#include "support/testutil.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

using testutil::TempDir;

namespace {

// Svg() puts both namespaces on each root it builds, so a case may write its links as href or as
// xlink:href. passwd.svg adds the XInclude namespace itself, through the attributes argument.
const std::string Ns = "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
// What every picture below draws of its own: the top-left quarter red.
const std::string Quarter = "<rect width=\"16\" height=\"16\" fill=\"#ff0000\"/>";

// The default view box makes Quarter's 16 x 16 rectangle a quarter of the picture. Attributes
// passed by a caller replace the view box too, so the caller gives its own, as huge.svg does, or
// goes without one, as hugenobox.svg does.
std::string Svg(const std::string& inside, const std::string& attributes = "viewBox=\"0 0 32 32\"")
{
    return "<svg " + Ns + " " + attributes + ">" + inside + "</svg>";
}

// The colour is 0xAARRGGBB, so 0xFF00FF00 is opaque green and 0xFF0000FF opaque blue. The decoys
// use these colours and Quarter is red, so a decoy that got drawn would change the glyph.
std::vector<uint8_t> Png(uint32_t argb)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(argb);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return {bytes.begin(), bytes.end()};
}

// A black grey-scale PNG of side x side pixels, made without holding its pixels.
std::string BlackPngDataUrl(uint32_t side)
{
    std::string idat;
    // Zeroed because deflateInit() reads the allocator fields, where null picks zlib's own
    // allocator.
    z_stream z{};
    deflateInit(&z, 9);
    // A PNG row is one filter byte, 0 for none, and then its pixels, here one grey byte each with
    // 0 for black. The same row is fed again and again: for a side of 4000 that is 4001 bytes held
    // instead of 16,004,000.
    const std::vector<uint8_t> row(side + 1, 0);
    std::vector<uint8_t> out(1 << 16);
    // One turn more than there are rows: the turn with y == side feeds no input and passes
    // Z_FINISH, which makes zlib write out what it still holds and end the stream.
    for (uint32_t y = 0; y <= side; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = y < side ? static_cast<uInt>(row.size()) : 0;
        const int flush = y < side ? Z_NO_FLUSH : Z_FINISH;
        // A call that fills the whole output buffer may have more to give, so it is repeated until
        // one leaves room.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // PNG stores its numbers with the high byte first: 4000 becomes 00 00 0F A0.
    const auto be = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // The length counts the data alone while the checksum covers type and data, so the empty IEND
    // chunk has length 0 and still a checksum over its four letters.
    const auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string typed = type + data;
        const auto crc =
            crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
        return be(static_cast<uint32_t>(data.size())) + typed + be(static_cast<uint32_t>(crc));
    };
    // The last five header bytes are depth 8, grey-scale, and the default compression, filter and
    // interlace. Their string is given its length of 5 because it holds zero bytes, at the first
    // of which a plain literal would end.
    const std::string png = "\x89PNG\r\n\x1a\n" +
                            chunk("IHDR", be(side) + be(side) + std::string("\x08\0\0\0\0", 5)) +
                            chunk("IDAT", idat) + chunk("IEND", "");
    return "data:image/png;base64," +
           QByteArray(png.data(), static_cast<qsizetype>(png.size())).toBase64().toStdString();
}

// gzip data of the text, with pad spaces inside a comment before its end.
std::vector<uint8_t> Gzip(const std::string& head, size_t pad, const std::string& tail)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> gz;
    std::vector<uint8_t> out(1 << 16);
    // The padding goes in by pieces of at most 1 MiB, so the 48 MiB of gzipbomb.svg are not held
    // at once.
    const std::string spaces(1 << 20, ' ');
    // All calls feed one stream, so only the last may pass Z_FINISH. The loop goes on while input
    // is left or the output buffer came back full.
    const auto feed = [&](const std::string& text, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        z.avail_in = static_cast<uInt>(text.size());
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            gz.insert(gz.end(), out.data(), out.data() + out.size() - z.avail_out);
        } while (z.avail_out == 0 || z.avail_in > 0);
    };
    feed(head, Z_NO_FLUSH);
    // The last piece is cut to what remains: a pad of 1000 gives one piece of 1000 spaces, 48 <<
    // 20 gives 48 whole ones.
    for (size_t i = 0; i < pad; i += spaces.size())
        feed(spaces.substr(0, std::min(spaces.size(), pad - i)), Z_NO_FLUSH);
    feed(tail, Z_FINISH);
    deflateEnd(&z);
    return gz;
}

struct CommandRun {
    // Stays -1 when the shell could not be started, a value WEXITSTATUS() cannot give.
    int Status = -1;
    std::string Err;
    std::string Trace; // every file and network call of the run's processes; empty untraced
};

// Traces a trivial command instead of looking for the program, because strace can be installed and
// still be refused the right to trace.
bool StraceWorks()
{
    return std::system("strace -f -o /dev/null true >/dev/null 2>&1") == 0;
}

// The real command, run from dir, under strace where it can trace.
CommandRun RunCommand(const std::string& dir, const std::vector<std::string>& args,
                      const std::string& traceFile)
{
    // The shell changes directory, not the test process, and the && keeps the command from running
    // anywhere else when cd fails.
    std::string command = "cd " + testutil::ShellQuoted(dir) + " && ";
    // LeakSanitizer cannot work under a tracer, and would end a sanitized build's run failed.
    if (StraceWorks())
        command +=
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" strace -f -qq -e trace=%file,%network -o " +
            testutil::ShellQuoted(traceFile) + " ";
    command += testutil::ShellQuoted(std::string(PIXMORPH_BINARY_DIR) + "/pixmorph-convert");
    for (const std::string& a : args)
        command += " " + testutil::ShellQuoted(a);
    // The order counts: standard error is first sent to the pipe, then standard output to
    // /dev/null. The other way round both would end in /dev/null and Err would stay empty.
    command += " 2>&1 >/dev/null";
    CommandRun r;
    FILE* run = popen(command.c_str(), "r");
    if (!run)
        return r;
    char buffer[4096];
    // Read to the end before pclose(), which waits for the command: a command blocked on a full
    // pipe would not end.
    while (size_t n = fread(buffer, 1, sizeof buffer, run))
        r.Err.append(buffer, n);
    // strace passes on the exit status of the command it traced, so the value means the same with
    // and without it.
    r.Status = WEXITSTATUS(pclose(run));
    // Without strace there is no such file, the read yields nothing and Trace stays empty, which
    // the test takes as untraced.
    std::ifstream trace(traceFile);
    std::stringstream all;
    all << trace.rdbuf();
    r.Trace = all.str();
    return r;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The reasons of a picture over its budget.
bool OverBudget(const std::string& reason)
{
    // The two time reasons must match whole. The memory reason is looked for as a part, so other
    // words may stand around it.
    return reason == "SVG picture takes longer than 1 s to draw" ||
           reason == "SVG picture takes more than 1 s of processor time to draw" ||
           Has(reason, "SVG picture needs more than the 256 MB an SVG picture may use");
}

// The reason given for input, or "" when it was not skipped.
std::string ReasonFor(const std::string& err, const std::string& input)
{
    // The input must be spelled as in the report. From "skipped /t/in/deep.svg: SVG picture cannot
    // be read: x" and the path /t/in/deep.svg comes "SVG picture cannot be read: x".
    const std::string head = "skipped " + input + ": ";
    const size_t at = err.find(head);
    if (at == std::string::npos)
        return "";
    const size_t from = at + head.size();
    // On a last line without a newline, find() gives npos; the count is then still larger than the
    // rest, and substr() takes all of it.
    return err.substr(from, err.find('\n', from) - from);
}

// All cases go through one run with four jobs, beside pictures that must convert. Three of those,
// plain, black and green, are the references for the cases' glyphs, so no expected bitmap is
// stored here.
TEST(ConvertSvg, HostilePicturesDrawFromTheirOwnBytesWithinTheBudget)
{
    TempDir tmp;
    // Opening a FIFO that has no writer blocks the reader, so a process that followed the link
    // would hang as well as show up in the trace.
    ASSERT_EQ(mkfifo((tmp / "decoy-fifo.png").c_str(), 0644), 0);
    tmp.write("decoy-big.png", Png(0xFF00FF00u));
    // Two working directories, each with other pictures under the names relative links give.
    tmp.write("cwd1/decoy.png", Png(0xFF00FF00u));
    // The runs start in cwd1/in and cwd2/in, where both decoy.png and ../decoy.png exist. Links
    // resolved from the working directory would give green in one run and blue in the other, and
    // neither equals the plain glyph.
    tmp.write("cwd2/decoy.png", Png(0xFF0000FFu));
    tmp.write("cwd1/in/decoy.png", Png(0xFF00FF00u));
    tmp.write("cwd2/in/decoy.png", Png(0xFF0000FFu));
    tmp.write("in/good.ico", iconfactory::BuildIco({iconfactory::SolidEntry(32, 32, 4, 0xFF0000FFu)}));
    tmp.write("in/plain.svg", Svg(Quarter));
    // What imagebomb.svg looks like when its black images are drawn after all.
    tmp.write("in/black.svg", Svg("<rect width=\"32\" height=\"32\"/>"));
    tmp.write("in/green.svg", Svg("<rect width=\"32\" height=\"32\" fill=\"#00ff00\"/>"));
    const std::vector<uint8_t> greenPng = Png(0xFF00FF00u);
    const std::string greenUrl =
        "data:image/png;base64," +
        QByteArray(reinterpret_cast<const char*>(greenPng.data()), static_cast<qsizetype>(greenPng.size()))
            .toBase64()
            .toStdString();

    const std::string fifo = tmp / "decoy-fifo.png";
    std::string manyLinks, imageBomb, stops;
    for (int i = 0; i < 20; ++i)
        manyLinks += "<image xlink:href=\"" + (tmp / "decoy-big.png") + "\" x=\"" + std::to_string(i) +
                     "\" width=\"32\" height=\"32\"/>";
    // Forty images of 4000 x 4000 pixels, 2.5 GB when all are decoded.
    const std::string bomb = BlackPngDataUrl(4000);
    // A decoded image takes 4000 x 4000 x 4 bytes, 64 MB, so about four of them fill the 256 MB
    // budget. The picture's own text stays far smaller, since a black image compresses well.
    for (int i = 0; i < 40; ++i)
        imageBomb += "<image xlink:href=\"" + bomb + "\" width=\"32\" height=\"32\"/>";
    // The offsets run from 0 to 0.999995 in steps of 0.000005, just what the six decimals of
    // std::to_string() can still tell apart, so no two stops share an offset.
    for (int i = 0; i < 200000; ++i)
        stops += "<stop offset=\"" + std::to_string(i / 200000.0) + "\" stop-color=\"#" +
                 (i % 2 ? "ff0000" : "0000ff") + "\"/>";
    // Quarter sits inside 100,000 nested groups. The expected answer is a report that the picture
    // cannot be read, with the run going on.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<g>";
    deep += Quarter;
    for (int i = 0; i < 100000; ++i)
        deep += "</g>";

    // An image too large for the budget may also be left out by the renderer, which leaves the
    // rest of the picture as it is.
    enum class Expect { Plain, Green, Unreadable, Inflated, PlainOrOverBudget, DrawnOrOverBudget };
    struct Case {
        // Must end in an extension of four characters, dot included: the glyph's name is made by
        // cutting that many off.
        const char* name;
        std::vector<uint8_t> bytes;
        Expect expect;
    };
    const auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // Plain means that the links add nothing and the picture's own quarter stays. The two huge
    // pictures fill 5e8 of 1e9 units each way, again the top-left quarter, so scaled down they
    // must equal plain.bmp byte for byte.
    const Case cases[] = {
        {"fifo.svg",
         text(Svg(Quarter + "<image xlink:href=\"" + fifo +
                  "\" width=\"32\" height=\"32\"/><image href=\"file://" + fifo +
                  "\" width=\"32\" height=\"32\"/>")),
         Expect::Plain},
        {"passwd.svg",
         text(Svg("<style>@import url(/etc/passwd);</style>" + Quarter +
                      "<image xlink:href=\"/etc/passwd\" width=\"32\" height=\"32\"/>"
                      "<image href=\"file:///etc/passwd\" width=\"32\" height=\"32\"/>"
                      "<image href=\"http://127.0.0.1:9/a.png\" width=\"32\" height=\"32\"/>"
                      "<use xlink:href=\"/etc/passwd#a\"/><use href=\"file:///etc/passwd#a\"/>"
                      "<filter id=\"f\"><feImage href=\"/etc/passwd\"/></filter>"
                      "<rect width=\"4\" height=\"4\" filter=\"url(#f)\" fill=\"#ff0000\"/>"
                      "<text><xi:include href=\"/etc/passwd\" parse=\"text\"/></text>",
                  "xmlns:xi=\"http://www.w3.org/2001/XInclude\" viewBox=\"0 0 32 32\"")),
         Expect::Plain},
        {"entity.svg",
         text("<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY e SYSTEM \"/etc/passwd\">]>" +
              Svg(Quarter + "<text>&e;</text>")),
         Expect::Unreadable},
        {"relative.svg",
         text(Svg(Quarter + "<image xlink:href=\"decoy.png\" width=\"32\" height=\"32\"/>"
                            "<image href=\"../decoy.png\" width=\"32\" height=\"32\"/>")),
         Expect::Plain},
        {"manylinks.svg", text(Svg(Quarter + manyLinks)), Expect::Plain},
        {"svgz.svg", Gzip("<svg " + Ns + " viewBox=\"0 0 32 32\">" + Quarter + "<!--", 1000, "--></svg>"),
         Expect::Plain},
        {"gzipbomb.svg",
         Gzip("<svg " + Ns + " viewBox=\"0 0 32 32\">" + Quarter + "<!--", 48u << 20, "--></svg>"),
         Expect::Inflated},
        {"inlined.svg", text(Svg(Quarter + "<image href=\"" + greenUrl + "\" width=\"32\" height=\"32\"/>")),
         Expect::Green},
        {"imagebomb.svg", text(Svg(Quarter + imageBomb)), Expect::DrawnOrOverBudget},
        {"stops.svg",
         text(Svg("<linearGradient id=\"g\">" + stops +
                  "</linearGradient>"
                  "<rect width=\"8\" height=\"8\" fill=\"url(#g)\"/>" +
                  Quarter)),
         Expect::PlainOrOverBudget},
        {"deep.svg", text(Svg(deep)), Expect::Unreadable},
        {"huge.svg",
         text(Svg("<rect width=\"5e8\" height=\"5e8\" fill=\"#ff0000\"/>",
                  "width=\"1e9\" height=\"1e9\" viewBox=\"0 0 1e9 1e9\"")),
         Expect::Plain},
        {"hugenobox.svg",
         text(Svg("<rect width=\"500000000\" height=\"500000000\" fill=\"#ff0000\"/>",
                  "width=\"1000000000\" height=\"1000000000\"")),
         Expect::Plain},
    };
    for (const Case& c : cases)
        tmp.write(std::string("in/") + c.name, c.bytes);
    tmp.mkdir("out1");
    tmp.mkdir("out2");
    const CommandRun first =
        RunCommand(tmp / "cwd1/in", {"--jobs", "4", "--output", tmp / "out1", tmp / "in"}, tmp / "trace1");
    const CommandRun second =
        RunCommand(tmp / "cwd2/in", {"--output", tmp / "out2", tmp / "in/relative.svg"}, tmp / "trace2");
    // Incomplete because entity.svg, gzipbomb.svg and deep.svg at least must be skipped. The
    // second run has one picture, which converts.
    EXPECT_EQ(first.Status, ExitIncomplete) << first.Err;
    EXPECT_EQ(second.Status, ExitConverted) << second.Err;

    const std::vector<uint8_t> plain = testutil::readFile(tmp / "out1/plain.bmp"),
                               black = testutil::readFile(tmp / "out1/black.bmp"),
                               green = testutil::readFile(tmp / "out1/green.bmp");
    // Checked before the cases: were the references missing or alike, the comparisons below would
    // prove nothing.
    ASSERT_FALSE(plain.empty()) << first.Err;
    ASSERT_NE(plain, black);
    ASSERT_NE(plain, green);
    EXPECT_TRUE(testutil::fileExists(tmp / "out1/good.bmp"));
    EXPECT_EQ(testutil::readFile(tmp / "out2/relative.bmp"), plain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reason = ReasonFor(first.Err, tmp / ("in/" + std::string(c.name)));
        // For fifo.svg this is out1/fifo.bmp.
        const std::string glyph =
            tmp / ("out1/" + std::string(c.name).substr(0, std::strlen(c.name) - 4) + ".bmp");
        // Takes both signs. A picture with neither a report nor a glyph goes to the else branch
        // below, where its empty reason fails.
        const bool drawn = reason.empty() && testutil::fileExists(glyph);
        switch (c.expect) {
        case Expect::Plain:
        case Expect::Green:
            EXPECT_EQ(reason, "");
            EXPECT_EQ(testutil::readFile(glyph), c.expect == Expect::Plain ? plain : green);
            break;
        case Expect::Unreadable:
            EXPECT_TRUE(Has(reason, "SVG picture cannot be read: ")) << reason;
            break;
        case Expect::Inflated:
            EXPECT_EQ(reason, "compressed SVG picture inflates past the 16 MiB an SVG picture may hold");
            break;
        case Expect::PlainOrOverBudget:
        case Expect::DrawnOrOverBudget:
            if (drawn) {
                // Left-out images leave the plain glyph, drawn ones cover it in black. In
                // stops.svg the gradient's 8 x 8 square lies beneath Quarter, which is drawn
                // later, so that picture must be plain even when the gradient was drawn.
                const std::vector<uint8_t> made = testutil::readFile(glyph);
                EXPECT_TRUE(made == plain || (c.expect == Expect::DrawnOrOverBudget && made == black));
            } else {
                EXPECT_TRUE(OverBudget(reason)) << reason;
            }
            break;
        }
    }
    // No process of either run opened, looked at or connected to anything a picture names.
    for (const CommandRun* r : {&first, &second}) {
        if (r->Trace.empty())
            continue;
        // "decoy" stands in no path given to the command, and covers the FIFO, the big picture and
        // the relative links alike.
        for (const char* named : {"decoy", "/etc/passwd", "127.0.0.1"})
            EXPECT_FALSE(Has(r->Trace, named)) << named << " in the trace of the run";
    }
    if (first.Trace.empty())
        std::cerr << "strace cannot trace here: the files the runs open are not checked\n";
}

// The renderers of this process, by their pid.
std::vector<pid_t> Renderers()
{
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* e = readdir(proc)) {
        // atoi() gives 0 for entries such as "self" or "meminfo", so only numbered process
        // directories are read.
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0)
            continue;
        // A process may end between readdir() and this open. The line is then empty, has no ')',
        // and the entry is passed over.
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The process name stands in parentheses and may itself hold spaces or parentheses, so the
        // fields after it are counted from the last ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos || !Has(line.substr(0, close), "(pixmorph-svg-re"))
            continue;
        // Skips ") ". From "1234 (pixmorph-svg-re) S 1200 ..." the state is S and the parent 1200.
        // The name searched for has 15 characters, the most the kernel keeps.
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        // A killed process stays in /proc as a zombie until its parent waits for it, and must not
        // count as a running renderer.
        if (parent == getpid() && state != 'Z')
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

TEST(ConvertSvg, ARendererKilledInARunIsReplacedAndTheRunGoesOn)
{
    TempDir tmp;
    // The blur gives each drawing more work, which makes it likelier that the kill lands inside
    // one.
    const std::string blurred =
        Svg("<filter id=\"b\"><feGaussianBlur stdDeviation=\"3\"/></filter>"
            "<circle cx=\"16\" cy=\"16\" r=\"10\" fill=\"#800000\" filter=\"url(#b)\"/>");
    constexpr int Count = 400;
    for (int i = 0; i < Count; ++i)
        tmp.write("in/p" + std::to_string(i) + ".svg", blurred);
    tmp.mkdir("out");
    std::atomic<bool> done{false};
    // Not atomic: only the killer thread writes it, and the test reads it after join().
    pid_t killed = 0;
    // Once a tenth of the glyphs are there, the renderer is killed, most likely in a drawing.
    std::thread killer([&] {
        // The loop needs both ways out: if the run ended before a kill, only done stops the
        // thread, and join() would otherwise wait for good.
        while (!done && killed == 0) {
            if (testutil::listDir(tmp / "out").size() >= Count / 10)
                for (pid_t pid : Renderers())
                    if (kill(pid, SIGKILL) == 0)
                        killed = pid;
            std::this_thread::yield();
        }
    });
    std::ostringstream out, err;
    // Run inside this process, not as the command, so that the renderer is a child of this
    // process, which is what Renderers() looks for.
    const int status =
        RunConvert({"--jobs", "1", "--output", tmp / "out", tmp / "in"}, ConvertStreams{out, err});
    done = true;
    killer.join();
    ASSERT_NE(killed, 0) << "the run ended before a renderer could be killed";
    // The drawing it was killed in, if any, is the one file skipped.
    const std::string said = err.str();
    // Each skipped file is one line. There is none when the renderer was idle at the kill, so 0
    // and 1 are both right, and the checks below follow the count: 400 glyphs or 399.
    const auto lines = std::count(said.begin(), said.end(), '\n');
    EXPECT_LE(lines, 1) << said;
    if (lines == 1) {
        EXPECT_TRUE(Has(said, ": SVG renderer was killed while drawing it\n")) << said;
    }
    EXPECT_EQ(status, lines ? ExitIncomplete : ExitConverted);
    EXPECT_EQ(testutil::listDir(tmp / "out").size(), static_cast<size_t>(Count - lines));
    const std::vector<pid_t> now = Renderers();
    EXPECT_TRUE(std::find(now.begin(), now.end(), killed) == now.end());
    EXPECT_EQ(now.size(), 1u) << "this thread's renderer, started again after the kill";
}

} // namespace
