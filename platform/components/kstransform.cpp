/*
 * Takes over the non-client area of the owning form: it reserves margins, paints frame, bar,
 * buttons and caption there, and handles the mouse in them. Attach registers the component with
 * the form and Detach undoes that; setters store a value and then call Changed to repaint, or
 * Attach again when the margins depend on it. BarRect and ButtonRect compute positions afresh from
 * the current settings, and both painting and hit testing use them, so what is drawn and what can
 * be clicked agree. When the owner is not a form, nothing is attached or painted.
 */
#include "platform/components/kstransform.h"
#include <algorithm>
#include "platform/ui/ctldraw.h"
#include "platform/ui/formreader.h"

namespace {

constexpr int kButtonInset = 2; // between the bar's edge and its buttons
constexpr int kRightGap = 4;

} // namespace

// Buttons ----------------------------------------------------------------------------------------

void TKSFrameButton::SetStyle(TFrameButtonStyle s)
{
    style_ = s;
    // Leaving the toggle style drops the down state, which keeps the rule that a non-toggle is
    // never down.
    if (s != fbsToggle)
        down_ = false;
    owner_->Changed();
}

void TKSFrameButton::SetDown(bool d)
{
    // The style must already be fbsToggle for a true value to stick; set in the other order, the
    // state is lost.
    if (style_ != fbsToggle)
        d = false;
    if (down_ != d) {
        down_ = d;
        owner_->Changed();
    }
}

void TKSFrameButton::SetGlyph(const TBitmap& b)
{
    *glyph_ = b;
    // Set after the assignment, which replaces the whole bitmap and could overwrite the flag.
    glyph_->SetTransparent(true);
    owner_->Changed();
}

void TKSFrameButton::SetGlyphDown(const TBitmap& b)
{
    *glyphDown_ = b;
    glyphDown_->SetTransparent(true);
    owner_->Changed();
}

// The component ----------------------------------------------------------------------------------

TKSTransForm::TKSTransForm(TComponent* owner) : TComponent(owner)
{
    // The buttons exist from construction on and are hidden rather than removed, so hidden ones
    // can be configured and the property readers can use Button(n) without a null test.
    for (auto& b : buttons_)
        b = std::make_unique<TKSFrameButton>(this);
    captionFont_ = std::make_unique<TFont>();
    captionFont_->SetName("Arial");
    captionFont_->SetHeight(-12);
    captionFont_->SetStyle(fsBold);
    captionFont_->SetColor(clCaptionText);
    // Copied once name, height and style are set, so the two fonts start out differing in colour
    // alone.
    captionFontInactive_ = std::make_unique<TFont>(*captionFont_);
    captionFontInactive_->SetColor(clInactiveCaptionText);
    form_ = dynamic_cast<TForm*>(owner);
}

TKSTransForm::~TKSTransForm()
{
    // The form holds a plain pointer to this painter, which must be withdrawn before the object
    // goes.
    Detach();
}

TKSFrameButton* TKSTransForm::Button(int number) const
{
    return number >= 1 && number <= ButtonCount ? buttons_[number - 1].get() : nullptr;
}

bool TKSTransForm::ButtonShown(int number) const
{
    // Slots fill upwards from the first of each group. With buttonsRight_ at 2, buttons 3 and 4
    // are shown (4 - 2 = 2), while 5 is not (5 - 2 = 3).
    if (number >= 1 && number <= LeftSlots)
        return number <= buttonsLeft_;
    return number > LeftSlots && number <= ButtonCount && number - LeftSlots <= buttonsRight_;
}

void TKSTransForm::SetActive(bool v)
{
    active_ = v;
    // While the form is loading only the flag is kept; Loaded attaches once the other properties
    // are in.
    if (!Loading())
        v ? Attach() : Detach();
}

void TKSTransForm::Loaded()
{
    TComponent::Loaded();
    if (active_)
        Attach();
}

void TKSTransForm::Attach()
{
    if (!form_)
        return;
    // The top margin holds both frame and bar: 4 + 20 = 24 with the defaults. Calling this again
    // while attached just refreshes the margins, which is how SetBarHeight and SetFrameWidth use
    // it.
    form_->SetNonClientMargins(frameWidth_, frameWidth_ + barHeight_, frameWidth_, frameWidth_);
    form_->SetNonClientPainter(this);
    attached_ = true;
}

void TKSTransForm::Detach()
{
    if (!form_ || !attached_)
        return;
    // Cleared before the form is called, so any Changed raised on the way does nothing and a
    // second Detach returns at once.
    attached_ = false;
    form_->SetNonClientPainter(nullptr);
    // A form being destroyed is spared the margin change; only the painter is withdrawn.
    if (!form_->Destroying())
        form_->SetNonClientMargins(0, 0, 0, 0);
}

void TKSTransForm::Changed()
{
    if (attached_ && form_)
        form_->InvalidateNonClient();
}

void TKSTransForm::SetBarHeight(int h)
{
    barHeight_ = std::max(0, h);
    if (attached_)
        Attach();
}

void TKSTransForm::SetFrameWidth(int w)
{
    frameWidth_ = std::max(0, w);
    if (attached_)
        Attach();
}

void TKSTransForm::SetButtonsLeft(int n)
{
    buttonsLeft_ = std::clamp(n, 0, LeftSlots);
    Changed();
}

void TKSTransForm::SetButtonsRight(int n)
{
    buttonsRight_ = std::clamp(n, 0, ButtonCount - LeftSlots);
    Changed();
}

void TKSTransForm::SetButtonRightGap(bool v)
{
    buttonRightGap_ = v;
    Changed();
}

void TKSTransForm::SetButtonLeftWidth(int w)
{
    buttonLeftWidth_ = std::max(0, w);
    Changed();
}

void TKSTransForm::SetButtonRightWidth(int w)
{
    buttonRightWidth_ = std::max(0, w);
    Changed();
}

void TKSTransForm::SetCaptionFont(const TFont& f)
{
    captionFont_->Assign(f);
    Changed();
}

void TKSTransForm::SetCaptionFontInactive(const TFont& f)
{
    captionFontInactive_->Assign(f);
    Changed();
}

void TKSTransForm::SetCaptionHorzPos(TCaptionHorzPos p)
{
    captionHorzPos_ = p;
    Changed();
}

void TKSTransForm::SetCaptionMargin(int m)
{
    captionMargin_ = m;
    Changed();
}

void TKSTransForm::SetFrameStyle(TKSFrameStyle s)
{
    frameStyle_ = s;
    Changed();
}

void TKSTransForm::SetFrameCorners(bool v)
{
    frameCorners_ = v;
    Changed();
}

// Geometry -----------------------------------------------------------------------------------------

TRect TKSTransForm::BarRect() const
{
    const int w = form_ ? form_->Width() : 0;
    // For a form 300 wide with the defaults this is (4, 4, 296, 24). The max keeps the right edge
    // from falling left of the left edge on very narrow forms.
    return Rect(frameWidth_, frameWidth_, std::max(frameWidth_, w - frameWidth_), frameWidth_ + barHeight_);
}

TRect TKSTransForm::ButtonRect(int number) const
{
    // Hidden buttons and numbers out of range yield an empty rectangle.
    if (!ButtonShown(number))
        return TRect{};
    const TRect bar = BarRect();
    const int top = bar.Top + kButtonInset, bottom = bar.Bottom - kButtonInset;
    if (number <= LeftSlots) {
        // With the defaults, button 2 starts at 4 + 2 + 24 = 30 and ends at 54.
        const int left = bar.Left + kButtonInset + (number - 1) * buttonLeftWidth_;
        return Rect(left, top, left + buttonLeftWidth_, bottom);
    }
    // The right group ends at the bar's right end; the last shown button stands apart.
    const int last = LeftSlots + buttonsRight_;
    // Counted back from the last shown button. With a bar ending at 296, two right buttons and
    // width 24, button 4 spans 270 to 294 and button 3 spans 246 to 270, or 242 to 266 with the
    // gap.
    int right = bar.Right - kButtonInset - (last - number) * buttonRightWidth_;
    if (buttonRightGap_ && number != last)
        right -= kRightGap;
    return Rect(right - buttonRightWidth_, top, right, bottom);
}

int TKSTransForm::ButtonAt(TPoint p) const
{
    for (int n = 1; n <= ButtonCount; ++n)
        if (ButtonShown(n) && ButtonRect(n).Contains(p))
            return n;
    return 0;
}

// Painting ---------------------------------------------------------------------------------------

void TKSTransForm::PaintNonClient(TCanvas& canvas, const TRect& windowRect)
{
    if (!form_)
        return;
    const bool active = form_->Active();
    drawnActive_ = active;
    PaintFrame(canvas, windowRect);

    const TRect bar = BarRect();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(active ? clActiveCaption : clInactiveCaption);
    canvas.FillRect(bar);

    // The caption may use what the buttons leave free: from the end of the left group to the left
    // edge of the leftmost right button.
    int textLeft = bar.Left + kButtonInset + buttonsLeft_ * buttonLeftWidth_;
    int textRight = bar.Right - kButtonInset;
    for (int n = LeftSlots + 1; n <= ButtonCount; ++n)
        if (ButtonShown(n))
            textRight = std::min(textRight, ButtonRect(n).Left);
    for (int n = 1; n <= ButtonCount; ++n)
        if (ButtonShown(n))
            PaintButton(canvas, n);

    canvas.SetFont(active ? *captionFont_ : *captionFontInactive_);
    canvas.SetBackgroundMode(bmTransparent);
    const std::string& caption = form_->Caption();
    const int tw = canvas.TextWidth(caption), th = canvas.TextHeight(caption);
    int x = textLeft + captionMargin_;
    // Centring is relative to the whole bar, not the free part; the max stops a long caption from
    // starting under the left buttons. On a bar from 4 to 296, a text 100 wide starts at (300 -
    // 100) / 2 = 100.
    if (captionHorzPos_ == chpCenter)
        x = std::max(x, (bar.Left + bar.Right - tw) / 2);
    else if (captionHorzPos_ == chpRight)
        x = std::max(x, textRight - captionMargin_ - tw);
    // The area bounds the text, so a long caption is cut off before the right buttons. Its right
    // edge is raised to textLeft if the two groups meet.
    const TRect textArea = Rect(textLeft, bar.Top, std::max(textLeft, textRight), bar.Bottom);
    canvas.TextRect(textArea, x, bar.Top + (bar.Height() - th) / 2, caption);
}

void TKSTransForm::PaintFrame(TCanvas& c, const TRect& r)
{
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clBtnFace);
    // Four strips are filled around this rectangle instead of the whole window, so the client area
    // is not painted over.
    const TRect inner =
        Rect(r.Left + frameWidth_, r.Top + frameWidth_, r.Right - frameWidth_, r.Bottom - frameWidth_);
    c.FillRect(Rect(r.Left, r.Top, r.Right, inner.Top));
    c.FillRect(Rect(r.Left, inner.Bottom, r.Right, r.Bottom));
    c.FillRect(Rect(r.Left, inner.Top, inner.Left, inner.Bottom));
    c.FillRect(Rect(inner.Right, inner.Top, r.Right, inner.Bottom));
    if (frameWidth_ <= 0)
        return;
    // Frame3D shrinks the rectangle it is given, so the second call draws just inside the first
    // ring.
    TRect ring = r;
    if (frameStyle_ == fsWindows95) {
        Frame3D(c, ring, cl3DLight, cl3DDkShadow, 1);
        if (frameWidth_ > 1)
            Frame3D(c, ring, clBtnHighlight, clBtnShadow, 1);
    } else {
        Frame3D(c, ring, clWindowFrame, clWindowFrame, 1);
        if (frameWidth_ > 1) {
            // This style sets its second ring against the inner edge instead, leaving the face
            // colour visible between the two lines on a wider frame.
            ring = Rect(inner.Left - 1, inner.Top - 1, inner.Right + 1, inner.Bottom + 1);
            Frame3D(c, ring, clWindowFrame, clWindowFrame, 1);
        }
    }
}

void TKSTransForm::PaintButton(TCanvas& canvas, int number)
{
    const TKSFrameButton& b = *buttons_[number - 1];
    const TRect r = ButtonRect(number);
    // Looks down when a toggle is latched, or while the mouse holds the button and is still over
    // it.
    const bool down = b.Down() || (pressed_ == number && pressedInside_);
    DrawButtonFrame(canvas, r, down, false);
    // The down picture depends on the latched state alone; a button merely held keeps its up
    // picture, shifted by one pixel.
    const TBitmap* glyph = b.Down() && !b.GlyphDown()->Empty() ? b.GlyphDown() : b.Glyph();
    if (glyph->Empty())
        return;
    const int shift = down ? 1 : 0;
    const int x = r.Left + (r.Width() - glyph->Width()) / 2 + shift;
    const int y = r.Top + (r.Height() - glyph->Height()) / 2 + shift;
    canvas.Draw(x, y, *glyph);
}

// Mouse ------------------------------------------------------------------------------------------

bool TKSTransForm::NonClientMessage(TMessage& msg)
{
    if (!form_ || !attached_)
        return false;
    // The halves are read as signed because screen coordinates can be negative on a monitor left
    // of or above the primary one.
    const TPoint screen = Point(LoWordSigned(msg.LParam), HiWordSigned(msg.LParam));
    // Window coordinates start at the corner of the frame this component draws, which lies
    // inside whatever frame a window manager adds.
    const TPoint client = form_->ClientOrigin();
    const TRect margins = form_->NonClientMargins();
    // With the client origin at (104, 124) and margins of 4 and 24, the corner is (100, 100), so
    // screen point (110, 110) becomes (10, 10).
    const TPoint p = Point(screen.X - (client.X - margins.Left), screen.Y - (client.Y - margins.Top));
    switch (msg.Msg) {
    case WM_NCHITTEST:
        msg.Result = ButtonAt(p) ? HTSYSMENU : BarRect().Contains(p) ? HTCAPTION : HTBORDER;
        return true;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // Buttons lie inside the bar, so they are tested first; otherwise a press on one would
        // start a drag. A double click counts as another press, so quick clicks on a toggle each
        // flip it.
        if (int n = ButtonAt(p)) {
            pressed_ = n;
            pressedInside_ = true;
            Changed();
        } else if (BarRect().Contains(p)) {
            // Taken from the form's own corner, the one a move places: that is the corner of a
            // window manager's frame where there is one, so the window follows the pointer
            // exactly, framed or not.
            dragging_ = true;
            dragOffset_ = Point(screen.X - form_->Left(), screen.Y - form_->Top());
        }
        return true;
    case WM_NCMOUSEMOVE:
        if (dragging_) {
            form_->SetBounds(screen.X - dragOffset_.X, screen.Y - dragOffset_.Y, form_->Width(),
                             form_->Height());
        } else if (pressed_) {
            const bool inside = ButtonRect(pressed_).Contains(p);
            // Repaints only when the pointer crosses the button's edge, not on each move.
            if (inside != pressedInside_) {
                pressedInside_ = inside;
                Changed();
            }
        }
        return true;
    case WM_NCLBUTTONUP: {
        dragging_ = false;
        // The number is copied and the mouse state cleared before ButtonClicked, so the program's
        // handler runs with no press or drag pending. Releasing outside the button cancels the
        // click.
        const int n = pressed_;
        const bool inside = n && ButtonRect(n).Contains(p);
        pressed_ = 0;
        pressedInside_ = false;
        Changed();
        if (inside)
            ButtonClicked(n);
        return true;
    }
    default:
        return true;
    }
}

void TKSTransForm::ButtonClicked(int number)
{
    TKSFrameButton& b = *buttons_[number - 1];
    // Flipped before the event, so a handler reading Down() gets the new state.
    if (b.Style() == fbsToggle)
        b.SetDown(!b.Down());
    if (OnButtonClick)
        OnButtonClick(number);
}

// Registration -------------------------------------------------------------------------------------

void RegisterTransForm()
{
    auto& info = TClassRegistry::Register<TKSTransForm, TComponent>("TKSTransForm");
    PropBool(info, "Active", &TKSTransForm::SetActive);
    PropInt(info, "BarHeight", &TKSTransForm::SetBarHeight);
    PropInt(info, "ButtonsLeft", &TKSTransForm::SetButtonsLeft);
    PropInt(info, "ButtonsRight", &TKSTransForm::SetButtonsRight);
    PropBool(info, "ButtonRightGap", &TKSTransForm::SetButtonRightGap);
    PropInt(info, "ButtonLeftWidth", &TKSTransForm::SetButtonLeftWidth);
    PropInt(info, "ButtonRightWidth", &TKSTransForm::SetButtonRightWidth);
    PropFont(info, "CaptionFont", &TKSTransForm::CaptionFont);
    PropFont(info, "CaptionFontInactive", &TKSTransForm::CaptionFontInactive);
    PropEnum(info, "CaptionHorzPos", &TKSTransForm::SetCaptionHorzPos,
             {{"chpLeft", chpLeft}, {"chpCenter", chpCenter}, {"chpRight", chpRight}});
    PropInt(info, "CaptionMargin", &TKSTransForm::SetCaptionMargin);
    PropEnum(info, "FrameStyle", &TKSTransForm::SetFrameStyle,
             {{"fsWindows95", fsWindows95}, {"fsWindows31", fsWindows31}});
    PropInt(info, "FrameWidth", &TKSTransForm::SetFrameWidth);
    PropBool(info, "FrameCorners", &TKSTransForm::SetFrameCorners);
    PropInt(info, "FrameCornerSize", &TKSTransForm::SetFrameCornerSize);
    PropInt(info, "MinWidth", &TKSTransForm::SetMinWidth);
    PropInt(info, "MinHeight", &TKSTransForm::SetMinHeight);
    PropBool(info, "SizeControl", &TKSTransForm::SetSizeControl);
    PropEnum(info, "SizeStyle", &TKSTransForm::SetSizeStyle, {{"szNone", szNone}, {"szFrame", szFrame}});
    PropEvent(info, "OnButtonClick", &TKSTransForm::OnButtonClick);
    // Each button gets its own set of dotted names, such as "Button3.Glyph". The lambdas capture n
    // by value because they run after this loop has ended.
    for (int n = 1; n <= TKSTransForm::ButtonCount; ++n) {
        const std::string prefix = "Button" + std::to_string(n) + ".";
        Prop<TKSTransForm>(info, prefix + "Style",
                           [n](TKSTransForm& k, const TFormValue& v, TReadContext& ctx) {
                               k.Button(n)->SetStyle(static_cast<TFrameButtonStyle>(
                                   ctx.Enum(v, {{"fbsNormal", fbsNormal}, {"fbsToggle", fbsToggle}})));
                           });
        Prop<TKSTransForm>(info, prefix + "Down",
                           [n](TKSTransForm& k, const TFormValue& v, TReadContext& ctx) {
                               k.Button(n)->SetDown(ctx.Boolean(v));
                           });
        Prop<TKSTransForm>(info, prefix + "Hint",
                           [n](TKSTransForm& k, const TFormValue& v, TReadContext& ctx) {
                               k.Button(n)->SetHint(ctx.String(v));
                           });
        Prop<TKSTransForm>(info, prefix + "Glyph",
                           [n](TKSTransForm& k, const TFormValue& v, TReadContext& ctx) {
                               // The picture is read into a temporary and handed to SetGlyph,
                               // which copies it, marks it transparent and repaints.
                               TBitmap b;
                               ctx.Picture(v, b);
                               k.Button(n)->SetGlyph(b);
                           });
        Prop<TKSTransForm>(info, prefix + "GlyphDown",
                           [n](TKSTransForm& k, const TFormValue& v, TReadContext& ctx) {
                               TBitmap b;
                               ctx.Picture(v, b);
                               k.Button(n)->SetGlyphDown(b);
                           });
    }
}
