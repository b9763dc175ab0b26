// The main window's commands that are not file operations: the caption bar's numbered buttons,
// the button designer on the right (glyph position, caption, the test button, the stretch
// handles and their size label) and the way to the about box.
#include <string>
#include "app/aboutme.h"
#include "platform/ui/formpart.h"
#include "app/icomain.h"
#include "controls/handles.h"
#include "help/troppop.h"
#include "platform/components/kstransform.h"
#include "platform/ui/buttons.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/stdctrls_label.h"

namespace {

// The instruction pop-up's text, one entry per row; the leading blank keeps the text off the
// pop-up's frame.
const char* const kInstructionLines[] = {
    " Light bulb button toggles hints on/off",
    " Morvane logo button displays about box",
    " Left toggle button toggles between ICO and BMP files",
    " Clipboard button copies selected image to the clipboard",
    " Designer button toggles button sizing rectangle",
    " Trash can button deletes selected image file",
    " ",
    " Star spin buttons change image size",
    " Use mouse to re-size the test button",
    " ",
    " Apple/Orange button converts ICO to BMP and saves to file",
    " ",
    " Use the hints for functional help",
    " ",
    " Click here to remove this window",
};

// The about box opens this far right of and below the main window's top-left corner.
constexpr int kAboutOffset = 50;

} // namespace

void RegisterCommandHandlers(TMainForm& form)
{
    // The caption bar gives the number of a slot; the window knows its buttons by name.
    form.Handlers.AddFunction<void(int)>(
        "KsButtonClick", [&form](int number) { form.KsButtonClick(static_cast<TCaptionButton>(number)); });
    form.Handlers.Add("TestButtonClick", &form, &TMainForm::TestButtonClick);
    form.Handlers.Add("Rb1Click", &form, &TMainForm::Rb1Click);
    form.Handlers.Add("BtnTextClick", &form, &TMainForm::BtnTextClick);
    form.Handlers.Add("CadBtnClick", &form, &TMainForm::CadBtnClick);
    form.Handlers.Add("SizerMouseUp", &form, &TMainForm::SizerMouseUp);
}

void FindCommandControls(TMainForm& form)
{
    form.Sizer = FormPart<TStretchHandle>(form, "Sizer", "main window");
    form.PopWin = FormPart<TRopWin>(form, "PopWin", "main window");
}

void TMainForm::ShowStepCommands()
{
    // The pop-up keeps these for every later showing.
    PopWin->SetxPos(static_cast<int16_t>(Left() + 150));
    PopWin->SetyPos(static_cast<int16_t>(Top() + 100));
    TStrings& lines = *PopWin->Lines();
    lines.Clear();
    for (const char* line : kInstructionLines)
        lines.Add(line);
    Sizer->Attach(TestButton);
    // Checking runs Rb1Click, which places the glyph.
    Rb1->SetChecked(true);
}

void TMainForm::KsButtonClick(TCaptionButton Button)
{
    switch (Button) {
    case cbBitmapMode: // the toggle has flipped already
        IcoMode = !IcoMode;
        if (IcoMode)
            BmpPanel->SetCaption(" ICO size = 32 x 32");
        CopyBmp->SetEnabled(IcoMode);
        ScanDirectory(SourceDir);
        break;
    case cbHints:
        Application->SetShowHint(Ks->Button(cbHints)->Down());
        break;
    case cbAbout:
        ShowAboutAt(Left() + kAboutOffset, Top() + kAboutOffset);
        break;
    case cbInstructions:
        PopWin->ShowPopup();
        break;
    case cbClose:
        Close();
        break;
    default:
        break;
    }
}

void TMainForm::ShowAboutAt(int x, int y)
{
    ::ShowAboutAt(x, y);
}

void TMainForm::TestButtonClick(TObject*)
{
    ShowAboutAt(Left() + kAboutOffset, Top() + kAboutOffset);
}

void TMainForm::Rb1Click(TObject*)
{
    TButtonLayout layout = blGlyphRight;
    if (Rb1->Checked())
        layout = blGlyphLeft;
    else if (Rb2->Checked())
        layout = blGlyphTop;
    else if (Rb3->Checked())
        layout = blGlyphBottom;
    TestButton->SetLayout(layout);
}

void TMainForm::BtnTextClick(TObject*)
{
    TestButton->SetCaption(BtnText->Checked() ? "Test Btn" : "");
    TestButton->Repaint();
}

void TMainForm::CadBtnClick(TObject*)
{
    // Hiding the handles leaves them attached, so they come back around the button as it is.
    Sizer->SetVisible(CadBtn->Down());
}

void TMainForm::SizerMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    ButtonSize->SetCaption(std::to_string(TestButton->Width()) + " x " +
                           std::to_string(TestButton->Height()));
}
