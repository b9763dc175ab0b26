/*
 * Answers a set of Windows-style calls for cursor, keys, message hooks, window placement, screen
 * drawing and a small registry out of Qt and this library's own state. Showing or raising a window
 * moves it to the end of a z-order list, which serves offscreen hit tests, screen grabs and
 * overlays. Hook records outlive their removal until no hook call is running. Screen drawing runs
 * as a session: GetDC snapshots the screen, and ReleaseDC compares the drawing with that snapshot
 * to show the overlays or end them.
 */
#include "platform/ui/winapi.h"

#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include "platform/graphics/graphics.h"
#include "platform/ui/form.h"
#include "platform/ui/gfx_p.h"
#include "platform/ui/screen.h"
#include "platform/ui/widget_p.h"

namespace {
// Set once SetCursorPos has been called. Where the real screen can't be read, GetCursorPos answers
// with g_cursor from then on instead of asking Qt.
bool g_cursorKnown = false;
TPoint g_cursor;

// The window a control shows as on the screen: a form's frame, or a popup control's widget.
QWidget* TopLevelOf(HWND wnd)
{
    if (!wnd)
        return nullptr;
    if (auto* form = dynamic_cast<TForm*>(wnd))
        return reinterpret_cast<QWidget*>(form->Frame());
    QWidget* w = wnd->Widget();
    // A control that sits inside another window has no top-level widget of its own and gives null;
    // callers use that to tell a window from a child.
    return w && w->isWindow() ? w : nullptr;
}

// Our top-level windows, bottom first, in the order they were last shown or raised; windows
// that went away drop out.
std::vector<QPointer<QWidget>>& ZOrder()
{
    static std::vector<QPointer<QWidget>> order;
    // A QPointer turns null when its widget is deleted, and this sweep runs on each access. It can
    // move entries, so a loop that may run other code, such as a repaint, has to walk a copy.
    order.erase(std::remove_if(order.begin(), order.end(), [](const QPointer<QWidget>& p) { return p.isNull(); }),
                order.end());
    return order;
}

void ToFront(QWidget* w)
{
    auto& z = ZOrder();
    z.erase(std::remove_if(z.begin(), z.end(), [w](const QPointer<QWidget>& p) { return p.data() == w; }), z.end());
    z.push_back(w);
}

bool ReadsRealScreen()
{
    QString name = QGuiApplication::platformName();
    return name == "xcb" || name == "windows" || name == "cocoa";
}
} // namespace

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: return Screen ? Screen->Width() : 640;
    case SM_CYSCREEN: return Screen ? Screen->Height() : 480;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    default: return 0;
    }
}

bool GetCursorPos(TPoint* p)
{
    if (!p)
        return false;
    if (g_cursorKnown && !ReadsRealScreen()) {
        *p = g_cursor;
        return true;
    }
    QPoint q = QCursor::pos();
    *p = Point(q.x(), q.y());
    return true;
}

void SetCursorPos(int x, int y)
{
    g_cursorKnown = true;
    g_cursor = Point(x, y);
    if (ReadsRealScreen() && QCursor::pos() != QPoint(x, y))
        QCursor::setPos(x, y);
}

int16_t GetKeyState(int vk)
{
    Qt::MouseButtons b = QGuiApplication::mouseButtons();
    // queryKeyboardModifiers asks for the state now, not the one of the last event handled. A held
    // key gives 0x8000, which is negative as int16_t, so callers can test for < 0; keys not listed
    // count as up.
    Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    bool down = false;
    switch (vk) {
    case VK_LBUTTON: down = b & Qt::LeftButton; break;
    case VK_RBUTTON: down = b & Qt::RightButton; break;
    case VK_MBUTTON: down = b & Qt::MiddleButton; break;
    case VK_SHIFT: down = m & Qt::ShiftModifier; break;
    case VK_CONTROL: down = m & Qt::ControlModifier; break;
    case VK_MENU: down = m & Qt::AltModifier; break;
    default: break;
    }
    return down ? static_cast<int16_t>(0x8000) : 0;
}

int16_t GetAsyncKeyState(int vk) { return GetKeyState(vk); }

// Hooks -------------------------------------------------------------------------------------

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
// Hook procedures on the stack right now; records are freed only at 0.
int g_hookDepth = 0;
// The window and rectangle of the WM_PAINT being shown to the hooks, for GetUpdateRect; null
// outside such a call.
HWND g_hookPaintWnd = nullptr;
TRect g_hookPaintRect;

void PurgeHooks()
{
    // A hook may unhook itself, and its proc lives in the record: deleting that during the call
    // would destroy the function while it runs.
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
    // The record in after may itself be marked removed; it stays in the list while hooks run, so a
    // hook that has just unhooked itself can still pass the message on. A handle no longer listed
    // ends the chain.
    auto it = after ? std::find(h.begin(), h.end(), after) : h.begin();
    if (after && it != h.end())
        ++it;
    for (; it != h.end(); ++it)
        if (!(*it)->removed)
            return *it;
    return nullptr;
}
} // namespace

// Supports WH_GETMESSAGE and answers null for any other kind or an empty proc. The new record goes
// to the front, so the latest hook is called first. The list owns it; the caller gives the handle
// back through UnhookWindowsHookEx.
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
    // The count has to come down on a throw as well, or PurgeHooks would never free a record
    // again.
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
    // The list is searched before hook->removed is read, so a handle whose record is already freed
    // is only compared, not followed.
    if (!hook || std::find(h.begin(), h.end(), hook) == h.end() || hook->removed)
        return false;
    hook->removed = true;
    PurgeHooks();
    return true;
}

bool HooksInstalled() { return NextLiveHook(nullptr) != nullptr; }

// Calls the newest live hook; the older ones run only if it passes the message on through
// CallNextHookEx. The hook gets the address of msg and so can change it for the caller. The paint
// window and rectangle are saved and put back on both ways out, since a hook can cause another
// paint inside this one.
void CallGetMessageHooks(MSG& msg)
{
    HookRecord* first = NextLiveHook(nullptr);
    if (!first)
        return;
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
        r = Rect(q.left(), q.top(), q.right() + 1, q.bottom() + 1);
    }
    if (rect)
        *rect = r;
    return !r.IsEmpty();
}

bool GetWindowRect(HWND wnd, TRect* rect)
{
    if (!wnd || !rect)
        return false;
    if (QWidget* top = TopLevelOf(wnd)) {
        QRect g = top->frameGeometry();
        *rect = Rect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
        if (!dynamic_cast<TForm*>(wnd)) {
            QPoint o = top->mapToGlobal(QPoint(0, 0));
            *rect = Bounds(o.x(), o.y(), top->width(), top->height());
        }
        return true;
    }
    TPoint o = wnd->ClientOrigin();
    *rect = Bounds(o.X, o.Y, wnd->Width(), wnd->Height());
    return true;
}

bool ClientToScreen(HWND wnd, TPoint* p)
{
    if (!wnd || !p)
        return false;
    *p = wnd->ClientToScreen(*p);
    return true;
}

bool ScreenToClient(HWND wnd, TPoint* p)
{
    if (!wnd || !p)
        return false;
    *p = wnd->ScreenToClient(*p);
    return true;
}

bool IsWindowVisible(HWND wnd) { return wnd && wnd->Showing(); }

// Placement -----------------------------------------------------------------------------------

namespace {
void SetTopmost(QWidget* top, bool on)
{
    // Changing a window flag makes Qt hide the window, so an unchanged setting returns early and a
    // visible window is shown again below, without being activated.
    if (top->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    bool visible = top->isVisible();
    bool noActivate = top->testAttribute(Qt::WA_ShowWithoutActivating);
    top->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) {
        top->setAttribute(Qt::WA_ShowWithoutActivating, true);
        top->show();
        top->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
    }
}

std::map<const TControl*, std::unique_ptr<TRegion>>& Regions()
{
    static std::map<const TControl*, std::unique_ptr<TRegion>> regions;
    return regions;
}
} // namespace

QWidget* TopLevelWindowAt(QPoint global)
{
    // The window system knows the stacking where there is one; offscreen our own order serves.
    if (QGuiApplication::platformName() != "offscreen")
        return QApplication::topLevelAt(global);
    auto& z = ZOrder();
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
        QWidget* top = it->data();
        if (!top || !top->isVisible())
            continue;
        QPoint local = top->mapFromGlobal(global);
        if (!top->rect().contains(local))
            continue;
        // An empty mask means no shape was set, so the whole rectangle counts. With a shape, a
        // point in a cut-away part falls through to the window below.
        if (!top->mask().isEmpty() && !top->mask().contains(local))
            continue;
        return top;
    }
    return nullptr;
}

void RaiseWindow(QWidget* window)
{
    if (QGuiApplication::platformName() != "offscreen")
        window->raise();
    ToFront(window);
}

void ShowTopLevelWindow(TControl* control, QWidget* window, bool activate)
{
    auto* win = dynamic_cast<TWinControl*>(control);
    if (win && win->HandleAllocated() && (win->Params().WindowClass.style & CS_SAVEBITS)) {
        // A see-through window starts out showing the screen that lies under it.
        TControlWidget* client = control->Widget();
        client->EnsureBuffer();
        // Screen position of the client area. For a window at (100, 100) whose client sits at (4,
        // 24) inside it, o is (104, 124). The grab has to come before show(), while the window
        // doesn't yet cover what it should copy.
        QPoint o = window == client ? window->geometry().topLeft() : client->mapTo(window, QPoint(0, 0)) + window->geometry().topLeft();
        TRect r = Bounds(o.x(), o.y(), client->width(), client->height());
        std::vector<uint32_t> pixels = GrabScreen(r, win);
        TBitmap& b = client->Buffer();
        for (int y = 0; y < r.Height() && y < b.Height(); ++y)
            for (int x = 0; x < r.Width() && x < b.Width(); ++x)
                b.ScanLine(y)[x] = pixels[static_cast<size_t>(y) * r.Width() + x] & 0x00FFFFFFu;
    }
    bool noActivate = window->testAttribute(Qt::WA_ShowWithoutActivating);
    if (!activate)
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    RaiseWindow(window);
    if (activate)
        window->activateWindow();
    else
        window->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
    ToFront(window);
}

bool SetWindowPos(HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags)
{
    if (!wnd)
        return false;
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        int nx = (flags & SWP_NOMOVE) ? wnd->Left() : x;
        int ny = (flags & SWP_NOMOVE) ? wnd->Top() : y;
        int nw = (flags & SWP_NOSIZE) ? wnd->Width() : cx;
        int nh = (flags & SWP_NOSIZE) ? wnd->Height() : cy;
        wnd->SetBounds(nx, ny, nw, nh);
    }
    QWidget* top = TopLevelOf(wnd);
    if (top && !(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST)
            SetTopmost(top, true);
        else if (insertAfter == HWND_NOTOPMOST)
            SetTopmost(top, false);
        if (top->isVisible() && (insertAfter == HWND_TOPMOST || insertAfter == HWND_TOP)) {
            RaiseWindow(top);
        }
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(wnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(wnd, SW_HIDE);
    return true;
}

bool ShowWindow(HWND wnd, int cmd)
{
    if (!wnd)
        return false;
    bool show = cmd != SW_HIDE;
    QWidget* top = TopLevelOf(wnd);
    bool wasVisible = top ? top->isVisible() : wnd->Visible();
    // WM_SHOWWINDOW goes out only on a change, and before the change is made, so the handler still
    // sees the old state. The result of the call is the old visibility too, not success or
    // failure.
    if (show != wasVisible) {
        TMessage m{WM_SHOWWINDOW, show ? 1u : 0u, 0, 0};
        wnd->WndProc(m);
    }
    if (auto* form = dynamic_cast<TForm*>(wnd)) {
        if (show && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA)
            form->Show();
        else if (show) {
            form->HandleNeeded();
            wnd->visible_ = true;
            ShowTopLevelWindow(form, top, false);
        } else
            form->Hide();
        return wasVisible;
    }
    if (top) {
        if (auto* w = dynamic_cast<TWinControl*>(wnd))
            w->HandleNeeded();
        wnd->visible_ = show;
        if (show)
            ShowTopLevelWindow(wnd, top, cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA);
        else
            top->hide();
        return wasVisible;
    }
    wnd->SetVisible(show);
    return wasVisible;
}

bool IsWindowTopmost(HWND wnd)
{
    QWidget* top = TopLevelOf(wnd);
    return top && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Takes over the region in each case: with no window it is deleted, otherwise Regions keeps it and
// frees the one before. A null region removes the shape. The mask goes on the top-level widget if
// the control has one, else on its own widget.
int SetWindowRgn(HWND wnd, TRegion* region, bool redraw)
{
    QWidget* top = TopLevelOf(wnd);
    if (!wnd) {
        delete region;
        return 0;
    }
    QWidget* target = top ? top : wnd->Widget();
    if (!region) {
        Regions().erase(wnd);
        target->clearMask();
    } else {
        QRegion mask;
        for (const TRect& r : region->Rects())
            mask += QRect(r.Left, r.Top, r.Width(), r.Height());
        Regions()[wnd].reset(region);
        target->setMask(mask);
    }
    if (redraw)
        target->update();
    return 1;
}

bool GetWindowRgn(HWND wnd, TRegion* out)
{
    auto it = Regions().find(wnd);
    if (it == Regions().end())
        return false;
    if (out)
        *out = *it->second;
    return true;
}

// The screen -----------------------------------------------------------------------------------

std::vector<uint32_t> GrabScreen(const TRect& r, const TWinControl* exclude)
{
    // Negative sizes count as 0, but the picture is at least 1 x 1, since a null QImage can't be
    // painted on. The result still has exactly w * h pixels.
    int w = std::max(r.Width(), 0), h = std::max(r.Height(), 0);
    QImage picture(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    picture.fill(QColor::fromRgb(ColorToPixel(DesktopColor)));
    QWidget* excluded = exclude ? TopLevelOf(const_cast<TWinControl*>(exclude)) : nullptr;
    if (ReadsRealScreen()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            QPixmap shot = s->grabWindow(0, r.Left, r.Top, w, h);
            if (!shot.isNull()) {
                QPainter p(&picture);
                p.drawPixmap(0, 0, shot);
            }
        }
    } else {
        // No screen to read: our own windows over the desktop colour, bottom first.
        QPainter p(&picture);
        // Walks a copy, because grab() below can run paint handlers that show or raise windows and
        // so change the list.
        for (const QPointer<QWidget>& entry : std::vector<QPointer<QWidget>>(ZOrder())) {
            QWidget* top = entry.data();
            if (!top || top == excluded || !top->isVisible())
                continue;
            QBackingStore* store = top->backingStore();
            QPaintDevice* dev = store ? store->paintDevice() : nullptr;
            QPoint at = top->geometry().topLeft() - QPoint(r.Left, r.Top);
            QRegion mask = top->mask();
            if (!mask.isEmpty())
                p.setClipRegion(mask.translated(at));
            if (dev && dev->devType() == QInternal::Image)
                p.drawImage(at, *static_cast<QImage*>(dev));
            else
                p.drawPixmap(at, top->grab());
            p.setClipping(false);
        }
    }
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<size_t>(y) * w, picture.constScanLine(y), static_cast<size_t>(w) * 4);
    return out;
}

// The screen drawing context -------------------------------------------------------------------

namespace {
// Lies over one of our windows and shows its part of the screen drawing. The mouse passes through
// it, so the window below goes on getting its input.
class OverlayWidget : public QWidget {
public:
    OverlayWidget(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        setAttribute(Qt::WA_NoSystemBackground, true);
        setFocusPolicy(Qt::NoFocus);
    }
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, image);
    }
};

// One stretch of screen drawing, from the first GetDC until a ReleaseDC finds the picture equal to
// the snapshot again. Callers draw on picture; snapshot stays as taken. The overlays are children
// of the windows they cover and go with them, hence the QPointer.
struct OverlaySession {
    TRect screen;
    std::vector<uint32_t> snapshot;
    TBitmap picture;
    std::map<QWidget*, QPointer<OverlayWidget>> overlays;
};
std::unique_ptr<OverlaySession> g_overlay;
} // namespace

struct ScreenDC {
    TCanvas canvas;
};

HDC GetDC(HWND wnd)
{
    if (wnd)
        return nullptr;
    // A running session is kept, so drawing from an earlier GetDC is still there. That lets a
    // caller draw an outline, release, and later draw it again in XOR to erase it.
    if (!g_overlay) {
        g_overlay = std::make_unique<OverlaySession>();
        int w = Screen ? Screen->Width() : 640, h = Screen ? Screen->Height() : 480;
        g_overlay->screen = Rect(0, 0, w, h);
        g_overlay->snapshot = GrabScreen(g_overlay->screen);
        g_overlay->picture.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                g_overlay->picture.ScanLine(y)[x] = g_overlay->snapshot[static_cast<size_t>(y) * w + x] & 0x00FFFFFFu;
    }
    auto* dc = new ScreenDC;
    dc->canvas.BindWhole(&g_overlay->picture);
    return dc;
}

TCanvas* ScreenCanvas(HDC dc) { return dc ? &dc->canvas : nullptr; }

int ReleaseDC(HWND, HDC dc)
{
    if (!dc)
        return 0;
    delete dc;
    if (!g_overlay)
        return 1;
    OverlaySession& s = *g_overlay;
    int w = s.picture.Width(), h = s.picture.Height();
    bool same = true;
    for (int y = 0; y < h && same; ++y) {
        const uint32_t* row = s.picture.ScanLine(y);
        const uint32_t* snap = s.snapshot.data() + static_cast<size_t>(y) * w;
        // Only the 24 colour bits count: 0xFF112233 against 0x00112233 gives 0xFF000000, which the
        // mask turns to 0, so the pixels are equal.
        for (int x = 0; x < w; ++x)
            if ((row[x] ^ snap[x]) & 0x00FFFFFFu) {
                same = false;
                break;
            }
    }
    if (same) {
        for (auto& [top, overlay] : s.overlays)
            delete overlay.data();
        g_overlay.reset();
        return 1;
    }
    QImage whole = BufferImage(s.picture);
    for (const QPointer<QWidget>& entry : std::vector<QPointer<QWidget>>(ZOrder())) {
        QWidget* top = entry.data();
        if (!top || !top->isVisible())
            continue;
        QPointer<OverlayWidget>& ov = s.overlays[top];
        if (!ov)
            ov = new OverlayWidget(top);
        QRect g = top->geometry();
        ov->setGeometry(0, 0, g.width(), g.height());
        ov->image = whole.copy(g);
        ov->show();
        ov->raise();
        ov->update();
    }
    return 1;
}

// Entry points and the registry -----------------------------------------------------------------

struct ModuleRecord {
    std::string name;
};

namespace {
ModuleRecord g_kernel{"krnl386.exe"};
ModuleRecord g_user{"user.exe"};
} // namespace

HMODULE LoadLibrary(const std::string& module)
{
    // Nothing is loaded: the accepted module names lead to one of two fixed records whose address
    // is the handle. There is no count of uses, so FreeLibrary has nothing to release.
    std::string m = LowerCase(module);
    if (m == "krnl386.exe" || m == "kernel" || m == "advapi32.dll" || m == "advapi32" || m == "kernel32.dll")
        return &g_kernel;
    if (m == "user.exe" || m == "user" || m == "user32.dll" || m == "user32")
        return &g_user;
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const std::string& name)
{
    // The static_cast makes the compiler check the function against the declared type before that
    // type is given up; the caller has to cast back to the same type before calling.
    if (module == &g_kernel && (name == "RegQueryValueEx" || name == "RegQueryValueExA"))
        return reinterpret_cast<FARPROC>(static_cast<RegQueryValueExProc>(&RegQueryValueEx));
    if (module == &g_user && name == "SetWindowRgn")
        return reinterpret_cast<FARPROC>(static_cast<SetWindowRgnProc>(&SetWindowRgn));
    return nullptr;
}

bool FreeLibrary(HMODULE module) { return module == &g_kernel || module == &g_user; }

struct RegKeyRecord {
    std::string path;
};

long RegOpenKey(HKEY root, const std::string& subKey, HKEY* result)
{
    if (!result)
        return ERROR_FILE_NOT_FOUND;
    *result = nullptr;
    // A single key exists. The result is already null here, so a failed open leaves no handle
    // behind; on success the caller owns the record and ends it with RegCloseKey.
    if (root != HKEY_CURRENT_USER || !SameText(subKey, "Control Panel\\Desktop\\WindowMetrics"))
        return ERROR_FILE_NOT_FOUND;
    *result = new RegKeyRecord{subKey};
    return ERROR_SUCCESS;
}

long RegCloseKey(HKEY key)
{
    if (!key || key == HKEY_CURRENT_USER)
        return ERROR_FILE_NOT_FOUND;
    delete key;
    return ERROR_SUCCESS;
}

namespace {
// The desktop's tooltip font as the 50-byte logical-font record the registry keeps, the height
// in points (negative), as the hint look reads it.
std::vector<uint8_t> StatusFontRecord()
{
    QFont f = QToolTip::font();
    // A font sized in pixels has no point size, so it is worked out at 96 pixels per inch: 16 * 72
    // / 96 = 12 points, never less than 1.
    int points = f.pointSize() > 0 ? f.pointSize() : std::max(1, static_cast<int>(std::lround(f.pixelSize() * 72.0 / 96)));
    std::vector<uint8_t> rec(TLogFont::RecordSize, 0);
    auto put16 = [&](size_t at, int v) {
        rec[at] = static_cast<uint8_t>(v & 0xFF);
        rec[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    };
    put16(0, -points);
    put16(8, f.bold() ? 700 : 400);
    rec[10] = f.italic() ? 1 : 0;
    rec[11] = f.underline() ? 1 : 0;
    rec[12] = f.strikeOut() ? 1 : 0;
    rec[13] = 0; // ANSI
    std::string face = f.family().toStdString();
    // The name field starts at byte 18 and ends the record; 31 bytes at most leave its last byte 0
    // as the terminator.
    std::memcpy(rec.data() + 18, face.data(), std::min<size_t>(face.size(), 31));
    return rec;
}
} // namespace

long RegQueryValueEx(HKEY key, const std::string& name, uint32_t*, uint32_t* type, uint8_t* data, uint32_t* size)
{
    if (!key || key == HKEY_CURRENT_USER || !SameText(name, "StatusFont"))
        return ERROR_FILE_NOT_FOUND;
    std::vector<uint8_t> rec = StatusFontRecord();
    if (type)
        *type = 3; // REG_BINARY
    if (!size)
        return data ? ERROR_MORE_DATA : ERROR_SUCCESS;
    // The capacity has to be read before *size is overwritten with the length needed. A 20-byte
    // buffer gets ERROR_MORE_DATA and 50 in *size, with nothing copied; a null data pointer just
    // asks for the length.
    uint32_t available = *size;
    *size = static_cast<uint32_t>(rec.size());
    if (!data)
        return ERROR_SUCCESS;
    if (available < rec.size())
        return ERROR_MORE_DATA;
    std::memcpy(data, rec.data(), rec.size());
    return ERROR_SUCCESS;
}
