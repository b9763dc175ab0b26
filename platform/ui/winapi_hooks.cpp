/*
 * Keeps a chain of message hooks and runs it for the messages passed to CallGetMessageHooks. That
 * function calls just the newest live hook; an older one runs only when the hook before it calls
 * CallNextHookEx with its own handle. Unhooking marks a record, and the record is deleted once no
 * hook is running. The window and rectangle of a paint message are held while its hooks run, so
 * that GetUpdateRect can answer from inside them.
 */
#include "platform/ui/winapi_hooks.h"

#include <algorithm>
#include <vector>
#include "platform/ui/controls.h"
#include "platform/ui/widget_p.h"

struct HookRecord {
    HOOKPROC proc;
    bool removed = false;
};

namespace {
// Newest first.
std::vector<HookRecord*>& Hooks()
{
    static std::vector<HookRecord*> hooks;
    return hooks;
}
int g_hookDepth = 0;
HWND g_hookPaintWnd = nullptr;
TRect g_hookPaintRect;

void PurgeHooks()
{
    // A running hook may unhook itself and still pass its handle to CallNextHookEx, so its record
    // has to stay in the list until the outermost call is over.
    if (g_hookDepth > 0)
        return;
    auto& h = Hooks();
    for (auto it = h.begin(); it != h.end();) {
        if ((*it)->removed) {
            delete *it;
            it = h.erase(it);
        } else {
            ++it;
        }
    }
}

HookRecord* NextLiveHook(HookRecord* after)
{
    auto& h = Hooks();
    auto it = after ? std::find(h.begin(), h.end(), after) : h.begin();
    if (after && it != h.end())
        ++it;
    for (; it != h.end(); ++it)
        if (!(*it)->removed)
            return *it;
    return nullptr;
}
} // namespace

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, void*, uint32_t)
{
    if (idHook != WH_GETMESSAGE || !proc)
        return nullptr;
    auto* rec = new HookRecord{std::move(proc)};
    Hooks().insert(Hooks().begin(), rec);
    return rec;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    HookRecord* next = NextLiveHook(hook);
    if (!next)
        return 0;
    ++g_hookDepth;
    LRESULT r = 0;
    try {
        r = next->proc(code, wParam, lParam);
    } catch (...) {
        --g_hookDepth;
        throw;
    }
    --g_hookDepth;
    return r;
}

bool UnhookWindowsHookEx(HHOOK hook)
{
    auto& h = Hooks();
    // The handle is looked up in the list before it is dereferenced, because an unhooked record
    // may already be deleted.
    if (!hook || std::find(h.begin(), h.end(), hook) == h.end() || hook->removed)
        return false;
    hook->removed = true;
    PurgeHooks();
    return true;
}

bool HooksInstalled()
{
    return NextLiveHook(nullptr) != nullptr;
}

void CallGetMessageHooks(MSG& msg)
{
    HookRecord* first = NextLiveHook(nullptr);
    if (!first)
        return;
    // A hook may cause another message to be handled before it returns, so the outer paint's
    // values are put back afterwards, also when the hook throws.
    HWND oldWnd = g_hookPaintWnd;
    TRect oldRect = g_hookPaintRect;
    if (msg.message == WM_PAINT) {
        g_hookPaintWnd = msg.hwnd;
        g_hookPaintRect = msg.updateRect;
    }
    ++g_hookDepth;
    try {
        first->proc(HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(&msg));
    } catch (...) {
        --g_hookDepth;
        g_hookPaintWnd = oldWnd;
        g_hookPaintRect = oldRect;
        PurgeHooks();
        throw;
    }
    --g_hookDepth;
    g_hookPaintWnd = oldWnd;
    g_hookPaintRect = oldRect;
    PurgeHooks();
}

bool GetUpdateRect(HWND wnd, TRect* rect, bool)
{
    TRect r;
    if (wnd && wnd == g_hookPaintWnd) {
        r = g_hookPaintRect;
    } else if (wnd && wnd->Widget() && wnd->Widget()->Painting()) {
        QRect q = wnd->Widget()->PaintRect();
        // QRect's right and bottom are inclusive: a paint 10 wide from 0 has right() 9, and the
        // TRect needs 10.
        r = Rect(q.left(), q.top(), q.right() + 1, q.bottom() + 1);
    }
    if (rect)
        *rect = r;
    return !r.IsEmpty();
}
