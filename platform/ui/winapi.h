#pragma once
// Windowing services the program asks of the system: metrics and colours, the cursor and the
// mouse buttons, message-retrieval hooks, window placement and regions, see-through windows, the
// screen drawing context, optional entry points and the registry value for the hint look.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/graphics/types.h"
#include "platform/ui/messages.h"

class TCanvas;
class TRegion;
class TWinControl;

// The desktop behind our windows under the offscreen platform, where no screen can be read
// (teal). See-through windows and the screen drawing context compose our windows over it.
constexpr TColor DesktopColor = 0x00808000;

// System metrics.
enum : int {
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CXVSCROLL = 2,
    SM_CYHSCROLL = 3,
    SM_CYCAPTION = 4,
    SM_CXBORDER = 5,
    SM_CYBORDER = 6,
    SM_CXDLGFRAME = 7,
    SM_CYDLGFRAME = 8,
    SM_CXICON = 11,
    SM_CYICON = 12,
    SM_CXCURSOR = 13,
    SM_CYCURSOR = 14,
    SM_CXFRAME = 32,
    SM_CYFRAME = 33,
};
int GetSystemMetrics(int index);

// Cursor position in screen coordinates: where the last mouse event of the application was
// (tests send mouse events without moving a real pointer), else the system's pointer.
bool GetCursorPos(TPoint* p);
void SetCursorPos(int x, int y);
// Bit 15 set while the key or mouse button is down (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_SHIFT,
// VK_CONTROL, VK_MENU).
int16_t GetKeyState(int vk);
int16_t GetAsyncKeyState(int vk);

// Message-retrieval hooks (WH_GETMESSAGE): each message the application takes from its queue
// (mouse, key, character, paint, timer) is handed to the newest hook first, with code HC_ACTION
// (0), wParam PM_REMOVE (1) and lParam pointing to the MSG; each hook passes it on with
// CallNextHookEx.
enum : int { WH_GETMESSAGE = 3, HC_ACTION = 0, PM_REMOVE = 1 };
using HOOKPROC = std::function<LRESULT(int code, WPARAM wParam, LPARAM lParam)>;
struct HookRecord;
using HHOOK = HookRecord*;
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, void* hInstance = nullptr, uint32_t threadId = 0);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
bool UnhookWindowsHookEx(HHOOK hook);
// The platform runs the chain; true when some hook is installed.
bool HooksInstalled();
void CallGetMessageHooks(MSG& msg);

// The update rectangle of a window while its paint message is being delivered (client
// coordinates); false (and an empty rectangle) when nothing is to be painted.
bool GetUpdateRect(HWND wnd, TRect* rect, bool erase);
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

// Window regions: the window shows (and takes mouse input) only inside the region; null removes
// it. The window takes over the region (the caller must not delete it afterwards).
int SetWindowRgn(HWND wnd, TRegion* region, bool redraw);
// Copies the window's region into *out; false when the window has none.
bool GetWindowRgn(HWND wnd, TRegion* out);
// True while the window is set to stay above the others.
bool IsWindowTopmost(HWND wnd);

// The screen under a rectangle as it is now (screen coordinates), as pixels 0xFFRRGGBB: the real
// screen where it can be read, else our own visible top-level windows over DesktopColor.
// `exclude` is left out of the picture.
std::vector<uint32_t> GrabScreen(const TRect& r, const TWinControl* exclude = nullptr);

// A drawing context for the whole screen (GetDC(0)). Drawing lands on an overlay of the top-level
// windows under it, over a snapshot taken when the first context of a drag was made; once the
// picture equals the snapshot again (XOR outlines removed) the overlay goes away.
struct ScreenDC;
using HDC = ScreenDC*;
HDC GetDC(HWND wnd); // only the screen (nullptr) is supported
TCanvas* ScreenCanvas(HDC dc);
int ReleaseDC(HWND wnd, HDC dc);

// Optional system entry points, looked up by module and name. This platform offers
// "SetWindowRgn" of "user.exe" and "RegQueryValueEx" of "krnl386.exe" (and their usual
// modules); every other name answers null.
using HMODULE = struct ModuleRecord*;
using FARPROC = void*;
HMODULE LoadLibrary(const std::string& module);
FARPROC GetProcAddress(HMODULE module, const std::string& name);
bool FreeLibrary(HMODULE module);

// The registry, as far as the program reads it: the hint look under
// "Control Panel\Desktop\WindowMetrics" of the current user, value "StatusFont", a 50-byte
// logical-font record made from the desktop's tooltip font.
using HKEY = struct RegKeyRecord*;
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<intptr_t>(0x80000001));
enum : long { ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_MORE_DATA = 234 };
long RegOpenKey(HKEY root, const std::string& subKey, HKEY* result);
long RegCloseKey(HKEY key);
// Copies the value into data (at most *size bytes) and sets *size to its length; type may be null.
long RegQueryValueEx(HKEY key, const std::string& name, uint32_t* reserved, uint32_t* type, uint8_t* data,
                     uint32_t* size);
using RegQueryValueExProc = long (*)(HKEY, const std::string&, uint32_t*, uint32_t*, uint8_t*, uint32_t*);
using SetWindowRgnProc = int (*)(HWND, TRegion*, bool);
