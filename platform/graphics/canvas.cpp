// Pens, brushes and the canvas's shapes and fills (block transfers are in canvas_blit.cpp, text
// in canvas_text.cpp). Every loop here works on clipped spans of the surface, so nothing is
// written outside the clip rectangle.
#include "platform/graphics/canvas.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas_internal.h"
#include <algorithm>
#include <cstring>
#include <new>

using gfx::Pattern;
using gfx::SourceView;

// ---- pen and brush ----

void TPen::Assign(const TPen& o)
{
    // The fields are copied directly, not through the setters, so the whole assignment calls
    // changed() once, when every field already has its new value.
    color_ = o.color_;
    width_ = o.width_;
    style_ = o.style_;
    mode_ = o.mode_;
    changed();
}
void TPen::SetColor(TColor c)
{
    color_ = c;
    changed();
}
void TPen::SetWidth(int w)
{
    // Widths of zero or less become 1. The stroke and outline code splits the width into w / 2 on
    // one side and the remainder on the other, so it needs at least one pixel.
    width_ = std::max(1, w);
    changed();
}
void TPen::SetStyle(TPenStyle s)
{
    style_ = s;
    changed();
}
void TPen::SetMode(TPenMode m)
{
    mode_ = m;
    changed();
}

void TBrush::Assign(const TBrush& o)
{
    color_ = o.color_;
    style_ = o.style_;
    // Only the pattern, colour and style are taken over. OnChange is not copied, so the handler
    // the canvas put on its own brush stays in place.
    bitmap_ = o.bitmap_;
    changed();
}
void TBrush::SetColor(TColor c)
{
    color_ = c;
    if (style_ == bsClear && !bitmap_)
        style_ = bsSolid; // a colour makes a clear brush solid again, as in the class library
    changed();
}
void TBrush::SetStyle(TBrushStyle s)
{
    style_ = s;
    changed();
}
void TBrush::SetBitmap(const TBitmap* pattern)
{
    if (pattern && !pattern->Empty()) {
        // The brush makes its own const TBitmap from the argument and does not keep the caller's
        // pointer.
        bitmap_ = std::make_shared<const TBitmap>(*pattern);
        style_ = bsSolid;
    } else {
        // A null or empty pattern removes the bitmap but leaves the style alone, so a brush that
        // had a pattern set here goes on with bsSolid and its plain colour.
        bitmap_.reset();
    }
    changed();
}

// ---- binding ----

TCanvas::TCanvas()
{
    // The background mode follows the brush: a solid style sets it opaque, any other style
    // transparent. It decides whether hatch gaps and the gaps of dashed pens are painted. The
    // handler captures this, so it is valid only while the canvas stays at its address.
    brush_.OnChange = [this] { bkMode_ = brush_.Style() == bsSolid ? bmOpaque : bmTransparent; };
}

TCanvas::~TCanvas() = default;

// The origin is added to logical coordinates to get surface coordinates, while the clip is already
// in surface coordinates. The surface is held as a plain pointer and not owned, so it has to
// outlive the binding.
void TCanvas::Bind(TBitmap* surface, TPoint origin, TRect clip)
{
    surface_ = surface;
    origin_ = origin;
    clip_ = clip;
    wholeSurface_ = false;
}

void TCanvas::BindWhole(TBitmap* surface)
{
    surface_ = surface;
    origin_ = TPoint{};
    clip_ = TRect{};
    // With this flag clip_ is ignored and Target() asks the bitmap for its size on each call, so
    // no stale rectangle is kept if that size changes.
    wholeSurface_ = true;
}

void TCanvas::Unbind()
{
    surface_ = nullptr;
}

// Drawing methods call this first and stop on false, which means no surface, an empty one or
// nothing left after clipping. The result lies inside the bitmap, so its coordinates can index
// scan lines directly: a 100 x 50 surface with clip {80, 10, 200, 90} gives {80, 10, 100, 50}.
bool TCanvas::Target(TRect& clip) const
{
    if (!surface_ || surface_->Empty())
        return false;
    const TRect all{0, 0, surface_->Width(), surface_->Height()};
    clip = wholeSurface_ ? all : gfx::intersect(clip_, all);
    return !clip.IsEmpty();
}

TRect TCanvas::ClipRect() const
{
    TRect c;
    if (!Target(c))
        return TRect{};
    return gfx::offsetRect(c, Point(-origin_.X, -origin_.Y));
}

void TCanvas::Changed(const TRect& surfaceRect)
{
    finish(surfaceRect);
}

// Common last step of the drawing methods, taking surface coordinates. It clips again, so callers
// may pass bounds larger than what they painted. Monochrome surfaces are reduced before OnChange
// runs, so a listener sees the final pixels; it is not called when nothing visible is covered.
void TCanvas::finish(const TRect& surfaceRect)
{
    TRect clip;
    if (!Target(clip))
        return;
    const TRect r = gfx::intersect(gfx::normalized(surfaceRect), clip);
    if (r.IsEmpty())
        return;
    if (surface_->Monochrome()) {
        for (int y = r.Top; y < r.Bottom; ++y) {
            uint32_t* row = surface_->ScanLine(y);
            for (int x = r.Left; x < r.Right; ++x)
                row[x] = gfx::toMono(row[x]);
        }
    }
    if (OnChange)
        OnChange(r);
}

// ---- colours and palettes ----

HPALETTE TCanvas::SelectPalette(HPALETTE palette, bool)
{
    // The previous selection is returned so that the caller can put it back. The canvas only keeps
    // the handle, and the second argument has no effect.
    HPALETTE old = palette_;
    palette_ = palette;
    return old;
}

int TCanvas::RealizePalette()
{
    return palette_ ? static_cast<int>(palette_->Entries().size()) : 0;
}

uint32_t TCanvas::ResolvePixel(TColor color) const
{
    const TColor c = ColorToRGB(color);
    // The top byte selects how the colour is read: 1 takes the low 16 bits as a palette index, 2
    // asks for the nearest palette entry, anything else uses the low 24 bits as a direct colour.
    // So 0x01000005 means entry 5.
    const uint32_t flags = static_cast<uint32_t>(c) >> 24;
    HPALETTE pal = palette_ ? palette_ : DefaultPalette();
    if (flags == 0x01) {
        const size_t index = static_cast<uint32_t>(c) & 0xFFFF;
        // An index past the end of the palette gives black instead of reading outside the entries.
        if (index >= pal->Entries().size())
            return 0;
        const TPaletteEntry& e = pal->Entries()[index];
        // Pixels hold red in the high colour byte: red 0x12, green 0x34 and blue 0x56 make
        // 0x123456.
        return (static_cast<uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
    }
    // Nearest matching needs a palette selected on this canvas. Without one the colour falls
    // through to the direct conversion; the default palette serves index colours only.
    if (flags == 0x02 && palette_) {
        const int index = palette_->NearestIndex(static_cast<uint32_t>(c) & 0xFFFFFF);
        const TPaletteEntry& e = palette_->Entries()[static_cast<size_t>(index)];
        return (static_cast<uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
    }
    return ColorToPixel(c & 0xFFFFFF);
}

// ---- patterns ----

Pattern TCanvas::solidPattern(TColor color) const
{
    Pattern p;
    p.Solid = true;
    p.Color = ResolvePixel(color);
    return p;
}

namespace {
// 8 x 8 hatches, one byte a row, most significant bit leftmost; set bits take the brush colour.
constexpr uint8_t Hatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal, top left to bottom right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};
} // namespace

// A bitmap takes precedence over the style. Colours are resolved here once, so the span loops work
// on finished pixel values.
Pattern TCanvas::brushPattern() const
{
    Pattern p;
    const TBitmap* bmp = brush_.Bitmap();
    if (bmp) {
        p.Solid = false;
        p.W = bmp->Width();
        p.H = bmp->Height();
        p.Pixels.resize(static_cast<size_t>(p.W) * p.H);
        const uint32_t back = ResolvePixel(BackgroundColor()), text = ResolvePixel(TextColor());
        for (int y = 0; y < p.H; ++y) {
            const uint32_t* src = bmp->ScanLine(y);
            uint32_t* dst = p.Pixels.data() + static_cast<size_t>(y) * p.W;
            for (int x = 0; x < p.W; ++x) {
                const uint32_t s = src[x] & 0xFFFFFF;
                // A monochrome pattern has no colours of its own: white pixels take the background
                // colour and the others the text colour, as they are at the time of the fill.
                dst[x] = bmp->Monochrome() ? (s == 0xFFFFFF ? back : text) : s;
            }
        }
    } else if (brush_.Style() == bsClear) {
        p.None = true;
    } else if (brush_.Style() == bsSolid) {
        p.Color = ResolvePixel(brush_.Color());
        return p;
    } else {
        // The table is indexed by the distance from bsHorizontal, so the hatch styles must be
        // consecutive and in the same order as the rows of Hatches.
        const uint8_t* rows = Hatches[brush_.Style() - bsHorizontal];
        const uint32_t c = ResolvePixel(brush_.Color()), back = ResolvePixel(BackgroundColor());
        const bool opaque = bkMode_ == bmOpaque;
        p.Solid = false;
        p.W = p.H = 8;
        p.Pixels.resize(64);
        // Hole is sized only for a transparent background. It marks the pixels fillSpan must leave
        // alone; an opaque hatch paints its gaps in the background colour.
        if (!opaque)
            p.Hole.resize(64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The mask moves right with x. Row 3 of the forward diagonal is 0x10, which equals
                // 0x80 >> 3, so just x = 3 is set there.
                const bool on = rows[y] & (0x80 >> x);
                p.Pixels[y * 8 + x] = on ? c : back;
                if (!opaque)
                    p.Hole[y * 8 + x] = on ? 0 : 1;
            }
    }
    // The phase turns a surface coordinate into a pattern coordinate, which ties the pattern to
    // the logical brush origin and not to the shape being filled. With origin 10 and brush origin
    // 2, surface x = 12 falls on pattern column 0. Solid patterns have returned before this, as
    // they need no phase.
    p.PhaseX = -origin_.X - brushOrigin_.X;
    p.PhaseY = -origin_.Y - brushOrigin_.Y;
    return p;
}

// ---- fills ----

namespace {

// Writes [x0, x1) of one row without any range check; callers pass spans already cut to the clip.
void fillSpan(uint32_t* row, int y, int x0, int x1, const Pattern& p, TPenMode mode)
{
    if (p.Solid) {
        if (mode == pmCopy) {
            std::fill(row + x0, row + x1, p.Color);
        } else {
            for (int x = x0; x < x1; ++x)
                row[x] = MixPen(mode, row[x] & 0xFFFFFF, p.Color);
        }
        return;
    }
    const uint8_t* hole;
    const uint32_t* pr = p.row(y, &hole);
    // The sum can be negative when the span starts left of the pattern origin, hence a floored
    // remainder: x0 = 3 with phase -5 and width 8 gives -2, which becomes column 6. The sum is
    // formed in 64 bits so that it cannot overflow.
    int px = gfx::floorMod(static_cast<int64_t>(x0) + p.PhaseX, p.W);
    for (int x = x0; x < x1; ++x) {
        if (!hole || !hole[px])
            row[x] = mode == pmCopy ? pr[px] : MixPen(mode, row[x] & 0xFFFFFF, pr[px]);
        // Stepping and wrapping the column avoids a division for each pixel.
        if (++px == p.W)
            px = 0;
    }
}

} // namespace

void TCanvas::fillRect(const TRect& logical, const Pattern& p, TPenMode mode)
{
    TRect clip;
    if (p.None || !Target(clip))
        return;
    // Corners may come in either order; they are sorted, moved to surface coordinates and clipped
    // before any row is touched.
    const TRect r = gfx::intersect(gfx::offsetRect(gfx::normalized(logical), origin_), clip);
    if (r.IsEmpty())
        return;
    for (int y = r.Top; y < r.Bottom; ++y)
        fillSpan(surface_->ScanLine(y), y, r.Left, r.Right, p, mode);
    finish(r);
}

void TCanvas::fillRegion(const TRegion& logical, const Pattern& p, TPenMode mode)
{
    TRect clip;
    if (p.None || !Target(clip))
        return;
    // Bands and spans are clipped one by one. A band outside the clip gives y0 >= y1, so its row
    // loop does not run.
    for (const TRegion::Band& band : logical.Bands()) {
        const int y0 = std::max(band.Top + origin_.Y, clip.Top);
        const int y1 = std::min(band.Bottom + origin_.Y, clip.Bottom);
        for (const TRegion::Span& s : band.Spans) {
            const int x0 = std::max(s.Left + origin_.X, clip.Left);
            const int x1 = std::min(s.Right + origin_.X, clip.Right);
            if (x0 >= x1)
                continue;
            for (int y = y0; y < y1; ++y)
                fillSpan(surface_->ScanLine(y), y, x0, x1, p, mode);
        }
    }
    // The whole bounds are reported, so listeners may get a rectangle larger than the pixels
    // actually painted.
    finish(gfx::offsetRect(logical.Bounds(), origin_));
}

void TCanvas::FillRect(const TRect& r)
{
    fillRect(r, brushPattern(), pmCopy);
}

void TCanvas::FrameRect(const TRect& r)
{
    const TRect n = gfx::normalized(r);
    // The frame is the rectangle minus itself shrunk by one pixel on each side: {0, 0, 10, 5}
    // loses {1, 1, 9, 4}, leaving a one-pixel border.
    const TRegion frame =
        TRegion(n).Difference(TRegion(Rect(n.Left + 1, n.Top + 1, n.Right - 1, n.Bottom - 1)));
    fillRegion(frame, brushPattern(), pmCopy);
}

void TCanvas::FillRgn(const TRegion& region)
{
    fillRegion(region, brushPattern(), pmCopy);
}

// For a span 0..10 and w = 2, the shifted copies are 2..12 and -2..8. The common part is 2..8, so
// the frame is 0..2 and 8..10.
void TCanvas::FrameRgn(const TRegion& region, int w, int h)
{
    // What stays of the region when shifted by w and h each way is its inside; the rest is
    // the frame.
    TRegion inside = region.Intersect(region.Offsetted(w, 0))
                         .Intersect(region.Offsetted(-w, 0))
                         .Intersect(region.Offsetted(0, h))
                         .Intersect(region.Offsetted(0, -h));
    fillRegion(region.Difference(inside), brushPattern(), pmCopy);
}

void TCanvas::DrawFocusRect(const TRect& rect)
{
    TRect clip;
    if (!Target(clip))
        return;
    const TRect r = gfx::offsetRect(gfx::normalized(rect), origin_);
    if (r.IsEmpty())
        return;
    // Inverts every other pixel. The parity counts from the corner of the unclipped rectangle, so
    // the dots stay in place whatever the clip is.
    auto invert = [&](int x, int y) {
        if (x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom &&
            ((x - r.Left) + (y - r.Top)) % 2 == 0)
            surface_->ScanLine(y)[x] ^= 0xFFFFFF;
    };
    // Each frame pixel once, so that a second call restores exactly.
    for (int x = r.Left; x < r.Right; ++x) {
        invert(x, r.Top);
        // In a rectangle one row high the bottom edge is the top edge, and a second inversion
        // would undo the first. The test on the right edge below does the same for one column.
        if (r.Bottom - 1 > r.Top)
            invert(x, r.Bottom - 1);
    }
    // The corner rows are left out because the horizontal pass has already inverted them.
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
        invert(r.Left, y);
        if (r.Right - 1 > r.Left)
            invert(r.Right - 1, y);
    }
    finish(r);
}

// ---- pixels ----

TColor TCanvas::Pixel(int x, int y) const
{
    // A result of -1 means the point cannot be read, either because nothing is bound or because it
    // lies outside the clip.
    TRect clip;
    if (!Target(clip))
        return -1;
    const TPoint s{x + origin_.X, y + origin_.Y};
    if (!clip.Contains(s))
        return -1;
    return PixelToColor(surface_->ScanLine(s.Y)[s.X] & 0xFFFFFF);
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    TRect clip;
    if (!Target(clip))
        return;
    const TPoint s{x + origin_.X, y + origin_.Y};
    if (!clip.Contains(s))
        return;
    surface_->ScanLine(s.Y)[s.X] = ResolvePixel(color);
    finish(TRect{s.X, s.Y, s.X + 1, s.Y + 1});
}

// ---- pen strokes ----

namespace {

// Dash lengths of the styled one-pixel pens: on, off, on, off, ...
const std::vector<int>& dashes(TPenStyle s)
{
    // Each list has an even length, so wrapping round keeps even indexes on and odd indexes off.
    // The empty list stands for an unbroken line and is what every other style gets. The vectors
    // are static, as callers hold references to them.
    static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
        dashDotDot{9, 3, 3, 3, 3, 3};
    switch (s) {
    case psDash:
        return dash;
    case psDot:
        return dot;
    case psDashDot:
        return dashDot;
    case psDashDotDot:
        return dashDotDot;
    default:
        return none;
    }
}

} // namespace

// Works in two passes: the segments are first marked in a mask the size of the clip area, in
// logical coordinates, then the marked pixels are mixed into the surface.
void TCanvas::stroke(const std::vector<TPoint>& pts, bool closed)
{
    TRect clip;
    if (pen_.Style() == psClear || pts.empty() || !Target(clip))
        return;
    const int w = pen_.Width();
    // Width 3 gives [-1, 2) and width 4 gives [-2, 2). Only one-pixel pens are dashed; wider ones
    // are drawn unbroken whatever their style.
    const int lo = -(w / 2), hi = w - w / 2; // square of the pen around a point: [lo, hi)
    const std::vector<int>& dash = w == 1 ? dashes(pen_.Style()) : dashes(psSolid);
    // Coverage of the logical clip area: 1 pen, 2 dash gap. Every pixel is painted once, so that
    // mixing pens (exclusive-or) do not cancel where segments meet.
    const TRect area = gfx::offsetRect(clip, Point(-origin_.X, -origin_.Y));
    const int aw = area.Width();
    std::vector<uint8_t> mask(static_cast<size_t>(aw) * area.Height());
    // Starts inside out, so that the first plotted pixel sets all four sides and an untouched
    // rectangle counts as empty.
    TRect touched{area.Right, area.Bottom, area.Left, area.Top};
    // The dash position lives outside the segments, so the pattern runs on round the corners of a
    // path.
    size_t dashIndex = 0;
    int dashLeft = dash.empty() ? 0 : dash[0];
    auto plot = [&](int x, int y) {
        uint8_t v = 1;
        if (!dash.empty()) {
            v = (dashIndex % 2 == 0) ? 1 : 2;
            if (--dashLeft == 0) {
                dashIndex = (dashIndex + 1) % dash.size();
                dashLeft = dash[dashIndex];
            }
        }
        for (int yy = y + lo; yy < y + hi; ++yy) {
            if (yy < area.Top || yy >= area.Bottom)
                continue;
            for (int xx = x + lo; xx < x + hi; ++xx) {
                if (xx < area.Left || xx >= area.Right)
                    continue;
                uint8_t& m = mask[static_cast<size_t>(yy - area.Top) * aw + (xx - area.Left)];
                // Pen coverage wins over a gap: a pixel once marked 1 stays 1, while a 2 can still
                // be raised to 1 where lines cross.
                if (m != 1)
                    m = v;
                touched.Left = std::min(touched.Left, xx);
                touched.Right = std::max(touched.Right, xx + 1);
                touched.Top = std::min(touched.Top, yy);
                touched.Bottom = std::max(touched.Bottom, yy + 1);
            }
        }
    };
    // Dashed lines are walked even when they lie out of sight, because skipping one would leave
    // the dash position wrong for the segments after it.
    auto segment = [&](TPoint a, TPoint b) {
        // A segment wholly beyond one side of the area draws nothing and needs no walk.
        if ((std::max(a.X, b.X) + hi <= area.Left || std::min(a.X, b.X) + lo >= area.Right ||
             std::max(a.Y, b.Y) + hi <= area.Top || std::min(a.Y, b.Y) + lo >= area.Bottom) &&
            dash.empty())
            return;
        // Bresenham's line with a 64-bit error term, so far-off end points do not overflow it.
        // From (0, 0) to (3, 1), dx = 3, dy = -1 and err starts at 2; it plots (0, 0), (1, 0) and
        // (2, 1), then stops on reaching (3, 1).
        const int64_t dx = std::abs(static_cast<int64_t>(b.X) - a.X),
                      dy = -std::abs(static_cast<int64_t>(b.Y) - a.Y);
        const int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
        int64_t err = dx + dy;
        int x = a.X, y = a.Y;
        while (x != b.X || y != b.Y) { // the end point is left out
            plot(x, y);
            const int64_t e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    };
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        segment(pts[i], pts[i + 1]);
    // As each segment omits its end point, the closing one supplies the last point of the path and
    // stops before the first, which is already marked.
    if (closed && pts.size() > 1)
        segment(pts.back(), pts.front());
    // Also the case when all points coincide, since a segment of no length plots nothing.
    if (touched.IsEmpty())
        return;
    const uint32_t penPx = ResolvePixel(pen_.Color()), gapPx = ResolvePixel(BackgroundColor());
    const bool gaps = bkMode_ == bmOpaque;
    const TPenMode mode = pen_.Mode();
    for (int y = touched.Top; y < touched.Bottom; ++y) {
        uint32_t* row = surface_->ScanLine(y + origin_.Y);
        const uint8_t* m = mask.data() + static_cast<size_t>(y - area.Top) * aw;
        for (int x = touched.Left; x < touched.Right; ++x) {
            const uint8_t v = m[x - area.Left];
            if (v == 0 || (v == 2 && !gaps))
                continue;
            uint32_t& d = row[x + origin_.X];
            // Gaps painted in the background colour go through the pen mode as well.
            d = MixPen(mode, d & 0xFFFFFF, v == 1 ? penPx : gapPx);
        }
    }
    finish(gfx::offsetRect(touched, origin_));
}

void TCanvas::LineTo(int x, int y)
{
    // The target pixel stays unpainted, so a following LineTo starts on it without mixing it
    // twice. The position moves even if nothing was visible, and the dash pattern starts afresh
    // with each call.
    stroke({penPos_, Point(x, y)}, false);
    penPos_ = Point(x, y);
}

// Neither reads nor moves the pen position. A null array or fewer than two points draws nothing.
void TCanvas::Polyline(const TPoint* points, int count)
{
    if (!points || count < 2)
        return;
    stroke(std::vector<TPoint>(points, points + count), false);
    // The last point is drawn too, as a poly-line ends there rather than passing on.
    stroke({points[count - 1], Point(points[count - 1].X + 1, points[count - 1].Y)}, false);
}

// ---- shapes ----

void TCanvas::shape(const TRegion& outer, const TRegion& inner)
{
    if (pen_.Style() == psClear) {
        fillRegion(outer, brushPattern(), pen_.Mode());
        return;
    }
    // The inside and the ring around it do not overlap, so a mixing pen mode touches each pixel
    // once. The pen's mode applies to the brush fill too.
    fillRegion(inner, brushPattern(), pen_.Mode());
    fillRegion(outer.Difference(inner), solidPattern(pen_.Color()), pen_.Mode());
}

namespace {
// Extents of a pen of width w around the path through the outermost pixels of a shape: the
// outline covers [edge + lo, edge + hi); an inside-frame pen stays within the bounds.
void penExtent(const TPen& pen, int& lo, int& hi)
{
    // For width 3 this gives lo = -1 and hi = 2 around the edge, or 0 and 3 for an inside-frame
    // pen.
    const int w = pen.Width();
    if (pen.Style() == psInsideFrame) {
        lo = 0;
        hi = w;
    } else {
        lo = -(w / 2);
        hi = w - w / 2;
    }
}
} // namespace

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    const TRect r = gfx::normalized(Rect(x1, y1, x2, y2));
    if (r.IsEmpty())
        return;
    // A dashed outline cannot be made from a region difference, so the interior is filled first
    // and the outline goes through stroke(), along the outermost pixels of the rectangle.
    if (pen_.Style() != psClear && pen_.Width() == 1 && !dashes(pen_.Style()).empty()) {
        fillRect(Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1), brushPattern(), pen_.Mode());
        stroke({Point(r.Left, r.Top), Point(r.Right - 1, r.Top), Point(r.Right - 1, r.Bottom - 1),
                Point(r.Left, r.Bottom - 1)},
               true);
        return;
    }
    int lo, hi;
    penExtent(pen_, lo, hi);
    // The right and bottom edge pixels are at Right - 1 and Bottom - 1, hence the -1. With {10,
    // 10, 20, 20} and width 3 the outer rectangle is {9, 9, 21, 21} and the inner {12, 12, 18,
    // 18}, a ring three pixels wide; an inside-frame pen gives {10, 10, 20, 20} and {13, 13, 17,
    // 17}.
    const TRect outer = pen_.Style() == psInsideFrame
                            ? r
                            : Rect(r.Left + lo, r.Top + lo, r.Right - 1 + hi, r.Bottom - 1 + hi);
    const TRect inner = pen_.Style() == psInsideFrame
                            ? Rect(r.Left + hi, r.Top + hi, r.Right - hi, r.Bottom - hi)
                            : Rect(r.Left + hi, r.Top + hi, r.Right - 1 + lo, r.Bottom - 1 + lo);
    shape(TRegion(outer), TRegion(inner));
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cw, int ch)
{
    const TRect r = gfx::normalized(Rect(x1, y1, x2, y2));
    if (r.IsEmpty())
        return;
    // Without a pen the bounds are filled as given; the pen width must not enlarge them.
    if (pen_.Style() == psClear) {
        shape(TRegion::RoundRect(r, cw, ch), TRegion());
        return;
    }
    int lo, hi;
    penExtent(pen_, lo, hi);
    const bool inside = pen_.Style() == psInsideFrame;
    const TRect outer = inside ? r : Rect(r.Left + lo, r.Top + lo, r.Right - 1 + hi, r.Bottom - 1 + hi);
    const TRect inner = inside ? Rect(r.Left + hi, r.Top + hi, r.Right - hi, r.Bottom - hi)
                               : Rect(r.Left + hi, r.Top + hi, r.Right - 1 + lo, r.Bottom - 1 + lo);
    // The corner sizes change by as much as the rectangles, which keeps the ring even round the
    // corners. If r is 10 wide, outer 12 and inner 6, a corner of 8 becomes 10 outside and 4
    // inside; it stops at 0 where the pen is thicker than the corner.
    const int grow = outer.Width() - r.Width(), shrink = r.Width() - inner.Width();
    const int growY = outer.Height() - r.Height(), shrinkY = r.Height() - inner.Height();
    shape(TRegion::RoundRect(outer, cw + grow, ch + growY),
          TRegion::RoundRect(inner, std::max(0, cw - shrink), std::max(0, ch - shrinkY)));
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    const TRect r = gfx::normalized(Rect(x1, y1, x2, y2));
    if (r.IsEmpty())
        return;
    if (pen_.Style() == psClear) {
        shape(TRegion::Ellipse(r), TRegion());
        return;
    }
    int lo, hi;
    penExtent(pen_, lo, hi);
    const bool inside = pen_.Style() == psInsideFrame;
    const TRect outer = inside ? r : Rect(r.Left + lo, r.Top + lo, r.Right - 1 + hi, r.Bottom - 1 + hi);
    const TRect inner = inside ? Rect(r.Left + hi, r.Top + hi, r.Right - hi, r.Bottom - hi)
                               : Rect(r.Left + hi, r.Top + hi, r.Right - 1 + lo, r.Bottom - 1 + lo);
    // A pen thick enough to leave no interior gives an empty inner region, so the whole outer
    // ellipse takes the pen colour.
    shape(TRegion::Ellipse(outer), inner.IsEmpty() ? TRegion() : TRegion::Ellipse(inner));
}

void TCanvas::Polygon(const TPoint* points, int count)
{
    if (!points || count < 2)
        return;
    // The fill comes first so that the outline lies on top of it. Two points are accepted: the
    // closed stroke runs there and back, and its mask still paints each pixel once.
    fillRegion(TRegion::Polygon(points, count, polyFillMode_), brushPattern(), pen_.Mode());
    stroke(std::vector<TPoint>(points, points + count), true);
}
