/*
 * Puts a form on the screen as two nested Qt widgets: an outer frame, which is the top-level
 * window, and the form's client widget placed inside it at the non-client margins. Events on the
 * frame are passed to the form, and bounds travel both ways, from LayoutClient to the window and
 * from FrameGeometryChanged back to the form. The window flags are worked out afresh from border,
 * margins, painter and style whenever one of these is set. Showing a form creates its handle, runs
 * OnCreate once, picks a control for the focus and then shows the window; ShowModal wraps this in
 * a message loop with the other forms disabled.
 */
#include "platform/ui/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include "platform/ui/application.h"
#include "platform/ui/formreader.h"
#include "platform/ui/gfx_p.h"
#include "platform/ui/screen.h"
#include "platform/ui/widget_p.h"

namespace {
// A form takes the keyboard when it is activated with no control to give it to, never from a
// click: a click on its background leaves the focus with the control that has it.
constexpr Qt::FocusPolicy kFormFocus = Qt::TabFocus;
} // namespace

TFormFrame::TFormFrame(TForm* form) : QWidget(nullptr), form_(form)
{
    // Without tracking, Qt reports mouse moves only while a button is down, and the non-client
    // area would get no hover messages.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
}

TBitmap& TFormFrame::Buffer()
{
    // Made on first use; paintEvent asks for it only when there are margins to paint.
    if (!buffer_)
        buffer_ = std::make_unique<TBitmap>();
    return *buffer_;
}

// Once the form has detached itself, events get plain QWidget treatment. Activation and geometry
// events are passed to the form and then on to QWidget as well, while mouse and tooltip events end
// here.
bool TFormFrame::event(QEvent* e)
{
    if (!form_)
        return QWidget::event(e);
    DispatchScope scope(dispatching_);
    bool handled = false;
    GuardedCall([&] {
        const QEvent::Type t = e->type();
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

void TFormFrame::NonClientMouse(QMouseEvent* e)
{
    QPoint g = e->globalPosition().toPoint();
    // As in Windows, a hit test comes first and its answer travels in WParam of the mouse message.
    // The coordinates are those of the screen, not of the frame.
    TMessage hit{WM_NCHITTEST, 0, MakeLParam(g.x(), g.y()), HTNOWHERE};
    form_->WndProc(hit);
    // Handling the hit test can free the form, so form_ is looked at again before the second
    // message.
    if (!form_)
        return;
    UINT msg = MouseMessageOf(e, true);
    TMessage m{msg, static_cast<WPARAM>(hit.Result), MakeLParam(g.x(), g.y()), 0};
    form_->WndProc(m);
}

void TFormFrame::paintEvent(QPaintEvent* e)
{
    if (!form_)
        return;
    DispatchScope scope(dispatching_);
    TRect m = form_->NonClientMargins();
    // With no margins the client widget covers the whole frame and there is nothing to paint.
    if (m.Left == 0 && m.Top == 0 && m.Right == 0 && m.Bottom == 0)
        return;
    TBitmap& b = Buffer();
    if (b.Width() != width() || b.Height() != height())
        b.SetSize(std::max(width(), 1), std::max(height(), 1));
    GuardedCall([&] {
        // The whole buffer starts in the form's colour, so parts the painter leaves alone, or a
        // missing painter, still give defined pixels. Only the exposed rectangle is copied to the
        // window afterwards.
        FillBuffer(b, Rect(0, 0, b.Width(), b.Height()), form_->Color());
        if (form_->ncPainter_)
            form_->ncPainter_->PaintNonClient(*b.Canvas(), Rect(0, 0, width(), height()));
    });
    QPainter p(this);
    QImage img = BufferImage(b);
    p.drawImage(e->rect().topLeft(), img, e->rect());
}

void TFormFrame::closeEvent(QCloseEvent* e)
{
    // Qt must not close the window by itself: Close decides whether the form stays, hides, is
    // minimized or is released.
    e->ignore();
    DispatchScope scope(dispatching_);
    if (form_)
        GuardedCall([&] { form_->Close(); });
}

// ---------------------------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TCustomControl(owner)
{
    frame_ = new TFormFrame(this);
    widget_->setParent(frame_);
    widget_->setFocusPolicy(kFormFocus);
    widget_->show();
    // The client widget is marked shown but appears only along with its frame, so the form itself
    // still starts as hidden.
    visible_ = false;
    SetParentFont(false);
    SetControlStyle(ControlStyle() | csAcceptsControls);
    if (Screen)
        Screen->forms_.push_back(this);
    TCustomControl::SetBounds(0, 0, 320, 240);
    LayoutClient();
}

// The form leaves the global lists first, so nobody finds it half destroyed. Its components go
// while the widgets still exist, and the frame is detached before it is hidden so that late events
// no longer reach the form.
TForm::~TForm()
{
    if (Screen) {
        auto& forms = Screen->forms_;
        forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    }
    if (Application && Application->mainForm_ == this)
        Application->mainForm_ = nullptr;
    DestroyComponents();
    frame_->Detach();
    frame_->hide();
    // Qt deletes children with their parent, so the client widget is taken out before the frame is
    // disposed of.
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
        // Calling a copy keeps the handler alive even if it clears or replaces OnDestroy while it
        // runs.
        TNotifyEvent handler = OnDestroy;
        GuardedCall([&] { handler(this); });
    }
}

void TForm::ReadDefinition(const std::string& resourceName)
{
    ReadComponentResource(*this, resourceName);
    if (!created_) {
        // Set before the call, and shared with SetVisible, so OnCreate runs once even if the
        // handler shows the form.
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

// A form without a caption, with margins of its own or with a painter gets a frameless window;
// otherwise the window manager draws the title bar with the buttons borderIcons_ allows. A dialog
// gets no minimize button, and only bsSizeable gets a maximize button.
void TForm::ApplyWindowFlags()
{
    Qt::WindowFlags f = Qt::Window;
    bool hasMargins = margins_.Left || margins_.Top || margins_.Right || margins_.Bottom;
    if (Captionless() || hasMargins || ncPainter_) {
        f |= Qt::FramelessWindowHint;
        // A tool window is one the window manager keeps with the window it is transient for.
        if (ownedPopup_)
            f |= Qt::Tool;
    } else {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons_ & biSystemMenu)
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if ((borderIcons_ & biMinimize) && borderStyle_ != bsDialog)
            f |= Qt::WindowMinimizeButtonHint;
        if ((borderIcons_ & biMaximize) && borderStyle_ == bsSizeable)
            f |= Qt::WindowMaximizeButtonHint;
        if (borderStyle_ == bsDialog)
            f |= Qt::Dialog;
    }
    if (formStyle_ == fsStayOnTop || (HandleAllocated() && (Params().ExStyle & WS_EX_TOPMOST)))
        f |= Qt::WindowStaysOnTopHint;
    bool wasVisible = frame_->isVisible();
    // Qt hides a window whose flags are set, so they are set only when they differ, and a window
    // that was visible is shown again.
    if (frame_->windowFlags() != f) {
        frame_->setWindowFlags(f);
        if (wasVisible)
            frame_->show();
    }
    bool fixed = borderStyle_ != bsSizeable && borderStyle_ != bsSizeToolWin;
    // A border that cannot be sized pins the window to its present size; the other branch must
    // lift that limit, or the window would stay pinned after a change of style.
    if (fixed)
        frame_->setFixedSize(Width(), Height());
    else {
        frame_->setMinimumSize(0, 0);
        frame_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

// Besides bsNone this covers a form whose creation parameters ask for a popup without a caption.
// Params is consulted only once the handle exists.
bool TForm::Captionless() const
{
    return borderStyle_ == bsNone ||
           (HandleAllocated() && (Params().Style & WS_POPUP) && !(Params().Style & WS_CAPTION));
}

void TForm::SetOwnerWindow(TFormFrame* owner)
{
    const bool popup = owner && Captionless();
    if (ownedPopup_ != popup) {
        ownedPopup_ = popup;
        // Changing the flags would hide a visible window, so they are reapplied here only while
        // the frame is hidden.
        if (!frame_->isVisible())
            ApplyWindowFlags();
    }
    if (!owner) {
        if (QWindow* w = frame_->windowHandle())
            w->setTransientParent(nullptr);
        return;
    }
    // Without its own window there is nothing to tie: the window exists from here on.
    frame_->winId();
    if (QWindow* w = frame_->windowHandle())
        w->setTransientParent(owner->windowHandle());
    if (ownedPopup_ && !frame_->isVisible())
        KeepOffTaskbar(frame_);
}

// Null clears the choice, and a control of another form raises. On a hidden form the control is
// only remembered; it gets the focus when the form is shown or activated.
void TForm::SetActiveControl(TWinControl* c)
{
    if (c && c->GetParentForm() != this)
        throw EInvalidOperation("Invalid active control");
    activeControl_ = c;
    if (c && frame_->isVisible() && c->CanFocus() && c->Widget())
        c->Widget()->setFocus(Qt::OtherFocusReason);
}

bool TForm::Active() const
{
    return frame_->isActiveWindow();
}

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
    // Read before margins_ changes, because the client size is worked out from it. A client area
    // of 300 by 200 with margins 4, 24, 4, 4 gives a window of 308 by 228.
    int cw = ClientWidth(), ch = ClientHeight();
    margins_ = Rect(left, top, right, bottom);
    ApplyWindowFlags();
    // The client area keeps its size; the window grows around it.
    TCustomControl::SetBounds(Left(), Top(), cw + left + right, ch + top + bottom);
    LayoutClient();
    frame_->update();
}

void TForm::SetNonClientPainter(TNonClientPainter* p)
{
    ncPainter_ = p;
    ApplyWindowFlags();
    frame_->update();
}

void TForm::InvalidateNonClient()
{
    frame_->update();
}

TRect TForm::ClientRect() const
{
    // The origin is always (0, 0), as client coordinates start inside the margins. A window
    // smaller than its margins gives an empty area, not a negative one.
    return Rect(0, 0, std::max(0, Width() - margins_.Left - margins_.Right),
                std::max(0, Height() - margins_.Top - margins_.Bottom));
}

void TForm::SetClientWidth(int w)
{
    SetBounds(Left(), Top(), w + margins_.Left + margins_.Right, Height());
}
void TForm::SetClientHeight(int h)
{
    SetBounds(Left(), Top(), Width(), h + margins_.Top + margins_.Bottom);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    TCustomControl::SetBounds(left, top, width, height);
    LayoutClient();
}

void TForm::LayoutClient()
{
    if (!frame_)
        return;
    static bool inLayout = false;
    if (inLayout)
        return;
    inLayout = true;
    bool fixed = borderStyle_ != bsSizeable && borderStyle_ != bsSizeToolWin;
    // Copied first, because each call on the frame below can come back through
    // FrameGeometryChanged and overwrite the form's bounds with a half-finished mix, such as the
    // new size at the old position.
    const int left = Left(), top = Top(), width = Width(), height = Height();
    // The fixed size has to move along with the bounds, or the old limit would hold the window at
    // its former size.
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

void TForm::FrameGeometryChanged()
{
    const QPoint at = frame_->pos(); // of the outer frame
    const QSize size = frame_->size();
    // Changes that LayoutClient has made come back here as events; when the bounds already agree
    // there is nothing to do, which ends the round trip.
    if (at.x() != Left() || at.y() != Top() || size.width() != Width() || size.height() != Height()) {
        // The inherited version only records the bounds. The form's own SetBounds would push them
        // to the window again.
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
    // A form is a top-level window, so the child style and the parent that the base class filled
    // in are removed.
    params.Style &= ~(WS_CHILD | WS_VISIBLE);
    params.WndParent = nullptr;
    switch (borderStyle_) {
    case bsNone:
        params.Style |= WS_POPUP;
        break;
    case bsSingle:
        params.Style |= WS_CAPTION | WS_BORDER;
        break;
    case bsSizeable:
        params.Style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        params.Style |= WS_CAPTION | WS_DLGFRAME;
        params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        params.Style |= WS_CAPTION;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    // The icons belong to a caption, so a borderless form gets none of these styles.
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
    // The enabled state is kept on the frame, and the client widget stays enabled under it; Qt
    // disables children along with their parent. SetEnabled follows the same rule.
    widget_->setEnabled(true);
    frame_->setEnabled(!(Params().Style & WS_DISABLED));
    widget_->setFocusPolicy(kFormFocus);
    frame_->setWindowTitle(QString::fromStdString(Caption()));
    // Done after the handle is created, since some of the flags depend on Params.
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
        // The painter gets the first say. A hit test it does not claim answers HTCAPTION, and the
        // other non-client messages end here without reaching the base class.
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
    // Brings the window in line with the bounds, border and margins once all stored properties
    // have been read.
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
    // The active control is preferred. The client widget takes the keyboard only if no control in
    // this window has it already, so activation does not pull the focus away from one that does.
    // OnActivate comes last and can still move it.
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
    widget_->setEnabled(true);
    frame_->setEnabled(v);
}

void TForm::SetVisible(bool v)
{
    // Both the flag and the real window must agree before the call is skipped, so a window that
    // was hidden or shown by other means is still brought into line.
    if (v == Visible() && v == frame_->isVisible())
        return;
    if (v) {
        HandleNeeded();
        if (!created_) {
            created_ = true;
            DoCreate();
        }
        // Centring happens at the first showing only, so a form the user has moved reappears where
        // it was left. A form of 320 by 240 on a screen of 1024 by 768 goes to (352, 264);
        // LayoutClient below moves the window there.
        if (!shownOnce_) {
            shownOnce_ = true;
            if (position_ == poScreenCenter && Screen)
                TCustomControl::SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2,
                                          Width(), Height());
        }
        // Set before OnShow so that the handler can hide the form again, which the check after it
        // relies on.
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
        LayoutClient();
        ShowTopLevelWindow(this, frame_, true);
        // The focus is given once the window has been shown.
        if (activeControl_ && activeControl_->CanFocus())
            activeControl_->Widget()->setFocus(Qt::ActiveWindowFocusReason);
        Realign();
    } else {
        visible_ = false;
        DoHide();
        frame_->hide();
        if (Application)
            Application->HintLeave(this);
    }
}

void TForm::Show()
{
    SetVisible(true);
    BringToFront();
}

// Does nothing while the window is hidden, so Show has no further effect when OnShow hid the form
// again.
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

// OnCloseQuery can refuse first, then OnClose can change the action or stop with caNone. For the
// main form any other action hides it and ends the application.
void TForm::Close()
{
    if (modal_) {
        // Only the result is recorded here; ShowModal notices it after the current message has
        // been handled.
        modalResult_ = mrCancel;
        return; // the modal loop asks CloseQuery and OnClose
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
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

// The form is hidden at once but freed from the event loop, so a handler of this form that calls
// Release can finish before its object goes.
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

// Returns only after the form has been closed or the application terminates. The form must be
// hidden on entry and not already modal.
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
                f->SetEnabled(false);
                disabled.push_back(f);
            }
    modal_ = true;
    modalResult_ = mrNone;
    // Set while the window is still hidden, because Qt applies a change of modality only at the
    // next showing.
    frame_->setWindowModality(Qt::ApplicationModal);
    // Without a window manager nobody hands the focus back when the modal window goes: the
    // window that was active before is made active again here.
    QPointer<QWidget> previous = QApplication::activeWindow();
    // The window that opened the form owns it: the active one, else the main form.
    TFormFrame* owner = dynamic_cast<TFormFrame*>(previous.data());
    if (!owner && Application && Application->MainForm())
        owner = Application->MainForm()->frame_;
    // The owner must be another, visible frame; otherwise the form runs without one.
    SetOwnerWindow(owner && owner != frame_ && owner->isVisible() ? owner : nullptr);
    auto restore = [&] {
        modal_ = false;
        // Qt keeps a visible window in its modal list; it changes modality only while hidden.
        Hide();
        frame_->setWindowModality(Qt::NonModal);
        SetOwnerWindow(nullptr);
        // A form may have been freed while the loop ran, so each pointer is looked up in the
        // screen's list before it is used. The forms are enabled before the previous window is
        // activated, since a disabled window cannot take input.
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
            // A form hidden without a result counts as cancelled, or the loop would wait for an
            // answer that no longer comes.
            if (!frame_->isVisible() && modalResult_ == mrNone)
                modalResult_ = mrCancel;
            if (modalResult_ != mrNone) {
                bool can = CloseQuery();
                TCloseAction action = caHide;
                if (can)
                    DoClose(action);
                // A refusal by OnCloseQuery, or caNone from OnClose, clears the result so that the
                // loop goes on and a later attempt is asked afresh.
                if (!can || action == caNone) {
                    modalResult_ = mrNone;
                    continue;
                }
                break;
            }
        }
        // When the application terminates, the loop ends without asking the form, and the caller
        // gets mrCancel unless a result was already set.
        if (Application && Application->Terminated() && modalResult_ == mrNone)
            modalResult_ = mrCancel;
    } catch (...) {
        // An exception from the loop must not leave the other forms disabled, so everything is put
        // back before it travels on.
        restore();
        Hide();
        throw;
    }
    restore();
    Hide();
    return modalResult_;
}
