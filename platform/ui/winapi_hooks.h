#pragma once
// Message-retrieval hooks, and the update rectangle of the paint a hook or a control is handling.
#include <cstdint>
#include <functional>
#include "platform/graphics/types.h"
#include "platform/ui/messages.h"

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
