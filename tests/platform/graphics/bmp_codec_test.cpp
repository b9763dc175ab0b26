/*
 * Builds bitmap files in memory with BuildBmp and checks what the decoder makes of them, pixel by
 * pixel, then does the same for the 24-bit encoder. DecodeBmp takes the whole file at once, while
 * TBmpRows pulls byte ranges through a callback, and both must agree on good files and on
 * truncated ones. Decoded pixels are 0xAARRGGBB with the top row first, whatever the row order in
 * the file. Malformed or oversized input must end in EInvalidGraphic.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "platform/graphics/codecs.h"
#include "support/iconfactory.h"

using namespace iconfactory;

namespace {

// Files without an alpha mask decode to full alpha, so expected colours are combined with this.
constexpr uint32_t Opaque = 0xFF000000u;

// Colours with distinct bytes in every channel, so that swapped or shifted channels show.
const std::vector<uint32_t> kColours = {0x123456, 0xABCDEF, 0x00FF80, 0x804000, 0xFFFFFF, 0x000000};
// 16-bit pixels hold 5 or 6 bits a channel; full and empty channels survive exactly.
const std::vector<uint32_t> kColours16 = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFFFFFF};

// 14 x 3: a run of five, then changing pixels (an odd count, for 4-bit absolute runs).
constexpr int kWidth = 14;
constexpr int kHeight = 3;
// Gives the palette index at a position. With n = 6, row 1 reads 1 1 1 1 1, then 0 1 2 3 4 5 0 1
// 2: a run of five followed by nine changing pixels. Adding y makes the rows differ, so a swapped
// row order shows.
int PatternIndex(int x, int y, int n)
{
    return x < 5 ? y % n : (x + y) % n;
}

// One file layout to test; Name also becomes the suffix of the test's name.
struct Variant {
    const char* Name;
    uint32_t HeaderSize;
    int BitCount;
    uint32_t Compression;
    bool TopDown;
};

class BmpVariant : public testing::TestWithParam<Variant> {};

// A file image read in place, as a file on disk is: the reader asks for byte ranges, and what it
// took in all is counted.
struct InPlace {
    // Held by reference, so the bytes must outlive this object. The callback from ReadAt captures
    // this, so the object in turn must outlive the reader and stay where it is.
    const std::vector<uint8_t>& File;
    size_t Taken = 0;
    TBmpRows::TReadAt ReadAt()
    {
        return [this](uint64_t offset, uint8_t* out, size_t count) {
            // The offset is tested first so that the subtraction cannot wrap, and subtracting
            // avoids an offset + count that could overflow.
            if (offset > File.size() || count > File.size() - offset)
                return false;
            std::copy_n(File.data() + offset, count, out);
            // Refused requests do not count.
            Taken += count;
            return true;
        };
    }
};

TEST_P(BmpVariant, DecodesPixelExact)
{
    const Variant v = GetParam();
    BmpImage im;
    im.Width = kWidth;
    im.Height = kHeight;
    im.BitCount = v.BitCount;
    im.Compression = v.Compression;
    im.HeaderSize = v.HeaderSize;
    im.TopDown = v.TopDown;
    const std::vector<uint32_t>& colours = v.BitCount == 16 ? kColours16 : kColours;
    // One-bit pixels can name just two palette entries; the other depths use the full list.
    const int n = v.BitCount == 1 ? 2 : static_cast<int>(colours.size());
    std::vector<uint32_t> expected;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int i = PatternIndex(x, y, n);
            // An alpha byte in a plain 32-bit pixel must be ignored.
            im.Pixels.push_back(v.BitCount <= 8 ? i : (colours[i] | 0x5A000000u));
            expected.push_back(Opaque | colours[i]);
        }
    }
    if (v.BitCount <= 8)
        im.Palette.assign(colours.begin(), colours.begin() + n);

    const std::vector<uint8_t> file = BuildBmp(im);
    const TPixelBuffer out = DecodeBmp(file.data(), file.size());
    ASSERT_EQ(out.Width, kWidth);
    ASSERT_EQ(out.Height, kHeight);
    EXPECT_EQ(out.Pixels, expected);

    // Read in place, a row costs its own bytes only.
    InPlace source{file};
    // The constructor reads and checks the headers, so what has been taken by now is their cost
    // and can be subtracted below.
    const TBmpRows rows(file.size(), source.ReadAt());
    const size_t headers = source.Taken;
    std::vector<uint32_t> row(kWidth);
    rows.ReadRow(1, row.data());
    // Row 1 is the second from the top for bottom-up and top-down files alike.
    EXPECT_EQ(row, std::vector<uint32_t>(expected.begin() + kWidth, expected.begin() + 2 * kWidth));
    // Rows are padded to 32 bits: 14 pixels of 24 bits are 42 bytes, and (336 + 31) / 32 * 4 gives
    // 44. Run-length rows vary in size and have to be found by walking the data, so no fixed cost
    // holds for them.
    if (v.Compression != BI_RLE4 && v.Compression != BI_RLE8) {
        EXPECT_EQ(source.Taken - headers, (static_cast<size_t>(kWidth) * v.BitCount + 31) / 32 * 4);
    }
    std::vector<uint32_t> all(expected.size());
    // Runs on the reader that has already served a single row, so an earlier ReadRow must not
    // disturb a full decode.
    rows.DecodeAll(all.data());
    EXPECT_EQ(all, expected);
}

// The names must be unique and made of letters, digits and underscores, as GoogleTest requires.
// Top-down run-length files are absent because the decoder refuses them, which
// RejectsInconsistentHeaders checks.
INSTANTIATE_TEST_SUITE_P(
    AllDepths, BmpVariant,
    testing::Values(
        Variant{"core1", 12, 1, BI_RGB, false}, Variant{"core4", 12, 4, BI_RGB, false},
        Variant{"core8", 12, 8, BI_RGB, false}, Variant{"core24", 12, 24, BI_RGB, false},
        Variant{"info1", 40, 1, BI_RGB, false}, Variant{"info4", 40, 4, BI_RGB, false},
        Variant{"info8", 40, 8, BI_RGB, false}, Variant{"info16", 40, 16, BI_RGB, false},
        Variant{"info24", 40, 24, BI_RGB, false}, Variant{"info32", 40, 32, BI_RGB, false},
        Variant{"info4rle", 40, 4, BI_RLE4, false}, Variant{"info8rle", 40, 8, BI_RLE8, false},
        Variant{"info16fields", 40, 16, BI_BITFIELDS, false},
        Variant{"info32fields", 40, 32, BI_BITFIELDS, false}, Variant{"info1topdown", 40, 1, BI_RGB, true},
        Variant{"info8topdown", 40, 8, BI_RGB, true}, Variant{"info24topdown", 40, 24, BI_RGB, true},
        Variant{"info32topdown", 40, 32, BI_RGB, true}, Variant{"v4_8", 108, 8, BI_RGB, false},
        Variant{"v4_16", 108, 16, BI_RGB, false}, Variant{"v4_32fields", 108, 32, BI_BITFIELDS, true},
        Variant{"v5_24", 124, 24, BI_RGB, false}, Variant{"v5_4rle", 124, 4, BI_RLE4, false},
        Variant{"v5_16fields", 124, 16, BI_BITFIELDS, false}),
    [](const testing::TestParamInfo<Variant>& variant) { return std::string(variant.param.Name); });

TEST(BmpDecode, BitFieldsScaleEveryChannelWidth)
{
    // 5-5-5 mid grey, 5-6-5 with green 32 of 63, and a 32-bit layout of 10-10-10 with 2-bit
    // alpha, which only a V4/V5 header can declare.
    struct Case {
        uint32_t Header, BitCount, Compression, R, G, B, A;
        // One row of a single pixel, padded to four bytes; a 16-bit pixel uses the first two, low
        // byte first.
        std::vector<uint8_t> Raw;
        uint32_t Expected;
    };
    // A channel is scaled to 0..255 from its own maximum: 16 of 31 gives 132 (0x84), and 32 of 63
    // gives 130 (0x82). The last pixel is 0x7FF003FF: red and blue are 1023 of 1023, green is 0,
    // and alpha 1 of 3 gives 85 (0x55).
    const Case cases[] = {
        {40, 16, BI_RGB, 0, 0, 0, 0, {0x10, 0x42, 0, 0}, 0xFF848484},
        {40, 16, BI_BITFIELDS, 0xF800, 0x07E0, 0x001F, 0, {0x00, 0x04, 0, 0}, 0xFF008200},
        {124,
         32,
         BI_BITFIELDS,
         0x3FF00000,
         0x000FFC00,
         0x000003FF,
         0xC0000000,
         {0xFF, 0x03, 0xF0, 0x7F},
         0x55FF00FF},
    };
    for (const Case& c : cases) {
        BmpImage im;
        im.Width = 1;
        im.Height = 1;
        im.HeaderSize = c.Header;
        im.BitCount = static_cast<int>(c.BitCount);
        im.Compression = c.Compression;
        im.RedMask = c.R;
        im.GreenMask = c.G;
        im.BlueMask = c.B;
        im.AlphaMask = c.A;
        im.RawBits = c.Raw;
        const auto file = BuildBmp(im);
        const TPixelBuffer out = DecodeBmp(file.data(), file.size());
        ASSERT_EQ(out.Pixels.size(), 1u);
        EXPECT_EQ(out.Pixels[0], c.Expected) << std::hex << c.R;
    }
}

TEST(BmpDecode, ShortColourTablesDrawMissingEntriesBlack)
{
    for (uint32_t header : {12u, 40u}) {
        BmpImage im;
        im.Width = 4;
        im.Height = 1;
        im.BitCount = 8;
        im.HeaderSize = header;
        im.Palette = {0x112233, 0x445566, 0x778899};
        // The table has entries 0 to 2, so 3 is the first index past it and 255 the last possible
        // one.
        im.Pixels = {2, 0, 3, 255};
        const auto file = BuildBmp(im);
        const TPixelBuffer out = DecodeBmp(file.data(), file.size());
        EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{0xFF778899, 0xFF112233, Opaque, Opaque})) << header;
    }
}

TEST(BmpDecode, RunLengthEscapesAndClipping)
{
    BmpImage im;
    im.Width = 4;
    im.Height = 3;
    im.BitCount = 8;
    im.Compression = BI_RLE8;
    im.Palette = {0x111111, 0x222222, 0x333333};
    // The run fills the bottom row with colour 1. After the end of line the pen is at column 0 of
    // the middle row, and the delta takes it to column 3 of the top row. Pixels that are skipped
    // stay opaque black.
    im.RawBits = {
        6, 1,       // bottom row: a run longer than the row stops at its end
        0, 0,       // end of line
        0, 2, 3, 1, // delta: 3 right, 1 up, to the last pixel of the top row
        1, 2,       // one pixel of colour 2
        0, 0,       // end of line: past the top row, so the rest is ignored
        2, 1, 0, 1,
    };
    const auto file = BuildBmp(im);
    const TPixelBuffer out = DecodeBmp(file.data(), file.size());
    const uint32_t k = Opaque, c2 = 0xFF222222, c3 = 0xFF333333;
    // The output starts with the top row, so the row written first in the data comes last here.
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{k, k, k, c3, k, k, k, k, c2, c2, c2, c2}));

    // RLE4: an absolute run of 5 takes three bytes and a padding byte; a run alternates the
    // byte's two nibbles.
    im.Compression = BI_RLE4;
    im.BitCount = 4;
    im.Width = 8;
    im.Height = 1;
    // The absolute run gives 2 1 2 1 2 and the run of three gives 1 2 1. Five nibbles fill three
    // bytes, and the zero after them pads to an even count; taken as data, it would join the 3
    // into a new absolute run.
    im.RawBits = {0, 5, 0x21, 0x21, 0x20, 0, 3, 0x12, 0, 1};
    const auto file4 = BuildBmp(im);
    const TPixelBuffer out4 = DecodeBmp(file4.data(), file4.size());
    EXPECT_EQ(out4.Pixels, (std::vector<uint32_t>{c3, c2, c3, c2, c3, c2, c3, c2}));
}

TEST(BmpDecode, RunLengthCapIsSixteenMegapixels)
{
    BmpImage im;
    im.Width = 4096;
    im.Height = 4096;
    im.BitCount = 8;
    im.Compression = BI_RLE8;
    im.Palette = {0x010203};
    // A run of two and an end mark are all the data for 16,777,216 pixels. With run-length data
    // the file size puts no limit on the output, which is why a cap on the pixel count is needed.
    im.RawBits = {2, 0, 0, 1};
    auto file = BuildBmp(im);
    const TPixelBuffer out = DecodeBmp(file.data(), file.size());
    // Index 4095 * 4096 is the first pixel of the bottom row, where the run starts; two further on
    // is the first pixel it leaves untouched.
    EXPECT_EQ(out.Pixels[size_t{4095} * 4096], 0xFF010203u);
    EXPECT_EQ(out.Pixels[size_t{4095} * 4096 + 2], Opaque);

    // One more row makes 16,781,312 pixels, just over the cap.
    im.Height = 4097;
    file = BuildBmp(im);
    EXPECT_THROW(DecodeBmp(file.data(), file.size()), EInvalidGraphic);
}

// A small correct file that the tests below cut short or damage. Its rows hold 20 bits of pixels
// in four bytes, so each ends in a padding byte.
std::vector<uint8_t> ValidBmp()
{
    BmpImage im;
    im.Width = 5;
    im.Height = 2;
    im.BitCount = 4;
    im.Palette = {0x00FF00, 0xFF0000};
    im.Pixels = {0, 1, 0, 1, 1, 1, 0, 0, 1, 0};
    return BuildBmp(im);
}

TEST(BmpDecode, OddWidthFourBitRowsEndOnAHighNibble)
{
    const std::vector<uint8_t> file = ValidBmp();
    const TPixelBuffer out = DecodeBmp(file.data(), file.size());
    // The fifth pixel of each row is the high nibble of the third byte; the low nibble is padding
    // and must not appear as a sixth pixel or shift the next row.
    const uint32_t g = Opaque | 0x00FF00, r = Opaque | 0xFF0000;
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{g, r, g, r, r, r, g, g, r, g}));
}

TEST(BmpDecode, EveryTruncationOfAnUncompressedFileIsRejected)
{
    const auto file = ValidBmp();
    EXPECT_NO_THROW(DecodeBmp(file.data(), file.size()));
    // The longest cut loses just the last padding byte. No pixel is missing then, yet the file is
    // still refused.
    for (size_t n = 0; n < file.size(); ++n) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_THROW(DecodeBmp(cut.data(), cut.size()), EInvalidGraphic) << n;
        InPlace source{cut};
        // The in-place reader must refuse in its constructor, before a row is asked for.
        EXPECT_THROW(TBmpRows(cut.size(), source.ReadAt()), EInvalidGraphic) << n;
    }
}

TEST(BmpDecode, RejectsInconsistentHeaders)
{
    struct Case {
        const char* What;
        size_t At;
        // A negative height means top-down rows and is normally negated, but 0x80000000 has no
        // positive counterpart in 32 bits, so it needs a refusal of its own.
        uint32_t Value;
        int Bytes;
    };
    // Offsets: file header 0..13, info header from 14 (width 18, height 22, bits 28,
    // compression 30), colour table from 54.
    const Case cases[] = {
        {"bad magic", 0, 'B' | ('A' << 8), 2},
        {"unsupported header size", 14, 64, 4},
        {"negative width", 18, 0xFFFFFFFF, 4},
        {"most negative height", 22, 0x80000000, 4},
        {"width past the side cap", 18, 32769, 4},
        {"height past the side cap", 22, 40000, 4},
        {"two bits a pixel", 28, 2, 2},
        {"RLE8 on four bits", 30, BI_RLE8, 4},
        {"bit fields on four bits", 30, BI_BITFIELDS, 4},
        {"JPEG compression", 30, 4, 4},
        {"pixel offset past the end", 10, 100000, 4},
        {"pixel offset inside the header", 10, 40, 4},
    };
    for (const Case& c : cases) {
        auto file = ValidBmp();
        // Writes the value low byte first, as the format stores it: 32769 becomes 01 80 00 00.
        // Each case starts from a fresh valid file, so the patched field is the one thing wrong
        // with it.
        for (int i = 0; i < c.Bytes; ++i)
            file[c.At + i] = static_cast<uint8_t>(c.Value >> (8 * i));
        EXPECT_THROW(DecodeBmp(file.data(), file.size()), EInvalidGraphic) << c.What;
    }

    BmpImage rle;
    rle.Width = 4;
    rle.Height = 1;
    rle.BitCount = 8;
    rle.Compression = BI_RLE8;
    rle.Palette = {0};
    rle.TopDown = true;
    rle.RawBits = {4, 0, 0, 1};
    auto file = BuildBmp(rle);
    EXPECT_THROW(DecodeBmp(file.data(), file.size()), EInvalidGraphic) << "top-down RLE";
    // Must be cleared, or the cases below would be refused for their row order and not for their
    // data.
    rle.TopDown = false;
    // The run announces five pixels but three bytes follow.
    rle.RawBits = {0, 5, 1, 2, 3};
    file = BuildBmp(rle);
    EXPECT_THROW(DecodeBmp(file.data(), file.size()), EInvalidGraphic) << "absolute run cut short";
    // A delta needs two bytes, right and up, and has one.
    rle.RawBits = {0, 2, 1};
    file = BuildBmp(rle);
    EXPECT_THROW(DecodeBmp(file.data(), file.size()), EInvalidGraphic) << "delta cut short";

    BmpImage fields;
    fields.Width = 1;
    fields.Height = 1;
    fields.BitCount = 32;
    fields.Compression = BI_BITFIELDS;
    fields.RawBits = {0, 0, 0, 0};
    // The first red mask has a gap between its two groups of bits; the second shares bits 8 to 15
    // with green.
    const std::vector<std::vector<uint32_t>> badMasks = {
        {0x00FF00FF, 0x0000FF00, 0}, // not contiguous
        {0x00FFFF00, 0x0000FF00, 0}, // overlapping
    };
    for (const auto& m : badMasks) {
        fields.RedMask = m[0];
        fields.GreenMask = m[1];
        fields.BlueMask = m[2];
        file = BuildBmp(fields);
        EXPECT_THROW(DecodeBmp(file.data(), file.size()), EInvalidGraphic) << std::hex << m[0];
    }
    fields.BitCount = 16;
    // This mask is contiguous and overlaps nothing, but bits 16 to 20 lie outside a 16-bit pixel.
    fields.RedMask = 0x1F0000;
    fields.GreenMask = 0x3E0;
    fields.BlueMask = 0x1F;
    file = BuildBmp(fields);
    EXPECT_THROW(DecodeBmp(file.data(), file.size()), EInvalidGraphic) << "mask wider than the pixel";
}

TEST(BmpDecode, RejectsMoreThanSixtyFourMegapixelsEvenWithTheData)
{
    BmpImage im;
    // 32768 x 2049 is 67,141,632 pixels, one row over 64 * 1024 * 1024. The width is within the
    // side cap, where 32769 is refused, so it is the area that fails.
    im.Width = 32768;
    im.Height = 2049;
    im.BitCount = 1;
    im.Palette = {0, 0xFFFFFF};
    // All the rows are there at 4096 bytes each, so the refusal cannot come from missing data.
    im.RawBits.assign(size_t{32768 / 8} * 2049, 0);
    const auto file = BuildBmp(im);
    EXPECT_THROW(DecodeBmp(file.data(), file.size()), EInvalidGraphic);
}

TEST(BmpEncode, WritesExactHeadersAndPaddedBottomUpRows)
{
    // 3 x 2 taken from a buffer of stride 4; the fourth column and the alpha bytes are dropped.
    const uint32_t pixels[] = {0xFF102030, 0x00405060, 0x12708090, 0xDEADBEEF,
                               0x00A0B0C0, 0xFFD0E0F0, 0x00010203, 0xDEADBEEF};
    const std::vector<uint8_t> bytes = EncodeBmp24(pixels, 3, 2, 4);
    // Three pixels take 9 bytes, padded to 12, so two rows are the 24 bytes of the image size
    // field and 54 + 24 gives the file size of 78. Each pixel is stored blue, green, red.
    const std::vector<uint8_t> expected = {
        'B',  'M',  78,   0,    0,    0,    0,    0,    0,    0, 54, 0, 0, 0, // file header
        40,   0,    0,    0,    3,    0,    0,    0,    2,    0, 0,  0, 1, 0,
        24,   0, // size, width, height, planes, bits
        0,    0,    0,    0,    24,   0,    0,    0,    0,    0, 0,  0, 0, 0,
        0,    0,                                                        // compression, image size, resolution
        0,    0,    0,    0,    0,    0,    0,    0,                    // colours
        0xC0, 0xB0, 0xA0, 0xF0, 0xE0, 0xD0, 0x03, 0x02, 0x01, 0, 0,  0, // bottom row first
        0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70, 0, 0,  0,
    };
    EXPECT_EQ(bytes, expected);

    const TPixelBuffer back = DecodeBmp(bytes.data(), bytes.size());
    // Alpha comes back as 0xFF whatever it was before, since 24-bit files have no room for it.
    EXPECT_EQ(back.Pixels, (std::vector<uint32_t>{0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0,
                                                  0xFF010203}));
}

TEST(BmpEncode, EmptyBitmapRoundTrips)
{
    // A null buffer is accepted with zero sizes, and the result is the 54 header bytes alone. The
    // decoder must take a 0 x 0 file as an empty bitmap and not as a bad one.
    const std::vector<uint8_t> bytes = EncodeBmp24(nullptr, 0, 0, 0);
    ASSERT_EQ(bytes.size(), 54u);
    const TPixelBuffer back = DecodeBmp(bytes.data(), bytes.size());
    EXPECT_EQ(back.Width, 0);
    EXPECT_EQ(back.Height, 0);
    EXPECT_TRUE(back.Pixels.empty());
}

} // namespace
