#include "app/render/glyph.h"

#include <string>

namespace {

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
