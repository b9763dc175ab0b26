#include "app/maincommands.h"
#include <string>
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

void TMainCommands::ShowStep()
{
    // The pop-up keeps these for every later showing.
    form_.PopWin->SetxPos(static_cast<int16_t>(form_.Left() + 150));
    form_.PopWin->SetyPos(static_cast<int16_t>(form_.Top() + 100));
    TStrings& lines = *form_.PopWin->Lines();
    lines.Clear();
    for (const char* line : kInstructionLines)
        lines.Add(line);
    form_.Sizer->Attach(form_.TestButton);
    // Checking runs Rb1Click, which places the glyph.
    form_.Rb1->SetChecked(true);
}

void TMainCommands::CaptionButton(TCaptionButton button)
{
    switch (button) {
    case cbBitmapMode: // the toggle has flipped already
        form_.AppState.IcoMode = !form_.AppState.IcoMode;
        if (form_.AppState.IcoMode)
            form_.BmpPanel->SetCaption(" ICO size = 32 x 32");
        form_.CopyBmp->SetEnabled(form_.AppState.IcoMode);
        form_.ScanDirectory(form_.SourceDir);
        break;
    case cbHints:
        Application->SetShowHint(form_.Ks->Button(cbHints)->Down());
        break;
    case cbAbout:
        ShowAbout();
        break;
    case cbInstructions:
        form_.PopWin->ShowPopup();
        break;
    case cbClose:
        form_.Close();
        break;
    default:
        break;
    }
}

void TMainCommands::ShowAbout()
{
    form_.ShowAboutAt(form_.Left() + kAboutOffset, form_.Top() + kAboutOffset);
}

void TMainCommands::PlaceGlyph()
{
    TButtonLayout layout = blGlyphRight;
    if (form_.Rb1->Checked())
        layout = blGlyphLeft;
    else if (form_.Rb2->Checked())
        layout = blGlyphTop;
    else if (form_.Rb3->Checked())
        layout = blGlyphBottom;
    form_.TestButton->SetLayout(layout);
}

void TMainCommands::ShowButtonCaption()
{
    form_.TestButton->SetCaption(form_.BtnText->Checked() ? "Test Btn" : "");
    form_.TestButton->Repaint();
}

void TMainCommands::ShowSizer()
{
    // Hiding the handles leaves them attached, so they come back around the button as it is.
    form_.Sizer->SetVisible(form_.CadBtn->Down());
}

void TMainCommands::ShowButtonSize()
{
    form_.ButtonSize->SetCaption(std::to_string(form_.TestButton->Width()) + " x " +
                                 std::to_string(form_.TestButton->Height()));
}
