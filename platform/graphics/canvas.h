#pragma once
// Pens, brushes and the canvas. A canvas draws into a TBitmap surface in software, pixel-exact:
// no antialiasing, exact raster operations, nearest-neighbour stretching. A bitmap owns a canvas
// bound to itself; the class library binds a control's canvas to the window surface with an
// origin and a clip rectangle while the control paints. An unbound canvas draws nothing but
// still measures text.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/graphics/colors.h"
#include "platform/graphics/font.h"
#include "platform/graphics/palette.h"
#include "platform/graphics/region.h"
#include "platform/graphics/rop.h"

class TBitmap;
class TGraphic;
namespace gfx {
struct Pattern;
struct SourceView;
} // namespace gfx

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen {
public:
    TPen() = default;
    TPen(const TPen& o) { Assign(o); }
    TPen& operator=(const TPen& o)
    {
        Assign(o);
        return *this;
    }
    void Assign(const TPen& o); // everything but OnChange

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    int Width() const { return width_; }
    void SetWidth(int w); // below 1 becomes 1
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle s);
    TPenMode Mode() const { return mode_; }
    void SetMode(TPenMode m);

    std::function<void()> OnChange;

private:
    void changed()
    {
        if (OnChange)
            OnChange();
    }
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
};

enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

class TBrush {
public:
    TBrush() = default;
    TBrush(const TBrush& o) { Assign(o); }
    TBrush& operator=(const TBrush& o)
    {
        Assign(o);
        return *this;
    }
    void Assign(const TBrush& o); // everything but OnChange; the pattern is shared, not copied

    TColor Color() const { return color_; }
    void SetColor(TColor c); // a colour change keeps the pattern
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle s);
    // The pattern bitmap, or nullptr. SetBitmap takes a copy, so the caller may free or change
    // its bitmap afterwards; nullptr removes the pattern. A pattern brush counts as solid.
    const TBitmap* Bitmap() const { return bitmap_.get(); }
    void SetBitmap(const TBitmap* pattern);

    std::function<void()> OnChange;

private:
    void changed()
    {
        if (OnChange)
            OnChange();
    }
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    std::shared_ptr<const TBitmap> bitmap_;
};

enum TBackgroundMode { bmTransparent = 1, bmOpaque = 2 };
using TCopyMode = uint32_t; // a ternary raster operation code

// DrawText flags.
enum : uint32_t {
    DT_TOP = 0x0000,
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_EXPANDTABS = 0x0040,
    DT_NOCLIP = 0x0100,
    DT_CALCRECT = 0x0400,
    DT_NOPREFIX = 0x0800,
};

class TCanvas {
public:
    TCanvas();
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Draws into surface: logical (0, 0) lies at surface pixel origin, and nothing is drawn
    // outside clip (surface coordinates). The surface must outlive the binding.
    void Bind(TBitmap* surface, TPoint origin, TRect clip);
    // As Bind, clipped to the whole surface as it is at each drawing call.
    void BindWhole(TBitmap* surface);
    void Unbind();
    bool Bound() const { return surface_ != nullptr; }
    TBitmap* Surface() const { return surface_; }
    TPoint Origin() const { return origin_; }
    // The clip rectangle in logical coordinates (empty when unbound).
    TRect ClipRect() const;

    // Called after every drawing call that may have changed pixels, with the surface rectangle
    // it touched. The bitmap that owns a canvas uses it to report its change.
    std::function<void(const TRect& surfaceRect)> OnChange;

    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }
    TFont& Font() { return font_; }
    const TPen& Pen() const { return pen_; }
    const TBrush& Brush() const { return brush_; }
    const TFont& Font() const { return font_; }
    void SetPen(const TPen& p) { pen_.Assign(p); }
    void SetBrush(const TBrush& b) { brush_.Assign(b); }
    void SetFont(const TFont& f) { font_.Assign(f); }

    TCopyMode CopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode rop) { copyMode_ = rop; }
    // Opaque: text cells and the gaps of styled pens and hatches take the background colour.
    // Any change of the brush sets it again (opaque for a solid brush, else transparent), as the
    // class library's canvas does when it selects the brush.
    TBackgroundMode BackgroundMode() const { return bkMode_; }
    void SetBackgroundMode(TBackgroundMode m) { bkMode_ = m; }
    // The background colour follows the brush colour and the text colour the font colour.
    TColor BackgroundColor() const { return brush_.Color(); }
    TColor TextColor() const { return font_.Color(); }
    TPoint BrushOrigin() const { return brushOrigin_; }
    void SetBrushOrigin(TPoint p) { brushOrigin_ = p; }
    TPolyFillMode PolyFillMode() const { return polyFillMode_; }
    void SetPolyFillMode(TPolyFillMode m) { polyFillMode_ = m; }

    // Palettes: selecting returns the palette selected before (nullptr for none); realizing
    // returns the number of entries. The canvas does not own its palette.
    HPALETTE SelectPalette(HPALETTE palette, bool forceBackground = false);
    HPALETTE Palette() const { return palette_; }
    int RealizePalette();
    // The 0x00RRGGBB pixel a colour draws as on this canvas (system and palette colours
    // resolved).
    uint32_t ResolvePixel(TColor color) const;

    TPoint PenPos() const { return penPos_; }
    void SetPenPos(TPoint p) { penPos_ = p; }
    void MoveTo(int x, int y) { penPos_ = Point(x, y); }
    // Draws from the pen position up to, not including, (x, y), then moves there.
    void LineTo(int x, int y);
    void Polyline(const TPoint* points, int count);

    void FillRect(const TRect& r);
    void FrameRect(const TRect& r); // one pixel wide, with the brush
    // Inverts every other pixel of the frame by exclusive-or: drawing it twice restores.
    void DrawFocusRect(const TRect& r);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
    void Polygon(const TPoint* points, int count);
    void Polygon(const std::vector<TPoint>& points)
    {
        Polygon(points.data(), static_cast<int>(points.size()));
    }
    void FillRgn(const TRegion& region);                         // with the brush
    void FrameRgn(const TRegion& region, int width, int height); // border inside the edge, brush

    TColor Pixel(int x, int y) const; // -1 outside the surface or clip, or when unbound
    void SetPixel(int x, int y, TColor color);

    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const; // the font's cell height
    TSize TextExtent(const std::string& text) const;
    // Draws one line with its top-left at (x, y) and moves the pen position to its end.
    void TextOut(int x, int y, const std::string& text);
    // As TextOut, clipped to r; with an opaque background r is filled first.
    void TextRect(const TRect& r, int x, int y, const std::string& text);
    // Returns the height of the text; with DT_CALCRECT r is set to the text's extent (right =
    // left + widest line, bottom = top + all lines) and nothing is drawn.
    int DrawText(const std::string& text, TRect& r, uint32_t flags);

    // Graphics draw at their own size (Draw) or stretched (StretchDraw); a bitmap honours the
    // copy mode, an icon draws with its mask.
    void Draw(int x, int y, const TGraphic& graphic);
    void StretchDraw(const TRect& r, const TGraphic& graphic);
    // Copies (stretching to fit) with the copy mode; source may be this canvas.
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& src);
    // Colour-key copy: stretch src of bitmap into dest, then every destination pixel whose
    // source pixel has the key colour takes the brush colour (the pattern, with a pattern
    // brush). The copy mode plays no part.
    void BrushCopy(const TRect& dest, const TBitmap& bitmap, const TRect& src, TColor key);

    // Block transfers with any ternary raster operation (pattern = the brush). A monochrome
    // source's white takes the background colour and its black the text colour.
    void BitBlt(int x, int y, int w, int h, const TCanvas* src, int sx, int sy, uint32_t rop);
    void BitBlt(int x, int y, int w, int h, const TBitmap& src, int sx, int sy, uint32_t rop);
    void PatBlt(int x, int y, int w, int h, uint32_t rop);
    void StretchBlt(int x, int y, int w, int h, const TCanvas* src, int sx, int sy, int sw, int sh,
                    uint32_t rop);
    void StretchBlt(int x, int y, int w, int h, const TBitmap& src, int sx, int sy, int sw, int sh,
                    uint32_t rop);

    // Raw view for drawing code of this layer (icons, bitmaps): the surface rectangle that is
    // drawable, or false when unbound or nothing is.
    bool Target(TRect& surfaceClip) const;
    // Reports pixels changed through the raw view (surface rectangle).
    void Changed(const TRect& surfaceRect);

private:
    friend class TBitmap; // draws itself through blit, without the monochrome colour mapping
    gfx::Pattern brushPattern() const;
    gfx::Pattern solidPattern(TColor color) const;
    void fillRect(const TRect& logical, const gfx::Pattern& p, TPenMode mode);
    void fillRegion(const TRegion& logical, const gfx::Pattern& p, TPenMode mode);
    void stroke(const std::vector<TPoint>& points, bool closed);
    void shape(const TRegion& outer, const TRegion& inner);
    void blit(TRect dest, const gfx::SourceView* src, TRect srcRect, uint32_t rop, bool mapMono);
    gfx::SourceView view(const TCanvas& canvas) const;
    gfx::SourceView view(const TBitmap& bitmap) const;
    void finish(const TRect& surfaceRect);
    void drawTextLine(int x, int y, const std::u16string& text, const std::vector<int>& underline,
                      const TRect& clip, bool opaque);

    TBitmap* surface_ = nullptr;
    TPoint origin_;
    TRect clip_;
    bool wholeSurface_ = false;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    TCopyMode copyMode_ = SRCCOPY;
    TBackgroundMode bkMode_ = bmOpaque;
    TPoint brushOrigin_;
    TPolyFillMode polyFillMode_ = ALTERNATE;
    HPALETTE palette_ = nullptr;
    TPoint penPos_;
};

// The handle-style calls, for code written against the windowing system.
inline bool BitBlt(TCanvas& dest, int x, int y, int w, int h, const TCanvas* src, int sx, int sy,
                   uint32_t rop)
{
    dest.BitBlt(x, y, w, h, src, sx, sy, rop);
    return true;
}
inline bool PatBlt(TCanvas& dest, int x, int y, int w, int h, uint32_t rop)
{
    dest.PatBlt(x, y, w, h, rop);
    return true;
}
inline bool StretchBlt(TCanvas& dest, int x, int y, int w, int h, const TCanvas* src, int sx, int sy, int sw,
                       int sh, uint32_t rop)
{
    dest.StretchBlt(x, y, w, h, src, sx, sy, sw, sh, rop);
    return true;
}
inline HPALETTE SelectPalette(TCanvas& canvas, HPALETTE palette, bool forceBackground)
{
    return canvas.SelectPalette(palette, forceBackground);
}
inline int RealizePalette(TCanvas& canvas)
{
    return canvas.RealizePalette();
}
inline bool FillRgn(TCanvas& canvas, HRGN region)
{
    if (region)
        canvas.FillRgn(*region);
    return region != nullptr;
}
inline bool FrameRgn(TCanvas& canvas, HRGN region, int w, int h)
{
    if (region)
        canvas.FrameRgn(*region, w, h);
    return region != nullptr;
}
