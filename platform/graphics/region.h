#pragma once
// Regions: sets of pixels kept as y-x banded rectangles (rows of equal spans share a band), with
// the set operations, the point test and the shapes the program builds windows and balloons from.
#include <vector>
#include "platform/graphics/types.h"

enum TPolyFillMode { ALTERNATE = 1, WINDING = 2 };

class TRegion {
public:
    TRegion() = default;
    explicit TRegion(const TRect& r);

    static TRegion FromRect(const TRect& r) { return TRegion(r); }
    // A rectangle whose corners are quarter ellipses of cornerWidth x cornerHeight.
    static TRegion RoundRect(const TRect& r, int cornerWidth, int cornerHeight);
    static TRegion Ellipse(const TRect& r);
    // Pixel (x, y) belongs to the polygon when its centre (x + 0.5, y + 0.5) lies inside.
    static TRegion Polygon(const TPoint* points, int count, TPolyFillMode mode = ALTERNATE);

    TRegion Union(const TRegion& other) const;
    TRegion Intersect(const TRegion& other) const;
    TRegion Difference(const TRegion& other) const; // this minus other
    TRegion Xor(const TRegion& other) const;
    void Offset(int dx, int dy);
    TRegion Offsetted(int dx, int dy) const;

    bool Contains(int x, int y) const;
    bool Contains(TPoint p) const { return Contains(p.X, p.Y); }
    bool IsEmpty() const { return bands_.empty(); }
    TRect Bounds() const; // the smallest rectangle around it; all zero when empty
    // Disjoint rectangles that make up the region, top to bottom, left to right (a window mask).
    std::vector<TRect> Rects() const;
    int RectCount() const;

    friend bool operator==(const TRegion&, const TRegion&) = default;

    struct Span {
        int Left, Right;
        friend bool operator==(const Span&, const Span&) = default;
    };
    struct Band {
        int Top, Bottom;
        std::vector<Span> Spans; // sorted, disjoint, not touching
        friend bool operator==(const Band&, const Band&) = default;
    };
    const std::vector<Band>& Bands() const { return bands_; }

    // Builds a region from one list of spans a row, starting at row top (rows may be empty).
    static TRegion FromRows(int top, const std::vector<std::vector<Span>>& rows);

private:
    template <typename Op> TRegion combine(const TRegion& other, Op op) const;
    void appendBand(int top, int bottom, std::vector<Span> spans);
    std::vector<Band> bands_;
};

// Handle-style interface as the windowing system offers it. The creator owns a region it is
// given and deletes it with DeleteObject.
using HRGN = TRegion*;
enum { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode);
// dest := a op b (b unused for RGN_COPY); dest may be a or b. Returns the region's kind.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
bool PtInRegion(HRGN region, int x, int y);
int GetRgnBox(HRGN region, TRect* box);
bool DeleteObject(HRGN region);
