// Shapes, lines and pixels on a canvas, and the binding of a canvas to a surface.
#include <gtest/gtest.h>
#include <climits>
#include "platform/graphics/graphics.h"

namespace {

// Turns a bitmap into one string per row, top row first, so that a failed comparison shows the
// shape. Colours other than white, black and red become '?', which no expected picture contains.
// Pixels nobody drew show as '.', since a new bitmap is white.
std::vector<std::string> picture(const TBitmap& b)
{
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string s;
        for (int x = 0; x < b.Width(); ++x) {
            const uint32_t p = b.ScanLine(y)[x];
            s += p == 0xFFFFFF ? '.' : p == 0 ? '#' : p == 0xFF0000 ? 'r' : '?';
        }
        rows.push_back(s);
    }
    return rows;
}

TEST(CanvasShape, RectangleFramesWithThePenAndFillsWithTheBrush)
{
    TBitmap b(7, 5);
    TCanvas& c = *b.Canvas();
    c.Brush().SetColor(clRed);
    c.Rectangle(1, 1, 6, 5);
    // Right and bottom are exclusive: column 6 stays white.
    EXPECT_EQ(picture(b), (std::vector<std::string>{".......", ".#####.", ".#rrr#.", ".#rrr#.", ".#####."}));

    // Clear brush: the inside is left alone. Clear pen: the brush fills the whole rectangle.
    TBitmap b2(5, 4);
    b2.Canvas()->Brush().SetStyle(bsClear);
    b2.Canvas()->Rectangle(0, 0, 5, 4);
    EXPECT_EQ(picture(b2), (std::vector<std::string>{"#####", "#...#", "#...#", "#####"}));
    b2.Canvas()->Pen().SetStyle(psClear);
    // Setting a colour also makes the clear brush solid again: no style is set here, yet the fill
    // is expected.
    b2.Canvas()->Brush().SetColor(clRed);
    b2.Canvas()->Rectangle(0, 0, 5, 4);
    EXPECT_EQ(picture(b2), (std::vector<std::string>{"rrrrr", "rrrrr", "rrrrr", "rrrrr"}));
}

TEST(CanvasShape, WidePenIsCentredOnTheOutline)
{
    TBitmap b(8, 8);
    TCanvas& c = *b.Canvas();
    c.Pen().SetWidth(2);
    c.Brush().SetStyle(bsClear);
    // The outline runs along columns and rows 2 and 6. A pen two wide covers each of these and the
    // one before it, so columns 1-2 and 5-6 are painted and the frame reaches one pixel outside
    // the rectangle at the left and top.
    c.Rectangle(2, 2, 7, 7);
    EXPECT_EQ(picture(b), (std::vector<std::string>{"........", ".######.", ".######.", ".##..##.",
                                                    ".##..##.", ".######.", ".######.", "........"}));
}

TEST(CanvasShape, EllipseOutlineAndFillStayInsideTheBounds)
{
    TBitmap b(13, 9);
    TCanvas& c = *b.Canvas();
    c.Brush().SetColor(clRed);
    c.Ellipse(1, 1, 12, 8);
    // The region of the same box serves as the measure: a pixel is painted exactly when the region
    // contains it.
    const TRegion outer = TRegion::Ellipse(Rect(1, 1, 12, 8));
    int fill = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) {
            const uint32_t p = b.ScanLine(y)[x];
            ASSERT_EQ(p != 0xFFFFFF, outer.Contains(x, y)) << x << "," << y;
            // Mirror symmetry about both axes of the box.
            ASSERT_EQ(p, b.ScanLine(y)[12 - x]);
            // The box covers columns 1 to 11 and rows 1 to 7, so its centre is (6, 4) and the
            // mirror of (x, y) is 12 - x or 8 - y.
            ASSERT_EQ(p, b.ScanLine(8 - y)[x]);
            // A filled pixel has passed the region check above, so it lies within the box and its
            // four neighbours are still on the bitmap.
            if (p == 0xFF0000) {
                ++fill;
                // The outline closes: no filled pixel touches the outside.
                for (TPoint n : {Point(x - 1, y), Point(x + 1, y), Point(x, y - 1), Point(x, y + 1)})
                    ASSERT_NE(b.ScanLine(n.Y)[n.X], 0xFFFFFFu) << x << "," << y;
            }
        }
    // Without this the neighbour check would also pass for an ellipse that was never filled.
    EXPECT_GT(fill, 20);
    // The extreme points of the ellipse are on its box's edges.
    EXPECT_EQ(b.ScanLine(1)[6], 0u);
    EXPECT_EQ(b.ScanLine(7)[6], 0u);
    EXPECT_EQ(b.ScanLine(4)[1], 0u);
    EXPECT_EQ(b.ScanLine(4)[11], 0u);
}

TEST(CanvasShape, LinesLeaveOutTheirEndPoint)
{
    TBitmap b(6, 4);
    TCanvas& c = *b.Canvas();
    c.MoveTo(0, 0);
    c.LineTo(5, 0);
    c.MoveTo(0, 1);
    // Falls two rows in three columns: (0, 1), then (1, 2) and (2, 2) after rounding 1.67 and
    // 2.33. The end (3, 3) stays white.
    c.LineTo(3, 3);
    EXPECT_EQ(picture(b), (std::vector<std::string>{"#####.", "#.....", ".##...", "......"}));
    // The pen still moves to the unpainted end point, so a following segment starts there and
    // paints it once.
    EXPECT_EQ(c.PenPos(), Point(3, 3));

    // An exclusive-or pen inverts each pixel once, also where two segments meet.
    TBitmap x(5, 5);
    x.Canvas()->Pen().SetMode(pmXor);
    x.Canvas()->Pen().SetColor(clWhite);
    x.Canvas()->Brush().SetStyle(bsClear);
    const TPoint square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    // White exclusive-or white gives black, and a second pass would give white again, so a corner
    // drawn by both its edges would show as '.'. The left column comes from the closing edge, from
    // the last point back to the first.
    x.Canvas()->Polygon(square, 4);
    EXPECT_EQ(picture(x)[0], "#####");
    EXPECT_EQ(picture(x)[2], "#...#");
}

TEST(CanvasShape, DottedPenLeavesGapsOrFillsThemWhenOpaque)
{
    TBitmap b(12, 2);
    TCanvas& c = *b.Canvas();
    c.Pen().SetStyle(psDot);
    c.SetBackgroundMode(bmTransparent);
    c.MoveTo(0, 0);
    c.LineTo(12, 0);
    // Twelve pixels hold two periods of three on and three off.
    EXPECT_EQ(picture(b)[0], "###...###...");
    c.Brush().SetColor(clRed); // resets the mode: opaque for a solid brush
    EXPECT_EQ(c.BackgroundMode(), bmOpaque);
    c.MoveTo(0, 1);
    c.LineTo(12, 1);
    EXPECT_EQ(picture(b)[1], "###rrr###rrr");
}

TEST(CanvasShape, PixelsAndClipOfABoundCanvas)
{
    TBitmap surface(10, 10);
    TCanvas c;
    EXPECT_EQ(c.Pixel(0, 0), -1);
    c.SetPixel(0, 0, clBlack); // unbound: nothing happens
    // The origin and the clip are given in surface coordinates, while drawing calls use logical
    // ones: logical (0, 0) is surface (2, 3).
    c.Bind(&surface, Point(2, 3), Rect(2, 3, 6, 6));
    c.SetPixel(0, 0, clRed);
    EXPECT_EQ(surface.ScanLine(3)[2], 0xFF0000u);
    EXPECT_EQ(c.Pixel(0, 0), clRed);
    EXPECT_EQ(c.Pixel(-1, 0), -1); // outside the clip
    // The clip comes back in logical coordinates: 2 and 3 are taken off, leaving 4 x 3.
    EXPECT_EQ(c.ClipRect(), Rect(0, 0, 4, 3));
    c.Brush().SetColor(clBlack);
    c.FillRect(Rect(-100, -100, 100, 100));
    int black = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            black += surface.ScanLine(y)[x] == 0;
    // The clip's 4 * 3 pixels, the red one painted over among them.
    EXPECT_EQ(black, 12);
    std::vector<TRect> changes;
    c.OnChange = [&](const TRect& r) { changes.push_back(r); };
    c.FillRect(Rect(1, 1, 2, 2));
    // Changes are reported in surface coordinates: (1, 1, 2, 2) moved by (2, 3).
    EXPECT_EQ(changes, std::vector<TRect>{Rect(3, 4, 4, 5)});
    c.Unbind();
    c.FillRect(Rect(-100, -100, 100, 100));
    EXPECT_EQ(changes.size(), 1u);
}

TEST(CanvasShape, SystemAndPaletteColours)
{
    TBitmap b(1, 1);
    TCanvas& c = *b.Canvas();
    EXPECT_EQ(c.ResolvePixel(clBtnFace), 0xC0C0C0u);
    EXPECT_EQ(c.ResolvePixel(clInfoBk), 0xFFFFE1u);
    EXPECT_EQ(c.ResolvePixel(clHighlight), 0x000080u);
    TLogPalette lp;
    lp.palPalEntry = {{255, 0, 0, 0}, {0, 0, 200, 0}};
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, nullptr);
    // Palette-relative: plain RGB without a palette, the nearest entry with one.
    EXPECT_EQ(c.ResolvePixel(PaletteRGB(10, 10, 180)), 0x0A0AB4u);
    EXPECT_EQ(c.SelectPalette(pal), nullptr);
    EXPECT_EQ(c.RealizePalette(), 2);
    // The colour differs from entry 1 by 10, 10 and 20, from entry 0 by 245, 10 and 180, so entry
    // 1 is the nearest.
    EXPECT_EQ(c.ResolvePixel(PaletteRGB(10, 10, 180)), 0x0000C8u);
    EXPECT_EQ(c.ResolvePixel(PaletteIndex(0)), 0xFF0000u);
    EXPECT_EQ(c.ResolvePixel(clRed), 0xFF0000u); // plain colours are untouched
    // Selecting returns the palette held before. The canvas lets go of it here, ahead of the
    // deletion, so that it keeps no handle to a deleted object.
    EXPECT_EQ(c.SelectPalette(nullptr), pal);
    EXPECT_TRUE(DeleteObject(pal));
}

TEST(Colors, MulDivRoundsHalvesAwayFromZero)
{
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {5, -1, 2, -3},
        {5, 1, -2, -3},
        {-5, -1, -2, -3},
        {7, 1, 3, 2},
        {8, 1, 3, 3},
        {-8, 1, 3, -3},
        {3, 50, 20, 8},
        {0, 7, -3, 0},
        {1, 1, 0, -1},
        {INT_MAX, 2, 1, -1},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 1, 1, INT_MIN},
    };
    // 3 * 50 / 20 is 7.5 and gives 8; 7 / 3 gives 2. A zero divisor or a result too large for an
    // int gives -1, which a caller can't tell from a true -1. INT_MAX * INT_MAX / INT_MAX fits, so
    // the product has to be formed in more than 32 bits.
    for (const Case& t : cases)
        EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.expected) << t.a << " * " << t.b << " / " << t.c;
    EXPECT_EQ(ColorToRGB(clBtnShadow), clGray);
    EXPECT_EQ(ColorToRGB(clRed), clRed);
}

} // namespace
