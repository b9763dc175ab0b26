/*
 * Gives a control its behaviour on top of a Qt widget: bounds, visibility, colours, fonts, hints,
 * painting and mouse events. Setters typically store the new value, pass it to the widget where it
 * matters there, and announce it through Perform, which runs the virtual WndProc and then
 * DefaultHandler, where messages become calls such as MouseDown or Paint. Colour, font and hint
 * settings flow down the tree: a change visits the children, and those still following their
 * parent copy it and pass it on. Event handlers may free the control, so steps that go on after
 * one check an alive token first.
 */
#include "platform/ui/controls.h"

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <map>
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/gfx_p.h"
#include "platform/ui/widget_p.h"
#include "platform/ui/winapi_placement.h"

namespace {
// The widget-to-control map lets the event filter and the hooks name the control of an event.
std::map<const void*, TControl*>& WidgetMap()
{
    // Built on the first call, so a control constructed during static initialisation still finds a
    // working map.
    static std::map<const void*, TControl*> map;
    return map;
}
} // namespace

TControl* FindControlOfWidget(const void* qwidget)
{
    // Uses find and not operator[], which would add a null entry for each unknown widget asked
    // about.
    auto& m = WidgetMap();
    auto it = m.find(qwidget);
    return it == m.end() ? nullptr : it->second;
}

TColor DefaultControlColor()
{
    return clBtnFace;
}

// ---------------------------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner), color_(clBtnFace), font_(std::make_unique<TFont>())
{
    widget_ = new TControlWidget(this, nullptr);
    WidgetMap()[widget_] = this;
    // Edits made directly on the object that Font() hands out reach FontChanged through this hook,
    // without a call to SetFont.
    font_->OnChange = [this] { FontChanged(); };
}

TControl::~TControl()
{
    // Expires the alive tokens before anything else, so code holding one already sees the control
    // as gone during the steps below.
    alive_.reset();
    if (Application)
        Application->HintLeave(this);
    TDragSession::ControlDestroyed(this);
    // The children of a windowed control go with the owner, not the parent; a parent that goes
    // first leaves them without one.
    if (parent_)
        parent_->RemoveControl(this);
    if (widget_) {
        // The map entry goes before the widget does, so FindControlOfWidget answers null for it
        // from here on.
        WidgetMap().erase(widget_);
        widget_->Detach();
        DisposeWidget(widget_);
        widget_ = nullptr;
    }
    // The hook captures this, and the font outlives the destructor body as a member, so the link
    // is cut here.
    font_->OnChange = nullptr;
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent == this)
        throw EComponentError("A control cannot be its own parent");
    // The old parent lets go before the new one takes the control, so it is never in two child
    // lists. A null parent just leaves it detached.
    if (parent_)
        parent_->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Clamped before the comparison below, so asking for width -3 on a control already 0 wide
    // counts as no change.
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    bool changed = left != left_ || top != top_ || width != width_ || height != height_;
    if (!changed)
        return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // left_ and top_ count from the parent's client area, while the widget counts from the
    // parent's own corner: with left_ 10 and a client area starting at 2, the widget goes to 12. A
    // popup window has no such offset. Other parentless controls only pass on their size; the
    // position is just stored.
    if (widget_ && parent_) {
        TRect origin = parent_->ClientRect();
        widget_->setGeometry(left_ + origin.Left, top_ + origin.Top, width_, height_);
    } else if (widget_ && popupWindow_) {
        widget_->setGeometry(left_, top_, width_, height_);
    } else if (widget_) {
        widget_->resize(width_, height_);
    }
    // While the parent is placing its children, an unaligned control does not ask for another
    // layout. An aligned one asks either way.
    if (align_ != alNone || (parent_ && !parent_->aligning_))
        RequestAlign();
}

void TControl::RequestAlign()
{
    if (parent_)
        parent_->Realign();
}

void TControl::SetAlign(TAlign align)
{
    if (align == align_)
        return;
    align_ = align;
    RequestAlign();
}

TRect TControl::ClientRect() const
{
    return Rect(0, 0, width_, height_);
}

void TControl::SetClientWidth(int w)
{
    // Adds what the frame takes: at width 100 with a client width of 96, asking for 200 sets the
    // width to 204. Here ClientRect covers the whole control, so the difference is 0 unless a
    // subclass narrows it.
    SetWidth(w + (width_ - ClientRect().Width()));
}
void TControl::SetClientHeight(int h)
{
    SetHeight(h + (height_ - ClientRect().Height()));
}

TPoint TControl::ClientOrigin() const
{
    QPoint p = widget_->mapToGlobal(QPoint(0, 0));
    return Point(p.x(), p.y());
}

TPoint TControl::ClientToScreen(TPoint p) const
{
    TPoint o = ClientOrigin();
    return Point(p.X + o.X, p.Y + o.Y);
}

TPoint TControl::ScreenToClient(TPoint p) const
{
    TPoint o = ClientOrigin();
    return Point(p.X - o.X, p.Y - o.Y);
}

void TControl::SetVisible(bool v)
{
    if (v == visible_)
        return;
    // Runs while visible_ still holds the old value, so an override can act on the state being
    // left.
    VisibleChanging();
    visible_ = v;
    // A parentless control that is not a popup window changes only its flag here; its widget is
    // left alone.
    if (widget_ && parent_)
        widget_->setVisible(v);
    else if (widget_ && popupWindow_)
        ShowWindow(this, v ? SW_SHOWNOACTIVATE : SW_HIDE);
    Perform(CM_VISIBLECHANGED, v ? 1 : 0);
    if (!v && Application)
        Application->HintLeave(this);
    RequestAlign();
}

// Climbs through the parents, and one hidden ancestor is enough for false. At the top a form
// answers by its frame widget, which may not exist yet, and any other control by its own widget.
bool TControl::Showing() const
{
    if (!visible_)
        return false;
    if (parent_)
        return parent_->Showing();
    if (auto* form = dynamic_cast<const TForm*>(this))
        return form->Frame() && reinterpret_cast<QWidget*>(form->Frame())->isVisible();
    return widget_ && widget_->isVisible();
}

void TControl::SetEnabled(bool v)
{
    if (v == enabled_)
        return;
    enabled_ = v;
    if (widget_)
        widget_->setEnabled(v);
    Perform(CM_ENABLEDCHANGED);
    Invalidate();
}

void TControl::SetCaption(const std::string& s)
{
    if (s == caption_)
        return;
    caption_ = s;
    Perform(CM_TEXTCHANGED);
}

void TControl::SetColor(TColor c)
{
    // Cleared before the comparison, so setting the colour the control already has still stops it
    // following the parent.
    parentColor_ = false;
    if (c == color_)
        return;
    color_ = c;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool v)
{
    parentColor_ = v;
    if (v && parent_) {
        color_ = parent_->Color();
        Perform(CM_COLORCHANGED);
        // Set again because a CM_COLORCHANGED handler that calls SetColor clears the flag.
        parentColor_ = true;
    }
}

// Recursion goes through the messages: each child that follows its parent copies the colour and
// performs CM_COLORCHANGED, which lands here again for its own children. A child with its own
// colour ends the spread for its branch.
void TControl::ColorChanged()
{
    Invalidate();
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (TControl* c : w->controls_)
            c->ParentColorChanged();
}

void TControl::ParentColorChanged()
{
    if (parentColor_ && parent_) {
        color_ = parent_->Color();
        Perform(CM_COLORCHANGED);
    }
}

void TControl::SetFont(const TFont& f)
{
    // Copies into the existing font object, so pointers obtained from Font() stay valid. The call
    // after it announces the change whether or not Assign raises OnChange.
    font_->Assign(f);
    FontChanged();
}

void TControl::SetParentFont(bool v)
{
    parentFont_ = v;
    if (v && parent_)
        ParentFontChanged();
}

void TControl::FontChanged()
{
    if (fontChanging_)
        return;
    // A font set on the control itself stops following the parent's.
    parentFont_ = false;
    Perform(CM_FONTCHANGED);
}

void TControl::ParentFontChanged()
{
    if (!parentFont_ || !parent_)
        return;
    // Assign can raise OnChange, and FontChanged would then clear parentFont_ and end the
    // following. The flag silences it, and the message is sent once by hand below.
    fontChanging_ = true;
    font_->Assign(*parent_->Font());
    fontChanging_ = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetShowHint(bool v)
{
    showHint_ = v;
    // An explicit value ends the following of the parent, as with SetColor.
    parentShowHint_ = false;
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (TControl* c : w->controls_)
            c->ParentShowHintChanged();
}

void TControl::SetParentShowHint(bool v)
{
    parentShowHint_ = v;
    if (v)
        ParentShowHintChanged();
}

void TControl::ParentShowHintChanged()
{
    if (!parentShowHint_ || !parent_)
        return;
    showHint_ = parent_->ShowHint();
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (TControl* c : w->controls_)
            c->ParentShowHintChanged();
}

bool TControl::EffectiveShowHint() const
{
    return showHint_;
}

void TControl::SetCursor(TCursor c)
{
    cursor_ = c;
    ApplyCursor();
}

void TControl::ApplyCursor()
{
    if (!widget_)
        return;
    if (cursor_ == crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(QCursor(CursorShapeOf(cursor_)));
}

bool TControl::MouseCapture() const
{
    return widget_ && QWidget::mouseGrabber() == widget_;
}

void TControl::SetMouseCapture(bool v)
{
    if (!widget_)
        return;
    // Qt has one mouse grabber at a time. Releasing only when this widget holds it leaves another
    // control's capture alone.
    if (v)
        widget_->grabMouse();
    else if (MouseCapture())
        widget_->releaseMouse();
}

void TControl::Invalidate()
{
    if (widget_)
        widget_->update();
}

void TControl::InvalidateRect(const TRect& r)
{
    if (widget_)
        widget_->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TControl::Update()
{
    // repaint() paints before it returns, while the update() used by Invalidate only queues a
    // paint.
    if (widget_ && widget_->isVisible())
        widget_->repaint(widget_->visibleRegion());
}

void TControl::Repaint()
{
    if (widget_ && widget_->isVisible())
        widget_->repaint();
}

void TControl::BringToFront()
{
    if (!parent_)
        return;
    // The list runs bottom first, so the end is the front. The erase relies on a control with a
    // parent being in that parent's list.
    auto& list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    list.push_back(this);
    parent_->RestackChildren();
}

void TControl::SendToBack()
{
    if (!parent_)
        return;
    auto& list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    list.insert(list.begin(), this);
    parent_->RestackChildren();
}

// Takes the topmost ancestor, so a form without a parent returns itself. The result is null when
// the top is not a form.
TForm* TControl::GetParentForm() const
{
    const TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::Loaded()
{
    TComponent::Loaded();
    // Settings that follow the parent are copied again now that loading is over, so the order in
    // which they were read does not matter.
    if (parentFont_ && parent_)
        ParentFontChanged();
    if (parentColor_ && parent_)
        ParentColorChanged();
    if (parentShowHint_ && parent_)
        ParentShowHintChanged();
}

// Runs synchronously and returns Result, which stays 0 unless a handler sets it.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& msg)
{
    // An automatic drag source turns a left press into the start of a drag.
    if ((msg.Msg == WM_LBUTTONDOWN || msg.Msg == WM_LBUTTONDBLCLK) && dragMode_ == dmAutomatic &&
        !DragSource()) {
        // The message ends here, so neither MouseDown nor DblClick sees this press. With a drag
        // already under way the press passes on as usual.
        BeginDrag(false);
        return;
    }
    DefaultHandler(msg);
}

static TShiftState MouseShift(WPARAM keys)
{
    TShiftState s = 0;
    if (keys & MK_SHIFT)
        s |= ssShift;
    if (keys & MK_CONTROL)
        s |= ssCtrl;
    if (keys & MK_LBUTTON)
        s |= ssLeft;
    if (keys & MK_RBUTTON)
        s |= ssRight;
    if (keys & MK_MBUTTON)
        s |= ssMiddle;
    // Alt is not among the message's key flags, so it is read from Qt.
    if (QApplication::keyboardModifiers() & Qt::AltModifier)
        s |= ssAlt;
    return s;
}

void TControl::DefaultHandler(TMessage& msg)
{
    // The halves are signed because a captured mouse can be left of or above the control: a low
    // half of 0xFFFB means x = -5.
    int x = LoWordSigned(msg.LParam), y = HiWordSigned(msg.LParam);
    TShiftState shift = MouseShift(msg.WParam);
    switch (msg.Msg) {
    case WM_LBUTTONDOWN:
        MouseDown(mbLeft, shift, x, y);
        break;
    case WM_RBUTTONDOWN:
        MouseDown(mbRight, shift, x, y);
        break;
    case WM_MBUTTONDOWN:
        MouseDown(mbMiddle, shift, x, y);
        break;
    case WM_LBUTTONDBLCLK: {
        // The DblClick handler may free the control, so the token is taken before it and checked
        // before MouseDown.
        const std::weak_ptr<const void> alive = AliveToken();
        if (controlStyle_ & csDoubleClicks)
            DblClick();
        if (!alive.expired())
            MouseDown(mbLeft, shift | ssDouble, x, y);
        break;
    }
    case WM_RBUTTONDBLCLK:
        MouseDown(mbRight, shift | ssDouble, x, y);
        break;
    case WM_MBUTTONDBLCLK:
        MouseDown(mbMiddle, shift | ssDouble, x, y);
        break;
    case WM_MOUSEMOVE:
        MouseMove(shift, x, y);
        break;
    case WM_LBUTTONUP: {
        // A click is a release over the control after a press on it.
        bool inside = x >= 0 && y >= 0 && x < width_ && y < height_;
        const std::weak_ptr<const void> alive = AliveToken();
        MouseUp(mbLeft, shift, x, y);
        // The token is tested first so that controlStyle_ is not read from a freed control. A
        // WParam of all ones still gives MouseUp but no click.
        if (!alive.expired() && inside && (controlStyle_ & csClickEvents) &&
            msg.WParam != static_cast<WPARAM>(-1))
            Click();
        break;
    }
    case WM_RBUTTONUP:
        MouseUp(mbRight, shift, x, y);
        break;
    case WM_MBUTTONUP:
        MouseUp(mbMiddle, shift, x, y);
        break;
    case WM_ERASEBKGND:
        msg.Result = EraseBackground() ? 1 : 0;
        break;
    case WM_PAINT:
        Paint();
        break;
    case CM_TEXTCHANGED:
        TextChanged();
        Invalidate();
        break;
    case CM_FONTCHANGED:
        Invalidate();
        if (auto* w = dynamic_cast<TWinControl*>(this))
            for (TControl* c : w->controls_)
                c->ParentFontChanged();
        break;
    case CM_COLORCHANGED:
        ColorChanged();
        break;
    // CM_VISIBLECHANGED and CM_ENABLEDCHANGED end up here with no effect; they are sent for
    // WndProc overrides to catch.
    default:
        break;
    }
}

bool TControl::EraseBackground()
{
    auto* w = widget_;
    if (!w)
        return false;
    TWinControl* win = dynamic_cast<TWinControl*>(this);
    // A hollow class brush, or a graphic control without csOpaque, leaves the background unfilled
    // so that what lies beneath stays.
    if (win && win->HandleAllocated() && win->Params().WindowClass.hbrBackground.Hollow)
        return false;
    if (IsGraphic() && !(controlStyle_ & csOpaque))
        return false;
    QRect r = w->PaintRect();
    // QRect's right() and bottom() name the last pixel inside, while TRect ends one past it: left
    // 10 and width 5 give right() 14 and Right 15.
    FillBuffer(w->Buffer(), Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), color_);
    return true;
}

void TControl::Click()
{
    // Calling an empty std::function throws, hence the test before each event here and below.
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

// ---------------------------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner)
{
    widget_->setFocusPolicy(Qt::NoFocus);
}
TGraphicControl::~TGraphicControl() = default;

TCanvas* TGraphicControl::Canvas() const
{
    // The buffer is ensured first, so the canvas can be asked for outside a paint too.
    widget_->EnsureBuffer();
    return widget_->Canvas();
}
