#pragma once
// Small drawing steps the edit, list and dialog controls share. Private to platform/ui.
#include "platform/graphics/graphics.h"
#include "platform/ui/ctldraw.h"

// A small solid triangle pointing up or down, centred in r (scroll arrows, drop-down button).
inline void DrawArrow(TCanvas& c, const TRect& r, bool down, TColor color)
{
    int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(1);
    c.Pen().SetColor(color);
    for (int i = 0; i < 4; ++i) {
        int y = down ? cy - 2 + i : cy + 1 - i;
        c.MoveTo(cx - 3 + i, y);
        c.LineTo(cx + 4 - i, y);
    }
}
