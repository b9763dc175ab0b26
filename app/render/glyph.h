#pragma once
// The one rendering pipeline that turns an image into a button glyph and a glyph file. The main
// window runs it step by step on its own bitmaps (the render bitmap, the image control's surface,
// the test button's glyph); pixmorph-convert runs the same steps in one call per icon. Nothing
// here keeps state of its own, so separate bitmaps may be rendered on several threads at once.
//
// Where the main window calls each:
//   GridClick         RenderOnSilver(RenderBitmap, entry image), then
//                     ScaleIntoSurface(surface, RenderBitmap, W, H)
//   UpdateGlyph       MakeGlyph(surface, W, H) -> the glyph given to TestButton
//   CopyBmpClick      GlyphFileBytes(TestButton's glyph) -> the bytes of the file it saves
//   ClipButtonClick   ClipboardBitmap(surface, W, H) -> the bitmap put on the clipboard
#include <cstdint>
#include <vector>
#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"

// The render bitmap and the image control's surface are this many pixels each way.
inline constexpr int RenderSize = 32;
// Each side of a glyph lies in this range.
inline constexpr int MinGlyphSide = 1;
inline constexpr int MaxGlyphSide = 32;

inline bool ValidGlyphSize(int w, int h)
{
    return w >= MinGlyphSide && w <= MaxGlyphSide && h >= MinGlyphSide && h <= MaxGlyphSide;
}

// Makes render 32 x 32, fills it silver and draws image at its own size at the top-left corner:
// an icon at 32 x 32 with its mask (masked areas stay silver, inverted pixels invert silver), a
// bitmap at its pixel size, so a larger one shows only its top-left 32 x 32 pixels.
void RenderOnSilver(TBitmap& render, const TGraphic& image);

// Fills the surface's (0, 0)-(32, 32) silver, leaves its brush silver and its copy mode
// MERGEPAINT, and colour-key copies render's (0, 0)-(32, 32) into (0, 0)-(w, h) with white as
// key, so white turns silver. An empty surface is first made 32 x 32, as the image control does
// on the first rendering; a surface that has a size keeps it whatever w and h are.
// w and h outside 1 to 32 raise Exception.
void ScaleIntoSurface(TBitmap& surface, const TBitmap& render, int w, int h);

// Sets the surface's pixel (0, h - 1) white, the button's transparent colour, and returns a new
// w x h bitmap holding the surface's (0, 0)-(w, h). The surface keeps that white pixel.
// w and h outside 1 to 32 raise Exception.
TBitmap MakeGlyph(TBitmap& surface, int w, int h);

// The glyph as the convert button writes it: a 24-bit Windows BMP file image.
std::vector<uint8_t> GlyphFileBytes(const TBitmap& glyph);

// A w x h bitmap with the whole surface stretched into it, white margin pixel and silver margin
// included (the clipboard copy). w and h outside 1 to 32 raise Exception.
TBitmap ClipboardBitmap(const TBitmap& surface, int w, int h);

// Everything from the render bitmap to the glyph for one icon, on bitmaps of its own: what the
// main window's glyph would be after GridClick on that icon at glyph size w x h.
TBitmap RenderIconGlyph(const TIcon& icon, int w, int h);

// The icon drawn once on silver and that one rendering scaled to each size in turn: element i
// is what RenderIconGlyph(icon, sizes[i].cx, sizes[i].cy) gives. A side outside 1 to 32 raises
// Exception.
std::vector<TBitmap> RenderIconGlyphs(const TIcon& icon, const std::vector<TSize>& sizes);

// A disabled glyph's figure (every pixel of the glyph that is neither silver nor white) is the
// button shadow's grey, over a copy of the figure in DisabledHighlight one pixel right and down.
// The highlight cannot be white, the button's transparent colour: it is the cream of the standard
// twenty-colour palette, of the colours that no display depth turns into white the nearest to it
// (a 256-colour display keeps it as a palette colour; at 15 and 16 bits a pixel its green and
// blue stay below white's).
inline constexpr TColor DisabledShadow = RGB(128, 128, 128);
inline constexpr TColor DisabledHighlight = RGB(255, 251, 240);

// The glyph as a button draws it disabled: the figure in DisabledShadow over its copy in
// DisabledHighlight moved one pixel right and one down (clipped to the glyph), all else silver.
TBitmap DisabledGlyph(const TBitmap& glyph);

// Button states a strip can hold, in their order: up, disabled, clicked, down.
inline constexpr int MaxGlyphStates = 4;

// The strip of the first states (1 to MaxGlyphStates) of a button's glyph, side by side: the
// glyph itself, DisabledGlyph of it, then the glyph twice more. Its bottom-left pixel is the
// glyph's. Another number of states raises Exception.
TBitmap GlyphStrip(const TBitmap& glyph, int states);

// The widest sheet: the widest bitmap the program's own decoders read.
inline constexpr int MaxSheetWidth = 32768;

// The glyphs side by side in their order, as one bitmap an image list loads at once. They must be
// of one size, at least one, and no more than MaxSheetWidth pixels wide together; else raises
// Exception.
TBitmap GlyphSheet(const std::vector<const TBitmap*>& glyphs);
