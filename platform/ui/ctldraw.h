#pragma once
// Drawing shared by the standard controls: the classic 3-D frames and faces, embossed text and
// glyphs, and the small enumerations several controls use.
#include <string>
#include "platform/graphics/canvas.h"

class TBitmap;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// Fills r with one colour, without a pattern; the brush keeps that colour and style afterwards.
// A rectangle with no area (also one whose corners are swapped) draws nothing and leaves the brush
// as it was.
void FillSolid(TCanvas& canvas, const TRect& r, TColor color);

// Draws `width` one-pixel rings inside r: top and left edges in topColor, bottom and right edges
// in bottomColor, then shrinks r by width on each side.
void Frame3D(TCanvas& canvas, TRect& r, TColor topColor, TColor bottomColor, int width);

// The frame of a push button (raised, or pressed in), one black ring first when `isDefault`;
// fills the face with clBtnFace and returns the face area, the same pressed or not (content
// drawn on a pressed face moves one pixel down and right).
TRect DrawButtonFrame(TCanvas& canvas, const TRect& r, bool pressed, bool isDefault);

// A solid triangle of a scroll button pointing left (dx < 0) or right, centred in r.
void DrawSideArrow(TCanvas& canvas, const TRect& r, int dx, TColor color);

// The sunken two-ring edge of edit fields, list boxes and grids; returns the area inside.
TRect DrawSunkenEdge(TCanvas& canvas, const TRect& r);

// Text drawn greyed out as the system draws disabled text: in clBtnHighlight one pixel down and
// right, then in clBtnShadow. Flags are DrawText's.
void DrawDisabledText(TCanvas& canvas, const std::string& text, TRect r, uint32_t flags);

// Fills r with the checker of clBtnHighlight and clBtnFace that marks a latched button.
void FillChecker(TCanvas& canvas, const TRect& r);

// Draws the image at (x, y) skipping every pixel of colour `transparent`.
void DrawTransparent(TCanvas& canvas, int x, int y, const TBitmap& image, TColor transparent);

// Draws the embossed (disabled) form of the image at (x, y): its ink, every pixel that is neither
// the transparent colour nor white, in clBtnHighlight one pixel down and right, then in
// clBtnShadow.
void DrawEmbossed(TCanvas& canvas, int x, int y, const TBitmap& image, TColor transparent);

// DT_* alignment flag for an alignment.
uint32_t AlignmentFlag(TAlignment a);
