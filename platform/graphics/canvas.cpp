// Pens, brushes and the canvas's shapes, fills and block transfers. Every loop here works on
// clipped spans of the surface, so nothing is written outside the clip rectangle.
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
        bitmap_ = std::make_shared<const TBitmap>(*pattern);
        style_ = bsSolid;
    } else {
        bitmap_.reset();
    }
    changed();
}

// ---- binding ----

TCanvas::TCanvas()
{
    brush_.OnChange = [this] { bkMode_ = brush_.Style() == bsSolid ? bmOpaque : bmTransparent; };
}

TCanvas::~TCanvas() = default;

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
    wholeSurface_ = true;
}

void TCanvas::Unbind()
{
    surface_ = nullptr;
}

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
    const uint32_t flags = static_cast<uint32_t>(c) >> 24;
    HPALETTE pal = palette_ ? palette_ : DefaultPalette();
    if (flags == 0x01) {
        const size_t index = static_cast<uint32_t>(c) & 0xFFFF;
        if (index >= pal->Entries().size())
            return 0;
        const TPaletteEntry& e = pal->Entries()[index];
        return (static_cast<uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
    }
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
                dst[x] = bmp->Monochrome() ? (s == 0xFFFFFF ? back : text) : s;
            }
        }
    } else if (brush_.Style() == bsClear) {
        p.None = true;
    } else if (brush_.Style() == bsSolid) {
        p.Color = ResolvePixel(brush_.Color());
        return p;
    } else {
        const uint8_t* rows = Hatches[brush_.Style() - bsHorizontal];
        const uint32_t c = ResolvePixel(brush_.Color()), back = ResolvePixel(BackgroundColor());
        const bool opaque = bkMode_ == bmOpaque;
        p.Solid = false;
        p.W = p.H = 8;
        p.Pixels.resize(64);
        if (!opaque)
            p.Hole.resize(64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool on = rows[y] & (0x80 >> x);
                p.Pixels[y * 8 + x] = on ? c : back;
                if (!opaque)
                    p.Hole[y * 8 + x] = on ? 0 : 1;
            }
    }
    p.PhaseX = -origin_.X - brushOrigin_.X;
    p.PhaseY = -origin_.Y - brushOrigin_.Y;
    return p;
}

// ---- fills ----

namespace {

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
    int px = gfx::floorMod(static_cast<int64_t>(x0) + p.PhaseX, p.W);
    for (int x = x0; x < x1; ++x) {
        if (!hole || !hole[px])
            row[x] = mode == pmCopy ? pr[px] : MixPen(mode, row[x] & 0xFFFFFF, pr[px]);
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
    finish(gfx::offsetRect(logical.Bounds(), origin_));
}

void TCanvas::FillRect(const TRect& r)
{
    fillRect(r, brushPattern(), pmCopy);
}

void TCanvas::FrameRect(const TRect& r)
{
    const TRect n = gfx::normalized(r);
    const TRegion frame =
        TRegion(n).Difference(TRegion(Rect(n.Left + 1, n.Top + 1, n.Right - 1, n.Bottom - 1)));
    fillRegion(frame, brushPattern(), pmCopy);
}

void TCanvas::FillRgn(const TRegion& region)
{
    fillRegion(region, brushPattern(), pmCopy);
}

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
    auto invert = [&](int x, int y) {
        if (x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom &&
            ((x - r.Left) + (y - r.Top)) % 2 == 0)
            surface_->ScanLine(y)[x] ^= 0xFFFFFF;
    };
    // Each frame pixel once, so that a second call restores exactly.
    for (int x = r.Left; x < r.Right; ++x) {
        invert(x, r.Top);
        if (r.Bottom - 1 > r.Top)
            invert(x, r.Bottom - 1);
    }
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

void TCanvas::stroke(const std::vector<TPoint>& pts, bool closed)
{
    TRect clip;
    if (pen_.Style() == psClear || pts.empty() || !Target(clip))
        return;
    const int w = pen_.Width();
    const int lo = -(w / 2), hi = w - w / 2; // square of the pen around a point: [lo, hi)
    const std::vector<int>& dash = w == 1 ? dashes(pen_.Style()) : dashes(psSolid);
    // Coverage of the logical clip area: 1 pen, 2 dash gap. Every pixel is painted once, so that
    // mixing pens (exclusive-or) do not cancel where segments meet.
    const TRect area = gfx::offsetRect(clip, Point(-origin_.X, -origin_.Y));
    const int aw = area.Width();
    std::vector<uint8_t> mask(static_cast<size_t>(aw) * area.Height());
    TRect touched{area.Right, area.Bottom, area.Left, area.Top};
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
                if (m != 1)
                    m = v;
                touched.Left = std::min(touched.Left, xx);
                touched.Right = std::max(touched.Right, xx + 1);
                touched.Top = std::min(touched.Top, yy);
                touched.Bottom = std::max(touched.Bottom, yy + 1);
            }
        }
    };
    auto segment = [&](TPoint a, TPoint b) {
        // A segment wholly beyond one side of the area draws nothing and needs no walk.
        if ((std::max(a.X, b.X) + hi <= area.Left || std::min(a.X, b.X) + lo >= area.Right ||
             std::max(a.Y, b.Y) + hi <= area.Top || std::min(a.Y, b.Y) + lo >= area.Bottom) &&
            dash.empty())
            return;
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
    if (closed && pts.size() > 1)
        segment(pts.back(), pts.front());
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
            d = MixPen(mode, d & 0xFFFFFF, v == 1 ? penPx : gapPx);
        }
    }
    finish(gfx::offsetRect(touched, origin_));
}

void TCanvas::LineTo(int x, int y)
{
    stroke({penPos_, Point(x, y)}, false);
    penPos_ = Point(x, y);
}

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
    fillRegion(inner, brushPattern(), pen_.Mode());
    fillRegion(outer.Difference(inner), solidPattern(pen_.Color()), pen_.Mode());
}

namespace {
// Extents of a pen of width w around the path through the outermost pixels of a shape: the
// outline covers [edge + lo, edge + hi); an inside-frame pen stays within the bounds.
void penExtent(const TPen& pen, int& lo, int& hi)
{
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
    if (pen_.Style() != psClear && pen_.Width() == 1 && !dashes(pen_.Style()).empty()) {
        fillRect(Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1), brushPattern(), pen_.Mode());
        stroke({Point(r.Left, r.Top), Point(r.Right - 1, r.Top), Point(r.Right - 1, r.Bottom - 1),
                Point(r.Left, r.Bottom - 1)},
               true);
        return;
    }
    int lo, hi;
    penExtent(pen_, lo, hi);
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
    shape(TRegion::Ellipse(outer), inner.IsEmpty() ? TRegion() : TRegion::Ellipse(inner));
}

void TCanvas::Polygon(const TPoint* points, int count)
{
    if (!points || count < 2)
        return;
    fillRegion(TRegion::Polygon(points, count, polyFillMode_), brushPattern(), pen_.Mode());
    stroke(std::vector<TPoint>(points, points + count), true);
}

// ---- block transfers ----

SourceView TCanvas::view(const TCanvas& canvas) const
{
    SourceView v;
    if (!canvas.surface_)
        return v;
    v = view(*canvas.surface_);
    v.Origin = canvas.origin_;
    v.BackPixel = canvas.ResolvePixel(canvas.BackgroundColor());
    return v;
}

SourceView TCanvas::view(const TBitmap& bitmap) const
{
    SourceView v;
    v.Surface = &bitmap;
    v.Bits = bitmap.Bits();
    v.Stride = bitmap.Stride();
    v.Width = bitmap.Width();
    v.Height = bitmap.Height();
    v.Mono = bitmap.Monochrome();
    if (const TCanvas* c = const_cast<TBitmap&>(bitmap).Canvas())
        v.BackPixel = c->ResolvePixel(c->BackgroundColor());
    return v;
}

namespace {

struct BlitJob {
    TRect Dest;                  // clipped, surface coordinates
    std::vector<int> Cols, Rows; // source column / row per destination column / row; -1 none
    const uint32_t* Src = nullptr;
    int SrcStride = 0;
    bool MonoSource = false; // map white to Back and black to Text
    bool MonoDest = false;   // map a colour source's background colour to white, else black
    uint32_t Back = 0, Text = 0, SrcBack = 0;
    const Pattern* Pat = nullptr;
};

template <typename Op> void runBlit(TBitmap& surface, const BlitJob& j, Op op)
{
    for (int y = j.Dest.Top; y < j.Dest.Bottom; ++y) {
        const int sy = j.Rows.empty() ? 0 : j.Rows[static_cast<size_t>(y - j.Dest.Top)];
        if (j.Src && sy < 0)
            continue;
        uint32_t* d = surface.ScanLine(y);
        const uint32_t* s = j.Src ? j.Src + static_cast<size_t>(sy) * j.SrcStride : nullptr;
        const uint8_t* hole = nullptr;
        const uint32_t* pr = nullptr;
        int px = 0;
        if (j.Pat && !j.Pat->Solid) {
            pr = j.Pat->row(y, &hole);
            px = gfx::floorMod(static_cast<int64_t>(j.Dest.Left) + j.Pat->PhaseX, j.Pat->W);
        }
        const uint32_t solidP = j.Pat && j.Pat->Solid ? j.Pat->Color : 0;
        for (int x = j.Dest.Left; x < j.Dest.Right; ++x) {
            uint32_t p = solidP;
            bool skip = false;
            if (pr) {
                p = pr[px];
                skip = hole && hole[px];
                if (++px == j.Pat->W)
                    px = 0;
            }
            uint32_t sv = 0;
            if (s) {
                const int sx = j.Cols[static_cast<size_t>(x - j.Dest.Left)];
                if (sx < 0)
                    continue;
                sv = s[sx] & 0xFFFFFF;
                if (j.MonoSource)
                    sv = sv == 0xFFFFFF ? j.Back : j.Text;
                else if (j.MonoDest)
                    sv = sv == j.SrcBack ? 0xFFFFFF : 0;
            }
            if (skip)
                continue;
            d[x] = op(d[x] & 0xFFFFFF, sv, p) & 0xFFFFFF;
        }
    }
}

// Destination index i of n maps to source i * m div n, mirrored when flip.
std::vector<int> stretchMap(int destStart, int clipStart, int clipEnd, int n, int srcStart, int m, bool flip,
                            int srcLimit)
{
    std::vector<int> map(static_cast<size_t>(std::max(0, clipEnd - clipStart)));
    if (m == n) {
        // One source pixel a destination pixel: i * m / n is i, without a division each.
        for (int d = clipStart; d < clipEnd; ++d) {
            const int64_t i = d - destStart;
            const int64_t s = (flip ? m - 1 - i : i) + srcStart;
            map[static_cast<size_t>(d - clipStart)] = s >= 0 && s < srcLimit ? static_cast<int>(s) : -1;
        }
        return map;
    }
    for (int d = clipStart; d < clipEnd; ++d) {
        const int64_t i = d - destStart;
        int64_t s = i * m / n;
        if (flip)
            s = m - 1 - s;
        s += srcStart;
        map[static_cast<size_t>(d - clipStart)] = s >= 0 && s < srcLimit ? static_cast<int>(s) : -1;
    }
    return map;
}

} // namespace

void TCanvas::blit(TRect dest, const SourceView* src, TRect srcRect, uint32_t rop, bool mapMono)
{
    TRect clip;
    if (!Target(clip))
        return;
    const bool usesS = RopUsesSource(rop);
    if (usesS && (!src || !src->Bits))
        return;
    bool flipX = false, flipY = false;
    if (dest.Right < dest.Left) {
        std::swap(dest.Left, dest.Right);
        flipX = !flipX;
    }
    if (dest.Bottom < dest.Top) {
        std::swap(dest.Top, dest.Bottom);
        flipY = !flipY;
    }
    if (usesS) {
        if (srcRect.Right < srcRect.Left) {
            std::swap(srcRect.Left, srcRect.Right);
            flipX = !flipX;
        }
        if (srcRect.Bottom < srcRect.Top) {
            std::swap(srcRect.Top, srcRect.Bottom);
            flipY = !flipY;
        }
        if (srcRect.IsEmpty())
            return;
    }
    if (dest.IsEmpty())
        return;
    const TRect sd = gfx::offsetRect(dest, origin_);
    BlitJob j;
    j.Dest = gfx::intersect(sd, clip);
    if (j.Dest.IsEmpty())
        return;
    std::vector<uint32_t> copy; // the source when it is the destination itself
    Pattern pat;
    if (RopUsesPattern(rop)) {
        pat = brushPattern();
        if (pat.None)
            pat = solidPattern(clBlack); // a clear brush selects no pattern: black, as a null brush reads
        j.Pat = &pat;
    }
    if (usesS) {
        const int sx0 = srcRect.Left + src->Origin.X, sy0 = srcRect.Top + src->Origin.Y;
        j.Cols = stretchMap(sd.Left, j.Dest.Left, j.Dest.Right, sd.Width(), sx0, srcRect.Width(), flipX,
                            src->Width);
        j.Rows = stretchMap(sd.Top, j.Dest.Top, j.Dest.Bottom, sd.Height(), sy0, srcRect.Height(), flipY,
                            src->Height);
        j.Src = src->Bits;
        j.SrcStride = src->Stride;
        if (src->Surface == surface_) {
            copy.assign(src->Bits, src->Bits + static_cast<size_t>(src->Stride) * src->Height);
            j.Src = copy.data();
        }
        j.MonoSource = src->Mono && mapMono && !surface_->Monochrome();
        j.MonoDest = !src->Mono && surface_->Monochrome();
        j.Back = ResolvePixel(BackgroundColor());
        j.Text = ResolvePixel(TextColor());
        j.SrcBack = src->BackPixel & 0xFFFFFF;
    }
    const uint8_t t = RopTable(rop);
    // A plain copy at the same size moves whole rows.
    if (t == 0xCC && !j.MonoSource && !j.MonoDest && !flipX && srcRect.Width() == dest.Width() &&
        !j.Cols.empty() && j.Cols.front() >= 0 &&
        j.Cols.back() == j.Cols.front() + static_cast<int>(j.Cols.size()) - 1) {
        for (int y = j.Dest.Top; y < j.Dest.Bottom; ++y) {
            const int sy = j.Rows[static_cast<size_t>(y - j.Dest.Top)];
            if (sy >= 0)
                std::memmove(surface_->ScanLine(y) + j.Dest.Left,
                             j.Src + static_cast<size_t>(sy) * j.SrcStride + j.Cols.front(),
                             sizeof(uint32_t) * j.Cols.size());
        }
        finish(j.Dest);
        return;
    }
    switch (t) {
    case 0xCC:
        runBlit(*surface_, j, [](uint32_t, uint32_t s, uint32_t) { return s; });
        break;
    case 0xEE:
        runBlit(*surface_, j, [](uint32_t d, uint32_t s, uint32_t) { return d | s; });
        break;
    case 0x88:
        runBlit(*surface_, j, [](uint32_t d, uint32_t s, uint32_t) { return d & s; });
        break;
    case 0x66:
        runBlit(*surface_, j, [](uint32_t d, uint32_t s, uint32_t) { return d ^ s; });
        break;
    case 0xBB:
        runBlit(*surface_, j, [](uint32_t d, uint32_t s, uint32_t) { return d | ~s; });
        break;
    case 0x33:
        runBlit(*surface_, j, [](uint32_t, uint32_t s, uint32_t) { return ~s; });
        break;
    case 0xF0:
        runBlit(*surface_, j, [](uint32_t, uint32_t, uint32_t p) { return p; });
        break;
    case 0xA0:
        runBlit(*surface_, j, [](uint32_t d, uint32_t, uint32_t p) { return d & p; });
        break;
    case 0x5A:
        runBlit(*surface_, j, [](uint32_t d, uint32_t, uint32_t p) { return d ^ p; });
        break;
    case 0x55:
        runBlit(*surface_, j, [](uint32_t d, uint32_t, uint32_t) { return ~d; });
        break;
    case 0x00:
        runBlit(*surface_, j, [](uint32_t, uint32_t, uint32_t) { return 0u; });
        break;
    case 0xFF:
        runBlit(*surface_, j, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFu; });
        break;
    case 0xAA:
        return; // the destination as it is
    default:
        runBlit(*surface_, j, [t](uint32_t d, uint32_t s, uint32_t p) { return EvalRop3(t, d, s, p); });
        break;
    }
    finish(j.Dest);
}

void TCanvas::BitBlt(int x, int y, int w, int h, const TCanvas* src, int sx, int sy, uint32_t rop)
{
    StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

void TCanvas::BitBlt(int x, int y, int w, int h, const TBitmap& src, int sx, int sy, uint32_t rop)
{
    StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

void TCanvas::PatBlt(int x, int y, int w, int h, uint32_t rop)
{
    blit(Rect(x, y, x + w, y + h), nullptr, TRect{}, rop, true);
}

void TCanvas::StretchBlt(int x, int y, int w, int h, const TCanvas* src, int sx, int sy, int sw, int sh,
                         uint32_t rop)
{
    const SourceView v = src ? view(*src) : SourceView{};
    blit(Rect(x, y, x + w, y + h), src ? &v : nullptr, Rect(sx, sy, sx + sw, sy + sh), rop, true);
}

void TCanvas::StretchBlt(int x, int y, int w, int h, const TBitmap& src, int sx, int sy, int sw, int sh,
                         uint32_t rop)
{
    const SourceView v = view(src);
    blit(Rect(x, y, x + w, y + h), &v, Rect(sx, sy, sx + sw, sy + sh), rop, true);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& src)
{
    const SourceView v = view(source);
    blit(dest, &v, src, copyMode_, true);
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic)
{
    if (graphic.Empty())
        return;
    graphic.Draw(*this, Bounds(x, y, graphic.Width(), graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic& graphic)
{
    if (!graphic.Empty())
        graphic.Draw(*this, r);
}

void TCanvas::BrushCopy(const TRect& destRect, const TBitmap& bitmap, const TRect& srcRect, TColor key)
{
    TRect clip;
    if (!Target(clip) || bitmap.Empty())
        return;
    const TRect dest = gfx::normalized(destRect), src = gfx::normalized(srcRect);
    if (dest.IsEmpty() || src.IsEmpty())
        return;
    const TRect sd = gfx::offsetRect(dest, origin_);
    const TRect d = gfx::intersect(sd, clip);
    if (d.IsEmpty())
        return;
    const std::vector<int> cols =
        stretchMap(sd.Left, d.Left, d.Right, sd.Width(), src.Left, src.Width(), false, bitmap.Width());
    const std::vector<int> rows =
        stretchMap(sd.Top, d.Top, d.Bottom, sd.Height(), src.Top, src.Height(), false, bitmap.Height());
    const uint32_t keyPx = ColorToPixel(ColorToRGB(key) & 0xFFFFFF);
    Pattern fill = brushPattern();
    if (fill.None)
        fill = solidPattern(brush_.Color());
    // The bitmap may be this canvas's own surface: read from a copy then.
    std::vector<uint32_t> copy;
    const uint32_t* bits = bitmap.Bits();
    if (&bitmap == surface_) {
        copy.assign(bits, bits + static_cast<size_t>(bitmap.Stride()) * bitmap.Height());
        bits = copy.data();
    }
    // Where the columns come one for one from a run of the source and the brush is solid (the
    // converter's copies), each row is a plain select, which the compiler vectorizes.
    bool run = fill.Solid && !cols.empty() && cols.front() >= 0;
    for (size_t k = 1; run && k < cols.size(); ++k)
        run = cols[k] == cols.front() + static_cast<int>(k);
    for (int y = d.Top; y < d.Bottom; ++y) {
        const int sy = rows[static_cast<size_t>(y - d.Top)];
        if (sy < 0)
            continue;
        uint32_t* out = surface_->ScanLine(y);
        const uint32_t* in = bits + static_cast<size_t>(sy) * bitmap.Stride();
        if (run) {
            const uint32_t* __restrict from = in + cols.front();
            uint32_t* __restrict to = out + d.Left;
            const uint32_t color = fill.Color;
            const size_t n = cols.size();
            for (size_t k = 0; k < n; ++k) {
                const uint32_t s = from[k] & 0xFFFFFF;
                to[k] = s != keyPx ? s : color;
            }
            continue;
        }
        const uint8_t* hole = nullptr;
        const uint32_t* pr = fill.Solid ? nullptr : fill.row(y, &hole);
        for (int x = d.Left; x < d.Right; ++x) {
            const int sx = cols[static_cast<size_t>(x - d.Left)];
            if (sx < 0)
                continue;
            const uint32_t s = in[sx] & 0xFFFFFF;
            if (s != keyPx)
                out[x] = s;
            else
                out[x] = pr ? pr[gfx::floorMod(static_cast<int64_t>(x) + fill.PhaseX, fill.W)] : fill.Color;
        }
    }
    finish(d);
}
