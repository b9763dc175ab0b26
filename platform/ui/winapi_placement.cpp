/*
 * Places, shows, stacks and finds windows by mapping controls to Qt widgets. TopLevelOf decides
 * the route: a control with a window of its own is handled through that widget, another through
 * its own bounds and visibility. SetWindowPos applies bounds, then stacking, then visibility by
 * way of ShowWindow. RaiseWindow records each raise in ZOrder, which TopLevelWindowAt searches on
 * the offscreen platform, where no window system keeps the stacking.
 */
#include "platform/ui/winapi_placement.h"

#include <xcb/xcb.h>
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "platform/graphics/graphics.h"
#include "platform/ui/form.h"
#include "platform/ui/widget_p.h"
#include "platform/ui/winapi_p.h"
#include "platform/ui/winapi_regions.h"

QWidget* TopLevelOf(HWND wnd)
{
    if (!wnd)
        return nullptr;
    if (auto* form = dynamic_cast<TForm*>(wnd))
        return reinterpret_cast<QWidget*>(form->Frame());
    QWidget* w = wnd->Widget();
    // A control embedded in another window gives null, and so does one without a widget.
    return w && w->isWindow() ? w : nullptr;
}

std::vector<QPointer<QWidget>>& ZOrder()
{
    static std::vector<QPointer<QWidget>> order;
    // This sweep runs on every call and can shift the elements, so iterators from an earlier call
    // must not be kept.
    order.erase(
        std::remove_if(order.begin(), order.end(), [](const QPointer<QWidget>& p) { return p.isNull(); }),
        order.end());
    return order;
}

void ToFront(QWidget* w)
{
    auto& z = ZOrder();
    // Taking out the old entry first keeps each window in the list once.
    z.erase(std::remove_if(z.begin(), z.end(), [w](const QPointer<QWidget>& p) { return p.data() == w; }),
            z.end());
    z.push_back(w);
}

bool GetWindowRect(HWND wnd, TRect* rect)
{
    if (!wnd || !rect)
        return false;
    if (QWidget* top = TopLevelOf(wnd)) {
        // The edges are exclusive: left 10 and width 100 give a right edge of 110, where
        // QRect::right() would give 109. For a form the frame's decorations are included.
        QRect g = top->frameGeometry();
        *rect = Rect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
        // A popup control is measured by its widget alone, from where its top left corner lies on
        // the screen.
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

bool IsWindowVisible(HWND wnd)
{
    return wnd && wnd->Showing();
}

namespace {
void SetTopmost(QWidget* top, bool on)
{
    // Changing a window flag makes Qt hide the window, so nothing is touched when the state is
    // already right, and a visible window is shown again below.
    if (top->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    bool visible = top->isVisible();
    bool noActivate = top->testAttribute(Qt::WA_ShowWithoutActivating);
    top->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) {
        // Showing the window again must not take the focus; the attribute gets its former value
        // back afterwards.
        top->setAttribute(Qt::WA_ShowWithoutActivating, true);
        top->show();
        top->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
    }
}
} // namespace

QWidget* TopLevelWindowAt(QPoint global)
{
    // The window system knows the stacking where there is one; offscreen our own order serves.
    if (QGuiApplication::platformName() != "offscreen")
        return QApplication::topLevelAt(global);
    auto& z = ZOrder();
    // The topmost window is last in the order, so the search runs backwards and the first hit
    // wins.
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
        QWidget* top = it->data();
        if (!top || !top->isVisible())
            continue;
        QPoint local = top->mapFromGlobal(global);
        if (!top->rect().contains(local))
            continue;
        // An empty mask means that the window has no shape set and its whole rectangle counts.
        // With a mask, a point outside the shape falls through to the windows below.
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
        // The client's origin on the screen: a client at (4, 20) inside a window at (100, 50)
        // gives (104, 70).
        QPoint o = window == client ? window->geometry().topLeft()
                                    : client->mapTo(window, QPoint(0, 0)) + window->geometry().topLeft();
        TRect r = Bounds(o.x(), o.y(), client->width(), client->height());
        // The screen has to be read before show(), or the window could appear in its own
        // background.
        std::vector<uint32_t> pixels = GrabScreen(r, win);
        TBitmap& b = client->Buffer();
        // The pixels come in rows of r.Width(): with a width of 100, x 5 in row 2 is element 205.
        // The loops also stop at the buffer's edge, as its size may differ from the rectangle's.
        // The mask clears the top byte of each pixel.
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

void KeepOffTaskbar(QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    // Without an X11 connection there is no such property to set, and the call does nothing.
    if (!c)
        return;
    auto atom = [c](const char* name) {
        // The 0 asks the server to create the atom if it doesn't exist yet. A failed request gives
        // no reply and ends as XCB_ATOM_NONE.
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
        return a;
    };
    const auto w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom("_NET_WM_STATE");
    // The states of an unmapped window are the client's to set; Qt adds its own to them when it
    // maps the window.
    std::vector<xcb_atom_t> states;
    // The states already present are read first because the property is replaced as a whole below;
    // up to 64 are fetched.
    if (xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 64), nullptr)) {
        if (r->format == 32) {
            const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            // The length is in bytes and an atom takes four, so 12 bytes hold three states.
            states.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
    }
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t a = atom(name);
        if (a != XCB_ATOM_NONE && std::find(states.begin(), states.end(), a) == states.end())
            states.push_back(a);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
    // xcb buffers its requests; the flush sends the change without waiting for a later one.
    xcb_flush(c);
}

bool SetWindowPos(HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags)
{
    if (!wnd)
        return false;
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        // The part that a flag excludes keeps its present value: with SWP_NOSIZE alone the window
        // goes to x, y and keeps its width and height.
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
        // A hidden window is not raised here; ShowTopLevelWindow puts it in front when it is
        // shown.
        if (top->isVisible() && (insertAfter == HWND_TOPMOST || insertAfter == HWND_TOP)) {
            RaiseWindow(top);
        }
    }
    // If both flags are given, showing wins.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(wnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(wnd, SW_HIDE);
    return true;
}

bool ShowWindow(HWND wnd, int cmd)
{
    // The result is the earlier visibility, not success, so false also stands for a window that
    // was hidden.
    if (!wnd)
        return false;
    bool show = cmd != SW_HIDE;
    QWidget* top = TopLevelOf(wnd);
    bool wasVisible = top ? top->isVisible() : wnd->Visible();
    // The control is told before anything changes, and only when its visibility is about to
    // change.
    if (show != wasVisible) {
        TMessage m{WM_SHOWWINDOW, show ? 1u : 0u, 0, 0};
        wnd->WndProc(m);
    }
    if (auto* form = dynamic_cast<TForm*>(wnd)) {
        if (show && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA)
            form->Show();
        else if (show) {
            // This path shows the form without calling its Show(), so the handle and visible_ are
            // seen to here.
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
    // A control without a window of its own is shown or hidden inside its parent, so activation
    // plays no part.
    wnd->SetVisible(show);
    return wasVisible;
}

bool IsWindowTopmost(HWND wnd)
{
    QWidget* top = TopLevelOf(wnd);
    return top && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}
