/*
 * Draws a windowless text label and sizes it to its caption. The setters drop unchanged values,
 * store the new one and then re-measure, repaint or both. AdjustBounds measures with the same
 * TextFlags that Paint draws with, so the fitted size matches the drawn text. While the form loads
 * measuring is put off, and Loaded then does it with the final properties.
 */
#include "platform/ui/stdctrls_label.h"

#include "platform/graphics/graphics.h"
#include "platform/ui/formreader.h"

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 65, 17);
    SetControlStyle(ControlStyle() | csOpaque);
}

void TLabel::SetAutoSize(bool v)
{
    if (v == autoSize_)
        return;
    autoSize_ = v;
    // Turning AutoSize off keeps the present size, since AdjustBounds then returns at once.
    AdjustBounds();
}

void TLabel::SetTransparent(bool v)
{
    if (v == transparent_)
        return;
    transparent_ = v;
    // csOpaque promises that the control fills its whole area. Paint skips the fill when
    // transparent, so the style must follow the flag.
    if (v)
        SetControlStyle(ControlStyle() & ~csOpaque);
    else
        SetControlStyle(ControlStyle() | csOpaque);
    Invalidate();
}

void TLabel::SetAlignment(TAlignment a)
{
    if (a == alignment_)
        return;
    alignment_ = a;
    Invalidate();
}

void TLabel::SetWordWrap(bool v)
{
    if (v == wordWrap_)
        return;
    wordWrap_ = v;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetShowAccelChar(bool v)
{
    if (v == showAccelChar_)
        return;
    showAccelChar_ = v;
    AdjustBounds();
    Invalidate();
}

uint32_t TLabel::TextFlags() const
{
    uint32_t flags = DT_EXPANDTABS | AlignmentFlag(alignment_);
    if (wordWrap_)
        flags |= DT_WORDBREAK;
    if (!showAccelChar_)
        flags |= DT_NOPREFIX;
    return flags;
}

void TLabel::AdjustBounds()
{
    if (!autoSize_ || Loading())
        return;
    TCanvas measure;
    measure.SetFont(*Font());
    // When wrapping, the present width is the limit and only the height follows the text.
    TRect r = Rect(0, 0, wordWrap_ ? Width() : 0, 0);
    // A space stands in for an empty caption, so the label keeps the height of one line.
    std::string text = Caption().empty() ? std::string(" ") : Caption();
    measure.DrawText(text, r, TextFlags() | DT_CALCRECT);
    // A right-justified label keeps its right edge when it grows or shrinks.
    int left = alignment_ == taRightJustify && !wordWrap_ ? Left() + Width() - r.Width() : Left();
    // Right-justified at left 100 and width 65, a text 40 wide moves left to 125 and the right
    // edge stays at 165.
    SetBounds(left, Top(), r.Width(), r.Height());
}

void TLabel::Loaded()
{
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TLabel::WndProc(TMessage& msg)
{
    TGraphicControl::WndProc(msg);
    if (msg.Msg == CM_FONTCHANGED)
        AdjustBounds();
    else if (msg.Msg == CM_ENABLEDCHANGED)
        Invalidate();
}

void TLabel::Paint()
{
    TCanvas& canvas = *Canvas();
    TRect r = ClientRect();
    if (!transparent_) {
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(Color());
        canvas.FillRect(r);
    }
    canvas.SetFont(*Font());
    canvas.SetBackgroundMode(bmTransparent);
    if (Enabled())
        canvas.DrawText(Caption(), r, TextFlags());
    else
        DrawDisabledText(canvas, Caption(), r, TextFlags());
}

void RegisterLabel()
{
    auto& info = TClassRegistry::Register<TLabel, TGraphicControl>("TLabel");
    PropBool(info, "AutoSize", &TLabel::SetAutoSize);
    PropBool(info, "Transparent", &TLabel::SetTransparent);
    PropBool(info, "WordWrap", &TLabel::SetWordWrap);
    PropBool(info, "ShowAccelChar", &TLabel::SetShowAccelChar);
    PropEnum(info, "Alignment", &TLabel::SetAlignment,
             {{"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify}, {"taCenter", taCenter}});
    PropComponent(info, "FocusControl", &TLabel::SetFocusControl);
    PropIgnored(info, "Layout");
}
