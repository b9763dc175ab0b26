#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "platform/graphics/codecs.h"
#include "support/iconfactory.h"

using namespace iconfactory;

namespace {

constexpr uint32_t Silver = 0xFFC0C0C0u; // an opaque destination; its alpha byte must survive
// The worked numbers below rely on this being 32: a 64-pixel source shrinks by 2, a 48-pixel one
// by 1.5.
constexpr int N = TIconImage::Size;

TIconImage Decode(const std::vector<uint8_t>& file)
{
    return DecodeIco(file.data(), file.size());
}

std::vector<uint32_t> DrawOnSilver(const TIconImage& icon)
{
    std::vector<uint32_t> dest(N * N, Silver);
    DrawIconImage(icon, dest.data(), N, N, N, 0, 0);
    return dest;
}

std::vector<uint8_t> Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Pixels of every alpha (none, full and any between) and random colours, w x h, top row first.
std::vector<uint32_t> NoisyAlphaPixels(int w, int h, uint32_t& seed)
{
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
    for (uint32_t& p : pixels) {
        const uint32_t a = std::array<uint32_t, 4>{0, 255, next() & 0xFF, next() & 0xFF}[next() % 4];
        p = (a << 24) | (next() & 0xFFFFFF);
    }
    return pixels;
}

// An entry of these pixels, as a PNG image or a 32-bit DIB.
IconEntry AlphaEntry(int w, int h, bool png, const std::vector<uint32_t>& pixels)
{
    if (png) {
        QImage image(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, pixels[static_cast<size_t>(y * w + x)]);
        return PngEntry(w, h, Png(image));
    }
    IconEntry e;
    e.Width = w;
    e.Height = h;
    e.BitCount = 32;
    e.Pixels = pixels;
    return e;
}

// The averaged pixel from its sums: alpha sa / n, each channel sc / sa, both rounded half up.
uint32_t RoundedMean(uint64_t sa, const uint64_t (&sc)[3], uint64_t n)
{
    if (sa == 0)
        return 0;
    uint32_t p = static_cast<uint32_t>((2 * sa + n) / (2 * n)) << 24;
    for (int c = 0; c < 3; ++c)
        p |= static_cast<uint32_t>((2 * sc[c] + sa) / (2 * sa)) << (16 - 8 * c);
    return p;
}

uint8_t MaskAt(int x, int y)
{
    // The pattern shifts from row to row, so a flipped or transposed mask would not match: row 0
    // sets x = 0, 5, 10 and row 1 sets x = 3, 8, 13.
    return (x + 2 * y) % 5 == 0;
}

// The parameter is the bit count of the entry.
class IcoDepth : public testing::TestWithParam<int> {};

// Every depth decodes to the same colours and mask and draws AND-then-XOR on silver.
TEST_P(IcoDepth, DecodesAndDrawsMaskedImage)
{
    const int bits = GetParam();
    const std::vector<uint32_t> colours = {0x000000, 0xFFFFFF, 0x123456, 0xABCDEF, 0xFF0000, 0x00FF00};
    // A 1-bit image has room for two palette colours; the other depths use all six.
    const int n = bits == 1 ? 2 : static_cast<int>(colours.size());
    IconEntry e;
    e.BitCount = bits;
    std::vector<uint32_t> expectedColour;
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            const int i = (x * 7 + y * 3) % n;
            // 32-bit pixels with alpha all zero: the mask decides.
            e.Pixels.push_back(bits <= 8 ? i : colours[i]);
            e.Mask.push_back(MaskAt(x, y));
            // Holds the real colour at every depth, whereas the entry's pixels hold palette
            // indices up to 8 bits.
            expectedColour.push_back(colours[i]);
        }
    }
    if (bits <= 8)
        e.Palette.assign(colours.begin(), colours.begin() + n);
    // A colour with the high bit set in some channel becomes white and the rest black: 0xABCDEF
    // turns white, 0x123456 black. Both extremes survive the trip through 5 bits.
    if (bits == 16) // 5 bits a channel: keep to channels that survive exactly
        for (auto& p : e.Pixels)
            p = (p & 0x808080) ? 0xFFFFFF : 0;

    const TIconImage icon = Decode(BuildIco({e}));
    ASSERT_FALSE(icon.HasAlpha);
    ASSERT_EQ(icon.Image.size(), size_t{N * N});
    EXPECT_EQ(icon.Mask, e.Mask);
    const std::vector<uint32_t> drawn = DrawOnSilver(icon);
    for (int i = 0; i < N * N; ++i) {
        // The 16-bit pixels were replaced above, so the entry itself holds the expected colours
        // there.
        const uint32_t c = bits == 16 ? e.Pixels[i] : expectedColour[i];
        EXPECT_EQ(icon.Image[i] & 0xFFFFFF, c) << i;
        // A masked pixel is XORed into the destination and an unmasked one replaces it. The
        // colour's top byte is zero, so XOR keeps the destination alpha: silver with 0x123456
        // gives 0xFFD2F496.
        EXPECT_EQ(drawn[i], e.Mask[i] ? Silver ^ c : (0xFF000000u | c)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(AllDepths, IcoDepth, testing::Values(1, 4, 8, 16, 24, 32));

TEST(IcoDraw, MaskedWhiteInvertsSilver)
{
    IconEntry e = SolidEntry(N, N, 4, 0);
    e.Palette = {0x000000, 0xFFFFFF};
    e.Pixels.assign(N * N, 0);
    e.Mask.assign(N * N, 1);
    e.Pixels[0] = 1; // masked white: inverts
    e.Mask[1] = 0;   // unmasked black: black
    const std::vector<uint32_t> drawn = DrawOnSilver(Decode(BuildIco({e})));
    EXPECT_EQ(drawn[0], 0xFF3F3F3Fu);
    EXPECT_EQ(drawn[1], 0xFF000000u);
    EXPECT_EQ(drawn[2], Silver);
}

TEST(IcoDraw, AlphaImageBlendsRoundedAndIgnoresMask)
{
    IconEntry e = SolidEntry(N, N, 32, 0x00000000);
    e.Mask.assign(N * N, 1); // would make the image invisible if it counted
    e.Pixels[0] = 0x80FF0000;
    e.Pixels[1] = 0xFF123456;
    e.Pixels[2] = 0x01FFFFFF;
    const TIconImage icon = Decode(BuildIco({e}));
    ASSERT_TRUE(icon.HasAlpha);
    // The file's mask is 1 throughout, so this 0 shows that the decoded mask is derived from
    // alpha.
    EXPECT_EQ(icon.Mask[0], 0);
    EXPECT_EQ(icon.Mask[3], 1); // alpha 0
    const std::vector<uint32_t> drawn = DrawOnSilver(icon);
    // red: (255 * 128 + 192 * 127) / 255 = 224.1; green, blue: 192 * 127 / 255 = 95.6
    EXPECT_EQ(drawn[0], 0xFFE06060u);
    EXPECT_EQ(drawn[1], 0xFF123456u);
    EXPECT_EQ(drawn[2], 0xFFC0C0C0u); // 192 + 63 / 255 rounds back to 192
    EXPECT_EQ(drawn[3], Silver);
}

// Every pixel of a noisy image drawn over a noisy destination, clipped at odd offsets: an alpha
// image blends each channel as (s a + d (255 - a) + 127) / 255, a masked one ANDs and XORs,
// and the destination's top byte survives both.
TEST(IcoDraw, EveryPixelFollowsTheBlendOrTheMask)
{
    constexpr int W = 38, H = 35, Stride = 41;
    uint32_t seed = 99;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const bool alpha : {true, false}) {
        TIconImage icon;
        icon.HasAlpha = alpha;
        for (int i = 0; i < N * N; ++i) {
            uint32_t p = next();
            if (i % 7 == 0)
                p &= 0x00FFFFFFu; // fully transparent
            if (i % 7 == 1)
                p |= 0xFF000000u; // opaque
            icon.Image.push_back(p);
            icon.Mask.push_back(static_cast<uint8_t>(next() >> 31));
        }
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-3, -1}, std::pair{5, 2}, std::pair{7, 6}}) {
            std::vector<uint32_t> dest(size_t{Stride} * H);
            for (uint32_t& d : dest)
                d = next();
            const std::vector<uint32_t> before = dest;
            DrawIconImage(icon, dest.data(), W, H, Stride, x, y);
            for (int py = 0; py < H; ++py)
                for (int px = 0; px < Stride; ++px) {
                    const uint32_t d = before[py * Stride + px];
                    uint32_t want = d;
                    if (px < W && px >= x && px < x + N && py >= y && py < y + N) {
                        const uint32_t p = icon.Image[(py - y) * N + (px - x)];
                        if (alpha) {
                            const uint32_t a = p >> 24;
                            want = d & 0xFF000000u;
                            for (int shift : {0, 8, 16}) {
                                const uint32_t c =
                                    (((p >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a) + 127) /
                                    255;
                                want |= c << shift;
                            }
                        } else {
                            const uint32_t keep =
                                icon.Mask[(py - y) * N + (px - x)] ? 0xFFFFFFFFu : 0xFF000000u;
                            want = (d & keep) ^ (p & 0x00FFFFFFu);
                        }
                    }
                    ASSERT_EQ(dest[py * Stride + px], want)
                        << (alpha ? "alpha " : "masked ") << x << "," << y << ": " << px << "," << py;
                }
        }
    }
}

TEST(IcoDraw, ClipsToTheBufferAndHonoursStride)
{
    const TIconImage icon = Decode(BuildIco({SolidEntry(N, N, 24, 0x0000FF)}));
    constexpr int W = 40, H = 36, Stride = 48;
    // The first two positions leave a 12 x 7 corner at the top left and a 10 x 16 one at the
    // bottom right. The other two miss the buffer completely, the last by starting on the row just
    // past its end.
    for (const auto& [x, y] : {std::pair{-20, -25}, std::pair{30, 20}, std::pair{-40, 0}, std::pair{0, 36}}) {
        std::vector<uint32_t> dest(size_t{Stride} * H, Silver);
        DrawIconImage(icon, dest.data(), W, H, Stride, x, y);
        for (int py = 0; py < H; ++py) {
            for (int px = 0; px < Stride; ++px) {
                // Columns 40 to 47 are stride padding and must stay silver even where the icon
                // would reach them.
                const bool inside = px < W && px >= x && px < x + N && py >= y && py < y + N;
                EXPECT_EQ(dest[py * Stride + px], inside ? 0xFF0000FFu : Silver) << x << "," << y;
            }
        }
    }
    std::vector<uint32_t> dest(size_t{Stride} * H, Silver);
    DrawIconImage(TIconImage{}, dest.data(), W, H, Stride, 0, 0);
    EXPECT_EQ(dest, std::vector<uint32_t>(size_t{Stride} * H, Silver)) << "an empty icon draws nothing";
}

TEST(IcoPng, EntryDecodesWithItsAlpha)
{
    QImage image(N, N, QImage::Format_ARGB32);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            image.setPixel(x, y, qRgba(x * 8, y * 8, 77, (x + y) * 4));
    // The entry already has the target size, so pixels must come through exactly. Nearly clear
    // ones such as (1, 0), with alpha 4, would lose their colour if premultiplied and converted
    // back.
    const TIconImage icon = Decode(BuildIco({PngEntry(N, N, Png(image))}));
    ASSERT_TRUE(icon.HasAlpha);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            EXPECT_EQ(icon.Image[y * N + x], image.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(icon.Mask[0], 1); // alpha 0 at the corner
    // Alpha 4 is faint but not zero, so the pixel is not masked.
    EXPECT_EQ(icon.Mask[1], 0);
}

TEST(IcoPng, LargeEntryShrinksByAreaAveragingPremultiplied)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(qRgba(0x10, 0x20, 0x30, 255));
    // Destination pixel (1, 0): two opaque red, two transparent green source pixels. Green must
    // not bleed in: the average is half-transparent pure red.
    image.setPixel(2, 0, qRgba(255, 0, 0, 255));
    image.setPixel(3, 1, qRgba(255, 0, 0, 255));
    image.setPixel(3, 0, qRgba(0, 255, 0, 0));
    image.setPixel(2, 1, qRgba(0, 255, 0, 0));
    // Destination pixel (2, 0): opaque blues 0, 0, 0, 255 average to 63.75.
    image.setPixel(4, 0, qRgba(0, 0, 0, 255));
    image.setPixel(5, 0, qRgba(0, 0, 0, 255));
    image.setPixel(4, 1, qRgba(0, 0, 0, 255));
    image.setPixel(5, 1, qRgba(0, 0, 255, 255));
    const TIconImage icon = Decode(BuildIco({PngEntry(64, 64, Png(image))}));
    ASSERT_TRUE(icon.HasAlpha);
    EXPECT_EQ(icon.Image[0], 0xFF102030u);
    // Alpha is 255 * 2 / 4 = 127.5, rounded up to 0x80; red stays 255 because colours are weighted
    // by alpha.
    EXPECT_EQ(icon.Image[1], 0x80FF0000u);
    // 63.75 rounds to 64, which is 0x40.
    EXPECT_EQ(icon.Image[2], 0xFF000040u);
    EXPECT_EQ(icon.Image[N * N - 1], 0xFF102030u);
}

// Against the definition, over whole blocks of source pixels (sides multiples of 32): alpha is
// the block's mean, each channel the alpha-weighted mean, both rounded half up; PNG and 32-bit
// entries, square and not, pixels of every alpha.
TEST(IcoPng, ShrinkByWholeBlocksIsTheRoundedPremultipliedMean)
{
    uint32_t seed = 12345;
    for (const auto& [w, h, png] :
         {std::tuple{64, 64, true}, std::tuple{256, 256, true}, std::tuple{96, 64, true},
          std::tuple{64, 64, false}, std::tuple{128, 32, false}}) {
        const std::vector<uint32_t> pixels = NoisyAlphaPixels(w, h, seed);
        const TIconImage icon = Decode(BuildIco({AlphaEntry(w, h, png, pixels)}));
        ASSERT_TRUE(icon.HasAlpha);
        const int bx = w / N, by = h / N;
        const uint64_t n = static_cast<uint64_t>(bx) * by;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                uint64_t sa = 0, sc[3] = {};
                for (int j = 0; j < by; ++j)
                    for (int i = 0; i < bx; ++i) {
                        const uint32_t p = pixels[static_cast<size_t>((y * by + j) * w + x * bx + i)];
                        sa += p >> 24;
                        for (int c = 0; c < 3; ++c)
                            sc[c] += ((p >> (16 - 8 * c)) & 0xFF) * (p >> 24);
                    }
                const uint32_t want = RoundedMean(sa, sc, n);
                ASSERT_EQ(icon.Image[y * N + x], want)
                    << w << "x" << h << (png ? " PNG" : " 32-bit") << " at " << x << "," << y;
                ASSERT_EQ(icon.Mask[y * N + x], want >> 24 == 0);
            }
    }
}

// Against the definition where the sides are no multiples of 32: destination pixel (x, y) covers
// source columns x * w / 32 to (x + 1) * w / 32 and rows likewise, each source pixel weighed by
// the part of it covered; alpha is the weighted mean, each channel the alpha-weighted mean,
// both rounded half up.
TEST(IcoPng, UnevenShrinkIsTheCoverageWeightedMean)
{
    uint32_t seed = 777;
    // The part of source cell i (32 units wide) inside destination cell d (size units wide).
    const auto cover = [](int d, int i, int size) {
        const int64_t lo = int64_t{d} * size, hi = lo + size;
        return std::max<int64_t>(0, std::min<int64_t>(hi, (i + 1) * 32) - std::max<int64_t>(lo, i * 32));
    };
    for (const auto& [w, h, png] :
         {std::tuple{48, 48, true}, std::tuple{40, 72, true}, std::tuple{48, 48, false},
          std::tuple{33, 100, false}, std::tuple{64, 47, false}}) {
        const std::vector<uint32_t> pixels = NoisyAlphaPixels(w, h, seed);
        const TIconImage icon = Decode(BuildIco({AlphaEntry(w, h, png, pixels)}));
        ASSERT_TRUE(icon.HasAlpha);
        const uint64_t n = static_cast<uint64_t>(w) * h;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                uint64_t sa = 0, sc[3] = {};
                for (int j = 0; j < h; ++j)
                    for (int i = 0; i < w; ++i) {
                        const uint64_t weight = static_cast<uint64_t>(cover(x, i, w) * cover(y, j, h));
                        const uint32_t p = pixels[static_cast<size_t>(j * w + i)];
                        sa += (p >> 24) * weight;
                        for (int c = 0; c < 3; ++c)
                            sc[c] += ((p >> (16 - 8 * c)) & 0xFF) * (p >> 24) * weight;
                    }
                const uint32_t want = RoundedMean(sa, sc, n);
                ASSERT_EQ(icon.Image[y * N + x], want)
                    << w << "x" << h << (png ? " PNG" : " 32-bit") << " at " << x << "," << y;
            }
    }
}

TEST(IcoPng, UnevenShrinkWeighsPartlyCoveredPixels)
{
    // 48 to 32: destination (0, 0) covers source (0, 0) whole, half of (1, 0) and (0, 1) and a
    // quarter of (1, 1): weights 4, 2, 2, 1 of 9. A blue of 255 at (0, 0) alone gives 113.3.
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 255));
    image.setPixel(0, 0, qRgba(0, 0, 255, 255));
    image.setPixel(1, 1, qRgba(0, 0, 0, 0));
    const TIconImage icon = Decode(BuildIco({PngEntry(48, 48, Png(image))}));
    // Alpha: 255 * 8 / 9 = 226.7; blue among the covered alpha: 255 * 4 / 8.
    EXPECT_EQ(icon.Image[0], 0xE3000080u);
    EXPECT_EQ(icon.Image[1], 0xE3000000u); // the clear pixel's other quarter
    // Destination (2, 0) covers source columns 3 to 4.5, clear of the transparent pixel at column
    // 1.
    EXPECT_EQ(icon.Image[2], 0xFF000000u);
}

TEST(IcoScale, MaskedImagesUseNearestNeighbour)
{
    // One size that doubles, one that shrinks, and one that does not divide evenly into 32.
    for (int size : {16, 48, 20}) {
        IconEntry e;
        e.Width = e.Height = size;
        e.BitCount = 8;
        // A grey ramp gives each index its own colour, so a wrongly sampled pixel shows up.
        for (int i = 0; i < 256; ++i)
            e.Palette.push_back(static_cast<uint32_t>(i * 0x010101));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                e.Pixels.push_back(static_cast<uint32_t>((x * 5 + y * 11) % 256));
                e.Mask.push_back(MaskAt(x, y));
            }
        const TIconImage icon = Decode(BuildIco({e}));
        ASSERT_FALSE(icon.HasAlpha);
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                // Rounds down: at size 48, x = 1 samples column 1 and x = 2 column 3; at size 20
                // they sample columns 0 and 1.
                const int sx = x * size / N, sy = y * size / N;
                EXPECT_EQ(icon.Image[y * N + x] & 0xFFFFFF, e.Palette[e.Pixels[sy * size + sx]]) << size;
                EXPECT_EQ(icon.Mask[y * N + x], MaskAt(sx, sy)) << size;
            }
    }
}

TEST(IcoScale, SmallAlphaImageIsEnlargedByNearestNeighbour)
{
    IconEntry e = SolidEntry(16, 16, 32, 0x40112233);
    e.Pixels[17] = 0xFF445566; // (1, 1) covers (2..3, 2..3)
    const TIconImage icon = Decode(BuildIco({e}));
    ASSERT_TRUE(icon.HasAlpha);
    EXPECT_EQ(icon.Image[0], 0x40112233u);
    // Column 3, row 2 lies in the 2 x 2 block of source (1, 1); (4, 4) below already belongs to
    // source (2, 2).
    EXPECT_EQ(icon.Image[2 * N + 3], 0xFF445566u);
    EXPECT_EQ(icon.Image[4 * N + 4], 0x40112233u);
}

TEST(IcoChoice, PicksTheImageToDraw)
{
    struct Spec {
        int W, H, Bits;
        // These go to the entry's directory fields, apart from the real size and depth, so that
        // directory and image can disagree.
        int DirW = -1, DirH = -1, DirBits = -1;
    };
    struct Case {
        const char* What;
        std::vector<Spec> Entries;
        size_t Expected;
    };
    // An exact size wins, then the greater depth, then the earlier entry. Without an exact size
    // the smallest larger image wins, or failing that the largest smaller one; size goes before
    // depth, so 24 x 24 at 4 bits beats 20 x 20 at 24.
    const std::vector<Case> cases = {
        {"exact size beats a deeper larger one", {{16, 16, 8}, {32, 32, 4}, {48, 48, 32}}, 1},
        {"deepest of the exact size", {{32, 32, 4}, {32, 32, 8}, {32, 32, 1}}, 1},
        {"first of equal exact ones", {{32, 32, 8}, {32, 32, 8}}, 0},
        {"smallest larger one", {{16, 16, 8}, {64, 64, 8}, {48, 48, 4}, {256, 256, 8}}, 2},
        {"largest when all are smaller", {{16, 16, 8}, {24, 24, 4}, {20, 20, 24}}, 1},
        {"bit count from the image, not the directory", {{32, 32, 4, -1, -1, 32}, {32, 32, 8, -1, -1, 1}}, 1},
        {"size from the image, not the directory", {{16, 16, 8, 32, 32}, {48, 48, 4, 16, 16}}, 1},
    };
    for (const Case& c : cases) {
        std::vector<IconEntry> entries;
        for (size_t i = 0; i < c.Entries.size(); ++i) {
            const Spec& s = c.Entries[i];
            // Each entry gets a colour from its index, 0x010101 for the first and 0x020202 for the
            // second, so one decoded pixel tells which was chosen.
            IconEntry e = SolidEntry(s.W, s.H, s.Bits, 0x010101u * static_cast<uint32_t>(i + 1));
            e.DirWidth = s.DirW;
            e.DirHeight = s.DirH;
            e.DirBitCount = s.DirBits;
            entries.push_back(e);
        }
        const TIconImage icon = Decode(BuildIco(entries));
        const uint32_t colour = 0x010101u * static_cast<uint32_t>(c.Expected + 1);
        EXPECT_EQ(icon.Image[0] & 0xFFFFFF, colour) << c.What;
    }
}

TEST(IcoChoice, PngEntryCountsAsThirtyTwoBits)
{
    QImage image(N, N, QImage::Format_ARGB32);
    image.fill(qRgba(1, 2, 3, 255));
    // The sizes are equal, so depth decides. The PNG stands in the middle, so taking simply the
    // first or last entry would fail.
    const std::vector<IconEntry> entries = {SolidEntry(N, N, 24, 0xFFFFFF), PngEntry(N, N, Png(image)),
                                            SolidEntry(N, N, 8, 0xFFFFFF)};
    const TIconImage icon = Decode(BuildIco(entries));
    EXPECT_TRUE(icon.HasAlpha);
    EXPECT_EQ(icon.Image[0], 0xFF010203u);
}

TEST(IcoDecode, ThirtyTwoBitImageWithoutMaskIsAccepted)
{
    IconEntry e = SolidEntry(N, N, 32, 0x00ABCDEF); // alpha all zero and no mask: opaque
    // Accepted at 32 bits; a 4-bit entry without its mask is refused in the malformed-file test
    // below.
    e.WriteMask = false;
    const std::vector<uint32_t> drawn = DrawOnSilver(Decode(BuildIco({e})));
    EXPECT_EQ(drawn[0], 0xFFABCDEFu);
}

TEST(IcoDecode, EveryTruncationIsRejected)
{
    const auto file = BuildIco({SolidEntry(16, 16, 4, 0xFF), SolidEntry(N, N, 8, 0xFF00)});
    // The whole file must decode first, or the failures below would prove nothing about the cuts.
    EXPECT_NO_THROW(Decode(file));
    // Runs from the empty file to one byte short of the whole, through header, directory and image
    // data.
    for (size_t n = 0; n < file.size(); ++n) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_THROW(Decode(cut), EInvalidGraphic) << n;
    }
}

TEST(IcoDecode, RejectsCursorsAndMalformedFiles)
{
    const IconEntry good = SolidEntry(N, N, 4, 0xFF);
    EXPECT_THROW(Decode(BuildIco({good}, 2)), EInvalidGraphic) << "cursor";
    EXPECT_THROW(Decode(BuildIco({good}, 0)), EInvalidGraphic) << "type 0";
    EXPECT_THROW(Decode(BuildIco({})), EInvalidGraphic) << "no images";

    // Directory entry at 6: bytes in resource at 14, offset at 18; the image header at 22.
    struct Patch {
        const char* What;
        size_t At;
        uint32_t Value;
    };
    // Offset 6 falls inside the 22 bytes of header and directory. The height field of an icon
    // image counts the mask rows too, so 80000 stands for 40000 rows of image.
    const Patch patches[] = {
        {"reserved word set", 0, 1},
        {"image past the end", 18, 100000},
        {"image inside the directory", 18, 6},
        {"image size past the end", 14, 100000},
        {"empty image", 14, 0},
        {"image width zero", 22 + 4, 0},
        {"image width past the cap", 22 + 4, 40000},
        {"image height past the cap", 22 + 8, 80000},
        {"unsupported header", 22, 64},
        {"run-length compressed image", 22 + 16, 2},
        {"bit count 2", 22 + 14, 2},
    };
    for (const Patch& p : patches) {
        // Built afresh for each patch, so that one fault at a time is tested.
        auto file = BuildIco({good});
        // The reserved word and the bit count are 16-bit fields. Writing four bytes would also
        // overwrite the file type or the compression field next to them, and the file could then
        // be refused for the wrong reason.
        const int bytes = p.At == 0 || p.At == 22 + 14 ? 2 : 4;
        for (int i = 0; i < bytes; ++i)
            file[p.At + i] = static_cast<uint8_t>(p.Value >> (8 * i));
        EXPECT_THROW(Decode(file), EInvalidGraphic) << p.What;
    }

    // At 4 bits there is no alpha to fall back on, so the mask is required.
    IconEntry noMask = good;
    noMask.WriteMask = false;
    EXPECT_THROW(Decode(BuildIco({noMask})), EInvalidGraphic) << "mask missing";
}

TEST(IcoDecode, RejectsBadPngEntries)
{
    QImage image(N, N, QImage::Format_ARGB32);
    image.fill(0);
    std::vector<uint8_t> png = Png(image);
    std::vector<uint8_t> corrupt = png;
    // The first 33 bytes, the 8-byte signature and the 25-byte header chunk, stay intact, so the
    // damage begins with the chunks after them.
    for (size_t i = 33; i < corrupt.size(); ++i)
        corrupt[i] ^= 0x5A;
    std::vector<uint8_t> huge = png;
    // PNG stores the width big-endian at bytes 16 to 19, so 00 01 00 00 is 65536.
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x00, huge[19] = 0x00; // width 65536
    // Ends right after the width, in the middle of the header chunk.
    std::vector<uint8_t> cut(png.begin(), png.begin() + 20);
    for (const auto& bytes : {corrupt, huge, cut})
        EXPECT_THROW(Decode(BuildIco({PngEntry(N, N, bytes)})), EInvalidGraphic);
}

// ---- Reading an icon file in parts ----

// What decoding gives, as one comparable string: the pixels, mask and kind, or the failure.
std::string Outcome(const std::function<TIconImage()>& decode)
{
    try {
        const TIconImage icon = decode();
        // FNV-1a of the pixels and the mask: short to print, and any changed byte changes it.
        uint64_t h = 14695981039346656037ull;
        const auto add = [&h](const void* data, size_t n) {
            for (size_t i = 0; i < n; ++i)
                h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
        };
        add(icon.Image.data(), icon.Image.size() * 4);
        add(icon.Mask.data(), icon.Mask.size());
        return (icon.HasAlpha ? "alpha " : "masked ") + std::to_string(h);
    } catch (const EInvalidGraphic& e) {
        return "failed: " + e.Message();
    }
}

// The file's images moved apart: gap bytes of noise before each one, the offsets changed to match.
std::vector<uint8_t> Spread(const std::vector<uint8_t>& file, size_t gap)
{
    const size_t count = file[4] | (file[5] << 8);
    std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(6 + 16 * count));
    uint32_t seed = 5;
    for (size_t i = 0; i < count; ++i) {
        uint32_t size = 0, offset = 0;
        std::memcpy(&size, file.data() + 6 + 16 * i + 8, 4);
        std::memcpy(&offset, file.data() + 6 + 16 * i + 12, 4);
        for (size_t k = 0; k < gap; ++k)
            out.push_back(static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24));
        const auto at = static_cast<uint32_t>(out.size());
        std::memcpy(out.data() + 6 + 16 * i + 12, &at, 4);
        out.insert(out.end(), file.begin() + offset, file.begin() + offset + size);
    }
    return out;
}

struct PartsRead {
    std::string Outcome;
    size_t Bytes = 0; // read from the file
};

// DecodeIcoInParts of file, reading it through a counter; a file that comes short after
// shortAt bytes.
PartsRead InParts(const std::vector<uint8_t>& file, size_t shortAt = SIZE_MAX)
{
    PartsRead r;
    bool cameShort = false;
    r.Outcome = Outcome([&] {
        const std::optional<TIconImage> icon =
            DecodeIcoInParts(file.size(), [&](uint64_t at, uint8_t* into, size_t n) {
                const size_t end = std::min<size_t>({file.size(), shortAt, static_cast<size_t>(at) + n});
                const size_t got = end > at ? end - static_cast<size_t>(at) : 0;
                std::memcpy(into, file.data() + at, got);
                r.Bytes += got;
                return got == n;
            });
        if (!icon) {
            cameShort = true;
            return TIconImage{};
        }
        return *icon;
    });
    if (cameShort)
        r.Outcome = "came short";
    return r;
}

// Every image of a noisy kind, so that a byte read from a part never read (zeros) would show.
IconEntry NoisyEntry(int side, int bits, uint32_t seed)
{
    IconEntry e = SolidEntry(side, side, bits, 0);
    for (uint32_t& p : e.Pixels)
        p = bits <= 8 ? (seed = seed * 1103515245u + 12345u) >> 24 & ((1u << bits) - 1)
                      : NoisyAlphaPixels(1, 1, seed)[0];
    for (uint8_t& m : e.Mask)
        m = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 31);
    if (bits <= 8)
        for (uint32_t i = 0; i < (1u << bits); ++i)
            e.Palette.push_back(NoisyAlphaPixels(1, 1, seed)[0] | 0xFF000000u);
    return e;
}

// Read in parts, every icon decodes (or fails) exactly as it does whole, reading only the start
// of the images it does not draw: the image drawn comes first or last, inside the first bytes or
// far past them, among many scattered images (read whole past a few reads), and broken files
// fail with the same reason.
TEST(IcoParts, DecodeAsTheWholeFileReadingOnlyWhatIsDrawn)
{
    uint32_t seed = 31;
    const IconEntry big = AlphaEntry(256, 256, true, NoisyAlphaPixels(256, 256, seed));
    const std::vector<uint8_t> modern =
        BuildIco({NoisyEntry(16, 4, 1), NoisyEntry(32, 32, 2), NoisyEntry(48, 8, 3), big});
    const std::vector<uint8_t> no32 =
        Spread(BuildIco({NoisyEntry(16, 8, 4), big, NoisyEntry(48, 32, 5)}), 20000);
    std::vector<IconEntry> many;
    for (uint32_t i = 0; i < 20; ++i)
        many.push_back(NoisyEntry(i == 13 ? 32 : 16, 4, 10 + i));
    const std::vector<uint8_t> scattered = Spread(BuildIco(many), 3000);
    std::vector<uint8_t> outside = modern; // the 32 x 32 image said to lie past the end
    const auto past = static_cast<uint32_t>(modern.size());
    std::memcpy(outside.data() + 6 + 16 + 12, &past, 4);
    const std::vector<uint8_t> cut(modern.begin(), modern.begin() + 20000);
    std::vector<uint8_t> cursor = modern;
    cursor[2] = 2;
    std::vector<uint8_t> text(20000, 'x');
    // An image not drawn, far past the first bytes, whose header declares two colours (in its
    // 33rd byte) and holds just those: read any less of its header and it no longer fits.
    const std::vector<uint8_t> full = BuildIconImage(NoisyEntry(16, 8, 8));
    IconEntry twoColours;
    twoColours.Width = twoColours.Height = 16;
    twoColours.DirBitCount = 8;
    twoColours.Png.assign(full.begin(), full.begin() + 40 + 8);
    twoColours.Png[32] = 2;
    twoColours.Png.insert(twoColours.Png.end(), full.begin() + 40 + 1024, full.end());
    const std::vector<uint8_t> declared = Spread(BuildIco({NoisyEntry(32, 4, 9), twoColours}), 20000);

    struct Case {
        const char* Name;
        const std::vector<uint8_t>& File;
        size_t MostBytes;  // read in parts
        const char* Drawn; // the start of the outcome: "alpha", "masked" or the failure
    } cases[] = {
        {"32 x 32 among others, 256 x 256 last", modern, 20000, "alpha"},
        {"the 48 x 48 past the first bytes", no32, 40000, "alpha"},
        {"twenty images far apart", scattered, scattered.size(), "masked"},
        {"a header read whole", declared, 60000, "masked"},
        {"the image drawn past the end", outside, 20000, "failed: Icon image lies outside the file"},
        {"cut short", cut, cut.size(), "failed: Icon image lies outside the file"},
        {"a cursor", cursor, IcoHeadBytes, "failed: Cursor files are not icons"},
        {"not an icon", text, IcoHeadBytes, "failed: Not an icon file"},
    };
    for (const Case& c : cases) {
        ASSERT_GT(c.File.size(), IcoHeadBytes) << c.Name;
        const PartsRead parts = InParts(c.File);
        const std::string whole = Outcome([&] { return Decode(c.File); });
        EXPECT_EQ(whole.rfind(c.Drawn, 0), 0u) << c.Name << ": " << whole.substr(0, 60);
        EXPECT_EQ(parts.Outcome, whole) << c.Name;
        EXPECT_LE(parts.Bytes, c.MostBytes) << c.Name;
    }
    EXPECT_EQ(InParts(modern, 10000).Outcome, "came short") << "a file shorter than it said";
    EXPECT_EQ(InParts(modern, 30000).Outcome, InParts(modern).Outcome) << "short only where nothing is read";
}

} // namespace
