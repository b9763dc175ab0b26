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

void DrawButtonFace(TCanvas& canvas, const TRect& r, bool down)
{
    if (r.IsEmpty())
        return;
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(r);
    const int l = r.Left, t = r.Top, rt = r.Right - 1, b = r.Bottom - 1;
    if (down) {
        Line(canvas, l, b, l, t, clBtnShadow);
        Line(canvas, l, t, rt, t, clBtnShadow);
        Line(canvas, l + 1, b, rt, b, clBtnHighlight);
        Line(canvas, rt, b, rt, t + 1, clBtnHighlight);
        return;
    }
    Line(canvas, l, b, l, t, clBtnHighlight);
    Line(canvas, l, t, rt, t, clBtnHighlight);
    Line(canvas, l, b, rt, b, cl3DDkShadow);
    Line(canvas, rt, b, rt, t, cl3DDkShadow);
    if (r.Width() > 2 && r.Height() > 2) {
        Line(canvas, l + 1, b - 1, rt - 1, b - 1, clBtnShadow);
        Line(canvas, rt - 1, b - 1, rt - 1, t + 1, clBtnShadow);
    }
}

void DrawArrow(TCanvas& canvas, const TRect& r, int dy, TColor color)
{
    const int cx = (r.Left + r.Right) / 2;
    const int cy = (r.Top + r.Bottom) / 2;
    // Four rows, from the tip outwards.
    for (int i = 0; i < 4; ++i) {
        const int y = dy < 0 ? cy - 2 + i : cy + 1 - i;
        Line(canvas, cx - i, y, cx + i, y, color);
    }
}

} // namespace components
