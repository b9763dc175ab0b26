#pragma once
// The shapes of windows (regions) and the picture of the screen they make: what lies under a
// rectangle now, our see-through windows included.
#include <cstdint>
#include <vector>
#include "platform/graphics/types.h"
#include "platform/ui/messages.h"

class TRegion;
class TWinControl;

// The desktop behind our windows under the offscreen platform, where no screen can be read
// (teal). See-through windows and the screen drawing context compose our windows over it.
constexpr TColor DesktopColor = 0x00808000;

// Window regions: the window shows (and takes mouse input) only inside the region; null removes
// it. The window takes over the region (the caller must not delete it afterwards).
int SetWindowRgn(HWND wnd, TRegion* region, bool redraw);
// Copies the window's region into *out; false when the window has none.
bool GetWindowRgn(HWND wnd, TRegion* out);

// The screen under a rectangle as it is now (screen coordinates), as pixels 0xFFRRGGBB: the real
// screen where it can be read, else our own visible top-level windows over DesktopColor.
// `exclude` is left out of the picture.
std::vector<uint32_t> GrabScreen(const TRect& r, const TWinControl* exclude = nullptr);
using SetWindowRgnProc = int (*)(HWND, TRegion*, bool);
