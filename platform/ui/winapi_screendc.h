#pragma once
// The drawing context of the whole screen, for outlines drawn over every window during a drag.
#include "platform/ui/messages.h"

class TCanvas;

// A drawing context for the whole screen (GetDC(0)). Drawing lands on an overlay of the top-level
// windows under it, over a snapshot taken when the first context of a drag was made; once the
// picture equals the snapshot again (XOR outlines removed) the overlay goes away.
struct ScreenDC;
using HDC = ScreenDC*;
HDC GetDC(HWND wnd); // only the screen (nullptr) is supported
TCanvas* ScreenCanvas(HDC dc);
int ReleaseDC(HWND wnd, HDC dc);
