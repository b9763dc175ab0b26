#pragma once
// Drawing helpers shared by the components: raised and pressed button faces and small arrows in
// the classic three-dimensional look.
#include "platform/graphics/canvas.h"

namespace components {

// Fills r with the button face and draws a raised (or, when down, a pressed) edge inside it.
void DrawButtonFace(TCanvas& canvas, const TRect& r, bool down);
// A solid triangle pointing up (dy = -1) or down (dy = 1), centred in r.
void DrawArrow(TCanvas& canvas, const TRect& r, int dy, TColor color);
// A one-pixel line from (x1, y1) to (x2, y2), both ends included.
void Line(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color);

} // namespace components
