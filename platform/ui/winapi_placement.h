#pragma once
// Where windows are: their rectangles on the screen, their placement and stacking, showing and
// hiding them.
#include <cstdint>
#include "platform/graphics/types.h"
#include "platform/ui/messages.h"

bool GetWindowRect(HWND wnd, TRect* rect); // screen coordinates
bool ClientToScreen(HWND wnd, TPoint* p);
bool ScreenToClient(HWND wnd, TPoint* p);
bool IsWindowVisible(HWND wnd);

// Window placement.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
enum : unsigned {
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_NOREDRAW = 0x0008,
    SWP_NOACTIVATE = 0x0010,
    SWP_SHOWWINDOW = 0x0040,
    SWP_HIDEWINDOW = 0x0080,
};
bool SetWindowPos(HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags);
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_SHOWNA = 8 };
bool ShowWindow(HWND wnd, int cmd);
// True while the window is set to stay above the others.
bool IsWindowTopmost(HWND wnd);
