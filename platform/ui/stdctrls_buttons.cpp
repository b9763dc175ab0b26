/*
 * Turns mouse, Space, arrow, Enter and Escape input into state changes and clicks for push
 * buttons, check boxes and radio buttons, and paints each from its stored state. A push button
 * tracks a press in pressed_ and hot_, which together decide how it is drawn. The other two clear
 * csClickEvents and route user input through SetState or SetChecked, which store the new state
 * first and then call Click, so changes by code and by the user take the same path.
 * RegisterButtons binds the setters to the property names used in window definitions.
 */
#include "platform/ui/stdctrls_buttons.h"

#include <cmath>
#include "platform/graphics/graphics.h"
#include "platform/ui/form.h"
#include "platform/ui/formreader.h"

namespace {
const uint32_t kCaptionFlags = DT_SINGLELINE | DT_VCENTER;

bool Inside(const TControl& c, int x, int y)
{
    // The right and bottom edges are exclusive: in a control 75 wide, x = 74 is inside and x = 75
    // is not.
    return x >= 0 && y >= 0 && x < c.Width() && y < c.Height();
}

void DrawCaption(TCanvas& canvas, const TControl& c, const TRect& r, uint32_t flags)
{
    canvas.SetFont(*c.Font());
    canvas.SetBackgroundMode(bmTransparent);
    TRect box = r;
    if (c.Enabled())
        canvas.DrawText(c.Caption(), box, flags);
    else
        DrawDisabledText(canvas, c.Caption(), box, flags);
}

// The caption area beside a box or circle, and the focus rectangle around its text.
TRect CaptionArea(const TControl& c, TAlignment alignment)
{
    int h = c.Height();
    // Four pixels separate mark and caption. At width 97 the caption spans 0 to 80 with the mark
    // at 84 for taLeftJustify, otherwise 17 to 97 with the mark at 0. MarkLeft must stay in step
    // with this.
    if (alignment == taLeftJustify)
        return Rect(0, 0, c.Width() - CheckMarkSize - 4, h);
    return Rect(CheckMarkSize + 4, 0, c.Width(), h);
}

int MarkLeft(const TControl& c, TAlignment alignment)
{
    return alignment == taLeftJustify ? c.Width() - CheckMarkSize : 0;
}

void DrawCaptionWithFocus(TCanvas& canvas, TWinControl& c, TAlignment alignment)
{
    TRect area = CaptionArea(c, alignment);
    DrawCaption(canvas, c, area, kCaptionFlags | DT_LEFT);
    if (c.Focused() && !c.Caption().empty()) {
        TRect text = area;
        // This second call only measures: DT_CALCRECT sizes the rectangle to the text without
        // drawing.
        canvas.DrawText(c.Caption(), text, kCaptionFlags | DT_LEFT | DT_CALCRECT);
        // The vertical centring is worked out again from the measured height. With a control 17
        // high and text 13 high, top is 2 and the focus rectangle runs from 1 to 16; the min calls
        // keep it inside the control.
        int top = (c.Height() - text.Height()) / 2;
        canvas.DrawFocusRect(Rect(area.Left - 1, top - 1, std::min(area.Left + text.Width() + 1, c.Width()),
                                  std::min(top + text.Height() + 1, c.Height())));
    }
}
} // namespace

// TButton -----------------------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
    SetPaintsFocus(true);
}

void TButton::SetDefault(bool v)
{
    if (v == default_)
        return;
    default_ = v;
    Invalidate();
}

bool TButton::ShowsAsDefault() const
{
    if (Focused())
        return true;
    if (!default_)
        return false;
    // The default button gives up its mark while another button has the focus.
    TForm* form = GetParentForm();
    TWinControl* active = form ? form->ActiveControl() : nullptr;
    // Focus on something other than a button, such as an edit field, leaves the mark here; the
    // cast also matches classes derived from TButton.
    return !(active && active != this && active->Focused() && dynamic_cast<TButton*>(active));
}

void TButton::Click()
{
    // The form's result is stored before the inherited Click, so a click handler finds it set and
    // can still replace it.
    if (modalResult_ != 0)
        if (TForm* form = GetParentForm())
            form->SetModalResult(modalResult_);
    TCustomControl::Click();
}

void TButton::WndProc(TMessage& msg)
{
    // Enter goes to the focused button even if it is not the default one, and the default button
    // declines it while another button has the focus. Escape ignores focus. Result = 1 reports the
    // key as taken, and the inherited handling is skipped.
    if (msg.Msg == CM_DIALOGKEY && Visible() && Enabled()) {
        bool take = false;
        if (msg.WParam == VK_RETURN)
            take = Focused() || (default_ && ShowsAsDefault());
        else if (msg.WParam == VK_ESCAPE)
            take = cancel_;
        if (take) {
            Click();
            msg.Result = 1;
            return;
        }
    }
    TCustomControl::WndProc(msg);
}

void TButton::SetPressed(bool pressed, bool hot)
{
    if (pressed == pressed_ && hot == hot_)
        return;
    // Only a change in the combined look repaints. Dragging off a held button goes from (true,
    // true) to (true, false) and repaints; releasing out there goes to (false, false), which looks
    // the same and does not.
    bool wasDrawnPressed = Pressed();
    pressed_ = pressed;
    hot_ = hot;
    if (wasDrawnPressed != Pressed())
        Repaint();
}

void TButton::Paint()
{
    TCanvas& canvas = *Canvas();
    TRect face = DrawButtonFrame(canvas, ClientRect(), Pressed(), ShowsAsDefault());
    if (Pressed())
        face = Rect(face.Left + 1, face.Top + 1, face.Right + 1, face.Bottom + 1);
    PaintContent(canvas, face);
    if (Focused()) {
        TRect r = ClientRect();
        canvas.DrawFocusRect(Rect(r.Left + 4, r.Top + 4, r.Right - 4, r.Bottom - 4));
    }
}

void TButton::PaintContent(TCanvas& canvas, const TRect& face)
{
    DrawCaption(canvas, *this, face, kCaptionFlags | DT_CENTER);
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && Enabled())
        SetPressed(true, true);
    TCustomControl::MouseDown(button, shift, x, y);
}

void TButton::MouseMove(TShiftState shift, int x, int y)
{
    // pressed_ stays set while the pointer is outside, so moving back over the button pushes it in
    // again.
    if (pressed_)
        SetPressed(true, Inside(*this, x, y));
    TCustomControl::MouseMove(shift, x, y);
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft)
        SetPressed(false, false);
    TCustomControl::MouseUp(button, shift, x, y);
}

void TButton::KeyDown(Word& key, TShiftState shift)
{
    if (key == VK_SPACE)
        SetPressed(true, true);
    TCustomControl::KeyDown(key, shift);
}

void TButton::KeyUp(Word& key, TShiftState shift)
{
    // A release counts only if the press began here and still holds; DoExit clears pressed_, so
    // Space let go after the focus has moved in does not click. The button is drawn up again
    // before Click runs its handlers.
    if (key == VK_SPACE && pressed_) {
        SetPressed(false, false);
        Click();
    }
    TCustomControl::KeyUp(key, shift);
}

void TButton::DoEnter()
{
    // The default button loses its mark while another one has the focus.
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TButton*>(parent->Controls(i)); b && b != this && b->Default())
                b->Invalidate();
    TCustomControl::DoEnter();
}

void TButton::DoExit()
{
    SetPressed(false, false);
    // Siblings are only invalidated; ShowsAsDefault decides about the mark when they next paint.
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TButton*>(parent->Controls(i)); b && b != this && b->Default())
                b->Invalidate();
    TCustomControl::DoExit();
}

// TCheckBox ---------------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
    SetPaintsFocus(true);
    // The click event follows a change of state, never the bare mouse release.
    SetControlStyle(ControlStyle() & ~csClickEvents);
}

void TCheckBox::SetState(TCheckBoxState s)
{
    // Setting the current state again raises no click.
    if (s == state_)
        return;
    state_ = s;
    Invalidate();
    // While the control is being loaded the state is stored silently, so initial values do not run
    // click handlers.
    if (!Loading())
        Click();
}

void TCheckBox::SetAlignment(TAlignment a)
{
    // Any value other than taLeftJustify is stored as taRightJustify, so the layout code has just
    // two cases.
    alignment_ = a == taLeftJustify ? taLeftJustify : taRightJustify;
    Invalidate();
}

void TCheckBox::Toggle()
{
    // With allowGrayed_ the cycle is unchecked, grayed, checked, unchecked; without it, unchecked
    // and checked alternate. A grayed state set by code still moves on to checked.
    switch (state_) {
    case cbUnchecked:
        SetState(allowGrayed_ ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    }
}

void TCheckBox::WndProc(TMessage& msg)
{
    if (msg.Msg == CM_ENABLEDCHANGED)
        Invalidate();
    TCustomControl::WndProc(msg);
}

void TCheckBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    // The release position decides, so dragging off the control before letting go changes nothing.
    // The caption counts as well as the box.
    if (button == mbLeft && Enabled() && Inside(*this, x, y))
        Toggle();
}

void TCheckBox::KeyUp(Word& key, TShiftState shift)
{
    TCustomControl::KeyUp(key, shift);
    // The key is tested after the inherited call, which receives it by reference and so can clear
    // it to prevent the toggle.
    if (key == VK_SPACE)
        Toggle();
}

void TCheckBox::Paint()
{
    TCanvas& canvas = *Canvas();
    int left = MarkLeft(*this, alignment_);
    int top = (Height() - CheckMarkSize) / 2;
    TRect inner = DrawSunkenEdge(canvas, Bounds(left, top, CheckMarkSize, CheckMarkSize));
    canvas.Brush().SetStyle(bsSolid);
    // Grayed shares the disabled colours, a face-coloured box with a shadow-coloured tick, even
    // when the control is enabled.
    canvas.Brush().SetColor(Enabled() && state_ != cbGrayed ? clWindow : clBtnFace);
    canvas.FillRect(inner);
    if (state_ != cbUnchecked) {
        // The classic tick: seven columns, three pixels tall, in a 7 x 7 square.
        static const int tops[7] = {2, 3, 4, 3, 2, 1, 0};
        TColor ink = Enabled() && state_ == cbChecked ? clWindowText : clBtnShadow;
        // Each column draws three pixels down from its entry in tops: column 2 covers rows 4 to 6
        // and column 6 covers rows 0 to 2, which fills the seven rows.
        for (int col = 0; col < 7; ++col)
            for (int k = 0; k < 3; ++k)
                canvas.SetPixel(inner.Left + 1 + col, inner.Top + 1 + tops[col] + k, ink);
    }
    DrawCaptionWithFocus(canvas, *this, alignment_);
}

// TRadioButton ------------------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 113, 17);
    // No tab stop is set here, unlike in the other two constructors, because SetChecked turns it
    // on and off with the checked state.
    SetPaintsFocus(true);
    SetControlStyle(ControlStyle() & ~csClickEvents);
}

void TRadioButton::SetChecked(bool v)
{
    // This return also keeps the sibling loop below cheap: buttons that are already unchecked do
    // nothing.
    if (v == checked_)
        return;
    checked_ = v;
    // Only the checked button of a group is a tab stop; the arrows move within the group.
    SetTabStop(v);
    Invalidate();
    // Unchecking ends here, without a click and without touching siblings. That stops the
    // recursion from the loop below, and it means code can leave a group with nothing checked.
    if (!v)
        return;
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this)
                other->SetChecked(false);
    // The click comes after the siblings are cleared, so a handler sees the finished group. During
    // loading the siblings are still cleared and only the click is held back.
    if (!Loading())
        Click();
}

void TRadioButton::SetAlignment(TAlignment a)
{
    alignment_ = a == taLeftJustify ? taLeftJustify : taRightJustify;
    Invalidate();
}

void TRadioButton::WndProc(TMessage& msg)
{
    if (msg.Msg == CM_ENABLEDCHANGED)
        Invalidate();
    TCustomControl::WndProc(msg);
}

void TRadioButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    if (button == mbLeft && Enabled() && Inside(*this, x, y))
        SetChecked(true);
}

void TRadioButton::KeyDown(Word& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // The four arrow codes are consecutive, 0x25 to 0x28, so a range test covers them.
    if (key < VK_LEFT || key > VK_DOWN || !Parent())
        return;
    bool forward = key == VK_RIGHT || key == VK_DOWN;
    std::vector<TRadioButton*> group;
    for (TWinControl* w : Parent()->GetTabOrderList())
        if (auto* r = dynamic_cast<TRadioButton*>(w); r && r->Parent() == Parent())
            group.push_back(r);
    // The parent test above limits the group to direct siblings, listed in tab order, and the
    // search finds this button's place among them.
    auto it = std::find(group.begin(), group.end(), this);
    if (it == group.end())
        return;
    size_t n = group.size(), at = static_cast<size_t>(it - group.begin());
    for (size_t step = 1; step < n; ++step) {
        // Both directions wrap around. In a group of four, moving back from index 0 gives (0 + 4 -
        // 1) % 4 = 3; adding n first keeps the unsigned subtraction from going below zero. Buttons
        // that cannot take the focus are passed over.
        TRadioButton* next = group[forward ? (at + step) % n : (at + n - step) % n];
        if (next->CanFocus()) {
            next->SetFocus();
            next->SetChecked(true);
            break;
        }
    }
    // The arrow is consumed even when no other button could take the focus.
    key = 0;
}

void TRadioButton::KeyUp(Word& key, TShiftState shift)
{
    TCustomControl::KeyUp(key, shift);
    if (key == VK_SPACE)
        SetChecked(true);
}

void TRadioButton::Paint()
{
    TCanvas& canvas = *Canvas();
    int left = MarkLeft(*this, alignment_);
    int top = (Height() - 12) / 2;
    // The circle of the classic look: a shadowed outer ring, a dark inner ring, a white centre.
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i) {
            // The centre lies between pixels, at 5.5, which makes the 12 x 12 circle symmetrical.
            // Corner (0, 0) is about 7.8 away and is skipped, leaving the background visible.
            double dx = i - 5.5, dy = j - 5.5;
            double d = std::sqrt(dx * dx + dy * dy);
            // Light falls from the upper left, so both rings change colour along the diagonal;
            // pixels with i + j = 11 count as lower right.
            bool upperLeft = i + j < 11;
            TColor c;
            if (d > 6.0)
                continue;
            // Distance picks the ring: (0, 5) is about 5.5 away and belongs to the outer one, (2,
            // 2) is about 4.9 away and belongs to the inner one. The dot, up to 2.0, is a 4 x 4
            // block without its corners.
            if (d > 5.0)
                c = upperLeft ? clBtnShadow : clBtnHighlight;
            else if (d > 4.0)
                c = upperLeft ? cl3DDkShadow : cl3DLight;
            else if (checked_ && d <= 2.0)
                c = Enabled() ? clWindowText : clBtnShadow;
            else
                c = Enabled() ? clWindow : clBtnFace;
            canvas.SetPixel(left + i, top + j, c);
        }
    DrawCaptionWithFocus(canvas, *this, alignment_);
}

// Registration ------------------------------------------------------------------------------------

namespace {
const std::map<std::string, int> kModalResults = {
    {"mrNone", mrNone},   {"mrOk", mrOk},       {"mrCancel", mrCancel},
    {"mrAbort", mrAbort}, {"mrRetry", mrRetry}, {"mrIgnore", mrIgnore},
    {"mrYes", mrYes},     {"mrNo", mrNo},       {"mrAll", mrAll}};

} // namespace

void RegisterButtons()
{
    auto& button = TClassRegistry::Register<TButton, TCustomControl>("TButton");
    PropBool(button, "Default", &TButton::SetDefault);
    PropBool(button, "Cancel", &TButton::SetCancel);
    // A definition may give the result as one of the names in kModalResults or as a number from 0
    // to 1000.
    Prop<TButton>(button, "ModalResult", [](TButton& b, const TFormValue& v, TReadContext& ctx) {
        b.SetModalResult(v.kind == TFormValue::vIdent ? ctx.Enum(v, kModalResults)
                                                      : ctx.IntegerIn(v, 0, 1000));
    });

    // Just the two sides that the SetAlignment methods keep are offered as names.
    const std::map<std::string, int> sides = {{"taLeftJustify", taLeftJustify},
                                              {"taRightJustify", taRightJustify}};
    auto& check = TClassRegistry::Register<TCheckBox, TCustomControl>("TCheckBox");
    PropBool(check, "Checked", &TCheckBox::SetChecked);
    PropBool(check, "AllowGrayed", &TCheckBox::SetAllowGrayed);
    PropEnum(check, "State", &TCheckBox::SetState,
             {{"cbUnchecked", cbUnchecked}, {"cbChecked", cbChecked}, {"cbGrayed", cbGrayed}});
    PropEnum(check, "Alignment", &TCheckBox::SetAlignment, sides);

    auto& radio = TClassRegistry::Register<TRadioButton, TCustomControl>("TRadioButton");
    PropBool(radio, "Checked", &TRadioButton::SetChecked);
    PropEnum(radio, "Alignment", &TRadioButton::SetAlignment, sides);
}
