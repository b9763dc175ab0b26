#pragma once
// Drawing helpers shared by the components: lines with both ends and the small up and down
// arrows of scroll buttons (button faces and frames and the left and right arrows, which the
// tab strip draws too, come from platform/ui/ctldraw.h).
#include "platform/graphics/canvas.h"

namespace components {

// A solid triangle pointing up (dy = -1) or down (dy = 1), centred in r.
void DrawArrow(TCanvas& canvas, const TRect& r, int dy, TColor color);
// A one-pixel line from (x1, y1) to (x2, y2), both ends included.
void Line(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color);

} // namespace components
