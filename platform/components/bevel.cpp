#include "platform/components/bevel.h"

namespace components {

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color)
{
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetMode(pmCopy);
    canvas.Pen().SetColor(color);
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
    canvas.SetPixel(x2, y2, color); // LineTo leaves out its end point
}

void DrawArrow(TCanvas& canvas, const TRect& r, int dy, TColor color)
{
    const int cx = (r.Left + r.Right) / 2;
    const int cy = (r.Top + r.Bottom) / 2;
    // Four rows, from the tip outwards.
    for (int i = 0; i < 4; ++i) {
        // With cy = 10, an up arrow fills rows 8 to 11 with widths 1, 3, 5 and 7; a down arrow
        // starts at 11.
        const int y = dy < 0 ? cy - 2 + i : cy + 1 - i;
        Line(canvas, cx - i, y, cx + i, y, color);
    }
}

} // namespace components
