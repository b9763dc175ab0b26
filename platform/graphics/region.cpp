/*
 * Builds, combines and queries pixel regions held as a list of horizontal bands, each with its own
 * sorted spans, all edges half-open. The shape builders turn an outline into one span list a row
 * and hand it to FromRows, while the set operations sweep the edges of two regions; both paths end
 * in appendBand, which keeps the list in a single canonical form. The point test and the bounds
 * rely on that form, as does the member-wise comparison of regions. The functions at the end wrap
 * the class in heap-allocated handles and report a region's kind from its rectangle count.
 */
#include "platform/graphics/region.h"
#include <algorithm>
#include <cmath>

using Span = TRegion::Span;
using Band = TRegion::Band;

TRegion::TRegion(const TRect& r)
{
    if (!r.IsEmpty())
        bands_.push_back(Band{r.Top, r.Bottom, {Span{r.Left, r.Right}}});
}

// Bands must arrive from top to bottom without overlap. Empty ones are dropped, so a stored band
// has at least one span, and a band that touches the last one with equal spans only extends it:
// rows 0-1 and 1-2 with the same spans become one band 0-2. Without this merge, equal pixel sets
// could compare unequal.
void TRegion::appendBand(int top, int bottom, std::vector<Span> spans)
{
    if (spans.empty() || top >= bottom)
        return;
    if (!bands_.empty() && bands_.back().Bottom == top && bands_.back().Spans == spans) {
        bands_.back().Bottom = bottom;
        return;
    }
    bands_.push_back(Band{top, bottom, std::move(spans)});
}

// The spans of a row must come ordered by Left, as each is compared only with the last one kept.
// Overlapping or touching spans join, so [0,3) and [3,5) become [0,5). A row left empty adds no
// band, and the gap keeps the rows around it from merging.
TRegion TRegion::FromRows(int top, const std::vector<std::vector<Span>>& rows)
{
    TRegion r;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<Span> spans;
        for (const Span& s : rows[i]) {
            if (s.Left >= s.Right)
                continue;
            if (!spans.empty() && s.Left <= spans.back().Right)
                spans.back().Right = std::max(spans.back().Right, s.Right);
            else
                spans.push_back(s);
        }
        const int y = top + static_cast<int>(i);
        r.appendBand(y, y + 1, std::move(spans));
    }
    return r;
}

namespace {

// Spans of a combination of two span lists, by a sweep over their edges.
template <typename Op>
std::vector<Span> combineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Op op)
{
    // Between two neighbouring edges membership in either list cannot change, so one test at the
    // left edge settles the whole interval. For [0,10) minus [4,6) the edges are 0, 4, 6, 10 and
    // the result is [0,4) and [6,10).
    std::vector<int> xs;
    xs.reserve(2 * (a.size() + b.size()));
    for (const Span& s : a) {
        xs.push_back(s.Left);
        xs.push_back(s.Right);
    }
    for (const Span& s : b) {
        xs.push_back(s.Left);
        xs.push_back(s.Right);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Span> out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const int x = xs[i];
        // The edges ascend, so both indices only move forward and the sweep never rescans a list.
        while (ia < a.size() && a[ia].Right <= x)
            ++ia;
        while (ib < b.size() && b[ib].Right <= x)
            ++ib;
        const bool inA = ia < a.size() && a[ia].Left <= x;
        const bool inB = ib < b.size() && b[ib].Left <= x;
        // The operation must give false for (false, false), or the gaps between spans would be
        // filled.
        if (!op(inA, inB))
            continue;
        // Adjoining accepted intervals merge here, which keeps the spans from touching as Band
        // requires.
        if (!out.empty() && out.back().Right == x)
            out.back().Right = xs[i + 1];
        else
            out.push_back(Span{x, xs[i + 1]});
    }
    return out;
}

const std::vector<Span> NoSpans;

} // namespace

// The same sweep as combineSpans, done vertically: no band of either region starts or ends inside
// a strip between neighbouring ys, so one span combination serves the whole strip. Strips cut
// finer than needed are joined again by appendBand.
template <typename Op> TRegion TRegion::combine(const TRegion& other, Op op) const
{
    std::vector<int> ys;
    for (const Band& b : bands_) {
        ys.push_back(b.Top);
        ys.push_back(b.Bottom);
    }
    for (const Band& b : other.bands_) {
        ys.push_back(b.Top);
        ys.push_back(b.Bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    TRegion out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int y = ys[i];
        while (ia < bands_.size() && bands_[ia].Bottom <= y)
            ++ia;
        while (ib < other.bands_.size() && other.bands_[ib].Bottom <= y)
            ++ib;
        // NoSpans stands in where a region has no band at this height; being a const vector like
        // Spans, it lets the reference bind without a copy.
        const std::vector<Span>& sa = ia < bands_.size() && bands_[ia].Top <= y ? bands_[ia].Spans : NoSpans;
        const std::vector<Span>& sb =
            ib < other.bands_.size() && other.bands_[ib].Top <= y ? other.bands_[ib].Spans : NoSpans;
        out.appendBand(y, ys[i + 1], combineSpans(sa, sb, op));
    }
    return out;
}

TRegion TRegion::Union(const TRegion& o) const
{
    return combine(o, [](bool a, bool b) { return a || b; });
}
TRegion TRegion::Intersect(const TRegion& o) const
{
    return combine(o, [](bool a, bool b) { return a && b; });
}
TRegion TRegion::Difference(const TRegion& o) const
{
    return combine(o, [](bool a, bool b) { return a && !b; });
}
TRegion TRegion::Xor(const TRegion& o) const
{
    return combine(o, [](bool a, bool b) { return a != b; });
}

// Moving every edge by the same amount keeps order, gaps and equality of spans, so no merging is
// needed afterwards.
void TRegion::Offset(int dx, int dy)
{
    for (Band& b : bands_) {
        b.Top += dy;
        b.Bottom += dy;
        for (Span& s : b.Spans) {
            s.Left += dx;
            s.Right += dx;
        }
    }
}

TRegion TRegion::Offsetted(int dx, int dy) const
{
    TRegion r = *this;
    r.Offset(dx, dy);
    return r;
}

bool TRegion::Contains(int x, int y) const
{
    // Bottoms ascend, so the search finds the first band ending below y; y is then inside unless
    // it falls in the gap above that band. The spans are searched the same way, and a point on a
    // Right or Bottom edge is outside.
    auto band =
        std::upper_bound(bands_.begin(), bands_.end(), y, [](int v, const Band& b) { return v < b.Bottom; });
    if (band == bands_.end() || band->Top > y)
        return false;
    auto span = std::upper_bound(band->Spans.begin(), band->Spans.end(), x,
                                 [](int v, const Span& s) { return v < s.Right; });
    return span != band->Spans.end() && span->Left <= x;
}

TRect TRegion::Bounds() const
{
    if (bands_.empty())
        return TRect{};
    // front() and back() are valid because no stored band lacks spans, and sorting makes them the
    // band's outermost edges.
    TRect r{bands_.front().Spans.front().Left, bands_.front().Top, bands_.front().Spans.back().Right,
            bands_.back().Bottom};
    for (const Band& b : bands_) {
        r.Left = std::min(r.Left, b.Spans.front().Left);
        r.Right = std::max(r.Right, b.Spans.back().Right);
    }
    return r;
}

std::vector<TRect> TRegion::Rects() const
{
    std::vector<TRect> out;
    for (const Band& b : bands_)
        for (const Span& s : b.Spans)
            out.push_back(TRect{s.Left, b.Top, s.Right, b.Bottom});
    return out;
}

int TRegion::RectCount() const
{
    int n = 0;
    for (const Band& b : bands_)
        n += static_cast<int>(b.Spans.size());
    return n;
}

TRegion TRegion::RoundRect(const TRect& rect, int cornerWidth, int cornerHeight)
{
    if (rect.IsEmpty())
        return TRegion();
    const int w = rect.Width(), h = rect.Height();
    const double a = std::clamp(cornerWidth, 0, w) / 2.0;
    const double b = std::clamp(cornerHeight, 0, h) / 2.0;
    // Square corners need no rows, and returning here also keeps dy / b below from dividing by
    // zero.
    if (a <= 0 || b <= 0)
        return TRegion(rect);
    std::vector<std::vector<Span>> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        // Row centre against the corner ellipses; the rows mirror exactly, as every value here is
        // a multiple of one half.
        const double yc = y + 0.5;
        // Distance of the row centre into the corner zone, zero in the straight middle. In a 10 x
        // 10 ellipse row 0 has dy 4.5 and t 0.9, so inset is about 2.82, cut is 3 and the row
        // covers [3,7).
        double dy = 0;
        if (yc < b)
            dy = b - yc;
        else if (yc > h - b)
            dy = yc - (h - b);
        double inset = 0;
        if (dy > 0) {
            const double t = dy / b;
            inset = a - a * std::sqrt(std::max(0.0, 1.0 - t * t));
        }
        // Pixel x is inside when its centre is at least inset from both sides.
        const int cut = static_cast<int>(std::ceil(inset - 0.5));
        if (rect.Left + cut < rect.Right - cut)
            rows[static_cast<size_t>(y)].push_back(Span{rect.Left + cut, rect.Right - cut});
    }
    return FromRows(rect.Top, rows);
}

TRegion TRegion::Ellipse(const TRect& r)
{
    return RoundRect(r, r.Width(), r.Height());
}

TRegion TRegion::Polygon(const TPoint* pts, int count, TPolyFillMode mode)
{
    if (!pts || count < 3)
        return TRegion();
    int top = pts[0].Y, bottom = pts[0].Y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, pts[i].Y);
        bottom = std::max(bottom, pts[i].Y);
    }
    struct Crossing {
        double X;
        int Dir;
    };
    // Points all at one height give zero rows and so an empty region.
    std::vector<std::vector<Span>> rows(static_cast<size_t>(bottom - top));
    std::vector<Crossing> xs;
    for (int y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        xs.clear();
        for (int i = 0; i < count; ++i) {
            const TPoint p = pts[i], q = pts[(i + 1) % count];
            // A horizontal edge crosses no row centre and would divide by zero in the slope below.
            if (p.Y == q.Y)
                continue;
            const bool down = q.Y > p.Y;
            const double y0 = down ? p.Y : q.Y, y1 = down ? q.Y : p.Y;
            if (yc < y0 || yc >= y1)
                continue;
            // For an edge from (0,0) to (4,8), row 2 has its centre at 2.5 and crosses at x =
            // 1.25; a span starting there begins at pixel 1, whose centre is 1.5.
            const double x = p.X + (yc - p.Y) * (q.X - p.X) / static_cast<double>(q.Y - p.Y);
            xs.push_back(Crossing{x, down ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& l, const Crossing& r) { return l.X < r.X; });
        auto& row = rows[static_cast<size_t>(y - top)];
        int winding = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += xs[i].Dir;
            // Two nested squares drawn in the same direction give windings 1, 2, 1, 0: WINDING
            // fills the inner one, while the alternate rule takes only intervals 0 and 2 and
            // leaves a hole.
            const bool inside = mode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!inside)
                continue;
            // Pixels whose centre lies in [xa, xb).
            const int x0 = static_cast<int>(std::ceil(xs[i].X - 0.5));
            const int x1 = static_cast<int>(std::ceil(xs[i + 1].X - 0.5));
            if (x0 < x1)
                row.push_back(Span{x0, x1});
        }
        std::sort(row.begin(), row.end(), [](const Span& l, const Span& r) { return l.Left < r.Left; });
    }
    return FromRows(top, rows);
}

// ---- handle-style interface ----

namespace {
int kindOf(const TRegion& r)
{
    const int n = r.RectCount();
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}
} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return new TRegion(
        Rect(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int cw, int ch)
{
    return new TRegion(TRegion::RoundRect(Rect(left, top, right, bottom), cw, ch));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return new TRegion(TRegion::Ellipse(Rect(left, top, right, bottom)));
}

HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode)
{
    // Any fill mode other than WINDING is treated as ALTERNATE.
    return new TRegion(TRegion::Polygon(points, count, fillMode == WINDING ? WINDING : ALTERNATE));
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode)
{
    if (!dest || !a || (mode != RGN_COPY && !b))
        return RGN_ERROR;
    // Each operation returns a finished new region before the assignment, which is why dest may be
    // one of the operands. An unknown mode leaves dest untouched.
    switch (mode) {
    case RGN_AND:
        *dest = a->Intersect(*b);
        break;
    case RGN_OR:
        *dest = a->Union(*b);
        break;
    case RGN_XOR:
        *dest = a->Xor(*b);
        break;
    case RGN_DIFF:
        *dest = a->Difference(*b);
        break;
    case RGN_COPY:
        *dest = *a;
        break;
    default:
        return RGN_ERROR;
    }
    return kindOf(*dest);
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    if (!region)
        return RGN_ERROR;
    region->Offset(dx, dy);
    return kindOf(*region);
}

bool PtInRegion(HRGN region, int x, int y)
{
    return region && region->Contains(x, y);
}

// On a null argument nothing is written to box; an empty region yields the zero rectangle and
// NULLREGION.
int GetRgnBox(HRGN region, TRect* box)
{
    if (!region || !box)
        return RGN_ERROR;
    *box = region->Bounds();
    return kindOf(*region);
}

// The region must come from new, as the Create functions make it, and every copy of the handle
// dangles afterwards.
bool DeleteObject(HRGN region)
{
    if (!region)
        return false;
    delete region;
    return true;
}
