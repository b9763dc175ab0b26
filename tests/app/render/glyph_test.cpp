// The glyph pipeline against files worked out by hand: every expected pixel below comes from the
// icon's own description (palette, mask, alpha) and the rules of the rendering (silver ground,
// AND then XOR, straight alpha over silver rounded to nearest, nearest-neighbour scaling, white
// turned silver, bottom-left pixel white), and every expected file is laid out here byte by byte.
#include "app/render/glyph.h"
#include "support/iconfactory.h"

#include <QBuffer>
#include <QImage>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <thread>

using iconfactory::BuildIco;
using iconfactory::IconEntry;

namespace {

constexpr uint32_t Silver = 0xC0C0C0, White = 0xFFFFFF;
using PixelFn = std::function<uint32_t(int x, int y)>; // 0xRRGGBB

// A 24-bit bottom-up BMP file: file header, BITMAPINFOHEADER, rows of B, G, R padded to 4 bytes.
std::vector<uint8_t> Bmp24(int w, int h, const PixelFn& rgb)
{
    const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b;
    auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    b.push_back('B');
    b.push_back('M');
    u32(54 + row * h); // file size
    u32(0);            // reserved
    u32(54);           // pixel data offset
    u32(40);
    u32(w);
    u32(h);
    u16(1);  // planes
    u16(24); // bits
    u32(0);  // BI_RGB
    u32(row * h);
    u32(0);
    u32(0);
    u32(0);
    u32(0); // resolution, colours used, important
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = rgb(x, y);
            b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
        b.resize(b.size() + (row - static_cast<uint32_t>(w) * 3), 0);
    }
    return b;
}

// The glyph file of a 32 x 32 rendering at w x h.
std::vector<uint8_t> ExpectedGlyphFile(const PixelFn& rendering, int w, int h)
{
    return Bmp24(w, h, [&](int x, int y) {
        if (x == 0 && y == h - 1)
            return White;
        const uint32_t c = rendering(x * 32 / w, y * 32 / h);
        return c == White ? Silver : c;
    });
}

uint32_t OverSilver(uint32_t rgb, uint32_t a)
{
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const uint32_t s = (rgb >> shift) & 0xFF;
        out |= ((s * a + 0xC0 * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

TIcon Load(const std::vector<uint8_t>& file)
{
    TIcon icon;
    icon.LoadFromBytes(file);
    return icon;
}

// 1 bit: black and white, the right quarter masked; white under the mask inverts silver.
uint32_t OneBitIndex(int x, int y)
{
    return (x + y) % 3 == 0;
}
bool OneBitMask(int x, int)
{
    return x >= 24;
}
uint32_t OneBitRendering(int x, int y)
{
    const uint32_t c = OneBitIndex(x, y) ? White : 0;
    return OneBitMask(x, y) ? Silver ^ c : c;
}

// 4 bits: the standard sixteen colours (white among them), a diagonal of masked pixels that
// invert silver, and masked bottom rows.
const std::vector<uint32_t> Vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
uint32_t FourBitIndex(int x, int y)
{
    return static_cast<uint32_t>(x + 3 * y) % 16;
}
bool FourBitMask(int x, int y)
{
    return (x + y) % 7 == 0 || y >= 28;
}
uint32_t FourBitRendering(int x, int y)
{
    const uint32_t c = Vga[FourBitIndex(x, y)];
    return FourBitMask(x, y) ? Silver ^ c : c;
}

// 32 bits with alpha: four bands of alpha 0, 255, 128 and 64 over white and a blue.
uint32_t AlphaOf(int x)
{
    return std::vector<uint32_t>{0, 255, 128, 64}[x / 8];
}
uint32_t AlphaColour(int, int y)
{
    return y < 16 ? White : 0x2080E0;
}
uint32_t AlphaRendering(int x, int y)
{
    return OverSilver(AlphaColour(x, y), AlphaOf(x));
}

// PNG: opaque left half with a white corner, transparent top right, alpha 100 bottom right.
uint32_t PngAlpha(int x, int y)
{
    return x < 16 ? 255 : y < 16 ? 0 : 100;
}
uint32_t PngColour(int x, int y)
{
    if (x < 4 && y < 4)
        return White;
    return (static_cast<uint32_t>(x * 8) << 16) | (static_cast<uint32_t>(y * 8) << 8) | 0x40;
}
uint32_t PngRendering(int x, int y)
{
    return OverSilver(PngColour(x, y), PngAlpha(x, y));
}

template <class F> std::vector<uint32_t> Grid(F f)
{
    std::vector<uint32_t> v;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            v.push_back(static_cast<uint32_t>(f(x, y)));
    return v;
}

std::vector<uint8_t> MaskedIcon(int bits, const std::vector<uint32_t>& colours, uint32_t (*index)(int, int),
                                bool (*masked)(int, int))
{
    IconEntry e;
    e.BitCount = bits;
    for (uint32_t c : colours)
        e.Palette.push_back(0xFF000000 | c);
    e.Pixels = Grid(index);
    for (uint32_t m : Grid(masked))
        e.Mask.push_back(static_cast<uint8_t>(m));
    return BuildIco({e});
}

std::vector<uint8_t> OneBitIcon()
{
    return MaskedIcon(1, {0x000000, White}, OneBitIndex, OneBitMask);
}
std::vector<uint8_t> FourBitIcon()
{
    return MaskedIcon(4, Vga, FourBitIndex, FourBitMask);
}

std::vector<uint8_t> AlphaIcon()
{
    IconEntry e;
    e.BitCount = 32;
    e.Pixels = Grid([](int x, int y) { return (AlphaOf(x) << 24) | AlphaColour(x, y); });
    return BuildIco({e});
}

std::vector<uint8_t> PngIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, (PngAlpha(x, y) << 24) | PngColour(x, y));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return BuildIco({iconfactory::PngEntry(32, 32, std::vector<uint8_t>(bytes.begin(), bytes.end()))});
}

struct Case {
    const char* Name;
    std::vector<uint8_t> (*File)();
    uint32_t (*Rendering)(int, int);
};

const Case Cases[] = {
    {"1-bit with mask", OneBitIcon, OneBitRendering},
    {"4-bit with mask", FourBitIcon, FourBitRendering},
    {"32-bit alpha", AlphaIcon, AlphaRendering},
    {"PNG entry", PngIcon, PngRendering},
};

const TSize Sizes[] = {{32, 32}, {16, 24}, {1, 1}};

} // namespace

TEST(GlyphFile, MatchesTheHandWorkedFileForEachIconAndSize)
{
    for (const Case& c : Cases) {
        const TIcon icon = Load(c.File());
        for (const TSize s : Sizes) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(s.cx) + " x " + std::to_string(s.cy));
            EXPECT_EQ(GlyphFileBytes(RenderIconGlyph(icon, s.cx, s.cy)),
                      ExpectedGlyphFile(c.Rendering, s.cx, s.cy));
        }
    }
}

// The main window keeps one render bitmap and one surface and resizes the glyph between
// renderings; what it writes must not depend on what was rendered before.
TEST(GlyphSteps, SharedBitmapsGiveTheSameFilesAsFreshOnes)
{
    TBitmap render, surface;
    for (const TSize s : {TSize{32, 32}, TSize{16, 24}, TSize{1, 1}, TSize{32, 32}}) {
        for (const Case& c : Cases) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(s.cx) + " x " + std::to_string(s.cy));
            RenderOnSilver(render, Load(c.File()));
            ScaleIntoSurface(surface, render, s.cx, s.cy);
            const TBitmap glyph = MakeGlyph(surface, s.cx, s.cy);
            EXPECT_EQ(GlyphFileBytes(glyph), ExpectedGlyphFile(c.Rendering, s.cx, s.cy));
            // What each rendering leaves behind for the main window.
            EXPECT_EQ(surface.Width(), 32);
            EXPECT_EQ(surface.Height(), 32);
            EXPECT_EQ(surface.Canvas()->Brush().Color(), clSilver);
            EXPECT_EQ(surface.Canvas()->CopyMode(), MERGEPAINT);
            EXPECT_EQ(surface.Canvas()->Pixel(0, s.cy - 1), clWhite);
        }
    }
}

TEST(GlyphSteps, SurfaceOutsideTheGlyphIsSilverAndTheClipboardSqueezesItAll)
{
    TBitmap render, surface;
    RenderOnSilver(render, Load(FourBitIcon()));
    ScaleIntoSurface(surface, render, 16, 24);
    MakeGlyph(surface, 16, 24);
    const auto surfacePixel = [](int x, int y) -> uint32_t {
        if (x >= 16 || y >= 24)
            return Silver;
        if (x == 0 && y == 23)
            return White;
        const uint32_t c = FourBitRendering(x * 2, y * 4 / 3);
        return c == White ? Silver : c;
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(static_cast<uint32_t>(surface.Canvas()->Pixel(x, y)), PixelToColor(surfacePixel(x, y)))
                << x << "," << y;
    const TBitmap clip = ClipboardBitmap(surface, 16, 24);
    EXPECT_EQ(clip.SaveToBytes(),
              Bmp24(16, 24, [&](int x, int y) { return surfacePixel(x * 2, y * 4 / 3); }));
}

TEST(GlyphSteps, BitmapsDrawAtTheirOwnSizeOnSilver)
{
    TBitmap large(48, 40), small(10, 8);
    for (TBitmap* b : {&large, &small})
        for (int y = 0; y < b->Height(); ++y)
            for (int x = 0; x < b->Width(); ++x)
                b->ScanLine(y)[x] = static_cast<uint32_t>((x * 5) << 16 | (y * 6) << 8 | 0x11);
    TBitmap render;
    RenderOnSilver(render, large);
    ASSERT_EQ(render.Width(), 32);
    ASSERT_EQ(render.Height(), 32);
    EXPECT_EQ(render.SaveToBytes(),
              Bmp24(32, 32, [](int x, int y) { return uint32_t((x * 5) << 16 | (y * 6) << 8 | 0x11); }));
    RenderOnSilver(render, small);
    EXPECT_EQ(render.SaveToBytes(), Bmp24(32, 32, [](int x, int y) {
                  return x < 10 && y < 8 ? uint32_t((x * 5) << 16 | (y * 6) << 8 | 0x11) : Silver;
              }));
}

TEST(GlyphSteps, GlyphSidesOutsideOneToThirtyTwoAreRefused)
{
    TBitmap render, surface;
    RenderOnSilver(render, Load(OneBitIcon()));
    for (const TSize s : {TSize{0, 5}, TSize{5, 0}, TSize{33, 1}, TSize{1, 33}, TSize{-1, -1}}) {
        EXPECT_THROW(ScaleIntoSurface(surface, render, s.cx, s.cy), Exception);
        EXPECT_THROW(MakeGlyph(surface, s.cx, s.cy), Exception);
        EXPECT_THROW(RenderIconGlyph(Load(OneBitIcon()), s.cx, s.cy), Exception);
    }
}

// The converter renders on many threads at once; nothing may be shared between renderings.
TEST(GlyphFile, RenderingOnSeveralThreadsAtOnceGivesTheSameFiles)
{
    std::vector<TIcon> icons;
    for (const Case& c : Cases)
        icons.push_back(Load(c.File()));
    std::vector<std::vector<uint8_t>> expected;
    for (const TIcon& icon : icons)
        expected.push_back(GlyphFileBytes(RenderIconGlyph(icon, 16, 24)));
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const size_t i = static_cast<size_t>(round + t) % icons.size();
                mismatches[static_cast<size_t>(t)] +=
                    GlyphFileBytes(RenderIconGlyph(icons[i], 16, 24)) != expected[i];
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST(GlyphFile, SeveralSizesFromOneRenderingMatchTheHandWorkedFiles)
{
    const std::vector<TSize> sizes = {{16, 16}, {24, 24}, {32, 32}, {1, 1}, {7, 30}};
    for (const Case& c : Cases) {
        const std::vector<TBitmap> glyphs = RenderIconGlyphs(Load(c.File()), sizes);
        ASSERT_EQ(glyphs.size(), sizes.size());
        for (size_t i = 0; i < sizes.size(); ++i)
            EXPECT_EQ(GlyphFileBytes(glyphs[i]), ExpectedGlyphFile(c.Rendering, sizes[i].cx, sizes[i].cy))
                << c.Name << " at " << sizes[i].cx << " x " << sizes[i].cy;
    }
    EXPECT_THROW(RenderIconGlyphs(Load(OneBitIcon()), {{16, 16}, {33, 16}}), Exception);
}

namespace {

// Glyphs and what is expected of them, as rows of letters: S silver, W white, R red, B black,
// G the shadow grey, H the highlight (both count as figure in a glyph), h the highlight and #
// the shadow in a disabled glyph, . silver there.
TBitmap FromRows(const std::vector<std::string>& rows)
{
    const std::map<char, uint32_t> colour = {{'S', Silver},   {'.', Silver},   {'W', White},
                                             {'R', 0xFF0000}, {'B', 0x000000}, {'G', 0x808080},
                                             {'#', 0x808080}, {'H', 0xFFFBF0}, {'h', 0xFFFBF0}};
    TBitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            b.ScanLine(static_cast<int>(y))[x] = colour.at(rows[y][x]);
    return b;
}

// Figure pixels on every edge and in two corners; white inside the glyph and in its bottom-left
// corner; a figure pixel on a shifted one's place, where the shadow wins.
const std::vector<std::string> EdgeGlyph = {
    "RSSSSB", //
    "SBSWSS", //
    "BSRRSS", //
    "SSSSSR", //
    "WSGSHS", //
};
const std::vector<std::string> EdgeGlyphDisabled = {
    "#....#", //
    ".#....", //
    "#.##..", //
    ".h.hh#", //
    "..#.#.", //
};

} // namespace

TEST(GlyphStates, DisabledGlyphIsTheShadowedFigureOverItsHighlightMovedRightAndDown)
{
    EXPECT_EQ(DisabledGlyph(FromRows(EdgeGlyph)).SaveToBytes(), FromRows(EdgeGlyphDisabled).SaveToBytes());
    EXPECT_EQ(DisabledGlyph(FromRows({"SW", "WS"})).SaveToBytes(), FromRows({"..", ".."}).SaveToBytes());
}

TEST(GlyphStates, StripHoldsUpDisabledClickedAndDownInTurn)
{
    for (int states = 1; states <= 4; ++states) {
        std::vector<std::string> expected(EdgeGlyph.size());
        for (size_t y = 0; y < expected.size(); ++y)
            for (int s = 0; s < states; ++s)
                expected[y] += s == 1 ? EdgeGlyphDisabled[y] : EdgeGlyph[y];
        const TBitmap strip = GlyphStrip(FromRows(EdgeGlyph), states);
        EXPECT_EQ(strip.SaveToBytes(), FromRows(expected).SaveToBytes()) << states;
        EXPECT_EQ(strip.ScanLine(strip.Height() - 1)[0], White) << "the transparent colour stays";
    }
    for (const int states : {0, 5, -1})
        EXPECT_THROW(GlyphStrip(FromRows(EdgeGlyph), states), Exception) << states;
}

TEST(GlyphSheet, GlyphsOfOneSizeSideBySideInTheirOrder)
{
    const TBitmap a = FromRows({"RS", "WB"}), b = FromRows({"BB", "WR"}), c = FromRows({"GH", "WS"});
    EXPECT_EQ(GlyphSheet({&a, &b, &c, &a}).SaveToBytes(), FromRows({"RSBBGHRS", "WBWRWSWB"}).SaveToBytes());
    EXPECT_EQ(GlyphSheet({&b}).SaveToBytes(), b.SaveToBytes());
    const TBitmap other = FromRows({"RSS", "WBB"}), row(32, 1);
    EXPECT_THROW(GlyphSheet({&a, &other}), Exception);
    EXPECT_THROW(GlyphSheet({}), Exception);
    EXPECT_EQ(GlyphSheet(std::vector<const TBitmap*>(1024, &row)).Width(), 32768);
    EXPECT_THROW(GlyphSheet(std::vector<const TBitmap*>(1025, &row)), Exception);
}
