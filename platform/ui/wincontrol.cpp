/*
 * Implements the windowed control: a parent that holds child controls, stacks and aligns them, and
 * passes on focus and keyboard input. InsertControl and RemoveControl keep the child list, the tab
 * list and the Qt widget tree in step. Handle() runs CreateParams and CreateWnd on first use and
 * then reaches down to the children. Changes of size or of aligned children lead to Realign, which
 * hands the client area to AlignControls. Key and focus messages arrive in DefaultHandler and end
 * in the On... events.
 */
#include "platform/ui/controls.h"

#include <QApplication>
#include <algorithm>
#include "platform/ui/form.h"
#include "platform/ui/widget_p.h"

TWinControl::TWinControl(TComponent* owner) : TControl(owner)
{
    SetControlStyle(ControlStyle() | csAcceptsControls);
}

// The children's widgets are detached as well, because Qt deletes child widgets together with
// their parent widget. The loop runs over a copy of the list.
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

// The child must have left its earlier parent beforehand, since neither that nor a duplicate entry
// is checked here.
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
        // Qt hides a widget when its parent changes, so visibility is set again afterwards. The
        // child's position counts from the client area: left 10 with a client origin of 2 puts the
        // widget at 12.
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
    // A parent that already has its handle passes the request on at once; otherwise the child
    // waits for the parent's Handle().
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
    // This has to happen while c is still linked to its parent, since ContainsControl climbs the
    // parent chain from the active control. The form must not keep an active control that sits in
    // the removed branch.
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

// A control counts as containing itself.
bool TWinControl::ContainsControl(const TControl* c) const
{
    while (c) {
        if (c == this)
            return true;
        c = c->Parent();
    }
    return false;
}

// raise() puts a widget on top of its siblings, so the last one raised ends up highest. Children A
// (windowed), B (graphic) and C (windowed) are stacked B, A, C from the bottom.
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

// The order is an index into the list without this control. In A, B, C, moving A to 2 first leaves
// B, C and then gives B, C, A; larger numbers are clamped to the end and negative ones to the
// front.
void TWinControl::SetTabOrder(int order)
{
    if (!Parent())
        return;
    auto& list = Parent()->tabList_;
    list.erase(std::find(list.begin(), list.end(), this));
    order = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + order, this);
}

// One hidden or disabled ancestor is enough to refuse the focus, and so is the lack of a parent
// form.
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
    // A child goes through its form, so that the form's active control follows the focus; the form
    // itself focuses its widget directly.
    if (form && form != this)
        form->SetActiveControl(this);
    else if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const
{
    return widget_ && widget_->hasFocus();
}

// Depth first: a container comes before its own children, and these come before the container's
// next sibling.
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
    // With no current control in the list, the start is chosen so that the first step lands on the
    // first entry going forward, or on the last going back.
    if (start < 0)
        start = forward ? n - 1 : 0;
    int i = start;
    // The n steps go once round the list and reach the starting entry last, so a current control
    // that is the sole candidate gets the focus again. Null means that no entry qualified.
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
    // ClickFocus leaves the widget out of Qt's own Tab handling.
    widget_->setFocusPolicy(Qt::ClickFocus);
}

HWND TWinControl::Handle()
{
    if (!handleCreated_) {
        params_ = TCreateParams{};
        CreateParams(params_);
        // Set before CreateWnd and the children run, so that a call to Handle() from within them
        // returns at once instead of starting the creation again.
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
    // Clearing the flag makes Handle() build fresh parameters from the current properties and run
    // CreateWnd again. A control without a handle is left alone, as it will read its properties
    // when the handle is first needed.
    handleCreated_ = false;
    Handle();
    Invalidate();
}

void TWinControl::AdjustClientRect(TRect&) const {}

// Disabling nests: with a count of 2 the first call just lowers it and the second realigns. At
// zero a further call does nothing.
void TWinControl::EnableAlign()
{
    if (alignDisabled_ > 0 && --alignDisabled_ == 0)
        Realign();
}

void TWinControl::Realign()
{
    // aligning_ turns away calls that come back while AlignControls is moving the children.
    if (alignDisabled_ > 0 || aligning_ || Loading())
        return;
    TRect r = ClientRect();
    // Child positions count from the client area's corner, so the rectangle is shifted to the
    // origin: (2, 2, 102, 52) becomes (0, 0, 100, 50).
    r = Rect(0, 0, r.Width(), r.Height());
    AdjustClientRect(r);
    AlignControls(nullptr, r);
}

// Each placed control cuts its strip off rect, and the next gets what is left. In 200 by 100, a
// top control 20 high and a left one 50 wide leave the client control 150 by 80 at (50, 20).
// Hidden controls take no space.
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
            // Controls nearest the edge go first, judged by their current position: for alBottom
            // and alRight that is the largest far edge. Equal ones keep their child order.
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
                // rect is not reduced here, so several client controls get the same area and
                // overlap.
                c->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
                break;
            default:
                break;
            }
        }
    };
    // The order decides the corners: top and bottom controls span the full width, left and right
    // ones fit between them.
    place(alTop);
    place(alBottom);
    place(alLeft);
    place(alRight);
    place(alClient);
    aligning_ = false;
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    // Compared before the base call replaces the old size. A mere move needs no realignment, since
    // child positions are relative.
    bool resized = width != Width() || height != Height();
    TControl::SetBounds(left, top, width, height);
    if (resized)
        Realign();
}

void TWinControl::SetParent(TWinControl* parent)
{
    TControl::SetParent(parent);
}

// Makes up for the alignments that Realign skipped during loading.
void TWinControl::Loaded()
{
    TControl::Loaded();
    Realign();
}

// Key handlers get the key by reference and may change it. The new value goes back into WParam,
// and a key set to 0 counts as handled, with Result 1. If a handler turns 'a' into 'A', WParam
// becomes 65 and Result stays 0.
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
        // Where char is signed, a character such as 0xE9 is negative; the cast keeps it at 233
        // instead of extending the sign.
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

void TCustomControl::DoEnter()
{
    // A control that paints its focus state needs a repaint when the focus comes; DoExit does the
    // same when it goes.
    if (paintsFocus_)
        Invalidate();
    TWinControl::DoEnter();
}

void TCustomControl::DoExit()
{
    if (paintsFocus_)
        Invalidate();
    TWinControl::DoExit();
}

// The buffer is ensured before the canvas is handed out, so callers can draw outside a paint event
// too.
TCanvas* TCustomControl::Canvas() const
{
    widget_->EnsureBuffer();
    return widget_->Canvas();
}
