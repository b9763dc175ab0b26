// Regions and the shapes built on them: set operations, coverage of ellipses and rounded
// rectangles, polygons with alternate fill, and the frame along a region's inside.
#include <gtest/gtest.h>
#include <cmath>
#include "platform/graphics/graphics.h"

namespace {

// Inside the ellipse inscribed in r when the pixel's centre satisfies the ellipse equation.
bool inEllipse(const TRect& r, int x, int y)
{
    const double a = r.Width() / 2.0, b = r.Height() / 2.0;
    const double dx = (x + 0.5 - r.Left - a) / a, dy = (y + 0.5 - r.Top - b) / b;
    return dx * dx + dy * dy <= 1.0;
}

TEST(Region, SetOperationsPointTestAndBounds)
{
    const TRegion a(Rect(0, 0, 10, 10)), b(Rect(5, 5, 15, 15));
    const TRegion u = a.Union(b), i = a.Intersect(b), d = a.Difference(b), x = a.Xor(b);
    for (int yy = -1; yy < 16; ++yy)
        for (int xx = -1; xx < 16; ++xx) {
            const bool ia = a.Contains(xx, yy), ib = b.Contains(xx, yy);
            ASSERT_EQ(u.Contains(xx, yy), ia || ib);
            ASSERT_EQ(i.Contains(xx, yy), ia && ib);
            ASSERT_EQ(d.Contains(xx, yy), ia && !ib);
            ASSERT_EQ(x.Contains(xx, yy), ia != ib);
        }
    EXPECT_EQ(u.Bounds(), Rect(0, 0, 15, 15));
    EXPECT_EQ(i.Rects(), std::vector<TRect>{Rect(5, 5, 10, 10)});
    EXPECT_EQ(d.Rects(), (std::vector<TRect>{Rect(0, 0, 10, 5), Rect(0, 5, 5, 10)}));
    EXPECT_TRUE(a.Difference(a).IsEmpty());
    EXPECT_EQ(TRegion().Bounds(), TRect{});
    // Union of touching pieces merges back into one rectangle.
    EXPECT_EQ(
        TRegion(Rect(0, 0, 5, 3)).Union(TRegion(Rect(5, 0, 9, 3))).Union(TRegion(Rect(0, 3, 9, 4))).Rects(),
        std::vector<TRect>{Rect(0, 0, 9, 4)});

    TRegion o = u.Offsetted(3, -2);
    EXPECT_EQ(o.Bounds(), Rect(3, -2, 18, 13));
    EXPECT_TRUE(o.Contains(3, -2));
    EXPECT_FALSE(o.Contains(17, -2));
}

TEST(Region, HandleInterface)
{
    HRGN a = CreateRectRgn(0, 0, 4, 4);
    HRGN b = CreateRectRgn(2, 2, 6, 6);
    EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(CombineRgn(b, a, b, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(OffsetRgn(b, 10, 0), SIMPLEREGION);
    TRect box;
    EXPECT_EQ(GetRgnBox(b, &box), SIMPLEREGION);
    EXPECT_EQ(box, Rect(12, 2, 16, 6));
    EXPECT_TRUE(PtInRegion(a, 5, 5));
    EXPECT_FALSE(PtInRegion(a, 5, 0));
    EXPECT_EQ(CombineRgn(a, a, a, RGN_DIFF), NULLREGION);
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
}

TEST(Region, EllipseCoverageMatchesTheEllipseEquation)
{
    for (TRect r : {Rect(0, 0, 10, 6), Rect(3, 2, 20, 19), Rect(0, 0, 1, 1), Rect(-4, -4, 5, 8)}) {
        const TRegion e = TRegion::Ellipse(r);
        EXPECT_EQ(e.Bounds(), r);
        for (int y = r.Top - 1; y <= r.Bottom; ++y)
            for (int x = r.Left - 1; x <= r.Right; ++x)
                ASSERT_EQ(e.Contains(x, y), inEllipse(r, x, y)) << x << "," << y;
    }
}

TEST(Region, RoundRectCornersAreQuarterEllipses)
{
    const TRect r = Rect(0, 0, 40, 30);
    const TRegion rr = TRegion::RoundRect(r, 18, 18);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // A pixel in a corner square tests against the ellipse of that corner.
            bool inside = true;
            const int cx = x < 9 ? 0 : x >= 31 ? 22 : -1;
            const int cy = y < 9 ? 0 : y >= 21 ? 12 : -1;
            if (cx >= 0 && cy >= 0)
                inside = inEllipse(Rect(cx, cy, cx + 18, cy + 18), x, y);
            ASSERT_EQ(rr.Contains(x, y), inside) << x << "," << y;
        }
    // Corners larger than the rectangle are an ellipse.
    EXPECT_EQ(TRegion::RoundRect(Rect(0, 0, 8, 6), 100, 100), TRegion::Ellipse(Rect(0, 0, 8, 6)));
    EXPECT_EQ(TRegion::RoundRect(r, 0, 0), TRegion(r));
}

TEST(Region, PolygonAlternateAndWinding)
{
    // A rectangle as a polygon covers the same pixels as the rectangle.
    const TPoint box[] = {{2, 1}, {9, 1}, {9, 5}, {2, 5}};
    EXPECT_EQ(TRegion::Polygon(box, 4), TRegion(Rect(2, 1, 9, 5)));
    // A triangle: right angle at (0, 0), legs of 10.
    const TPoint tri[] = {{0, 0}, {10, 0}, {0, 10}};
    const TRegion t = TRegion::Polygon(tri, 3);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(t.Contains(x, y), x + 0.5 + y + 0.5 < 10) << x << "," << y;
    // A five-pointed star: alternate fill leaves the centre out, winding fills it.
    const TPoint star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    EXPECT_FALSE(TRegion::Polygon(star, 5, ALTERNATE).Contains(50, 50));
    EXPECT_TRUE(TRegion::Polygon(star, 5, WINDING).Contains(50, 50));
    EXPECT_TRUE(TRegion::Polygon(star, 5, ALTERNATE).Contains(50, 10));
}

TEST(Region, FrameRgnPaintsABorderAlongTheInside)
{
    TBitmap b(30, 30);
    TCanvas& c = *b.Canvas();
    // A balloon-like shape: a rounded body and a triangular tail.
    const TRegion body = TRegion::RoundRect(Rect(2, 2, 26, 18), 8, 8);
    const TPoint tail[] = {{6, 17}, {14, 17}, {4, 28}};
    const TRegion shape = body.Union(TRegion::Polygon(tail, 3));
    c.Brush().SetColor(clYellow);
    c.FillRgn(shape);
    c.Brush().SetColor(clBlack);
    c.FrameRgn(shape, 1, 1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const uint32_t p = b.ScanLine(y)[x];
            if (!shape.Contains(x, y)) {
                ASSERT_EQ(p, 0xFFFFFFu) << x << "," << y;
                continue;
            }
            const bool edge = !shape.Contains(x - 1, y) || !shape.Contains(x + 1, y) ||
                              !shape.Contains(x, y - 1) || !shape.Contains(x, y + 1);
            ASSERT_EQ(p, edge ? 0u : 0xFFFF00u) << x << "," << y;
        }
    // A wider frame: 3 across, 2 down, on a rectangle.
    TBitmap f(12, 10);
    f.Canvas()->Brush().SetColor(clBlack);
    f.Canvas()->FrameRgn(TRegion(Rect(1, 1, 11, 9)), 3, 2);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool in = x >= 1 && x < 11 && y >= 1 && y < 9;
            const bool inner = x >= 4 && x < 8 && y >= 3 && y < 7;
            ASSERT_EQ(f.ScanLine(y)[x], in && !inner ? 0u : 0xFFFFFFu) << x << "," << y;
        }
}

} // namespace
