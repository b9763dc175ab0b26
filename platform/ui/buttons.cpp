/*
 * Draws a picture and a caption together on a button face, and runs two buttons that use this: one
 * built on TButton and one graphic control that can latch down within a group. Setters store a
 * value and invalidate; painting then picks a state and hands it to TButtonGlyph::Draw, which
 * measures the caption, places both parts and draws them. Draw measures with the canvas's current
 * font, so both painters set the font first. Latching is shared state among siblings: buttons of
 * one parent with the same nonzero group index change each other's down_ flag directly.
 */
#include "platform/ui/buttons.h"

#include "platform/ui/formreader.h"

// TButtonGlyph ------------------------------------------------------------------------------------

TSize TButtonGlyph::ImageSize() const
{
    // The bitmap is a strip of equally wide pictures, so 64x16 with 4 glyphs gives 16x16; a
    // remainder in the division is dropped.
    if (glyph_.Empty())
        return TSize{0, 0};
    return TSize{glyph_.Width() / numGlyphs_, glyph_.Height()};
}

TColor TButtonGlyph::TransparentColor() const
{
    if (glyph_.Empty())
        return clNone;
    // The first pixel of the last row is the see-through colour; the mask drops the top byte so
    // that only the colour remains.
    return PixelToColor(glyph_.ScanLine(glyph_.Height() - 1)[0] & 0x00FFFFFF);
}

// A margin or spacing of -1 means "work it out". With a room of 100, an image of 16 and a text of
// 40, both at -1 give 14 each: blGlyphLeft puts the glyph at 14 and the text at 44, blGlyphRight
// the glyph at 70 and the text at 16.
TButtonGlyph::Placement TButtonGlyph::Place(const TRect& area, TSize textSize, TButtonLayout layout,
                                            int margin, int spacing) const
{
    TSize image = ImageSize();
    const bool across = layout == blGlyphLeft || layout == blGlyphRight;
    const int room = across ? area.Width() : area.Height();
    const int imageLen = across ? image.cx : image.cy;
    const int textLen = across ? textSize.cx : textSize.cy;
    // Centred in the other direction.
    TPoint glyph, text;
    if (across) {
        glyph.Y = (area.Height() - image.cy + 1) / 2;
        text.Y = (area.Height() - textSize.cy + 1) / 2;
    } else {
        glyph.X = (area.Width() - image.cx + 1) / 2;
        text.X = (area.Width() - textSize.cx + 1) / 2;
    }
    // With only one of the two there is nothing to keep apart.
    if (imageLen == 0 || textLen == 0)
        spacing = 0;
    if (margin == -1) {
        if (spacing == -1) {
            margin = (room - imageLen - textLen) / 3;
            spacing = margin;
        } else {
            // Spacing is fixed here, so the pair is centred as one block. The +1 puts an odd pixel
            // in front: a lone image of 16 in 25 starts at 5 and leaves 4 behind it.
            margin = (room - (imageLen + spacing + textLen) + 1) / 2;
        }
    } else if (spacing == -1) {
        // The margin is fixed, so the text is centred in what remains beyond the glyph: margin 4,
        // image 16 and text 40 in 100 give a spacing of 20.
        spacing = (room - (margin + imageLen) - textLen) / 2;
    }
    // References to the coordinate along the layout's direction let one switch serve both
    // horizontal and vertical layouts.
    int& g = across ? glyph.X : glyph.Y;
    int& t = across ? text.X : text.Y;
    switch (layout) {
    case blGlyphLeft:
    case blGlyphTop:
        g = margin;
        t = g + imageLen + spacing;
        break;
    case blGlyphRight:
    case blGlyphBottom:
        g = room - margin - imageLen;
        t = g - spacing - textLen;
        break;
    }
    Placement p;
    p.glyph = Point(area.Left + glyph.X, area.Top + glyph.Y);
    p.text = Bounds(area.Left + text.X, area.Top + text.Y, textSize.cx, textSize.cy);
    return p;
}

void TButtonGlyph::DrawImage(TCanvas& canvas, TPoint at, TButtonState state) const
{
    TSize size = ImageSize();
    // Also catches a strip narrower than its number of glyphs, where the division gives a width of
    // 0.
    if (size.cx <= 0 || size.cy <= 0)
        return;
    int index = static_cast<int>(state);
    // A strip that lacks the wanted picture falls back step by step, and the order matters:
    // bsExclusive with two glyphs becomes bsDown here and then bsUp below.
    if (state == bsExclusive && numGlyphs_ < 4)
        index = bsDown;
    if (index == bsDown && numGlyphs_ < 3)
        index = bsUp;
    bool emboss = state == bsDisabled && numGlyphs_ < 2;
    if (emboss)
        index = bsUp;
    // One picture is cut out of the strip, starting at column index * width. The see-through
    // colour still comes from the whole strip, so the first picture's corner decides it for the
    // others too.
    TBitmap image(size.cx, size.cy);
    for (int y = 0; y < size.cy; ++y) {
        const uint32_t* in = glyph_.ScanLine(y) + index * size.cx;
        std::copy(in, in + size.cx, image.ScanLine(y));
    }
    if (emboss)
        DrawEmbossed(canvas, at.X, at.Y, image, TransparentColor());
    else
        DrawTransparent(canvas, at.X, at.Y, image, TransparentColor());
}

void TButtonGlyph::Draw(TCanvas& canvas, const TRect& area, const std::string& caption, TButtonLayout layout,
                        int margin, int spacing, TButtonState state) const
{
    const uint32_t flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    TSize textSize{0, 0};
    if (!caption.empty()) {
        // DT_CALCRECT only measures. An empty caption keeps the size 0, which makes Place centre
        // the glyph alone.
        TRect r = Rect(0, 0, area.Width(), 0);
        canvas.DrawText(caption, r, flags | DT_CALCRECT);
        textSize = TSize{r.Width(), r.Height()};
    }
    Placement p = Place(area, textSize, layout, margin, spacing);
    DrawImage(canvas, p.glyph, state);
    if (caption.empty())
        return;
    canvas.SetBackgroundMode(bmTransparent);
    if (state == bsDisabled)
        DrawDisabledText(canvas, caption, p.text, flags);
    else
        canvas.DrawText(caption, p.text, flags);
}

// TBitBtn -----------------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

void TBitBtn::SetGlyph(const TBitmap& glyph)
{
    glyph_.SetGlyph(glyph);
    Invalidate();
}

void TBitBtn::SetNumGlyphs(int n)
{
    glyph_.SetNumGlyphs(n);
    Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout l)
{
    if (l != layout_) {
        layout_ = l;
        Invalidate();
    }
}

void TBitBtn::SetMargin(int m)
{
    // Clamped before the comparison, so that -5 on a margin already at -1 causes no redraw.
    m = m < -1 ? -1 : m;
    if (m != margin_) {
        margin_ = m;
        Invalidate();
    }
}

void TBitBtn::SetSpacing(int s)
{
    s = s < -1 ? -1 : s;
    if (s != spacing_) {
        spacing_ = s;
        Invalidate();
    }
}

void TBitBtn::PaintContent(TCanvas& canvas, const TRect& face)
{
    canvas.SetFont(*Font());
    TButtonState state = !Enabled() ? bsDisabled : Pressed() ? bsDown : bsUp;
    glyph_.Draw(canvas, face, Caption(), layout_, margin_, spacing_, state);
}

// TSpeedButton ------------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 25, 25);
    SetControlStyle(ControlStyle() | csOpaque);
}

// Visits the other buttons of the group, not this one. The same index under another parent is a
// separate group, and index 0 or no parent means no group.
template <class F> void TSpeedButton::ForGroup(F f)
{
    if (!Parent() || groupIndex_ == 0)
        return;
    for (int i = 0; i < Parent()->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
            b && b != this && b->groupIndex_ == groupIndex_)
            f(*b);
}

void TSpeedButton::SetGroupIndex(int g)
{
    if (g == groupIndex_)
        return;
    groupIndex_ = g;
    // A latched button that joins a group takes over as its latched one. The flags are cleared
    // directly, because SetDown would refuse to release a button while allowAllUp_ is false.
    if (down_ && g != 0)
        ForGroup([](TSpeedButton& b) {
            b.down_ = false;
            b.Invalidate();
        });
    if (g == 0 && down_) {
        down_ = false;
        Invalidate();
    }
}

void TSpeedButton::SetAllowAllUp(bool v)
{
    allowAllUp_ = v;
    // Each member keeps its own copy, so SetDown need only look at its own flag.
    ForGroup([v](TSpeedButton& b) { b.allowAllUp_ = v; });
}

// Without a group a button can't latch. Pressing B while A is latched works because B clears A's
// flag directly, past the check that stops A from releasing itself.
void TSpeedButton::SetDown(bool v)
{
    if (groupIndex_ == 0)
        v = false;
    if (v == down_)
        return;
    // The one latched button of a group stays down unless the group may be all up.
    if (down_ && !allowAllUp_)
        return;
    down_ = v;
    if (v)
        ForGroup([](TSpeedButton& b) {
            if (b.down_) {
                b.down_ = false;
                b.Invalidate();
            }
        });
    Invalidate();
}

void TSpeedButton::SetGlyph(const TBitmap& glyph)
{
    glyph_.SetGlyph(glyph);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int n)
{
    glyph_.SetNumGlyphs(n);
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout l)
{
    if (l != layout_) {
        layout_ = l;
        Invalidate();
    }
}

void TSpeedButton::SetMargin(int m)
{
    margin_ = m < -1 ? -1 : m;
    Invalidate();
}

void TSpeedButton::SetSpacing(int s)
{
    spacing_ = s < -1 ? -1 : s;
    Invalidate();
}

// Only raises the click; latching happens in MouseUp, so a call to Click from code leaves down_ as
// it is.
void TSpeedButton::Click()
{
    TGraphicControl::Click();
}

void TSpeedButton::WndProc(TMessage& msg)
{
    TGraphicControl::WndProc(msg);
    if (msg.Msg == CM_ENABLEDCHANGED)
        Invalidate();
}

// pressing_ says that the left button went down here, hot_ that the pointer is still inside; the
// button looks held only while both are true.
void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && Enabled()) {
        pressing_ = true;
        hot_ = true;
        Repaint();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y)
{
    if (pressing_) {
        bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
        // Repaints only when the pointer crosses the edge, not on each move.
        if (inside != hot_) {
            hot_ = inside;
            Repaint();
        }
    }
    TGraphicControl::MouseMove(shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && pressing_) {
        bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
        // Cleared before SetDown, so the next paint shows the latched look and not the held one. A
        // release outside the bounds changes no latch.
        pressing_ = false;
        hot_ = false;
        // The click event that follows sees the new state.
        if (inside && groupIndex_ != 0)
            SetDown(!down_);
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::Paint()
{
    TCanvas& canvas = *Canvas();
    TRect r = ClientRect();
    const bool drawnDown = DrawnDown();
    if (drawnDown) {
        Frame3D(canvas, r, clBtnShadow, clBtnHighlight, 1);
        Frame3D(canvas, r, cl3DDkShadow, cl3DLight, 1);
    } else {
        Frame3D(canvas, r, clBtnHighlight, cl3DDkShadow, 1);
        Frame3D(canvas, r, cl3DLight, clBtnShadow, 1);
    }
    // A latched button that the mouse is not holding shows the checkered face.
    if (down_ && !(pressing_ && hot_)) {
        FillChecker(canvas, r);
    } else {
        canvas.Brush().SetBitmap(nullptr);
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(clBtnFace);
        canvas.FillRect(r);
    }
    // Moved after the face is filled, so only the glyph and caption shift by a pixel.
    if (drawnDown)
        r = Rect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
    canvas.SetFont(*Font());
    // Disabled wins over held, and held over latched.
    TButtonState state = !Enabled() ? bsDisabled : (pressing_ && hot_) ? bsDown : down_ ? bsExclusive : bsUp;
    glyph_.Draw(canvas, r, Caption(), layout_, margin_, spacing_, state);
}

// Registration ------------------------------------------------------------------------------------

namespace {
const std::map<std::string, int> kLayouts = {{"blGlyphLeft", blGlyphLeft},
                                             {"blGlyphRight", blGlyphRight},
                                             {"blGlyphTop", blGlyphTop},
                                             {"blGlyphBottom", blGlyphBottom}};

template <class T> void GlyphProperties(TClassInfo& info)
{
    Prop<T>(info, "Glyph", [](T& b, const TFormValue& v, TReadContext& ctx) {
        TBitmap bmp;
        ctx.Picture(v, bmp);
        b.SetGlyph(bmp);
    });
    PropInt(info, "NumGlyphs", &T::SetNumGlyphs);
    PropEnum(info, "Layout", &T::SetLayout, kLayouts);
    PropInt(info, "Margin", &T::SetMargin);
    PropInt(info, "Spacing", &T::SetSpacing);
}

} // namespace

void RegisterGlyphButtons()
{
    auto& bit = TClassRegistry::Register<TBitBtn, TButton>("TBitBtn");
    GlyphProperties<TBitBtn>(bit);
    PropIgnored(bit, "Kind");
    PropIgnored(bit, "Style");

    auto& speed = TClassRegistry::Register<TSpeedButton, TGraphicControl>("TSpeedButton");
    GlyphProperties<TSpeedButton>(speed);
    PropInt(speed, "GroupIndex", &TSpeedButton::SetGroupIndex);
    PropBool(speed, "AllowAllUp", &TSpeedButton::SetAllowAllUp);
    // SetDown drops a true value while the group index is still 0, so Down takes effect only once
    // GroupIndex has been applied.
    PropBool(speed, "Down", &TSpeedButton::SetDown);
    PropIgnored(speed, "Style");
}
