// Hostile input to the readers: files beyond any image's size or without one, PNG entries laden
// with ancillary chunks or claiming more than the caps, and the largest images the caps admit.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/streams.h"
#include "platform/graphics/graphics.h"
#include "support/hostilefiles.h"
#include "support/iconfactory.h"
#include "support/testutil.h"

namespace {

constexpr int N = TIconImage::Size;

TIconImage Decode(const std::vector<uint8_t>& file)
{
    return DecodeIco(file.data(), file.size());
}

std::vector<uint8_t> IconOf(const std::vector<uint8_t>& png)
{
    return iconfactory::BuildIco({iconfactory::PngEntry(N, N, png)});
}

// Pixels whose every channel differs from its neighbours', alpha included.
std::vector<uint32_t> Varied(int w, int h)
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint32_t>(i * 2654435761u) | (i % 7 == 0 ? 0xFF000000u : 0);
    return px;
}

// Every message Qt or the decoders under it print while the object lives.
class CapturedMessages {
public:
    CapturedMessages() : old_(qInstallMessageHandler(&CapturedMessages::take)) { texts().clear(); }
    ~CapturedMessages() { qInstallMessageHandler(old_); }
    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> t;
        return t;
    }

private:
    static void take(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        texts().push_back(text.toStdString());
    }
    QtMessageHandler old_;
};

// A file that would have to be read past the largest image of its kind is refused unread, and
// an endless one that does not begin as an image is refused by the decoder after one block; a
// loader of either kind (a picture) takes the larger bound.
TEST(HostileFiles, OversizedAndEndlessFilesAreRefused)
{
    testutil::TempDir dir;
    const std::vector<uint8_t> icon = iconfactory::BuildIco({iconfactory::SolidEntry(N, N, 4, 0xFF0000FFu)});
    iconfactory::BmpImage image;
    image.Width = image.Height = 2;
    image.Pixels = {1, 2, 3, 4};
    const std::vector<uint8_t> bmp = iconfactory::BuildBmp(image);
    dir.write("big.ico", icon);
    dir.write("big.bmp", bmp);
    // Sparse files one byte past the bounds: a valid image first, then a hole.
    ASSERT_EQ(truncate((dir / "big.ico").c_str(), static_cast<off_t>(MaxIcoFileBytes + 1)), 0);
    ASSERT_EQ(truncate((dir / "big.bmp").c_str(), static_cast<off_t>(MaxBmpFileBytes + 1)), 0);
    ASSERT_EQ(symlink("/proc/self/pagemap", (dir / "p.ico").c_str()), 0);

    struct Case {
        std::string file;
        std::function<void(const HostPath&)> load;
        std::string message; // of the EInOutError, or else of the EInvalidGraphic
        bool io;
    } cases[] = {
        {"big.ico", [](const HostPath& f) { TIcon().LoadFromFile(f); }, "File is too large to read: ", true},
        {"big.bmp", [](const HostPath& f) { TBitmap().LoadFromFile(f); },
         "File is too large to read: ", true},
        {"p.ico", [](const HostPath& f) { TIcon().LoadFromFile(f); }, "Not an icon file", false},
        {"p.ico", [](const HostPath& f) { TBitmap().LoadFromFile(f); }, "Not a bitmap file", false},
        {"p.ico", [](const HostPath& f) { TPicture().LoadFromFile(f); }, "Unknown picture file format",
         false},
    };
    for (const Case& c : cases) {
        const std::string path = dir / c.file;
        try {
            c.load(HostPath{path});
            ADD_FAILURE() << c.file << " loaded";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(c.io) << c.file << ": " << e.Message();
            EXPECT_EQ(e.Message(), c.message + path);
        } catch (const EInvalidGraphic& e) {
            EXPECT_FALSE(c.io) << c.file << ": " << e.Message();
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Text, compressed text, profiles and other ancillary chunks change no pixel and are never
// inflated: the decoder, which reports every chunk it fails to inflate, says nothing about
// compressed chunks that cannot be inflated.
TEST(HostilePng, AncillaryChunksAreLeftOut)
{
    const std::vector<uint32_t> px = Varied(N, N);
    const std::vector<uint8_t> bad{0x78, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34};
    const auto keyword = [](std::string k, const std::vector<uint8_t>& rest) {
        std::vector<uint8_t> d(k.begin(), k.end());
        d.push_back(0);
        d.insert(d.end(), rest.begin(), rest.end());
        return d;
    };
    std::vector<uint8_t> ztxt = keyword("Comment", {0});
    ztxt.insert(ztxt.end(), bad.begin(), bad.end());
    std::vector<uint8_t> iccp = keyword("Profile", {0});
    iccp.insert(iccp.end(), bad.begin(), bad.end());
    std::vector<uint8_t> itxt = keyword("Title", {1, 0, 0, 0});
    itxt.insert(itxt.end(), bad.begin(), bad.end());
    const std::vector<std::vector<uint8_t>> chunks = {
        hostile::PngChunk("zTXt", ztxt),
        hostile::PngChunk("iCCP", iccp),
        hostile::PngChunk("iTXt", itxt),
        hostile::PngChunk("tEXt", keyword("Author", {'x', 'y'})),
        hostile::PngChunk("gAMA", {0, 0, 0x27, 0x10}), // 0.1, far from any display's
        hostile::PngChunk("cHRM", std::vector<uint8_t>(32, 1)),
        hostile::PngChunk("sBIT", {2, 2, 2, 2}),
        hostile::PngChunk("pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}),
        hostile::PngChunk("prVt", std::vector<uint8_t>(1000, 7)),
        hostile::ZtxtBomb(8 << 20),
    };
    const TIconImage plain = Decode(IconOf(hostile::BuildPng(N, N, px)));
    ASSERT_EQ(plain.Image, px);
    CapturedMessages messages;
    const TIconImage laden = Decode(IconOf(hostile::BuildPng(N, N, px, chunks)));
    EXPECT_EQ(laden.Image, px);
    EXPECT_EQ(laden.Mask, plain.Mask);
    EXPECT_EQ(CapturedMessages::texts(), std::vector<std::string>{});
}

// A PNG claiming more than the caps, or more memory than the largest image they admit, is
// refused; so is one whose chunks are cut or whose image data is too short.
TEST(HostilePng, ClaimsBeyondTheCapsAreRefused)
{
    struct Claim {
        uint32_t width, height;
        int depth;
    } claims[] = {
        {32769, 1, 8},       // a side past 32768
        {32768, 2049, 8},    // past 64 M pixels
        {0x80000000u, 1, 8}, // negative as a signed number
        {8192, 8192, 16},    // within the caps, but 8 bytes a pixel
        {8192, 8192, 8},     // within everything, with a few bytes of image data
    };
    for (const Claim& c : claims)
        EXPECT_THROW(Decode(IconOf(hostile::PngClaiming(c.width, c.height, c.depth))), EInvalidGraphic)
            << c.width << " x " << c.height << " at " << c.depth;
    std::vector<uint8_t> png =
        hostile::BuildPng(N, N, Varied(N, N), {hostile::PngChunk("tEXt", {'a', 0, 'b'})});
    png.resize(png.size() - 30); // into the image data
    EXPECT_THROW(Decode(IconOf(png)), EInvalidGraphic);
}

// The largest 1-bit icons the caps admit come out right at 32 x 32, image and mask sampled from
// the right rows of a bottom-up file.
TEST(HostileIco, LargestMonochromeIconsSampleTheirRows)
{
    for (const auto& [w, h] : {std::pair{8192, 8192}, std::pair{32768, 512}}) {
        const TIconImage icon = Decode(hostile::LargeMonoIcon(w, h));
        EXPECT_FALSE(icon.HasAlpha);
        int wrong = 0;
        for (int dy = 0; dy < N; ++dy)
            for (int dx = 0; dx < N; ++dx) {
                const int sx = dx * w / N, sy = dy * h / N;
                wrong += icon.Image[dy * N + dx] != hostile::CheckerAt(sx, sy);
                wrong += icon.Mask[dy * N + dx] != hostile::MaskAt(sx, sy);
            }
        EXPECT_EQ(wrong, 0) << w << " x " << h;
    }
}

// A 32-bit DIB entry with alpha shrinks row by row to what the same pixels give as a PNG entry.
TEST(HostileIco, LargeAlphaDibShrinksAsItsPng)
{
    for (const auto& [w, h] : {std::pair{64, 48}, std::pair{100, 33}}) {
        iconfactory::IconEntry dibEntry = iconfactory::SolidEntry(w, h, 32, 0);
        dibEntry.Pixels = Varied(w, h);
        const TIconImage dib = Decode(iconfactory::BuildIco({dibEntry}));
        const TIconImage png = Decode(
            iconfactory::BuildIco({iconfactory::PngEntry(w, h, hostile::BuildPng(w, h, dibEntry.Pixels))}));
        EXPECT_TRUE(dib.HasAlpha);
        EXPECT_EQ(dib.Image, png.Image) << w << " x " << h;
        EXPECT_EQ(dib.Mask, png.Mask);
    }
}

// A large PNG entry of a format other than 32-bit ARGB, converted a row at a time, shrinks to
// what the same pixels give as a 32-bit PNG entry.
TEST(HostilePng, LargeEntriesOfOtherFormatsShrinkAsTheir32BitForm)
{
    const int w = 1100, h = 1000; // past the size converted whole
    QImage indexed(w, h, QImage::Format_Indexed8);
    indexed.setColorTable(
        {qRgba(10, 20, 30, 255), qRgba(200, 100, 50, 128), qRgba(0, 0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            indexed.setPixel(x, y, static_cast<uint>((x / 7 + y / 3) % 4));
    QImage grey = indexed.convertToFormat(QImage::Format_Grayscale8);
    QImage rgb = indexed.convertToFormat(QImage::Format_RGB32);
    const auto pngOf = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
    for (const QImage& image : {indexed, grey, rgb}) {
        const TIconImage shrunk = Decode(iconfactory::BuildIco({iconfactory::PngEntry(w, h, pngOf(image))}));
        const TIconImage expected = Decode(iconfactory::BuildIco(
            {iconfactory::PngEntry(w, h, pngOf(image.convertToFormat(QImage::Format_ARGB32)))}));
        EXPECT_EQ(shrunk.Image, expected.Image) << image.format();
        EXPECT_EQ(shrunk.Mask, expected.Mask) << image.format();
    }
}

// A bitmap is decoded as before whether it is loaded whole or only its rows are asked for.
TEST(HostileBmp, RowsMatchTheWholeImage)
{
    const std::vector<uint8_t> file = hostile::LargeMonoBmp(8192, 4096);
    TBitmap whole;
    whole.LoadFromBytes(file);
    ASSERT_EQ(whole.Width(), 8192);
    EXPECT_TRUE(whole.Monochrome());
    const TBmpRows rows(file.data(), file.size());
    // The same file on disk, its rows read where they lie, and loaded whole from there.
    testutil::TempDir dir;
    dir.write("m.bmp", file);
    const TBmpFile onDisk(HostPath{dir / "m.bmp"});
    TBitmap loaded;
    loaded.LoadFromFile(HostPath{dir / "m.bmp"});
    ASSERT_EQ(loaded.Width(), 8192);
    EXPECT_TRUE(loaded.Monochrome());
    std::vector<uint32_t> line(8192), read(8192);
    for (int y : {0, 1, 255, 256, 4095}) {
        rows.ReadRow(y, line.data());
        onDisk.Rows().ReadRow(y, read.data());
        EXPECT_EQ(read, line) << y;
        for (int x : {0, 7, 8, 255, 256, 8191}) {
            EXPECT_EQ(line[x], hostile::CheckerAt(x, y)) << x << ", " << y;
            EXPECT_EQ(whole.ScanLine(y)[x], hostile::CheckerAt(x, y) & 0xFFFFFF) << x << ", " << y;
            EXPECT_EQ(loaded.ScanLine(y)[x], whole.ScanLine(y)[x]) << x << ", " << y;
        }
    }
}

} // namespace
