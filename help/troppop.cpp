/*
 * Copies the component's stored look, lines, position and delay into a fresh TRopInst for each
 * showing, so the stored settings survive the window and can be shown again; the registration at
 * the end lets a form definition fill them.
 */
#include "help/troppop.h"

#include "help/ropwin.h"
#include "platform/ui/formreader.h"
#include "platform/ui/forms.h"

TRopWin::TRopWin(TComponent* owner)
    : TComponent(owner), brush_(std::make_unique<TBrush>()), font_(std::make_unique<TFont>()),
      lines_(std::make_unique<TStringList>())
{
}

TRopWin::~TRopWin() = default;

void TRopWin::ShowPopup()
{
    if (lines_->Count() == 0) {
        if (Application)
            Application->MessageBox("The Lines is empty", "Error", MB_OK);
        return;
    }
    // The form lives only for this call, also when showing it fails.
    struct FormGuard {
        TRopWin& owner;
        ~FormGuard()
        {
            // Still null if constructing the form threw, so there is nothing to free then.
            if (owner.popForm_)
                owner.popForm_->Free();
            owner.popForm_ = nullptr;
        }
    } guard{*this};
    popForm_ = new TRopInst(Application);
    popForm_->SetFont(*font_);
    // FormCreate makes this brush and the line list and zeroes the position and delay, so it must
    // have run before these assignments.
    popForm_->PopBrush->Assign(*brush_);
    popForm_->PopLines->Assign(*lines_);
    popForm_->PopX = xPos_;
    popForm_->PopY = yPos_;
    popForm_->PopTimeClose = timeClose_;
    // Needs the font, lines, position and delay already set: it measures the text and arms the
    // timer. With xPos 0, an 800-pixel screen and text 200 wide, the window starts at 300 and is
    // 240 wide.
    popForm_->PlaceWindow();
    popForm_->ShowModal();
}

void RegisterRopWin()
{
    auto& info = TClassRegistry::Register<TRopWin, TComponent>("TRopWin");
    // The dotted names write straight into the brush the component owns, so no brush object is
    // created or replaced while reading.
    Prop<TRopWin>(info, "Brush.Color", [](TRopWin& r, const TFormValue& v, TReadContext& ctx) {
        r.Brush()->SetColor(ctx.Color(v));
    });
    Prop<TRopWin>(info, "Brush.Style", [](TRopWin& r, const TFormValue& v, TReadContext& ctx) {
        r.Brush()->SetStyle(static_cast<TBrushStyle>(ctx.Enum(v, {{"bsSolid", bsSolid},
                                                                  {"bsClear", bsClear},
                                                                  {"bsHorizontal", bsHorizontal},
                                                                  {"bsVertical", bsVertical},
                                                                  {"bsFDiagonal", bsFDiagonal},
                                                                  {"bsBDiagonal", bsBDiagonal},
                                                                  {"bsCross", bsCross},
                                                                  {"bsDiagCross", bsDiagCross}})));
    });
    PropFont(info, "Font", &TRopWin::Font);
    PropStrings(info, "Lines.Strings", &TRopWin::Lines);
    PropInt(info, "TimeClose", &TRopWin::SetTimeClose);
    PropInt(info, "xPos", &TRopWin::SetxPos);
    PropInt(info, "yPos", &TRopWin::SetyPos);
}
