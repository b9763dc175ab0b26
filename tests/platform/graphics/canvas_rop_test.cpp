// Raster operations, colour-key copy, stretching and the focus rectangle, checked pixel for pixel.
#include <gtest/gtest.h>
#include "platform/graphics/graphics.h"

namespace {

uint32_t px(const TBitmap& b, int x, int y)
{
    return b.ScanLine(y)[x];
}

void fill(TBitmap& b, uint32_t pixel)
{
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.ScanLine(y)[x] = pixel;
}

// With D = 0xAA, S = 0xCC and P = 0xF0 in every channel, bit i of each operand is the bit of index
// i of the truth table, so every channel of the result is the operation's table byte itself.
TEST(CanvasRop, EveryTernaryOperationFollowsItsTruthTable)
{
    TBitmap src(1, 1), dst(1, 1);
    fill(src, 0xCCCCCC);
    dst.Canvas()->Brush().SetColor(static_cast<TColor>(0xF0F0F0));
    for (uint32_t table = 0; table < 256; ++table) {
        fill(dst, 0xAAAAAA);
        dst.Canvas()->BitBlt(0, 0, 1, 1, src, 0, 0, table << 16);
        EXPECT_EQ(px(dst, 0, 0), table * 0x010101) << "table " << table;
    }
}

TEST(CanvasRop, NamedCodesAndPatBlt)
{
    struct Case {
        uint32_t Rop;
        uint32_t Expected; // D = 0x0000FF, S = 0x00FF0F, P (brush) = 0xFF0000 as pixels
    } cases[] = {
        {SRCCOPY, 0x00FF0F},    {SRCPAINT, 0x00FFFF},   {SRCAND, 0x00000F},    {SRCINVERT, 0x00FFF0},
        {MERGEPAINT, 0xFF00FF}, {PATCOPY, 0xFF0000},    {DSTINVERT, 0xFFFF00}, {PATINVERT, 0xFF00FF},
        {NOTSRCCOPY, 0xFF00F0}, {BLACKNESS, 0x000000},  {WHITENESS, 0xFFFFFF}, {0x00A000C9, 0x000000},
        {0x00EE0086, 0x00FFFF}, {0x008800C6, 0x00000F}, {MERGECOPY, 0x000000}, {SRCERASE, 0x00FF00},
    };
    TBitmap src(1, 1), dst(1, 1);
    fill(src, 0x00FF0F);
    dst.Canvas()->Brush().SetColor(clRed); // 0xFF0000 as a pixel
    for (const Case& c : cases) {
        fill(dst, 0x0000FF);
        dst.Canvas()->BitBlt(0, 0, 1, 1, src, 0, 0, c.Rop);
        EXPECT_EQ(px(dst, 0, 0), c.Expected) << std::hex << c.Rop;
    }
    fill(dst, 0x0000FF);
    dst.Canvas()->PatBlt(0, 0, 1, 1, PATINVERT);
    EXPECT_EQ(px(dst, 0, 0), 0xFF00FFu);
}

TEST(CanvasRop, MonochromePatternTakesBrushAndFontColours)
{
    // The pop-up's shadow: a checkerboard pattern ANDed over the screen content.
    TBitmap pattern(8, 8);
    pattern.SetMonochrome(true);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern.ScanLine(y)[x] = ((x + y) % 2 == 0) ? 0xFFFFFF : 0;
    TBitmap dst(10, 10);
    fill(dst, 0x123456);
    TCanvas& c = *dst.Canvas();
    c.Brush().SetColor(clWhite);
    c.Font().SetColor(clBlack);
    c.Brush().SetBitmap(&pattern);
    c.PatBlt(0, 0, 10, 10, 0x00A000C9);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(px(dst, x, y), (x + y) % 2 == 0 ? 0x123456u : 0u) << x << "," << y;

    // Other colours for the 1- and 0-bits, and the pattern follows the brush origin.
    c.Brush().SetColor(clRed);
    c.Font().SetColor(clBlue);
    c.SetBrushOrigin(Point(1, 0));
    c.PatBlt(0, 0, 10, 10, PATCOPY);
    EXPECT_EQ(px(dst, 1, 0), 0xFF0000u); // pattern (0, 0) is a 1-bit: brush colour red
    EXPECT_EQ(px(dst, 0, 0), 0x0000FFu); // pattern (7, 0): a 0-bit, font colour blue
}

TEST(CanvasRop, PatternAlignsToTheBoundCanvasOrigin)
{
    TBitmap pattern(2, 1);
    pattern.ScanLine(0)[0] = 0x111111;
    pattern.ScanLine(0)[1] = 0x222222;
    TBitmap surface(8, 4);
    TCanvas c;
    c.Bind(&surface, Point(3, 1), Rect(3, 1, 7, 3));
    c.Brush().SetBitmap(&pattern);
    c.FillRect(Rect(-5, -5, 50, 50));
    // Logical (0, 0) is surface (3, 1) and takes pattern column 0; the clip holds.
    EXPECT_EQ(px(surface, 3, 1), 0x111111u);
    EXPECT_EQ(px(surface, 4, 1), 0x222222u);
    EXPECT_EQ(px(surface, 6, 2), 0x222222u);
    EXPECT_EQ(px(surface, 2, 1), 0xFFFFFFu);
    EXPECT_EQ(px(surface, 7, 1), 0xFFFFFFu);
    EXPECT_EQ(px(surface, 3, 3), 0xFFFFFFu);
    EXPECT_EQ(px(surface, 3, 0), 0xFFFFFFu);
}

TEST(CanvasRop, BrushCopyKeysOnTheSourceColour)
{
    TBitmap src(4, 2);
    const uint32_t row0[] = {0xFFFFFF, 0x000080, 0xFFFFFF, 0x00FF00};
    const uint32_t row1[] = {0x102030, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    for (int x = 0; x < 4; ++x) {
        src.ScanLine(0)[x] = row0[x];
        src.ScanLine(1)[x] = row1[x];
    }
    TBitmap dst(4, 2);
    fill(dst, 0x777777);
    TCanvas& c = *dst.Canvas();
    c.Brush().SetColor(clSilver);
    c.SetCopyMode(MERGEPAINT); // plays no part
    c.BrushCopy(Rect(0, 0, 4, 2), src, Rect(0, 0, 4, 2), clWhite);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t s = y == 0 ? row0[x] : row1[x];
            EXPECT_EQ(px(dst, x, y), s == 0xFFFFFF ? 0xC0C0C0u : s) << x << "," << y;
        }
}

// Copies one for one, from anywhere in the source to anywhere on the canvas (partly off it
// too), at widths that are no multiple of four: each pixel keyed by its colour alone, the
// source's top byte left out.
TEST(CanvasRop, BrushCopyOfARunKeysEveryPixel)
{
    TBitmap src(40, 36);
    uint32_t seed = 12345;
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            src.ScanLine(y)[x] = seed % 4 == 0 ? (seed & 0xFF000000u) | 0xFFFFFF : seed;
        }
    struct Case {
        TRect Dest, Src;
    };
    for (const Case& k :
         {Case{Rect(0, 0, 32, 32), Rect(0, 0, 32, 32)}, Case{Rect(5, 3, 18, 20), Rect(7, 2, 20, 19)},
          Case{Rect(-3, -2, 30, 9), Rect(1, 20, 34, 31)}, Case{Rect(20, 25, 33, 34), Rect(0, 0, 13, 9)}}) {
        TBitmap dst(30, 30);
        fill(dst, 0x777777);
        dst.Canvas()->Brush().SetColor(clSilver);
        dst.Canvas()->BrushCopy(k.Dest, src, k.Src, clWhite);
        for (int y = 0; y < dst.Height(); ++y)
            for (int x = 0; x < dst.Width(); ++x) {
                const bool inside =
                    x >= k.Dest.Left && x < k.Dest.Right && y >= k.Dest.Top && y < k.Dest.Bottom;
                uint32_t want = 0x777777;
                if (inside) {
                    const uint32_t s =
                        src.ScanLine(k.Src.Top + y - k.Dest.Top)[k.Src.Left + x - k.Dest.Left] & 0xFFFFFF;
                    want = s == 0xFFFFFF ? 0xC0C0C0u : s;
                }
                ASSERT_EQ(px(dst, x, y), want) << k.Dest.Left << "," << k.Dest.Top << ": " << x << "," << y;
            }
    }
}

TEST(CanvasRop, BrushCopyStretchesNearestNeighbour)
{
    // A 32 x 32 rendering shrunk to 16 x 24 and grown to 40 x 40: destination pixel (x, y) shows
    // source (x * 32 / w, y * 32 / h), white turned silver.
    TBitmap src(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            src.ScanLine(y)[x] = (x + y) % 3 == 0 ? 0xFFFFFF : static_cast<uint32_t>(x << 8 | y);
    for (TSize size : {TSize{16, 24}, TSize{40, 40}}) {
        TBitmap dst(size.cx, size.cy);
        dst.Canvas()->Brush().SetColor(clSilver);
        dst.Canvas()->BrushCopy(Rect(0, 0, size.cx, size.cy), src, Rect(0, 0, 32, 32), clWhite);
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) {
                const uint32_t s = src.ScanLine(y * 32 / size.cy)[x * 32 / size.cx];
                ASSERT_EQ(px(dst, x, y), s == 0xFFFFFF ? 0xC0C0C0u : s) << size.cx << ": " << x << "," << y;
            }
    }
}

TEST(CanvasRop, StretchDrawAndCopyRectHonourTheCopyMode)
{
    TBitmap src(3, 1);
    src.ScanLine(0)[0] = 0x0000F0;
    src.ScanLine(0)[1] = 0x00F000;
    src.ScanLine(0)[2] = 0xF00000;
    TBitmap dst(7, 2);
    fill(dst, 0x0F0F0F);
    dst.Canvas()->StretchDraw(Rect(0, 0, 7, 2), src);
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(px(dst, x, 1), src.ScanLine(0)[x * 3 / 7]) << x;

    fill(dst, 0x0F0F0F);
    dst.Canvas()->SetCopyMode(SRCPAINT);
    dst.Canvas()->CopyRect(Rect(1, 0, 4, 1), *src.Canvas(), Rect(0, 0, 3, 1));
    EXPECT_EQ(px(dst, 0, 0), 0x0F0F0Fu);
    EXPECT_EQ(px(dst, 1, 0), 0x0F0FFFu);
    EXPECT_EQ(px(dst, 3, 0), 0xFF0F0Fu);
    // A mirrored destination rectangle flips the copy.
    dst.Canvas()->SetCopyMode(SRCCOPY);
    dst.Canvas()->CopyRect(Rect(3, 1, 0, 2), *src.Canvas(), Rect(0, 0, 3, 1));
    EXPECT_EQ(px(dst, 0, 1), 0xF00000u);
    EXPECT_EQ(px(dst, 2, 1), 0x0000F0u);
}

TEST(CanvasRop, CopyWithinOneBitmapReadsTheOldPixels)
{
    TBitmap b(5, 1);
    for (int x = 0; x < 5; ++x)
        b.ScanLine(0)[x] = static_cast<uint32_t>(x);
    b.Canvas()->CopyRect(Rect(1, 0, 5, 1), *b.Canvas(), Rect(0, 0, 4, 1));
    for (int x = 1; x < 5; ++x)
        EXPECT_EQ(px(b, x, 0), static_cast<uint32_t>(x - 1));
}

TEST(CanvasRop, MonochromeSourceAndDestination)
{
    TBitmap mono(2, 1);
    mono.SetMonochrome(true);
    mono.ScanLine(0)[0] = 0xFFFFFF;
    mono.ScanLine(0)[1] = 0;
    TBitmap dst(2, 1);
    dst.Canvas()->Brush().SetColor(clRed);
    dst.Canvas()->Font().SetColor(clLime);
    dst.Canvas()->BitBlt(0, 0, 2, 1, mono, 0, 0, SRCCOPY);
    EXPECT_EQ(px(dst, 0, 0), 0xFF0000u); // 1-bit: background (brush) colour
    EXPECT_EQ(px(dst, 1, 0), 0x00FF00u); // 0-bit: text (font) colour
    // Drawn as a graphic, a monochrome bitmap shows as stored.
    dst.Canvas()->Draw(0, 0, mono);
    EXPECT_EQ(px(dst, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(px(dst, 1, 0), 0u);

    // Whatever is drawn on a monochrome bitmap ends up black or white.
    mono.Canvas()->Brush().SetColor(clSilver);
    mono.Canvas()->FillRect(Rect(0, 0, 1, 1));
    mono.Canvas()->Brush().SetColor(clNavy);
    mono.Canvas()->FillRect(Rect(1, 0, 2, 1));
    EXPECT_EQ(px(mono, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(px(mono, 1, 0), 0u);
}

TEST(CanvasRop, DrawFocusRectInvertsAlternatePixelsAndTwiceRestores)
{
    TBitmap b(12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            b.ScanLine(y)[x] = static_cast<uint32_t>(x * 20 + y * 3000);
    const TBitmap before = b;
    const TRect r = Rect(2, 1, 10, 8);
    b.Canvas()->DrawFocusRect(r);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool onFrame = r.Contains(Point(x, y)) &&
                                 (x == r.Left || x == r.Right - 1 || y == r.Top || y == r.Bottom - 1);
            const bool inverted = onFrame && (x - r.Left + y - r.Top) % 2 == 0;
            ASSERT_EQ(px(b, x, y), inverted ? px(before, x, y) ^ 0xFFFFFF : px(before, x, y))
                << x << "," << y;
        }
    b.Canvas()->DrawFocusRect(r);
    for (int y = 0; y < 9; ++y)
        ASSERT_TRUE(std::equal(b.ScanLine(y), b.ScanLine(y) + 12, before.ScanLine(y)));
    // Degenerate rectangles (one row, one column) restore as well.
    for (TRect thin : {Rect(0, 0, 12, 1), Rect(5, 0, 6, 9), Rect(3, 3, 4, 4)}) {
        b.Canvas()->DrawFocusRect(thin);
        b.Canvas()->DrawFocusRect(thin);
        for (int y = 0; y < 9; ++y)
            ASSERT_TRUE(std::equal(b.ScanLine(y), b.ScanLine(y) + 12, before.ScanLine(y)));
    }
}

} // namespace
