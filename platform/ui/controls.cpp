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
    static std::map<const void*, TControl*> map;
    return map;
}
} // namespace

TControl* FindControlOfWidget(const void* qwidget)
{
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
    font_->OnChange = [this] { FontChanged(); };
}

TControl::~TControl()
{
    alive_.reset();
    if (Application)
        Application->HintLeave(this);
    TDragSession::ControlDestroyed(this);
    // The children of a windowed control go with the owner, not the parent; a parent that goes
    // first leaves them without one.
    if (parent_)
        parent_->RemoveControl(this);
    if (widget_) {
        WidgetMap().erase(widget_);
        widget_->Detach();
        DisposeWidget(widget_);
        widget_ = nullptr;
    }
    font_->OnChange = nullptr;
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent == this)
        throw EComponentError("A control cannot be its own parent");
    if (parent_)
        parent_->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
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
    if (widget_ && parent_) {
        TRect origin = parent_->ClientRect();
        widget_->setGeometry(left_ + origin.Left, top_ + origin.Top, width_, height_);
    } else if (widget_ && popupWindow_) {
        widget_->setGeometry(left_, top_, width_, height_);
    } else if (widget_) {
        widget_->resize(width_, height_);
    }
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
    VisibleChanging();
    visible_ = v;
    if (widget_ && parent_)
        widget_->setVisible(v);
    else if (widget_ && popupWindow_)
        ShowWindow(this, v ? SW_SHOWNOACTIVATE : SW_HIDE);
    Perform(CM_VISIBLECHANGED, v ? 1 : 0);
    if (!v && Application)
        Application->HintLeave(this);
    RequestAlign();
}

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
        parentColor_ = true;
    }
}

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
    fontChanging_ = true;
    font_->Assign(*parent_->Font());
    fontChanging_ = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetShowHint(bool v)
{
    showHint_ = v;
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
    if (parentFont_ && parent_)
        ParentFontChanged();
    if (parentColor_ && parent_)
        ParentColorChanged();
    if (parentShowHint_ && parent_)
        ParentShowHintChanged();
}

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
    if (QApplication::keyboardModifiers() & Qt::AltModifier)
        s |= ssAlt;
    return s;
}

void TControl::DefaultHandler(TMessage& msg)
{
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
    if (win && win->HandleAllocated() && win->Params().WindowClass.hbrBackground.Hollow)
        return false;
    if (IsGraphic() && !(controlStyle_ & csOpaque))
        return false;
    QRect r = w->PaintRect();
    FillBuffer(w->Buffer(), Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), color_);
    return true;
}

void TControl::Click()
{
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

TWinControl::TWinControl(TComponent* owner) : TControl(owner)
{
    SetControlStyle(ControlStyle() | csAcceptsControls);
}

TWinControl::~TWinControl()
{
    // Children that outlive their parent (owned elsewhere) lose it quietly.
    for (TControl* c : std::vector<TControl*>(controls_)) {
        c->parent_ = nullptr;
        if (c->widget_)
            c->widget_->setParent(nullptr);
    }
    controls_.clear();
    tabList_.clear();
}

void TWinControl::InsertControl(TControl* c)
{
    if (!(ControlStyle() & csAcceptsControls) && !dynamic_cast<TForm*>(this)) {
        // The class library lets any windowed control parent others; only the flag is advisory.
    }
    c->parent_ = this;
    controls_.push_back(c);
    if (auto* w = dynamic_cast<TWinControl*>(c))
        tabList_.push_back(w);
    if (c->widget_) {
        c->widget_->setParent(widget_);
        TRect origin = ClientRect();
        c->widget_->setGeometry(c->left_ + origin.Left, c->top_ + origin.Top, c->width_, c->height_);
        c->widget_->setVisible(c->visible_);
        c->widget_->setEnabled(c->enabled_);
    }
    RestackChildren();
    if (!Loading()) {
        c->ParentFontChanged();
        c->ParentColorChanged();
        c->ParentShowHintChanged();
    }
    if (auto* w = dynamic_cast<TWinControl*>(c))
        if (handleCreated_)
            w->HandleNeeded();
    if (c->align_ != alNone)
        Realign();
}

void TWinControl::RemoveControl(TControl* c)
{
    auto it = std::find(controls_.begin(), controls_.end(), c);
    if (it == controls_.end())
        return;
    if (TForm* form = GetParentForm()) {
        TWinControl* active = form->ActiveControl();
        if (active && (active == c || (dynamic_cast<TWinControl*>(c) &&
                                       static_cast<TWinControl*>(c)->ContainsControl(active))))
            form->activeControl_ = nullptr;
    }
    controls_.erase(it);
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), c), tabList_.end());
    c->parent_ = nullptr;
    if (c->widget_) {
        c->widget_->hide();
        c->widget_->setParent(nullptr);
    }
    if (c->align_ != alNone)
        Realign();
}

bool TWinControl::ContainsControl(const TControl* c) const
{
    while (c) {
        if (c == this)
            return true;
        c = c->Parent();
    }
    return false;
}

void TWinControl::RestackChildren()
{
    // Graphic controls first (lowest), in their order, then the windowed ones in theirs.
    for (TControl* c : controls_)
        if (c->IsGraphic() && c->widget_)
            c->widget_->raise();
    for (TControl* c : controls_)
        if (!c->IsGraphic() && c->widget_)
            c->widget_->raise();
}

int TWinControl::TabOrder() const
{
    if (!Parent())
        return -1;
    auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order)
{
    if (!Parent())
        return;
    auto& list = Parent()->tabList_;
    list.erase(std::find(list.begin(), list.end(), this));
    order = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + order, this);
}

bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return GetParentForm() != nullptr;
}

void TWinControl::SetFocus()
{
    TForm* form = GetParentForm();
    if (!CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (form && form != this)
        form->SetActiveControl(this);
    else if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const
{
    return widget_ && widget_->hasFocus();
}

std::vector<TWinControl*> TWinControl::GetTabOrderList() const
{
    std::vector<TWinControl*> out;
    for (TWinControl* c : tabList_) {
        out.push_back(c);
        auto sub = c->GetTabOrderList();
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

TWinControl* TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop)
{
    auto list = GetTabOrderList();
    if (list.empty())
        return nullptr;
    int n = static_cast<int>(list.size());
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (list[static_cast<size_t>(i)] == current)
            start = i;
    if (start < 0)
        start = forward ? n - 1 : 0;
    int i = start;
    for (int step = 0; step < n; ++step) {
        i = forward ? (i + 1) % n : (i - 1 + n) % n;
        TWinControl* c = list[static_cast<size_t>(i)];
        if ((!checkTabStop || c->TabStop()) && c->CanFocus()) {
            c->SetFocus();
            return c;
        }
    }
    return nullptr;
}

void TWinControl::CreateParams(TCreateParams& params)
{
    params.Caption = Caption();
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (Visible())
        params.Style |= WS_VISIBLE;
    if (!Enabled())
        params.Style |= WS_DISABLED;
    if (TabStop())
        params.Style |= WS_TABSTOP;
    params.X = Left();
    params.Y = Top();
    params.Width = Width();
    params.Height = Height();
    params.WndParent = Parent();
    params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    params.WindowClass.hbrBackground = TClassBrush{false, Color()};
    params.WinClassName = ClassName();
}

void TWinControl::CreateWnd()
{
    // Child windows are alien widgets: what the parameters ask of them is answered in the paint
    // and input paths; WS_DISABLED is the one flag that changes the widget.
    if (params_.Style & WS_DISABLED) {
        widget_->setEnabled(false);
        // A disabled pop-up lets the mouse through to what lies under it: moving onto it must
        // not take the pointer away from the control beneath.
        if ((params_.Style & WS_POPUP) && widget_->isWindow())
            widget_->setWindowFlag(Qt::WindowTransparentForInput, true);
    }
    widget_->setFocusPolicy(Qt::ClickFocus);
}

HWND TWinControl::Handle()
{
    if (!handleCreated_) {
        params_ = TCreateParams{};
        CreateParams(params_);
        handleCreated_ = true;
        CreateWnd();
        for (TControl* c : controls_)
            if (auto* w = dynamic_cast<TWinControl*>(c))
                w->HandleNeeded();
    }
    return this;
}

void TWinControl::RecreateWnd()
{
    if (!handleCreated_)
        return;
    handleCreated_ = false;
    Handle();
    Invalidate();
}

void TWinControl::AdjustClientRect(TRect&) const {}

void TWinControl::EnableAlign()
{
    if (alignDisabled_ > 0 && --alignDisabled_ == 0)
        Realign();
}

void TWinControl::Realign()
{
    if (alignDisabled_ > 0 || aligning_ || Loading())
        return;
    TRect r = ClientRect();
    r = Rect(0, 0, r.Width(), r.Height());
    AdjustClientRect(r);
    AlignControls(nullptr, r);
}

void TWinControl::AlignControls(TControl*, TRect& rect)
{
    aligning_ = true;
    auto place = [&](TAlign which) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->align_ == which && c->visible_)
                list.push_back(c);
        // Within one alignment the controls keep their order on the side they stick to.
        std::stable_sort(list.begin(), list.end(), [which](TControl* a, TControl* b) {
            switch (which) {
            case alTop:
                return a->top_ < b->top_;
            case alBottom:
                return a->top_ + a->height_ > b->top_ + b->height_;
            case alLeft:
                return a->left_ < b->left_;
            case alRight:
                return a->left_ + a->width_ > b->left_ + b->width_;
            default:
                return false;
            }
        });
        for (TControl* c : list) {
            int w = c->width_, h = c->height_;
            switch (which) {
            case alTop:
                c->SetBounds(rect.Left, rect.Top, rect.Width(), h);
                rect.Top += h;
                break;
            case alBottom:
                c->SetBounds(rect.Left, rect.Bottom - h, rect.Width(), h);
                rect.Bottom -= h;
                break;
            case alLeft:
                c->SetBounds(rect.Left, rect.Top, w, rect.Height());
                rect.Left += w;
                break;
            case alRight:
                c->SetBounds(rect.Right - w, rect.Top, w, rect.Height());
                rect.Right -= w;
                break;
            case alClient:
                c->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
                break;
            default:
                break;
            }
        }
    };
    place(alTop);
    place(alBottom);
    place(alLeft);
    place(alRight);
    place(alClient);
    aligning_ = false;
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    bool resized = width != Width() || height != Height();
    TControl::SetBounds(left, top, width, height);
    if (resized)
        Realign();
}

void TWinControl::SetParent(TWinControl* parent)
{
    TControl::SetParent(parent);
}

void TWinControl::Loaded()
{
    TControl::Loaded();
    Realign();
}

void TWinControl::DefaultHandler(TMessage& msg)
{
    switch (msg.Msg) {
    case WM_GETDLGCODE:
        msg.Result = GetDialogCode();
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        Word key = static_cast<Word>(msg.WParam);
        KeyDown(key, ShiftStateOf(QApplication::keyboardModifiers(), QApplication::mouseButtons()));
        msg.WParam = key;
        msg.Result = key == 0 ? 1 : 0;
        return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        Word key = static_cast<Word>(msg.WParam);
        KeyUp(key, ShiftStateOf(QApplication::keyboardModifiers(), QApplication::mouseButtons()));
        msg.WParam = key;
        msg.Result = key == 0 ? 1 : 0;
        return;
    }
    case WM_CHAR: {
        char ch = static_cast<char>(msg.WParam);
        KeyPress(ch);
        msg.WParam = static_cast<unsigned char>(ch);
        msg.Result = ch == 0 ? 1 : 0;
        return;
    }
    case WM_SETFOCUS:
        DoEnter();
        return;
    case WM_KILLFOCUS:
        DoExit();
        return;
    default:
        TControl::DefaultHandler(msg);
    }
}

void TWinControl::KeyDown(Word& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyPress(char& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TWinControl::KeyUp(Word& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

// ---------------------------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}
TCustomControl::~TCustomControl() = default;

TCanvas* TCustomControl::Canvas() const
{
    widget_->EnsureBuffer();
    return widget_->Canvas();
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner)
{
    widget_->setFocusPolicy(Qt::NoFocus);
}
TGraphicControl::~TGraphicControl() = default;

TCanvas* TGraphicControl::Canvas() const
{
    widget_->EnsureBuffer();
    return widget_->Canvas();
}
