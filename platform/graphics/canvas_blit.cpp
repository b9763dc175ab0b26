// The canvas's block transfers: copies, stretches and raster operations between canvases and
// bitmaps, clipped to the destination so nothing is written outside its clip rectangle.
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/canvas_internal.h"
#include <algorithm>
#include <cstring>
#include <new>

using gfx::Pattern;
using gfx::SourceView;

// ---- block transfers ----

SourceView TCanvas::view(const TCanvas& canvas) const
{
    // A default view has null Bits, so for an unbound source blit returns early when the operation
    // reads a source; operations that ignore the source still run.
    SourceView v;
    if (!canvas.surface_)
        return v;
    // The bitmap overload fills in the pixels first, then origin and background are replaced by
    // those of the canvas passed in. The order matters: that overload would otherwise leave the
    // bitmap's own background in BackPixel. The source canvas's clip rectangle plays no part.
    v = view(*canvas.surface_);
    v.Origin = canvas.origin_;
    v.BackPixel = canvas.ResolvePixel(canvas.BackgroundColor());
    return v;
}

SourceView TCanvas::view(const TBitmap& bitmap) const
{
    // The view borrows the bitmap's pixels and holds no copy, so it is good only while the bitmap
    // keeps its storage. Origin stays (0, 0), so source coordinates are bitmap pixels.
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
    // Both are indexed from the clipped edge: Cols[x - Dest.Left], Rows[y - Dest.Top]. They stay
    // empty when the operation reads no source.
    std::vector<int> Cols, Rows; // source column / row per destination column / row; -1 none
    const uint32_t* Src = nullptr;
    int SrcStride = 0;
    // Never set together with MonoDest: this one needs a monochrome source, the other a colour
    // one.
    bool MonoSource = false; // map white to Back and black to Text
    bool MonoDest = false;   // map a colour source's background colour to white, else black
    uint32_t Back = 0, Text = 0, SrcBack = 0;
    const Pattern* Pat = nullptr;
};

template <typename Op> void runBlit(TBitmap& surface, const BlitJob& j, Op op)
{
    for (int y = j.Dest.Top; y < j.Dest.Bottom; ++y) {
        // Rows is empty only when Src is null, and then sy goes unused. A row that falls outside
        // the source leaves its destination row untouched, even for operations that would only
        // invert or combine it.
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
            // The tile column is worked out once at the clipped left edge and then stepped.
            // floorMod keeps it in 0..W-1 for a negative phase: Left 3, PhaseX -5, W 8 gives -2,
            // hence column 6.
            px = gfx::floorMod(static_cast<int64_t>(j.Dest.Left) + j.Pat->PhaseX, j.Pat->W);
        }
        const uint32_t solidP = j.Pat && j.Pat->Solid ? j.Pat->Color : 0;
        for (int x = j.Dest.Left; x < j.Dest.Right; ++x) {
            uint32_t p = solidP;
            bool skip = false;
            // The tile column has to advance before either continue below; otherwise each skipped
            // pixel would shift the rest of the row's pattern.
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
                // The top byte is dropped so that the comparisons with white and SrcBack see only
                // the colour.
                sv = s[sx] & 0xFFFFFF;
                if (j.MonoSource)
                    sv = sv == 0xFFFFFF ? j.Back : j.Text;
                else if (j.MonoDest)
                    sv = sv == j.SrcBack ? 0xFFFFFF : 0;
            }
            // A hatch gap keeps the destination pixel whatever the operation is.
            if (skip)
                continue;
            // op receives 24-bit values, and the result is masked because operations such as ~s
            // set the top byte.
            d[x] = op(d[x] & 0xFFFFFF, sv, p) & 0xFFFFFF;
        }
    }
}

// Destination index i of n maps to source i * m div n, mirrored when flip.
std::vector<int> stretchMap(int destStart, int clipStart, int clipEnd, int n, int srcStart, int m, bool flip,
                            int srcLimit)
{
    // Positions are measured from destStart, the unclipped edge, so clipping cuts the map without
    // shifting the scaling. With destStart 10, n 4, m 2 and srcStart 0, a clip of 11..14 gives 0,
    // 1, 1. n must not be zero when the range has pixels; callers reject empty rectangles first.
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
        // The product is 64-bit, so large sizes don't overflow. For m 6 and n 3 the sources are 0,
        // 2, 4, and with flip 5, 3, 1.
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
    // A source is demanded only if the operation reads one, which lets PatBlt pass nullptr. A
    // source operation without pixels draws nothing.
    if (usesS && (!src || !src->Bits))
        return;
    // A reversed rectangle means mirroring. Each reversal toggles the flag, so reversing both
    // source and destination on one axis cancels out.
    bool flipX = false, flipY = false;
    if (dest.Right < dest.Left) {
        std::swap(dest.Left, dest.Right);
        flipX = !flipX;
    }
    if (dest.Bottom < dest.Top) {
        std::swap(dest.Top, dest.Bottom);
        flipY = !flipY;
    }
    // The source rectangle is checked only when it is read, since PatBlt passes an empty one.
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
    // sd stays unclipped because stretchMap needs the full size and start; only j.Dest is cut to
    // the clip.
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
        // Logical source coordinates become surface coordinates here, as sd did for the
        // destination.
        const int sx0 = srcRect.Left + src->Origin.X, sy0 = srcRect.Top + src->Origin.Y;
        j.Cols = stretchMap(sd.Left, j.Dest.Left, j.Dest.Right, sd.Width(), sx0, srcRect.Width(), flipX,
                            src->Width);
        j.Rows = stretchMap(sd.Top, j.Dest.Top, j.Dest.Bottom, sd.Height(), sy0, srcRect.Height(), flipY,
                            src->Height);
        j.Src = src->Bits;
        j.SrcStride = src->Stride;
        // Reading and writing the same pixels would smear: moving a row right by one would copy
        // pixel 0 into 1, then the new 1 into 2. The snapshot covers the whole surface, and must
        // live until the last row is written because j.Src points into it.
        if (src->Surface == surface_) {
            copy.assign(src->Bits, src->Bits + static_cast<size_t>(src->Stride) * src->Height);
            j.Src = copy.data();
        }
        // Monochrome to monochrome copies the pixels unmapped, as does a caller that passes
        // mapMono false.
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
        // At equal widths without a flip, each column is either one past its neighbour or -1, so
        // testing the first and last entries proves the run unbroken: first 5 with 4 columns must
        // end at 8. Rows may still be stretched or flipped, as each is looked up.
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
    // The code is the operation's truth table, with pattern 0xF0, source 0xCC and destination
    // 0xAA. Applying an operation to those constants gives its case: source OR destination is 0xCC
    // | 0xAA = 0xEE, and XOR is 0x66.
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
        // Returns before finish, so no change is reported.
        return; // the destination as it is
    default:
        runBlit(*surface_, j, [t](uint32_t d, uint32_t s, uint32_t p) { return EvalRop3(t, d, s, p); });
        break;
    }
    finish(j.Dest);
}

void TCanvas::BitBlt(int x, int y, int w, int h, const TCanvas* src, int sx, int sy, uint32_t rop)
{
    // Source and destination share w and h, so a negative size reverses both and the mirroring
    // cancels: x 10, w -5 fills pixels 5 to 9 unmirrored.
    StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

void TCanvas::BitBlt(int x, int y, int w, int h, const TBitmap& src, int sx, int sy, uint32_t rop)
{
    StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

void TCanvas::PatBlt(int x, int y, int w, int h, uint32_t rop)
{
    // With no source, an operation that reads one draws nothing.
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
    // r is handed on as given, without normalizing or clipping it here.
    if (!graphic.Empty())
        graphic.Draw(*this, r);
}

void TCanvas::BrushCopy(const TRect& destRect, const TBitmap& bitmap, const TRect& srcRect, TColor key)
{
    TRect clip;
    if (!Target(clip) || bitmap.Empty())
        return;
    // Reversed rectangles are put in order here, so unlike blit this copy never mirrors.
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
    // The key is turned into pixel form once, to be compared with masked source pixels.
    const uint32_t keyPx = ColorToPixel(ColorToRGB(key) & 0xFFFFFF);
    Pattern fill = brushPattern();
    // A clear brush still paints its colour here, where blit would use black.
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
    // A repeated, skipped or outside column ends the run: columns 0, 0, 1 fail at k = 1.
    for (size_t k = 1; run && k < cols.size(); ++k)
        run = cols[k] == cols.front() + static_cast<int>(k);
    for (int y = d.Top; y < d.Bottom; ++y) {
        const int sy = rows[static_cast<size_t>(y - d.Top)];
        if (sy < 0)
            continue;
        uint32_t* out = surface_->ScanLine(y);
        const uint32_t* in = bits + static_cast<size_t>(sy) * bitmap.Stride();
        if (run) {
            // The __restrict promise holds because a bitmap that is this surface was copied above,
            // so reads and writes never overlap.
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
            // Pixels whose source lies outside the bitmap are left alone; they do not count as
            // key-coloured.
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
