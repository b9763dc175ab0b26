// The widgets behind controls and forms: paint through the back buffer, translate Qt's input
// into the class library's messages, and keep exceptions on our side of Qt.
#include <QApplication>
#include <QBackingStore>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/gfx_p.h"
#include "platform/ui/widget_p.h"

// Callers keep their cleanup after the call, not inside f: a throw skips the rest of f, but
// control still comes back here. Exceptions not derived from std::exception are reported under one
// fixed text, and without an Application object an exception ends here unreported.
void GuardedCall(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        if (Application)
            Application->HandleException(e);
    } catch (...) {
        if (Application)
            Application->HandleException(Exception("Unknown exception"));
    }
}

void DisposeWidget(QWidget* widget, bool dispatching)
{
    if (!dispatching) {
        delete widget;
        return;
    }
    // Until the deferred delete runs the widget still exists, and a grab left on it would go on
    // drawing all mouse input to it.
    if (QWidget::mouseGrabber() == widget)
        widget->releaseMouse();
    widget->hide();
    // Out of its parent, the widget can't be deleted along with that parent while its own event is
    // still on the stack.
    widget->setParent(nullptr);
    widget->deleteLater();
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier)
        s |= ssShift;
    if (mods & Qt::ControlModifier)
        s |= ssCtrl;
    if (mods & Qt::AltModifier)
        s |= ssAlt;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

WPARAM MouseKeyFlags(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    WPARAM k = 0;
    if (buttons & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}

UINT MouseMessageOf(QMouseEvent* e, bool nonClient)
{
    bool dbl = e->type() == QEvent::MouseButtonDblClick;
    UINT base = 0;
    switch (e->type()) {
    case QEvent::MouseMove:
        return nonClient ? WM_NCMOUSEMOVE : WM_MOUSEMOVE;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        base = e->button() == Qt::RightButton    ? WM_RBUTTONDOWN
               : e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                 : WM_LBUTTONDOWN;
        // The messages of one button run down, up, double click, so two past the press is the
        // double click: WM_LBUTTONDOWN 0x0201 becomes WM_LBUTTONDBLCLK 0x0203.
        if (dbl)
            base += 2;
        break;
    case QEvent::MouseButtonRelease:
        base = e->button() == Qt::RightButton    ? WM_RBUTTONUP
               : e->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                                 : WM_LBUTTONUP;
        break;
    default:
        return 0;
    }
    // Both message ranges list the buttons in the same order, so the distance from the move
    // message carries over: WM_LBUTTONDOWN 0x0201 - 0x0200 + 0x00A0 = 0x00A1, WM_NCLBUTTONDOWN.
    return nonClient ? base - WM_MOUSEMOVE + WM_NCMOUSEMOVE : base;
}

// Gives 0 for a key it has no code for; KeyMessage then sends no key-down or key-up for it, but
// still passes on its text as characters. Both Tab and Backtab become VK_TAB, since Qt reports
// Shift+Tab as a key of its own and the direction is read from the shift state.
Word VirtualKeyOf(const QKeyEvent* e)
{
    int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return static_cast<Word>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return static_cast<Word>((e->modifiers() & Qt::KeypadModifier) ? VK_NUMPAD0 + (k - Qt::Key_0)
                                                                       : '0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return static_cast<Word>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Print:
        return VK_PRINT;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Help:
        return VK_HELP;
    case Qt::Key_NumLock:
        return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
        return VK_SCROLL;
    case Qt::Key_Asterisk:
        return VK_MULTIPLY;
    case Qt::Key_Plus:
        return (e->modifiers() & Qt::KeypadModifier) ? VK_ADD : 0xBB;
    case Qt::Key_Minus:
        return (e->modifiers() & Qt::KeypadModifier) ? VK_SUBTRACT : 0xBD;
    case Qt::Key_Comma:
        return 0xBC;
    case Qt::Key_Period:
        return (e->modifiers() & Qt::KeypadModifier) ? VK_DECIMAL : 0xBE;
    case Qt::Key_Slash:
        return (e->modifiers() & Qt::KeypadModifier) ? VK_DIVIDE : 0xBF;
    case Qt::Key_Semicolon:
        return 0xBA;
    case Qt::Key_BracketLeft:
        return 0xDB;
    case Qt::Key_Backslash:
        return 0xDC;
    case Qt::Key_BracketRight:
        return 0xDD;
    case Qt::Key_Apostrophe:
        return 0xDE;
    default:
        return 0;
    }
}

Qt::CursorShape CursorShapeOf(TCursor c)
{
    switch (c) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSize:
        return Qt::SizeAllCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// ---------------------------------------------------------------------------------------------

TControlWidget::TControlWidget(TControl* control, QWidget* parent) : QWidget(parent), control_(control)
{
    setMouseTracking(true);
    // Qt must not move the focus on a click or Tab by itself; MouseMessage and KeyMessage decide
    // that.
    setFocusPolicy(Qt::NoFocus);
    // Paints cover what they paint and nothing else; Qt composes what lies beneath first.
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // An explicitly hidden child stays hidden when its parent is shown, so the control appears
    // only once it is shown itself.
    hide();
}

TControlWidget::~TControlWidget() = default;

TBitmap& TControlWidget::Buffer()
{
    if (!buffer_)
        buffer_ = std::make_unique<TBitmap>();
    return *buffer_;
}

void TControlWidget::EnsureBuffer()
{
    // The size is at least 1 x 1, so a widget of zero width or height still has a bitmap to paint
    // into. SetSize is called only on a real change, which leaves the kept pixels alone between
    // paints.
    TBitmap& b = Buffer();
    int w = std::max(width(), 1), h = std::max(height(), 1);
    if (b.Width() != w || b.Height() != h)
        b.SetSize(w, h);
}

TCanvas* TControlWidget::Canvas()
{
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>();
        canvas_->BindWhole(&Buffer());
    }
    return canvas_.get();
}

// Copies the image with its top-left corner at (x, y) of the bitmap and drops what falls outside
// it, so callers need not clip. With x = -2 the source columns 0 and 1 are skipped and column 2
// lands in column 0.
void CopyImageToBuffer(const QImage& image, TBitmap& b, int x, int y)
{
    // Bitmap pixels keep a zero top byte, so colours read back compare exactly.
    QImage src = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    for (int sy = 0; sy < src.height(); ++sy) {
        int dy = y + sy;
        if (dy < 0 || dy >= b.Height())
            continue;
        auto* in = reinterpret_cast<const uint32_t*>(src.constScanLine(sy));
        uint32_t* out = b.ScanLine(dy);
        for (int sx = 0; sx < src.width(); ++sx) {
            int dx = x + sx;
            if (dx >= 0 && dx < b.Width())
                out[dx] = in[sx] & 0x00FFFFFFu;
        }
    }
}

void TControlWidget::UnderlayFromBackingStore(const QRect& r)
{
    QWidget* win = window();
    QBackingStore* store = win ? win->backingStore() : nullptr;
    if (!store)
        return;
    // Pixels can be read only from a backing store that is an image in memory. Otherwise the
    // method returns and the buffer keeps what it held.
    QPaintDevice* dev = store->paintDevice();
    if (!dev || dev->devType() != QInternal::Image)
        return;
    auto* image = static_cast<QImage*>(dev);
    QPoint offset = mapTo(win, QPoint(0, 0));
    // The backing store holds device pixels: at scale n each of our pixels is an n x n block
    // there, so the block's first pixel is the one that was painted.
    const int n = std::max(1, qRound(image->devicePixelRatio()));
    // r is in widget coordinates and the store in those of the window. With r at (5, 5) sized 10 x
    // 10, the widget at (20, 30) and n = 2, logical starts at (25, 35) and the copy takes 20 x 20
    // pixels from (50, 70); the loop then keeps pixels 0, 2, 4 and so on.
    const QRect logical = r.translated(offset);
    QImage beneath = image->copy(QRect(logical.topLeft() * n, logical.size() * n));
    if (n != 1) {
        QImage picked(logical.size(), beneath.format());
        for (int y = 0; y < picked.height(); ++y) {
            const auto* in = reinterpret_cast<const uint32_t*>(beneath.constScanLine(y * n));
            auto* out = reinterpret_cast<uint32_t*>(picked.scanLine(y));
            for (int x = 0; x < picked.width(); ++x)
                out[x] = in[x * n];
        }
        beneath = picked;
    }
    // Our paints reach the window with the buffers' zero top byte. The xcb backing store keeps
    // ARGB32_Premultiplied, where those pixels read as fully transparent and a conversion turns
    // them black; the colour bits themselves are what the window shows, so take them as they are.
    if (beneath.format() == QImage::Format_ARGB32_Premultiplied || beneath.format() == QImage::Format_ARGB32)
        beneath.reinterpretAsFormat(QImage::Format_RGB32);
    CopyImageToBuffer(beneath, Buffer(), r.left(), r.top());
}

// True from Translate ends the event here; false passes it on to QWidget::event, which is also how
// a paint event gets to paintEvent. If a handler throws, handled stays false and Qt's own handling
// runs as well. A widget whose control is detached behaves as a plain QWidget.
bool TControlWidget::event(QEvent* e)
{
    if (!control_)
        return QWidget::event(e);
    // A disabled control takes no input, as in the system; Qt's own check sits in
    // QWidget::event, which the translation below would otherwise bypass.
    if (!isEnabled()) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return QWidget::event(e);
        default:
            break;
        }
    }
    // While this count is above zero DisposeWidget defers the deletion, so a handler may free its
    // control and the code below can still use the widget.
    DispatchScope scope(dispatching_);
    bool handled = false;
    GuardedCall([&] { handled = Translate(e); });
    if (handled)
        return true;
    return QWidget::event(e);
}

// Paints in a fixed order: underlay, erase, WM_PAINT into the buffer, then the update rectangle
// from the buffer to the window. The control draws on the buffer and not on the window, so pixels
// of earlier paints survive wherever nothing is drawn over them.
void TControlWidget::paintEvent(QPaintEvent* e)
{
    if (!control_)
        return;
    DispatchScope scope(dispatching_);
    EnsureBuffer();
    paintRect_ = e->rect();
    painting_ = true;
    EnterPaint();
    TControl* c = control_;
    GuardedCall([&] {
        // A transparent child window (WS_EX_TRANSPARENT) is painted over what lies beneath it
        // now, whatever it answers to the erase.
        auto* win = dynamic_cast<TWinControl*>(c);
        const bool transparent = win && win->HandleAllocated() &&
                                 (win->Params().ExStyle & WS_EX_TRANSPARENT) && c->Parent() && !isWindow();
        if (transparent)
            UnderlayFromBackingStore(paintRect_);
        TMessage erase{WM_ERASEBKGND, 0, 0, 0};
        c->WndProc(erase);
        // A zero result says the control erased nothing, so what lies beneath it becomes its
        // background. A transparent control is left out because its underlay was copied before the
        // erase, and a second copy would wipe what the erase drew.
        if (erase.Result == 0 && !transparent && c->Parent() && !isWindow())
            UnderlayFromBackingStore(paintRect_);
        // QRect's right() and bottom() name the last pixel inside, TRect's sides the first one
        // outside: left 10 and width 20 give right() = 29, so Right is 30.
        TRect clip =
            Rect(paintRect_.left(), paintRect_.top(), paintRect_.right() + 1, paintRect_.bottom() + 1);
        Canvas()->Bind(&Buffer(), Point(0, 0), clip);
        TMessage paint{WM_PAINT, 0, 0, 0};
        c->WndProc(paint);
    });
    // A handler may have freed the control, which shows as a null control_; nothing is drawn then.
    if (control_) {
        // Lifts the clip again, so drawing on the canvas outside a paint reaches the whole buffer.
        Canvas()->BindWhole(&Buffer());
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        QImage img = BufferImage(Buffer());
        p.drawImage(paintRect_.topLeft(), img, paintRect_);
    }
    // Reset outside the guarded part, so that a handler that throws still leaves the paint state
    // and the EnterPaint count balanced.
    painting_ = false;
    paintRect_ = QRect();
    LeavePaint();
}

void TControlWidget::MouseMessage(QMouseEvent* e)
{
    // While a drag lasts the mouse serves it, not the control that holds it.
    if (TDragSession::MouseEvent(e))
        return;
    UINT msg = 0;
    bool dbl = e->type() == QEvent::MouseButtonDblClick;
    switch (e->type()) {
    case QEvent::MouseMove:
        msg = WM_MOUSEMOVE;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        msg = e->button() == Qt::RightButton    ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN)
              : e->button() == Qt::MiddleButton ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN)
                                                : (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
        break;
    case QEvent::MouseButtonRelease:
        msg = e->button() == Qt::RightButton    ? WM_RBUTTONUP
              : e->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                                : WM_LBUTTONUP;
        break;
    default:
        return;
    }
    QPoint p = e->position().toPoint();
    TControl* c = control_;
    // A click gives the focus to a windowed control that can take it, as the system does.
    if ((msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) && !c->IsGraphic()) {
        // The cast rests on the IsGraphic test above. A form is passed over, and so is a control
        // without TabStop or one that already has the focus. A double click does not come here, as
        // its message is a different one.
        auto* w = static_cast<TWinControl*>(c);
        if (!dynamic_cast<TForm*>(w) && w->TabStop() && w->CanFocus() && !w->Focused())
            w->SetFocus();
        if (!control_)
            return; // freed on entering it
    }
    TMessage m{msg, MouseKeyFlags(e->modifiers(), e->buttons()), MakeLParam(p.x(), p.y()), 0};
    c->WndProc(m);
}

// Turns one Qt key event into the messages a windowed control expects: preview by the form, then
// focus movement or a dialog key, then WM_KEYDOWN or WM_KEYUP, then WM_CHAR for the characters of
// the text. A stage can end the event before the next one; false comes back only for a control
// that is not windowed.
bool TControlWidget::KeyMessage(QKeyEvent* e)
{
    TControl* c = control_;
    auto* win = dynamic_cast<TWinControl*>(c);
    if (!win)
        return false;
    TForm* form = c->GetParentForm();
    // Each handler below may free the control, or its form: nothing of either is touched after.
    const std::weak_ptr<const void> formAlive = form ? form->AliveToken() : std::weak_ptr<const void>();
    auto gone = [&] { return !control_ || (form && formAlive.expired()); };
    Word key = VirtualKeyOf(e);
    bool down = e->type() == QEvent::KeyPress;
    TShiftState shift = ShiftStateOf(e->modifiers(), QApplication::mouseButtons());
    UINT keyMsg = down ? WM_KEYDOWN : WM_KEYUP;
    bool formIsTarget = form == win;

    if (key != 0) {
        // The form sees keys first when it asks for them.
        if (form && form->KeyPreview() && !formIsTarget) {
            TMessage m{keyMsg, key, 0, 0};
            form->WndProc(m);
            // The form may replace the key by changing WParam, or swallow it by setting 0, in
            // which case neither the control's key message nor any character follows.
            key = static_cast<Word>(m.WParam);
            if (gone())
                return true;
        }
        if (key == 0)
            return true;
        if (down) {
            LRESULT code = win->Perform(WM_GETDLGCODE);
            bool isTab = key == VK_TAB;
            bool isArrow = key >= VK_LEFT && key <= VK_DOWN;
            // The control's dialog code says which navigation keys it keeps. With DLGC_WANTARROWS
            // alone, the arrows go to the control as key messages while Tab still moves the focus.
            // The arrow test relies on VK_LEFT to VK_DOWN being the consecutive codes 0x25 to
            // 0x28.
            bool wants = (code & DLGC_WANTALLKEYS) || (isTab && (code & DLGC_WANTTAB)) ||
                         (isArrow && (code & DLGC_WANTARROWS));
            if ((isTab || isArrow) && !wants && form && !(shift & (ssCtrl | ssAlt))) {
                // Deliver the key first so the control may still see it, as the dialog manager
                // does with the key-down message, then move the focus.
                bool forward = isTab ? !(shift & ssShift) : (key == VK_RIGHT || key == VK_DOWN);
                form->SelectNext(win == form ? nullptr : win, forward, isTab);
                return true;
            }
            if ((key == VK_RETURN || key == VK_ESCAPE) && !(code & DLGC_WANTALLKEYS) && form) {
                // A nonzero Result means the form used the key; with 0 it goes on to the control
                // as an ordinary key-down.
                TMessage dk{CM_DIALOGKEY, key, 0, 0};
                form->WndProc(dk);
                if (dk.Result != 0 || gone())
                    return true;
            }
        }
        TMessage m{keyMsg, key, 0, 0};
        win->WndProc(m);
        if (gone())
            return true;
    }
    if (down && !e->text().isEmpty()) {
        QByteArray text = e->text().toLatin1();
        // Ctrl with Alt is left out because many keyboard layouts type printable characters that
        // way (AltGr), and these must arrive unchanged. With Ctrl alone, 'c' becomes 0x63 & 0x1F =
        // 3.
        const bool control = (shift & ssCtrl) && !(shift & ssAlt);
        for (char ch : text) {
            // With Ctrl a letter is its control character, as the system's translation of
            // keys gives it, whatever text the key event carries.
            if (control && ((ch >= 'a' && ch <= 'z') || (ch >= '@' && ch <= '_')))
                ch = static_cast<char>(ch & 0x1F);
            if (ch == 0 || ch == '\t')
                continue;
            if (form && form->KeyPreview() && !formIsTarget) {
                // Going through unsigned char keeps codes from 0x80 up positive where char is
                // signed: 0xE9 arrives as 233, not as a sign-extended value.
                TMessage m{WM_CHAR, static_cast<unsigned char>(ch), 0, 0};
                form->WndProc(m);
                if (gone())
                    return true;
                ch = static_cast<char>(m.WParam);
                if (ch == 0)
                    continue;
            }
            TMessage m{WM_CHAR, static_cast<unsigned char>(ch), 0, 0};
            win->WndProc(m);
            if (gone())
                return true;
        }
    }
    return true;
}

bool TControlWidget::Translate(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        MouseMessage(static_cast<QMouseEvent*>(e));
        return true;
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        // The high word carries the wheel turn as a signed 16-bit number, so it goes through
        // uint16_t before the shift: -120 becomes 0xFF88 and its sign bits do not spill over.
        // Unlike the button messages, the position is in screen coordinates.
        TMessage m{WM_MOUSEWHEEL,
                   MouseKeyFlags(we->modifiers(), we->buttons()) |
                       (static_cast<WPARAM>(static_cast<uint16_t>(we->angleDelta().y())) << 16),
                   MakeLParam(static_cast<int>(we->globalPosition().x()),
                              static_cast<int>(we->globalPosition().y())),
                   0};
        control_->WndProc(m);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept(); // keys are ours, not shortcuts'
            return true;
        }
        return KeyMessage(static_cast<QKeyEvent*>(e));
    case QEvent::FocusIn: {
        TMessage m{WM_SETFOCUS, 0, 0, 0};
        // The form learns its active control before WM_SETFOCUS is handled, so a handler asking
        // the form finds this control there already.
        if (TForm* f = control_->GetParentForm())
            if (f != control_ && !control_->IsGraphic())
                f->activeControl_ = static_cast<TWinControl*>(control_);
        control_->WndProc(m);
        return true; // no repaint of its own: a control shows its focus as it paints it
    }
    case QEvent::FocusOut: {
        TMessage m{WM_KILLFOCUS, 0, 0, 0};
        control_->WndProc(m);
        return true;
    }
    case QEvent::Enter: {
        TMessage m{CM_MOUSEENTER, 0, 0, 0};
        control_->WndProc(m);
        return false;
    }
    case QEvent::Leave: {
        TMessage m{CM_MOUSELEAVE, 0, 0, 0};
        control_->WndProc(m);
        // The CM_MOUSELEAVE handler may have freed the control, hence the second look at control_.
        if (Application && control_)
            Application->HintLeave(control_);
        return false;
    }
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
        return true; // hints are the application's, never Qt tool tips
    default:
        return false;
    }
}
