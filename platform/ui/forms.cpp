/*
 * Runs top-level windows, the event loop, hints, error and message boxes, the screen object and
 * timers on top of Qt. A form is two nested widgets: an outer frame, which is the real window, and
 * a client widget placed inside it within the non-client margins. Qt events pass the
 * application-wide filter first, which feeds message hooks and hints; the frame then turns window
 * and border events into form calls and Windows-style messages. Forms enter themselves in the list
 * kept by the global Screen, which modal loops and message boxes use to disable the other windows.
 * The application object creates Screen, so it has to exist before the first form, and it deletes
 * Screen only after its own components.
 */
#include "platform/ui/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QAbstractButton>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "platform/ui/formreader.h"
#include "platform/ui/gfx_p.h"
#include "platform/ui/widget_p.h"
#include "platform/ui/winapi.h"

// Set at the start of TApplication's Init and cleared in its destructor. Forms can run before or
// after that span, so code here tests both pointers before using them.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {
int g_paintDepth = 0; // paints in progress: an error box waits until they are done

// Every event the application delivers passes here first: the message hooks, the hint logic
// and the cursor position see it before the control does.
class AppFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override;
};

// The frame is not a control's own widget, so it is mapped to its form explicitly; other objects
// go through the widget lookup. A null result makes the filter leave the event alone.
TControl* ControlOf(QObject* obj)
{
    if (auto* frame = dynamic_cast<TFormFrame*>(obj))
        return frame->Form();
    return FindControlOfWidget(obj);
}

// Translates a Qt mouse event into a Windows message number, or 0 for an event type it does not
// know. A button other than right or middle counts as the left one.
UINT MouseMessageOf(QMouseEvent* e, bool nonClient)
{
    bool dbl = e->type() == QEvent::MouseButtonDblClick;
    UINT base = 0;
    switch (e->type()) {
    case QEvent::MouseMove: return nonClient ? WM_NCMOUSEMOVE : WM_MOUSEMOVE;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        base = e->button() == Qt::RightButton ? WM_RBUTTONDOWN : e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
        // For each button the message numbers run down, up, double-click, so down plus 2 is the
        // double-click: WM_LBUTTONDOWN 0x201 becomes WM_LBUTTONDBLCLK 0x203.
        if (dbl)
            base += 2;
        break;
    case QEvent::MouseButtonRelease:
        base = e->button() == Qt::RightButton ? WM_RBUTTONUP : e->button() == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP;
        break;
    default: return 0;
    }
    // Client and non-client mouse messages run in the same order from their move message. A left
    // double-click, 0x203, becomes 0x203 - 0x200 + 0xA0 = 0xA3, which is WM_NCLBUTTONDBLCLK.
    return nonClient ? base - WM_MOUSEMOVE + WM_NCMOUSEMOVE : base;
}

// Only observes: it returns false on each path, so the event still reaches its target. Mouse, key
// and paint events are packed into a MSG for the hooks, then the hint logic gets its turn.
bool AppFilter::eventFilter(QObject* obj, QEvent* e)
{
    QEvent::Type t = e->type();
    bool mouse = t == QEvent::MouseMove || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                 t == QEvent::MouseButtonDblClick;
    bool key = t == QEvent::KeyPress || t == QEvent::KeyRelease;
    if (!mouse && !key && t != QEvent::Paint)
        return false;
    TControl* c = ControlOf(obj);
    if (!c)
        return false;
    bool nonClient = dynamic_cast<TFormFrame*>(obj) != nullptr;
    GuardedCall([&] {
        MSG msg;
        msg.hwnd = c;
        TPoint cursor;
        if (mouse) {
            auto* me = static_cast<QMouseEvent*>(e);
            QPoint g = me->globalPosition().toPoint();
            // Has to come before GetCursorPos below, whose result goes into msg.pt and on to the
            // hint logic.
            SetCursorPos(g.x(), g.y());
            msg.message = MouseMessageOf(me, nonClient);
            // As in Windows, a non-client message carries a hit-test code and screen coordinates,
            // a client message the key flags and coordinates relative to the widget. The filter
            // reports the caption for the whole frame; the exact hit test is made later in
            // NonClientMouse.
            msg.wParam = nonClient ? HTCAPTION : MouseKeyFlags(me->modifiers(), me->buttons());
            QPoint p = nonClient ? g : me->position().toPoint();
            msg.lParam = MakeLParam(p.x(), p.y());
        } else if (key) {
            auto* ke = static_cast<QKeyEvent*>(e);
            msg.message = t == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
            msg.wParam = VirtualKeyOf(ke);
        } else {
            auto* pe = static_cast<QPaintEvent*>(e);
            QRect r = pe->rect();
            msg.message = nonClient ? WM_NCPAINT : WM_PAINT;
            // QRect's right() and bottom() are the last pixels inside, while TRect's edges lie
            // just outside. A rectangle at x 10 and 5 wide has right() 14 and so gets Right 15.
            msg.updateRect = Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        }
        GetCursorPos(&cursor);
        msg.pt = cursor;
        if (HooksInstalled())
            CallGetMessageHooks(msg);
        // Leaves only the lambda. The hooks above have already run, so they work without an
        // application object too.
        if (!Application)
            return;
        // A move over a client area may start a hint; a button event or a key press ends it. Key
        // releases, paints and moves over the frame change nothing.
        if (mouse && t == QEvent::MouseMove && !nonClient)
            Application->HintMouseMessage(c, cursor);
        else if (mouse && t != QEvent::MouseMove)
            Application->CancelHint();
        else if (key && t == QEvent::KeyPress)
            Application->CancelHint();
    });
    return false;
}

// TApplication keeps this in hintTimer_ and casts it back with static_cast, so that member may
// hold no other type. The show timer runs the pause before a hint, the hide timer the time it
// stays up.
class HintTimers : public QObject {
public:
    QTimer show;
    QTimer hide;
};

// Held by TTimer in timer_ and cast back in the same unchecked way.
class TimerObject : public QObject {
public:
    QTimer timer;
};
} // namespace

// The number of paints in progress, for the error handler (widget.cpp counts them).
void EnterPaint() { ++g_paintDepth; }
// Must pair with EnterPaint on every path out of a paint. A count left above zero would make
// ShowException queue its messages and never open a box.
void LeavePaint() { --g_paintDepth; }

// ---------------------------------------------------------------------------------------------

TFormFrame::TFormFrame(TForm* form) : QWidget(nullptr), form_(form)
{
    // Without tracking, Qt sends moves only while a button is held, and the form would get no
    // WM_NCMOUSEMOVE for plain hovering over its border.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    // Keyboard focus belongs to the client widget and the controls in it, not to the frame around
    // them.
    setFocusPolicy(Qt::NoFocus);
}

TBitmap& TFormFrame::Buffer()
{
    if (!buffer_)
        buffer_ = std::make_unique<TBitmap>();
    return *buffer_;
}

// Turns the frame's window events into calls on the form. Activation and geometry events also
// continue to QWidget; mouse and tooltip events end here. Once the form has detached itself the
// frame acts as a plain widget.
bool TFormFrame::event(QEvent* e)
{
    if (!form_)
        return QWidget::event(e);
    DispatchScope scope(dispatching_);
    bool handled = false;
    GuardedCall([&] {
        const QEvent::Type t = e->type();
        // Qt sends both WindowActivate and ActivationChange for one activation, so a painter has
        // to accept being told more than once. It is told before the form's own handlers run.
        if ((t == QEvent::ActivationChange || t == QEvent::WindowActivate || t == QEvent::WindowDeactivate) &&
            form_->ncPainter_)
            form_->ncPainter_->ActivationChanged();
        switch (t) {
        case QEvent::WindowActivate:
            form_->Activate();
            break;
        case QEvent::WindowDeactivate:
            form_->Deactivate();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            form_->FrameGeometryChanged();
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            NonClientMouse(static_cast<QMouseEvent*>(e));
            handled = true;
            break;
        // Swallowed so that Qt shows no tooltip of its own; hints come from TApplication.
        case QEvent::ToolTip:
            handled = true;
            break;
        default:
            break;
        }
    });
    if (handled)
        return true;
    return QWidget::event(e);
}

// Sends the form two messages: first a hit test, then the mouse message itself with the hit-test
// answer as its WParam. Both carry screen coordinates.
void TFormFrame::NonClientMouse(QMouseEvent* e)
{
    QPoint g = e->globalPosition().toPoint();
    TMessage hit{WM_NCHITTEST, 0, MakeLParam(g.x(), g.y()), HTNOWHERE};
    form_->WndProc(hit);
    // A handler reached through the hit test may have freed the form, whose destructor detaches
    // the frame.
    if (!form_)
        return;
    UINT msg = MouseMessageOf(e, true);
    TMessage m{msg, static_cast<WPARAM>(hit.Result), MakeLParam(g.x(), g.y()), 0};
    form_->WndProc(m);
}

// Draws the border band only. With all margins zero the client widget covers the whole frame, so
// nothing is painted and no buffer is requested.
void TFormFrame::paintEvent(QPaintEvent* e)
{
    if (!form_)
        return;
    DispatchScope scope(dispatching_);
    TRect m = form_->NonClientMargins();
    if (m.Left == 0 && m.Top == 0 && m.Right == 0 && m.Bottom == 0)
        return;
    TBitmap& b = Buffer();
    if (b.Width() != width() || b.Height() != height())
        b.SetSize(std::max(width(), 1), std::max(height(), 1));
    GuardedCall([&] {
        // Filled first, so that parts the painter leaves out show the form's colour and not the
        // picture of an earlier paint.
        FillBuffer(b, Rect(0, 0, b.Width(), b.Height()), form_->Color());
        if (form_->ncPainter_)
            form_->ncPainter_->PaintNonClient(*b.Canvas(), Rect(0, 0, width(), height()));
    });
    QPainter p(this);
    QImage img = BufferImage(b);
    // The buffer holds the whole window, but only the part that Qt asked for is copied to the
    // screen.
    p.drawImage(e->rect().topLeft(), img, e->rect());
}

void TFormFrame::closeEvent(QCloseEvent* e)
{
    // Refused in every case, so that Qt does not hide the window by itself; Close asks the form's
    // handlers and decides what happens.
    e->ignore();
    DispatchScope scope(dispatching_);
    if (form_)
        GuardedCall([&] { form_->Close(); });
}

// ---------------------------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TCustomControl(owner)
{
    // The frame becomes the window and the inherited widget its child. Showing that child here
    // puts nothing on the screen, because its parent is still hidden; it only makes it appear
    // together with the frame.
    frame_ = new TFormFrame(this);
    widget_->setParent(frame_);
    widget_->setFocusPolicy(Qt::StrongFocus);
    widget_->show();
    visible_ = false;
    SetParentFont(false);
    SetControlStyle(ControlStyle() | csAcceptsControls);
    // A form built while there is no Screen is missing from this list, so modal loops do not
    // disable it and ActiveForm does not find it.
    if (Screen)
        Screen->forms_.push_back(this);
    TCustomControl::SetBounds(0, 0, 320, 240);
    LayoutClient();
}

TForm::~TForm()
{
    // Leaves the list first, so that nothing walking the forms during the teardown below meets a
    // half-destroyed one.
    if (Screen) {
        auto& forms = Screen->forms_;
        forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    }
    if (Application && Application->mainForm_ == this)
        Application->mainForm_ = nullptr;
    // The components go while frame and client widget still exist. Detaching the frame afterwards
    // makes its late events harmless to the form, since its handlers test form_.
    DestroyComponents();
    frame_->Detach();
    frame_->hide();
    // Qt deletes child widgets together with their parent. The client widget belongs to the
    // inherited part of the form, so it is taken out before the frame is disposed of.
    if (widget_)
        widget_->setParent(nullptr);
    DisposeWidget(frame_);
    frame_ = nullptr;
}

void TForm::BeforeDestruction()
{
    // Here, not in the destructor: handlers are methods of the derived form, whose parts the
    // destructor chain has already taken down by the time ~TForm runs.
    if (OnDestroy) {
        // Called through a copy, so that a handler which clears or replaces OnDestroy does not
        // destroy the function it is running in.
        TNotifyEvent handler = OnDestroy;
        GuardedCall([&] { handler(this); });
    }
}

// OnCreate runs after the definition has been read, when handlers and components are in place. The
// flag is set before the call and shared with SetVisible, so the event comes once even if the
// handler shows the form or a second definition is read.
void TForm::ReadDefinition(const std::string& resourceName)
{
    ReadComponentResource(*this, resourceName);
    if (!created_) {
        created_ = true;
        DoCreate();
    }
}

void TForm::SetBorderStyle(TBorderStyle s)
{
    borderStyle_ = s;
    ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    borderIcons_ = icons;
    ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle s)
{
    formStyle_ = s;
    ApplyWindowFlags();
}

// Derives the Qt window flags from border style, icons, form style, margins, painter and creation
// parameters together, so it has to run again whenever one of them changes.
void TForm::ApplyWindowFlags()
{
    Qt::WindowFlags f = Qt::Window;
    bool popup = HandleAllocated() && (Params().Style & WS_POPUP) && !(Params().Style & WS_CAPTION);
    bool hasMargins = margins_.Left || margins_.Top || margins_.Right || margins_.Bottom;
    // A window that draws its own border must not get a second one from the window manager, so any
    // margin or a painter is enough to drop the native frame.
    if (borderStyle_ == bsNone || popup || hasMargins || ncPainter_) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons_ & biSystemMenu)
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if ((borderIcons_ & biMinimize) && borderStyle_ != bsDialog)
            f |= Qt::WindowMinimizeButtonHint;
        // Only a sizeable form gets the maximise button; a bsSingle form with biMaximize set does
        // not.
        if ((borderIcons_ & biMaximize) && borderStyle_ == bsSizeable)
            f |= Qt::WindowMaximizeButtonHint;
        if (borderStyle_ == bsDialog)
            f |= Qt::Dialog;
    }
    if (formStyle_ == fsStayOnTop || (HandleAllocated() && (Params().ExStyle & WS_EX_TOPMOST)))
        f |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides a widget, so a visible window has to be shown again. Comparing the
    // flags first avoids that flicker when nothing changed.
    bool wasVisible = frame_->isVisible();
    if (frame_->windowFlags() != f) {
        frame_->setWindowFlags(f);
        if (wasVisible)
            frame_->show();
    }
    bool fixed = borderStyle_ != bsSizeable && borderStyle_ != bsSizeToolWin;
    if (fixed)
        frame_->setFixedSize(Width(), Height());
    else {
        // Lifts the limits that setFixedSize left behind when the form had a fixed border style
        // before.
        frame_->setMinimumSize(0, 0);
        frame_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

// Null clears the active control; one that belongs to another form raises an exception. On a
// hidden form the control is only remembered, and SetVisible and Activate give it the focus later.
void TForm::SetActiveControl(TWinControl* c)
{
    if (c && c->GetParentForm() != this)
        throw EInvalidOperation("Invalid active control");
    activeControl_ = c;
    if (c && frame_->isVisible() && c->CanFocus() && c->Widget())
        c->Widget()->setFocus(Qt::OtherFocusReason);
}

bool TForm::Active() const { return frame_->isActiveWindow(); }

void TForm::SetWindowState(TWindowState s)
{
    windowState_ = s;
    if (s == wsMinimized)
        frame_->showMinimized();
    else if (s == wsMaximized)
        frame_->showMaximized();
    else if (frame_->isVisible())
        frame_->showNormal();
}

void TForm::SetNonClientMargins(int left, int top, int right, int bottom)
{
    // Read before the margins change, because the client size is computed from them. A 320 by 240
    // client with margins 4, 20, 4, 4 needs a window of 328 by 264.
    int cw = ClientWidth(), ch = ClientHeight();
    margins_ = Rect(left, top, right, bottom);
    ApplyWindowFlags();
    // The client area keeps its size; the window grows around it.
    TCustomControl::SetBounds(Left(), Top(), cw + left + right, ch + top + bottom);
    // Also needed for a fixed border style: ApplyWindowFlags above has just pinned the frame to
    // the old size, and this sets the new one.
    LayoutClient();
    frame_->update();
}

// The form keeps the bare pointer and does not delete it, so the painter must stay alive until it
// is replaced, or reset with null. Setting one removes the native border.
void TForm::SetNonClientPainter(TNonClientPainter* p)
{
    ncPainter_ = p;
    ApplyWindowFlags();
    frame_->update();
}

void TForm::InvalidateNonClient() { frame_->update(); }

// Width and Height include the non-client margins. A width of 328 with margins of 4 on both sides
// gives 320; a window narrower than its margins gives 0, not a negative size.
TRect TForm::ClientRect() const
{
    return Rect(0, 0, std::max(0, Width() - margins_.Left - margins_.Right),
                std::max(0, Height() - margins_.Top - margins_.Bottom));
}

// The inverse of ClientRect: adds the margins back to get the window size.
void TForm::SetClientWidth(int w) { SetBounds(Left(), Top(), w + margins_.Left + margins_.Right, Height()); }
void TForm::SetClientHeight(int h) { SetBounds(Left(), Top(), Width(), h + margins_.Top + margins_.Bottom); }

void TForm::SetBounds(int left, int top, int width, int height)
{
    TCustomControl::SetBounds(left, top, width, height);
    LayoutClient();
}

// Pushes the form's bounds out to the frame and fits the client widget inside the margins.
// FrameGeometryChanged is the way back, from the frame to the form.
void TForm::LayoutClient()
{
    if (!frame_)
        return;
    // Moving or resizing the frame can deliver its events at once, which lead to
    // FrameGeometryChanged and OnResize. A SetBounds made in that handler stops here and does not
    // recurse.
    static bool inLayout = false;
    if (inLayout)
        return;
    inLayout = true;
    bool fixed = borderStyle_ != bsSizeable && borderStyle_ != bsSizeToolWin;
    // The copies matter: the move below can make FrameGeometryChanged store the new position
    // together with the frame's old size, and the resize still has to use the requested one.
    const int left = Left(), top = Top(), width = Width(), height = Height();
    if (fixed)
        frame_->setFixedSize(width, height);
    // A form's left and top are those of its outer frame, where a window manager adds one: a
    // top-level move places the frame, a geometry would place the client area.
    frame_->move(left, top);
    frame_->resize(width, height);
    TRect c = ClientRect();
    widget_->setGeometry(margins_.Left, margins_.Top, c.Width(), c.Height());
    inLayout = false;
}

// Takes over a position or size that the user or the window manager gave the frame. Equal values
// end it, so the echo of LayoutClient's own changes causes no further work.
void TForm::FrameGeometryChanged()
{
    const QPoint at = frame_->pos(); // of the outer frame
    const QSize size = frame_->size();
    if (at.x() != Left() || at.y() != Top() || size.width() != Width() || size.height() != Height()) {
        // The inherited version, because TForm::SetBounds would push the same geometry out to the
        // frame again.
        TCustomControl::SetBounds(at.x(), at.y(), size.width(), size.height());
        TRect c = ClientRect();
        widget_->setGeometry(margins_.Left, margins_.Top, c.Width(), c.Height());
        if (OnResize)
            OnResize(this);
    }
}

void TForm::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // A form is a window of its own, so the child style and the parent that the inherited code may
    // have set are removed.
    params.Style &= ~(WS_CHILD | WS_VISIBLE);
    params.WndParent = nullptr;
    switch (borderStyle_) {
    // ApplyWindowFlags reads the popup, caption and topmost styles back, so a derived form that
    // changes them in its own CreateParams gets matching Qt flags.
    case bsNone: params.Style |= WS_POPUP; break;
    case bsSingle: params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog: params.Style |= WS_CAPTION | WS_DLGFRAME; params.ExStyle |= WS_EX_DLGMODALFRAME; break;
    case bsToolWindow:
    case bsSizeToolWin: params.Style |= WS_CAPTION; params.ExStyle |= WS_EX_TOOLWINDOW; break;
    }
    if (borderStyle_ != bsNone) {
        if (borderIcons_ & biSystemMenu)
            params.Style |= WS_SYSMENU;
        if (borderIcons_ & biMinimize)
            params.Style |= WS_MINIMIZEBOX;
        if (borderIcons_ & biMaximize)
            params.Style |= WS_MAXIMIZEBOX;
    }
    if (formStyle_ == fsStayOnTop)
        params.ExStyle |= WS_EX_TOPMOST;
}

void TForm::CreateWnd()
{
    TCustomControl::CreateWnd();
    widget_->setEnabled(true);
    // The enabled state of a form lives on the frame. Qt disables the children of a disabled
    // widget, so the client widget itself stays enabled.
    frame_->setEnabled(!(Params().Style & WS_DISABLED));
    widget_->setFocusPolicy(Qt::StrongFocus);
    frame_->setWindowTitle(QString::fromStdString(Caption()));
    // Has to run again here, because the creation parameters count only once the handle is
    // allocated.
    ApplyWindowFlags();
}

void TForm::WndProc(TMessage& msg)
{
    switch (msg.Msg) {
    case WM_NCHITTEST:
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
    case WM_NCMBUTTONDBLCLK:
        // The painter is asked first. A message it does not take ends here without reaching the
        // inherited handler, and an unanswered hit test counts as the caption.
        if (ncPainter_ && ncPainter_->NonClientMessage(msg))
            return;
        if (msg.Msg == WM_NCHITTEST)
            msg.Result = HTCAPTION;
        return;
    case CM_DIALOGKEY: {
        // Offered to every control of the form until one takes it (default and cancel buttons).
        std::function<bool(TWinControl*)> offer = [&](TWinControl* w) {
            for (int i = 0; i < w->ControlCount(); ++i) {
                TControl* c = w->Controls(i);
                if (!c->Visible() || !c->Enabled())
                    continue;
                // A new message for each control, so that the result starts at 0 and anything else
                // means that this control took the key.
                TMessage m{CM_DIALOGKEY, msg.WParam, msg.LParam, 0};
                c->WndProc(m);
                if (m.Result != 0) {
                    msg.Result = m.Result;
                    return true;
                }
                if (auto* cw = dynamic_cast<TWinControl*>(c))
                    if (offer(cw))
                        return true;
            }
            return false;
        };
        offer(this);
        return;
    }
    default:
        TCustomControl::WndProc(msg);
    }
}

void TForm::Loaded()
{
    TCustomControl::Loaded();
    // The border style, size and margins can arrive in any order while a definition is read, so
    // layout and flags are worked out once more from the final values.
    LayoutClient();
    ApplyWindowFlags();
}

void TForm::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

void TForm::TextChanged()
{
    if (frame_)
        frame_->setWindowTitle(QString::fromStdString(Caption()));
}

void TForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
}

void TForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

void TForm::DoClose(TCloseAction& action)
{
    if (OnClose)
        OnClose(this, action);
}

void TForm::Activate()
{
    // The active control gets the focus back if it can take it. Otherwise the client widget does,
    // but only when the focus is not already somewhere in this window.
    if (activeControl_ && activeControl_->CanFocus() && activeControl_->Widget())
        activeControl_->Widget()->setFocus(Qt::ActiveWindowFocusReason);
    else if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != frame_)
        widget_->setFocus(Qt::ActiveWindowFocusReason);
    if (OnActivate)
        OnActivate(this);
}

void TForm::Deactivate()
{
    if (OnDeactivate)
        OnDeactivate(this);
}

void TForm::SetEnabled(bool v)
{
    TCustomControl::SetEnabled(v);
    // The inherited call may disable the client widget, and a widget disabled by itself would stay
    // so when the frame is enabled again. Only the frame carries the state.
    widget_->setEnabled(true);
    frame_->setEnabled(v);
}

void TForm::SetVisible(bool v)
{
    // Both states are compared, so a form whose flag and frame disagree is still brought in line.
    if (v == Visible() && v == frame_->isVisible())
        return;
    if (v) {
        HandleNeeded();
        // A form that read no definition gets its OnCreate here, at its first showing.
        if (!created_) {
            created_ = true;
            DoCreate();
        }
        // Centred only on the first showing, so that later ones keep the place the user chose. A
        // 320 wide form on a 1024 wide screen starts at (1024 - 320) / 2 = 352.
        if (!shownOnce_) {
            shownOnce_ = true;
            if (position_ == poScreenCenter && Screen)
                TCustomControl::SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2,
                                          Width(), Height());
        }
        // Set before OnShow, so that a Hide in the handler sees a visible form and takes effect;
        // the test after the call then stops the showing.
        visible_ = true;
        DoShow();
        if (!visible_)
            return; // OnShow hid it again
        // Only a visible form's controls can take the focus, so the first tab stop is chosen
        // now, on every showing that finds no control able to take it.
        if (!activeControl_ || !activeControl_->CanFocus()) {
            activeControl_ = nullptr;
            for (TWinControl* w : GetTabOrderList())
                if (w->TabStop() && w->CanFocus()) {
                    activeControl_ = w;
                    break;
                }
        }
        // Pushes the centred position to the frame, which the inherited SetBounds above did not
        // do, before the window appears.
        LayoutClient();
        ShowTopLevelWindow(this, frame_, true);
        if (activeControl_ && activeControl_->CanFocus())
            activeControl_->Widget()->setFocus(Qt::ActiveWindowFocusReason);
        Realign();
    } else {
        visible_ = false;
        DoHide();
        frame_->hide();
        // Ends a hint that belongs to one of this form's controls; a hint elsewhere stays.
        if (Application)
            Application->HintLeave(this);
    }
}

void TForm::Show()
{
    SetVisible(true);
    BringToFront();
}

void TForm::BringToFront()
{
    if (frame_->isVisible()) {
        RaiseWindow(frame_);
        frame_->activateWindow();
    }
}

bool TForm::CloseQuery()
{
    bool can = true;
    if (OnCloseQuery)
        OnCloseQuery(this, can);
    return can;
}

// On a modal form this only sets the result. Otherwise CloseQuery and then OnClose may refuse, and
// the action chosen in OnClose, caHide by default, decides what happens to the form.
void TForm::Close()
{
    if (modal_) {
        modalResult_ = mrCancel;
        return; // the modal loop asks CloseQuery and OnClose
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    // Closing the main form ends the program whichever action was chosen, unless that was caNone.
    if (Application && Application->MainForm() == this) {
        Hide();
        Application->Terminate();
        return;
    }
    if (action == caHide)
        Hide();
    else if (action == caMinimize)
        SetWindowState(wsMinimized);
    else if (action == caFree)
        Release();
}

// Hides the form at once but frees it from the event loop, so one of the form's own handlers may
// call it and still return into a living object.
void TForm::Release()
{
    Hide();
    // Tied to the frame, and checked against the form's token, so that a second Release, or an
    // owner that frees the form first, leaves no call behind that would delete it again (the
    // frame of a form freed by one of the frame's own events outlives it for a moment).
    QTimer::singleShot(0, frame_, [this, alive = AliveToken()] {
        if (!alive.expired())
            Free();
    });
}

// Runs a nested event loop until a modal result is set and accepted. The form must be hidden and
// not already modal, else an exception is raised.
TModalResult TForm::ShowModal()
{
    if (Visible() || modal_)
        throw EInvalidOperation("Cannot make a visible window modal");
    if (Application)
        Application->CancelHint();
    // Every other window of the application is disabled while the modal form runs.
    std::vector<TForm*> disabled;
    if (Screen)
        for (TForm* f : Screen->forms_)
            if (f != this && f->Enabled()) {
                // Only forms that were enabled are noted, so nested dialogs undo just their own
                // work. If a main window opens A and A opens B, then B disables A alone, and
                // closing B leaves the main window disabled until A ends.
                f->SetEnabled(false);
                disabled.push_back(f);
            }
    modal_ = true;
    modalResult_ = mrNone;
    frame_->setWindowModality(Qt::ApplicationModal);
    // Without a window manager nobody hands the focus back when the modal window goes: the
    // window that was active before is made active again here.
    QPointer<QWidget> previous = QApplication::activeWindow();
    // Shared by the normal end and the exception path, so that the other windows cannot stay
    // disabled.
    auto restore = [&] {
        modal_ = false;
        // Qt keeps a visible window in its modal list; it changes modality only while hidden.
        Hide();
        frame_->setWindowModality(Qt::NonModal);
        for (TForm* f : disabled)
            if (Screen && std::find(Screen->forms_.begin(), Screen->forms_.end(), f) != Screen->forms_.end())
                f->SetEnabled(true);
        if (previous && previous != frame_ && previous->isVisible()) {
            RaiseWindow(previous);
            previous->activateWindow();
        }
    };
    try {
        Show();
        while (Application && !Application->Terminated()) {
            Application->HandleMessage();
            // A modal form hidden by any other means counts as cancelled; otherwise the loop would
            // wait for a window that nobody can see.
            if (!frame_->isVisible() && modalResult_ == mrNone)
                modalResult_ = mrCancel;
            if (modalResult_ != mrNone) {
                bool can = CloseQuery();
                TCloseAction action = caHide;
                if (can)
                    DoClose(action);
                if (!can || action == caNone) {
                    // Clearing the result keeps the form open. Without it the next event would ask
                    // the same question again.
                    modalResult_ = mrNone;
                    continue;
                }
                break;
            }
        }
        // Termination ends the loop without asking CloseQuery or OnClose; the caller gets
        // mrCancel.
        if (Application && Application->Terminated() && modalResult_ == mrNone)
            modalResult_ = mrCancel;
    } catch (...) {
        restore();
        Hide();
        throw;
    }
    restore();
    Hide();
    return modalResult_;
}

// ---------------------------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner)
{
    popupWindow_ = true;
    visible_ = false;
    // The hint must appear above other windows without taking focus or activation from the window
    // being used.
    widget_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus);
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    SetColor(0x0080FFFF);
    TFont font;
    font.SetName("MS Sans Serif");
    font.SetSize(8);
    Canvas()->SetFont(font);
    Canvas()->Brush().SetStyle(bsClear);
}

THintWindow::~THintWindow() = default;

void THintWindow::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // Assigned, not added, so the styles from the inherited code are dropped.
    params.Style = WS_POPUP | WS_BORDER;
    params.WindowClass.style |= CS_SAVEBITS;
}

// Measures the wrapped text without drawing it, then adds room for the border. Text of 100 by 13
// gives 106 by 15; Paint insets by 2 at the sides and 1 above and below, leaving 102 by 13, so
// lines break as measured.
TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint)
{
    TRect r = Rect(0, 0, maxWidth, 0);
    Canvas()->DrawText(hint, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void THintWindow::ActivateHint(TRect rect, const std::string& hint)
{
    SetCaption(hint);
    if (Screen) {
        // Shifts a hint that would pass the right edge. On a 1024 wide screen, one from 1000 to
        // 1106 moves to 918. A hint wider than the screen is then set to start at 0, with its
        // width kept.
        if (rect.Right > Screen->Width()) {
            int w = rect.Width();
            rect.Left = Screen->Width() - w;
            rect.Right = rect.Left + w;
        }
        if (rect.Left < 0) {
            rect.Right -= rect.Left;
            rect.Left = 0;
        }
    }
    SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    SetWindowPos(this, HWND_TOPMOST, rect.Left, rect.Top, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    Invalidate();
}

// Only hides the window, so it can be used again for the next hint.
void THintWindow::ReleaseHandle() { ShowWindow(this, SW_HIDE); }

void THintWindow::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    // The constructor's brush is clear, so that text is drawn without a background. It is put back
    // after the fill and the border, before the text.
    TBrush old = c->Brush();
    c->Brush().SetStyle(bsSolid);
    c->Brush().SetColor(Color());
    c->FillRect(r);
    c->Brush().SetColor(clBlack);
    c->FrameRect(r);
    c->SetBrush(old);
    r = Rect(r.Left + 2, r.Top + 1, r.Right - 2, r.Bottom - 1);
    c->Font().SetColor(clInfoText);
    c->DrawText(Caption(), r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

// ---------------------------------------------------------------------------------------------

void PlatformInitialize(int&, char**)
{
    // All of this has to happen before QApplication is constructed, because Qt picks its platform
    // plugin and scale factor then.
    RoundScaleFactor();
    // Placing windows, reading the cursor and the screen and keeping a window on top are not
    // open to Wayland clients, so a Wayland desktop gets the program through XWayland.
    if (std::getenv("QT_QPA_PLATFORM"))
        return;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if ((wayland && *wayland) || (session && std::string(session) == "wayland"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

void RoundScaleFactor()
{
    // The program draws in 96-dpi pixels; only a whole scale factor shows them as crisp blocks.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    if (const char* set = std::getenv("QT_SCALE_FACTOR"); set && *set)
        setenv("QT_SCALE_FACTOR", WholeScaleFactor(set).c_str(), 1);
}

// Rounds a scale factor to a whole number of at least 1: "1.25" gives "1", "1.5" gives "2", and
// "0.4" gives "1", not "0". Text without a leading number, values of zero or less, NaN and values
// above 64 come back unchanged.
std::string WholeScaleFactor(const std::string& factor)
{
    char* end = nullptr;
    const double value = std::strtod(factor.c_str(), &end);
    if (end == factor.c_str() || !(value > 0) || value > 64)
        return factor; // not a factor Qt would take either
    return std::to_string(std::max(1L, std::lround(value)));
}

namespace {
int g_argc = 1;
char g_arg0[] = "pixmorph";
char* g_argv[] = {g_arg0, nullptr};
} // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) { Init(&argc, argv); }
TApplication::TApplication() : TComponent(nullptr) { Init(nullptr, nullptr); }

void TApplication::Init(int* argc, char** argv)
{
    Application = this;
    // An existing QApplication is used as it is and not owned. PlatformInitialize runs only when a
    // command line was passed and a new QApplication is about to be made.
    if (!QApplication::instance()) {
        if (argc)
            PlatformInitialize(*argc, argv);
        ownApp_ = argc ? std::make_unique<QApplication>(*argc, argv) : std::make_unique<QApplication>(g_argc, g_argv);
    }
    // Otherwise Qt could end the program when the last visible window is hidden; here Terminate
    // decides.
    QApplication::setQuitOnLastWindowClosed(false);
    filter_ = std::make_unique<AppFilter>();
    // Installed on the application object, the filter sees events for every widget before the
    // widget does.
    QApplication::instance()->installEventFilter(filter_.get());
    if (!Screen)
        Screen = new TScreen(nullptr);
    hintWindowClass_ = HintWindowClassOf<THintWindow>();
    auto timers = std::make_unique<HintTimers>();
    timers->show.setSingleShot(true);
    timers->hide.setSingleShot(true);
    QObject::connect(&timers->show, &QTimer::timeout, [this] { GuardedCall([this] { HintTimerExpired(); }); });
    QObject::connect(&timers->hide, &QTimer::timeout, [this] { GuardedCall([this] { HideHintTimerExpired(); }); });
    hintTimer_ = std::move(timers);
}

TApplication::~TApplication()
{
    // The order counts. The destroying state stops a new hint window from being made, forms leave
    // Screen's list while Screen still exists, the filter is removed before it is deleted, and
    // QApplication goes last because widgets and timers need it.
    SetComponentState(csDestroying);
    DestroyHintWindow();
    // Forms go first, while the application still answers them.
    DestroyComponents();
    if (filter_ && QApplication::instance())
        QApplication::instance()->removeEventFilter(filter_.get());
    filter_.reset();
    hintTimer_.reset();
    if (Application == this)
        Application = nullptr;
    delete Screen;
    Screen = nullptr;
    ownApp_.reset();
}

void TApplication::Run()
{
    if (mainForm_ && !mainForm_->Visible())
        mainForm_->Show();
    // If the loop ends without Terminate while the main form still exists, it is entered again.
    // Without a main form the first end is final.
    while (!terminated_) {
        QEventLoop loop;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
        runLoop_ = &loop;
        loop.exec();
        runLoop_ = nullptr;
        if (!mainForm_)
            break;
    }
}

void TApplication::Terminate()
{
    // The flag is set even when no loop is running, so a call made before Run keeps its loop from
    // starting, and ShowModal's loop sees it too.
    terminated_ = true;
    if (runLoop_)
        runLoop_->quit();
}

void TApplication::ProcessMessages() { QApplication::processEvents(QEventLoop::AllEvents); }

namespace {

// Holds back a top-level window's update request that comes too soon after its last paint and
// delivers it once the interval is over. Qt sends a window one update request for all its dirty
// regions and none until that one is handled, so postponing it keeps every pending update.
class PaintThrottle : public QObject {
public:
    explicit PaintThrottle(int intervalMs) : interval_(intervalMs) {}

    // Returning true holds the request back. The first request of a window, or one that comes
    // after the full interval, passes and records its time.
    bool eventFilter(QObject* target, QEvent* e) override
    {
        if (e->type() != QEvent::UpdateRequest || !target->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(target);
        if (!window->isWindow())
            return false;
        const qint64 now = Clock().elapsed();
        auto it = LastPaint().find(window);
        if (it == LastPaint().end() || now - it.value() >= interval_) {
            LastPaint().insert(window, now);
            return false;
        }
        const qint64 last = it.value();
        QPointer<QWidget> w(window);
        // With an interval of 40, a last paint at 1000 and a request at 1015, the request is
        // posted again after 40 - 15 = 25 ms. The callback holds only a guarded pointer to the
        // window, so it may run after this filter is gone.
        QTimer::singleShot(static_cast<int>(interval_ - (now - last)), [w] {
            if (w)
                QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest));
        });
        return true;
    }

private:
    static QElapsedTimer& Clock()
    {
        static QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return clock;
    }
    // Static like the clock, because ProcessMessages builds a new throttle for each call and the
    // paint times have to carry over between them.
    static QHash<QWidget*, qint64>& LastPaint()
    {
        static QHash<QWidget*, qint64> last;
        return last;
    }
    qint64 interval_;
};

} // namespace

void TApplication::ProcessMessages(int paintIntervalMs)
{
    // Zero or a negative interval means no throttling.
    if (paintIntervalMs <= 0) {
        ProcessMessages();
        return;
    }
    PaintThrottle throttle(paintIntervalMs);
    qApp->installEventFilter(&throttle);
    QApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&throttle);
}

void TApplication::HandleMessage()
{
    // Sleeps until at least one event arrives, so a loop around it must test its conditions after
    // each call, as ShowModal does.
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TApplication::HandleException(const std::exception& e)
{
    if (OnException) {
        TExceptionEvent handler = OnException;
        try {
            handler(this, e);
            return;
        } catch (const std::exception& inner) {
            // When the handler itself fails, its own exception is shown in place of the first one.
            ShowException(inner);
            return;
        }
    }
    ShowException(e);
}

void TApplication::ShowException(const std::exception& e)
{
    std::string text = e.what();
    // A box opened inside a paint (or over another error box) waits until that is done, so the
    // nested loop never runs inside Qt's painting and boxes never pile up.
    if (g_paintDepth > 0 || errorBoxDepth_ > 0) {
        pendingErrors_.push_back(text);
        // Only the first queued message schedules a call; the others follow because ShowException
        // goes back to the queue after each box.
        if (pendingErrors_.size() == 1)
            QTimer::singleShot(0, [this] { ShowPendingErrors(); });
        return;
    }
    // While the box is open, errors raised by events in its nested loop find the depth above zero
    // and are queued.
    ++errorBoxDepth_;
    try {
        MessageBox(text, title_.empty() ? "Error" : title_, MB_OK | MB_ICONERROR);
    } catch (...) {
    }
    --errorBoxDepth_;
    ShowPendingErrors();
}

void TApplication::ShowPendingErrors()
{
    if (g_paintDepth > 0 || errorBoxDepth_ > 0 || pendingErrors_.empty())
        return;
    std::string text = pendingErrors_.front();
    // Removed before it is shown, since ShowException returns here for the next one. Messages
    // appear in the order in which they were raised.
    pendingErrors_.erase(pendingErrors_.begin());
    ShowException(Exception(text));
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    CancelHint();
    // An installed handler replaces the box entirely, and its answer is returned as the user's
    // choice.
    if (messageBoxHandler_)
        return messageBoxHandler_(text, caption, flags);
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    box.setWindowModality(Qt::ApplicationModal);
    // The second hexadecimal digit of the flags selects the icon, the lowest one the set of
    // buttons.
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Choice {
        const char* label;
        int id;
        QMessageBox::ButtonRole role;
    };
    std::vector<Choice> choices;
    switch (flags & 0x0F) {
    case MB_OKCANCEL: choices = {{"OK", IDOK, QMessageBox::AcceptRole}, {"Cancel", IDCANCEL, QMessageBox::RejectRole}}; break;
    case MB_ABORTRETRYIGNORE:
        choices = {{"&Abort", IDABORT, QMessageBox::RejectRole}, {"&Retry", IDRETRY, QMessageBox::AcceptRole},
                   {"&Ignore", IDIGNORE, QMessageBox::AcceptRole}};
        break;
    case MB_YESNOCANCEL:
        choices = {{"&Yes", IDYES, QMessageBox::YesRole}, {"&No", IDNO, QMessageBox::NoRole},
                   {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
        break;
    case MB_YESNO: choices = {{"&Yes", IDYES, QMessageBox::YesRole}, {"&No", IDNO, QMessageBox::NoRole}}; break;
    case MB_RETRYCANCEL: choices = {{"&Retry", IDRETRY, QMessageBox::AcceptRole}, {"Cancel", IDCANCEL, QMessageBox::RejectRole}}; break;
    default: choices = {{"OK", IDOK, QMessageBox::AcceptRole}}; break;
    }
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (size_t i = 0; i < choices.size(); ++i) {
        QPushButton* b = box.addButton(QString::fromUtf8(choices[i].label), choices[i].role);
        buttons.emplace_back(b, choices[i].id);
        if ((i == 1 && (flags & MB_DEFBUTTON2)) || (i == 0 && !(flags & MB_DEFBUTTON2)))
            box.setDefaultButton(b);
    }
    // In these sets the last button is the cancelling one, or the only one, so the Escape key and
    // the window's close button answer with it.
    if (choices.size() == 1 || (flags & 0x0F) == MB_OKCANCEL || (flags & 0x0F) == MB_YESNOCANCEL ||
        (flags & 0x0F) == MB_RETRYCANCEL)
        box.setEscapeButton(buttons.back().first);
    std::vector<TForm*> disabled;
    if (Screen)
        for (TForm* f : Screen->forms_)
            if (f->Enabled() && f->Visible()) {
                f->SetEnabled(false);
                disabled.push_back(f);
            }
    box.exec();
    // The box ran its own event loop, in which forms may have been freed, so each is looked up
    // again as in ShowModal.
    for (TForm* f : disabled)
        if (Screen && std::find(Screen->forms_.begin(), Screen->forms_.end(), f) != Screen->forms_.end())
            f->SetEnabled(true);
    QAbstractButton* clicked = box.clickedButton();
    for (auto& [b, id] : buttons)
        if (b == clicked)
            return id;
    // Reached when no listed button was clicked: a box with one button answers OK, any other
    // answers cancel, even one with only Yes and No.
    return choices.size() == 1 ? IDOK : IDCANCEL;
}

// Hints ---------------------------------------------------------------------------------------

void TApplication::SetShowHint(bool v)
{
    if (v == showHint_)
        return;
    showHint_ = v;
    if (v)
        CreateHintWindow();
    else
        DestroyHintWindow();
}

void TApplication::CreateHintWindow()
{
    // Not created twice, nor while the application is being destroyed, when it would outlive the
    // cleanup just done.
    if (hintWindow_ || Destroying())
        return;
    hintWindow_ = hintWindowClass_ ? hintWindowClass_(this) : new THintWindow(this);
    hintWindow_->SetColor(hintColor_);
}

void TApplication::DestroyHintWindow()
{
    // Comes first, because hiding the hint needs the pointer. The member is then cleared before
    // the delete, so events during deletion find no hint window.
    CancelHint();
    THintWindow* w = hintWindow_;
    hintWindow_ = nullptr;
    delete w;
}

void TApplication::SetHintColor(TColor c)
{
    hintColor_ = c;
    if (hintWindow_)
        hintWindow_->SetColor(c);
}

void TApplication::SetHintWindowClass(THintWindowClass cls)
{
    // Applies to the next hint window that is created; one that already exists stays. An empty
    // class brings back the standard window.
    hintWindowClass_ = cls ? std::move(cls) : HintWindowClassOf<THintWindow>();
}

// Stops both timers, hides a visible hint and forgets the control, so the next move over the same
// control starts the pause afresh.
void TApplication::CancelHint()
{
    auto* timers = static_cast<HintTimers*>(hintTimer_.get());
    if (timers) {
        timers->show.stop();
        timers->hide.stop();
    }
    if (hintWindow_ && hintActive_)
        hintWindow_->ReleaseHandle();
    hintActive_ = false;
    hintControl_ = nullptr;
    currentHint_.clear();
}

namespace {
// The control whose hint shows for a control under the mouse: itself or the nearest parent that
// has a hint.
TControl* HintSource(TControl* c)
{
    while (c && c->Hint().empty())
        c = c->Parent();
    return c;
}
} // namespace

void TApplication::HintMouseMessage(TControl* control, TPoint)
{
    if (!showHint_ || !hintWindow_)
        return;
    // The hint window may appear under the mouse; moves over it must not end its own hint.
    if (control == hintWindow_)
        return;
    // Moves within one control do not restart the pause, so the hint comes even if the mouse never
    // rests.
    if (control == hintControl_)
        return;
    auto* timers = static_cast<HintTimers*>(hintTimer_.get());
    if (hintActive_ && hintWindow_)
        hintWindow_->ReleaseHandle();
    hintActive_ = false;
    timers->show.stop();
    timers->hide.stop();
    hintControl_ = control;
    TControl* source = HintSource(control);
    // The text may come from a parent, but the control under the mouse itself decides through
    // ShowHint and Enabled whether it is shown.
    if (source && control->ShowHint() && control->Enabled()) {
        timers->show.start(std::max(hintPause_, 0));
    }
}

void TApplication::HintLeave(TControl* control)
{
    if (!hintControl_ || !control)
        return;
    // Walks up from the hinted control, so leaving or hiding any of its parents ends the hint as
    // well.
    for (TControl* c = hintControl_; c; c = c->Parent())
        if (c == control) {
            CancelHint();
            return;
        }
}

void TApplication::HintTimerExpired()
{
    // The pause has passed since the mouse moved, so everything is checked again before the hint
    // appears.
    if (!showHint_ || !hintWindow_ || !hintControl_)
        return;
    TControl* source = HintSource(hintControl_);
    if (!source || !hintControl_->Showing())
        return;
    currentHint_ = source->Hint();
    if (OnHint)
        OnHint(this);
    TPoint p;
    GetCursorPos(&p);
    int maxWidth = Screen ? Screen->Width() : 640;
    TRect r = hintWindow_->CalcHintRect(maxWidth, currentHint_);
    int dy = GetSystemMetrics(SM_CYCURSOR);
    // Placed one cursor height below the pointer: at y 300 with a 32 pixel cursor the hint starts
    // at 332.
    TRect placed = Bounds(p.X, p.Y + dy, r.Width(), r.Height());
    hintActive_ = true;
    hintWindow_->ActivateHint(placed, currentHint_);
    auto* timers = static_cast<HintTimers*>(hintTimer_.get());
    // A hide pause of zero or less leaves the hint up until something else cancels it.
    if (hintHidePause_ > 0 && hintActive_)
        timers->hide.start(hintHidePause_);
}

void TApplication::HideHintTimerExpired()
{
    // CancelHint forgets the control, so it is saved and put back; HintMouseMessage then returns
    // early for it.
    TControl* keep = hintControl_;
    CancelHint();
    // The mouse still rests on the same control: its hint does not come back until it moves on.
    hintControl_ = keep;
}

// ---------------------------------------------------------------------------------------------

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

int TScreen::Width() const
{
    QScreen* s = QGuiApplication::primaryScreen();
    // The fallback size is used when Qt reports no primary screen.
    return s ? s->geometry().width() : 640;
}

int TScreen::Height() const
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 480;
}

void TScreen::SetCursor(TCursor c)
{
    if (c == cursor_)
        return;
    // Qt stacks override cursors. Removing the old one first keeps at most one of ours there, and
    // crDefault puts none.
    if (cursor_ != crDefault)
        QApplication::restoreOverrideCursor();
    cursor_ = c;
    if (c != crDefault)
        QApplication::setOverrideCursor(QCursor(CursorShapeOf(c)));
}

TForm* TScreen::ActiveForm() const
{
    for (TForm* f : forms_)
        if (f->Active())
            return f;
    return nullptr;
}

TWinControl* TScreen::ActiveControl() const
{
    TForm* f = ActiveForm();
    return f ? f->ActiveControl() : nullptr;
}

// ---------------------------------------------------------------------------------------------

TTimer::TTimer(TComponent* owner) : TComponent(owner)
{
    auto t = std::make_unique<TimerObject>();
    QObject::connect(&t->timer, &QTimer::timeout, [this] {
        GuardedCall([this] {
            // The hooks see the tick first, with the timer's address as its identifier. A hook may
            // switch the timer off, so enabled_ is tested after them.
            if (HooksInstalled()) {
                MSG msg;
                msg.message = WM_TIMER;
                msg.wParam = static_cast<WPARAM>(reinterpret_cast<uintptr_t>(this));
                GetCursorPos(&msg.pt);
                CallGetMessageHooks(msg);
            }
            if (OnTimer && enabled_)
                OnTimer(this);
        });
    });
    timer_ = std::move(t);
    UpdateTimer();
}

TTimer::~TTimer() { static_cast<TimerObject*>(timer_.get())->timer.stop(); }

void TTimer::SetEnabled(bool v)
{
    enabled_ = v;
    UpdateTimer();
}

void TTimer::SetInterval(int ms)
{
    interval_ = ms;
    UpdateTimer();
}

void TTimer::Loaded()
{
    TComponent::Loaded();
    // While a definition is being read UpdateTimer starts nothing, so that OnTimer cannot run in a
    // half-built form. This is where such a timer starts.
    UpdateTimer();
}

// Stops and starts anew, so setting a property on a running timer begins a full interval again. An
// interval of zero or less keeps it stopped.
void TTimer::UpdateTimer()
{
    auto& t = static_cast<TimerObject*>(timer_.get())->timer;
    t.stop();
    if (enabled_ && interval_ > 0 && !Loading())
        t.start(interval_);
}
