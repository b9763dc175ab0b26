/*
 * Paints a caption twice, first as a shifted shadow and then in the label's own font, so the text
 * ends up on top. The setters change what Paint reads and request a repaint.
 */
#include "platform/components/dslabel.h"
#include <algorithm>
#include "platform/graphics/canvas.h"
#include "platform/ui/formreader.h"

TDSLabel::TDSLabel(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(Left(), Top(), 65, 17);
    SetControlStyle(ControlStyle() & ~csOpaque);
}

void TDSLabel::SetShadowOffset(int offset)
{
    // Negative offsets become 0, which switches the shadow off.
    shadowOffset_ = std::max(0, offset);
    Invalidate();
}

void TDSLabel::SetTransparent(bool t)
{
    transparent_ = t;
    // csOpaque has to follow the flag, since Paint fills the background only when the label is not
    // transparent.
    SetControlStyle(t ? ControlStyle() & ~csOpaque : ControlStyle() | csOpaque);
    Invalidate();
}

TColor TDSLabel::ShadowColor() const
{
    return Enabled() ? clBlack : clBtnShadow;
}

void TDSLabel::Paint()
{
    TCanvas& c = *Canvas();
    if (!transparent_) {
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(Color());
        c.FillRect(ClientRect());
    }
    TFont font = *Font();
    c.SetBackgroundMode(bmTransparent);
    TRect r = ClientRect();
    const uint32_t flags = DT_LEFT | DT_NOPREFIX | DT_WORDBREAK;
    if (shadowOffset_ > 0) {
        // The shadow colour goes on a copy, leaving `font` unchanged for the second pass.
        TFont shadow = font;
        shadow.SetColor(ShadowColor());
        c.SetFont(shadow);
        // Shifting all four edges keeps the width, so both passes wrap at the same words.
        TRect s = Rect(r.Left + shadowOffset_, r.Top + shadowOffset_, r.Right + shadowOffset_,
                       r.Bottom + shadowOffset_);
        c.DrawText(Caption(), s, flags);
    }
    c.SetFont(font);
    c.DrawText(Caption(), r, flags);
}

void RegisterDSLabel()
{
    auto& info = TClassRegistry::Register<TDSLabel, TGraphicControl>("TDSLabel");
    PropInt(info, "ShadowOffset", &TDSLabel::SetShadowOffset);
    PropBool(info, "Transparent", &TDSLabel::SetTransparent);
    for (const char* p : {"AutoSize", "Alignment", "WordWrap", "ShadowStyle"})
        PropIgnored(info, p);
}
