/*
 * Provides a bevelled container panel and a picture control, and registers both with the
 * properties a form can set. The panel's setters store a value and call Changed, which lays out
 * the children again and repaints; AdjustClientRect and Paint must agree on the thickness of the
 * frames. The image control owns a picture whose OnChange leads to PictureChanged, where the
 * control is resized if asked and repainted.
 */
#include "platform/ui/extctrls.h"

#include <algorithm>
#include "platform/graphics/graphics.h"
#include "platform/ui/form.h"
#include "platform/ui/formreader.h"

namespace {
// Draws one bevel and relies on Frame3D to shrink r by its width, so that the next frame goes
// inside it. bvSpace takes up the width in the face colour, while bvNone leaves r as it is.
void DrawBevel(TCanvas& canvas, TRect& r, TBevelCut cut, int width, TColor face)
{
    switch (cut) {
    case bvLowered:
        Frame3D(canvas, r, clBtnShadow, clBtnHighlight, width);
        break;
    case bvRaised:
        Frame3D(canvas, r, clBtnHighlight, clBtnShadow, width);
        break;
    case bvSpace:
        Frame3D(canvas, r, face, face, width);
        break;
    case bvNone:
        break;
    }
}
} // namespace

// TPanel ------------------------------------------------------------------------------------------

TPanel::TPanel(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 185, 41);
    // csAcceptsControls lets the panel be a parent to other controls, and csOpaque fits a Paint
    // that covers the whole area.
    SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
}

// For properties that alter the inset of AdjustClientRect: aligned children have to move as well.
// Alignment concerns only the caption, so its setter just repaints.
void TPanel::Changed()
{
    Realign();
    Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut v)
{
    if (v != bevelOuter_) {
        bevelOuter_ = v;
        Changed();
    }
}

void TPanel::SetBevelInner(TBevelCut v)
{
    if (v != bevelInner_) {
        bevelInner_ = v;
        Changed();
    }
}

void TPanel::SetBevelWidth(int v)
{
    // At least 1; a bevel is switched off with bvNone, not with a width of 0.
    v = std::max(v, 1);
    if (v != bevelWidth_) {
        bevelWidth_ = v;
        Changed();
    }
}

void TPanel::SetBorderWidth(int v)
{
    v = std::max(v, 0);
    if (v != borderWidth_) {
        borderWidth_ = v;
        Changed();
    }
}

void TPanel::SetBorderSingle(bool v)
{
    if (v != borderSingle_) {
        borderSingle_ = v;
        Changed();
    }
}

void TPanel::SetAlignment(TAlignment a)
{
    if (a != alignment_) {
        alignment_ = a;
        Invalidate();
    }
}

// Takes from each side what Paint draws there. With a single border, a border width of 2 and two
// bevels 1 wide, the inset is 2 + 1 + 1 + 1 = 5, which leaves 175 by 31 of a panel of 185 by 41. A
// new frame in Paint has to be added here too, or children would cover it.
void TPanel::AdjustClientRect(TRect& rect) const
{
    int inset = borderWidth_ + (borderSingle_ ? 1 : 0);
    if (bevelOuter_ != bvNone)
        inset += bevelWidth_;
    if (bevelInner_ != bvNone)
        inset += bevelWidth_;
    rect = Rect(rect.Left + inset, rect.Top + inset, rect.Right - inset, rect.Bottom - inset);
}

void TPanel::Paint()
{
    TCanvas& canvas = *Canvas();
    TRect r = ClientRect();
    // The frames go from the outside in, each using the r the last one left: single border, outer
    // bevel, border width, inner bevel.
    if (borderSingle_)
        Frame3D(canvas, r, clWindowFrame, clWindowFrame, 1);
    DrawBevel(canvas, r, bevelOuter_, bevelWidth_, Color());
    Frame3D(canvas, r, Color(), Color(), borderWidth_);
    DrawBevel(canvas, r, bevelInner_, bevelWidth_, Color());
    canvas.Brush().SetStyle(bsSolid);
    // A brush with a bitmap would fill with its pattern instead of the colour.
    canvas.Brush().SetBitmap(nullptr);
    canvas.Brush().SetColor(Color());
    canvas.FillRect(r);
    if (Caption().empty())
        return;
    canvas.SetFont(*Font());
    canvas.SetBackgroundMode(bmTransparent);
    // One line, centred vertically in the whole panel, placed across as the alignment says.
    TRect text = r;
    canvas.DrawText(Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | AlignmentFlag(alignment_));
}

// TImage -----------------------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>())
{
    SetBounds(0, 0, 105, 105);
    // The callback holds a bare this, so the destructor takes it off before the picture goes; a
    // late change would otherwise call into a control already being destroyed.
    picture_->OnChange = [this] { PictureChanged(); };
}

TImage::~TImage()
{
    picture_->OnChange = nullptr;
}

// Hands out the canvas of the picture's bitmap, not of the screen, so what is drawn on it lasts
// across repaints. An image without a graphic first gets a bitmap of the control's present size; a
// graphic that is not a bitmap raises EInvalidOperation.
TCanvas* TImage::Canvas()
{
    TGraphic* g = picture_->Graphic();
    if (!g) {
        TBitmap* bmp = picture_->Bitmap();
        bmp->SetSize(Width(), Height());
        return bmp->Canvas();
    }
    if (!picture_->HasBitmap())
        throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    return picture_->Bitmap()->Canvas();
}

void TImage::SetStretch(bool v)
{
    if (v != stretch_) {
        stretch_ = v;
        Invalidate();
    }
}

void TImage::SetCenter(bool v)
{
    if (v != center_) {
        center_ = v;
        Invalidate();
    }
}

// Does not compare with the old value, so setting true again fits the control to the picture once
// more. Setting false keeps the present size.
void TImage::SetAutoSize(bool v)
{
    autoSize_ = v;
    PictureChanged();
}

void TImage::Loaded()
{
    TGraphicControl::Loaded();
    // Makes up for the resizing that PictureChanged holds back during loading, when the properties
    // may still be incomplete.
    PictureChanged();
}

void TImage::PictureChanged()
{
    // An empty picture has no size to take over, and without the test the control would shrink to
    // nothing.
    if (autoSize_ && !Loading() && picture_->Width() > 0 && picture_->Height() > 0)
        SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
    Invalidate();
}

TRect TImage::DestRect() const
{
    if (stretch_)
        return ClientRect();
    int w = picture_->Width(), h = picture_->Height();
    // Stretching wins over centring. A picture 205 wide in a control 105 wide starts at (105 -
    // 205) / 2 = -50, so both sides lose 50 pixels.
    if (center_)
        return Bounds((ClientWidth() - w) / 2, (ClientHeight() - h) / 2, w, h);
    return Rect(0, 0, w, h);
}

void TImage::Paint()
{
    TGraphic* g = picture_->Graphic();
    if (!g || g->Empty())
        return;
    // The base class's canvas is named outright, because TImage::Canvas() would return the
    // picture's own bitmap and the image would be drawn onto itself.
    TCanvas* canvas = TGraphicControl::Canvas();
    if (stretch_)
        canvas->StretchDraw(DestRect(), *g);
    else {
        TRect r = DestRect();
        canvas->Draw(r.Left, r.Top, *g);
    }
}

// Registration ------------------------------------------------------------------------------------

void RegisterExtControls()
{
    const std::map<std::string, int> cuts = {
        {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}};
    auto& panel = TClassRegistry::Register<TPanel, TCustomControl>("TPanel");
    PropEnum(panel, "BevelOuter", &TPanel::SetBevelOuter, cuts);
    PropEnum(panel, "BevelInner", &TPanel::SetBevelInner, cuts);
    PropInt(panel, "BevelWidth", &TPanel::SetBevelWidth);
    PropInt(panel, "BorderWidth", &TPanel::SetBorderWidth);
    // The form names a style, while the panel keeps only a flag: bsSingle gives true and bsNone
    // false.
    Prop<TPanel>(panel, "BorderStyle", [](TPanel& p, const TFormValue& v, TReadContext& ctx) {
        p.SetBorderSingle(ctx.Enum(v, {{"bsNone", 0}, {"bsSingle", 1}}) == 1);
    });
    PropEnum(panel, "Alignment", &TPanel::SetAlignment,
             {{"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify}, {"taCenter", taCenter}});
    PropIgnored(panel, "Locked");

    auto& image = TClassRegistry::Register<TImage, TGraphicControl>("TImage");
    Prop<TImage>(image, "Picture", [](TImage& i, const TFormValue& v, TReadContext& ctx) {
        TBitmap bmp;
        ctx.Picture(v, bmp);
        i.Picture()->SetGraphic(&bmp);
    });
    PropBool(image, "Stretch", &TImage::SetStretch);
    PropBool(image, "Center", &TImage::SetCenter);
    PropBool(image, "AutoSize", &TImage::SetAutoSize);
}
