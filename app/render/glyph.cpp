/*
 * Draws an image on a silver square, scales it with white as colour key into a corner of a
 * surface, and cuts the glyph out of that surface. Each step reads the bitmap the one before it
 * filled, so the order render, surface, glyph matters. The one-call versions run the same steps on
 * local bitmaps, while disabled glyphs, strips and sheets are built from finished glyphs row by
 * row.
 */
#include "app/render/glyph.h"

#include <algorithm>
#include <string>

namespace {

// Callers run this before they touch a bitmap, so a refused size leaves the surface as it was. It
// also keeps h - 1 a real row in MakeGlyph.
void checkGlyphSize(int w, int h)
{
    if (!ValidGlyphSize(w, h))
        throw Exception("Glyph size " + std::to_string(w) + " x " + std::to_string(h) +
                        " is outside 1 to 32");
}

const TRect WholeRender{0, 0, RenderSize, RenderSize};

} // namespace

void RenderOnSilver(TBitmap& render, const TGraphic& image)
{
    render.SetSize(RenderSize, RenderSize);
    TCanvas& c = *render.Canvas();
    c.Brush().SetColor(clSilver);
    c.FillRect(WholeRender);
    c.Draw(0, 0, image);
}

void ScaleIntoSurface(TBitmap& surface, const TBitmap& render, int w, int h)
{
    checkGlyphSize(w, h);
    if (surface.Empty())
        surface.SetSize(RenderSize, RenderSize);
    TCanvas& c = *surface.Canvas();
    // The fill wipes what a larger glyph left: after one of 32 x 32, a 16 x 16 copy covers just
    // the top-left quarter. The colour-key copy also puts this brush's silver in place of white.
    c.Brush().SetColor(clSilver);
    c.FillRect(WholeRender);
    // Later drawing on the surface merges with what is there; the colour-key copy below is not
    // affected by the mode.
    c.SetCopyMode(MERGEPAINT);
    c.BrushCopy(Rect(0, 0, w, h), render, WholeRender, clWhite);
}

TBitmap MakeGlyph(TBitmap& surface, int w, int h)
{
    checkGlyphSize(w, h);
    TBitmap glyph(w, h);
    surface.Canvas()->SetPixel(0, h - 1, clWhite);
    // A colour-key copy onto the glyph's own white brush: white stays white, so this is a plain
    // copy, as the main window has always made it.
    const TRect r = Rect(0, 0, w, h);
    glyph.Canvas()->BrushCopy(r, surface, r, clWhite);
    return glyph;
}

std::vector<uint8_t> GlyphFileBytes(const TBitmap& glyph)
{
    return glyph.SaveToBytes();
}

TBitmap ClipboardBitmap(const TBitmap& surface, int w, int h)
{
    checkGlyphSize(w, h);
    TBitmap clip(w, h);
    // The source is the whole surface, not the corner MakeGlyph takes: at 16 x 16 on a 32 x 32
    // surface, that corner shrinks to 8 x 8.
    clip.Canvas()->StretchBlt(0, 0, w, h, surface, 0, 0, surface.Width(), surface.Height(), SRCCOPY);
    return clip;
}

TBitmap RenderIconGlyph(const TIcon& icon, int w, int h)
{
    checkGlyphSize(w, h);
    TBitmap render;
    RenderOnSilver(render, icon);
    TBitmap surface;
    ScaleIntoSurface(surface, render, w, h);
    return MakeGlyph(surface, w, h);
}

std::vector<TBitmap> RenderIconGlyphs(const TIcon& icon, const std::vector<TSize>& sizes)
{
    // The whole list is checked first, so a bad last size raises before the icon is drawn.
    for (const TSize s : sizes)
        checkGlyphSize(s.cx, s.cy);
    TBitmap render;
    RenderOnSilver(render, icon);
    std::vector<TBitmap> glyphs;
    glyphs.reserve(sizes.size());
    for (const TSize s : sizes) {
        // A surface of its own for each size, as RenderIconGlyph makes it.
        TBitmap surface;
        ScaleIntoSurface(surface, render, s.cx, s.cy);
        glyphs.push_back(MakeGlyph(surface, s.cx, s.cy));
    }
    return glyphs;
}

TBitmap DisabledGlyph(const TBitmap& glyph)
{
    const int w = glyph.Width(), h = glyph.Height();
    const uint32_t silver = ColorToPixel(clSilver), white = ColorToPixel(clWhite);
    const uint32_t shadow = ColorToPixel(DisabledShadow), highlight = ColorToPixel(DisabledHighlight);
    TBitmap disabled(w, h);
    for (int y = 0; y < h; ++y) {
        const uint32_t* in = glyph.ScanLine(y);
        const uint32_t* above = y > 0 ? glyph.ScanLine(y - 1) : nullptr;
        uint32_t* out = disabled.ScanLine(y);
        const auto figure = [&](uint32_t p) { return p != silver && p != white; };
        // Shadow is tested first, so the figure covers its own highlight: a lone figure pixel at
        // (3, 2) gives shadow there and highlight at (4, 3). Row 0 and column 0 have no upper-left
        // neighbour, hence no highlight.
        for (int x = 0; x < w; ++x)
            out[x] = figure(in[x]) ? shadow : above && x > 0 && figure(above[x - 1]) ? highlight : silver;
    }
    disabled.Modified();
    return disabled;
}

TBitmap GlyphStrip(const TBitmap& glyph, int states)
{
    if (states < 1 || states > MaxGlyphStates)
        throw Exception("A glyph strip holds 1 to " + std::to_string(MaxGlyphStates) + " states, not " +
                        std::to_string(states));
    if (states == 1)
        return glyph;
    const int w = glyph.Width(), h = glyph.Height();
    const TBitmap disabled = DisabledGlyph(glyph);
    TBitmap strip(w * states, h);
    for (int y = 0; y < h; ++y) {
        uint32_t* out = strip.ScanLine(y);
        // Cell 1 alone takes the disabled picture; with a glyph 16 wide it fills columns 16 to 31.
        for (int s = 0; s < states; ++s)
            std::copy_n((s == 1 ? disabled : glyph).ScanLine(y), w, out + s * w);
    }
    strip.Modified();
    return strip;
}

TBitmap GlyphSheet(const std::vector<const TBitmap*>& glyphs)
{
    if (glyphs.empty())
        throw Exception("A sheet needs at least one glyph");
    const int w = glyphs.front()->Width(), h = glyphs.front()->Height();
    if (std::any_of(glyphs.begin(), glyphs.end(),
                    [&](const TBitmap* g) { return g->Width() != w || g->Height() != h; }))
        throw Exception("The glyphs of a sheet are all of one size");
    // The product is taken in 64 bits and checked before the count is narrowed to int. At 32
    // pixels each, 1024 glyphs make 32768 and pass; 1025 make 32800 and are refused.
    if (static_cast<int64_t>(w) * static_cast<int64_t>(glyphs.size()) > MaxSheetWidth)
        throw Exception("A sheet of " + std::to_string(glyphs.size()) + " glyphs " + std::to_string(w) +
                        " pixels wide would be wider than " + std::to_string(MaxSheetWidth) + " pixels");
    TBitmap sheet(w * static_cast<int>(glyphs.size()), h);
    for (int y = 0; y < h; ++y) {
        uint32_t* out = sheet.ScanLine(y);
        for (const TBitmap* g : glyphs)
            out = std::copy_n(g->ScanLine(y), w, out);
    }
    sheet.Modified();
    return sheet;
}
