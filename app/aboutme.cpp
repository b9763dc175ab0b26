/*
 * Fills the box's part pointers by name once the form definition is read, shows the box modally at
 * a given point, and keeps the global AboutBox in step with the object's life.
 */
#include "app/aboutme.h"

#include "platform/ui/formpart.h"
#include "controls/dtmisc.h"
#include "platform/components/dslabel.h"
#include "platform/ui/buttons.h"
#include "platform/ui/extctrls.h"

TAboutBox* AboutBox = nullptr;

namespace {
template <class T> T* Part(TForm& form, const char* name)
{
    return FormPart<T>(form, name, "about box");
}
} // namespace

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner)
{
    Handlers.Add("BitBtn1Click", this, &TAboutBox::BitBtn1Click);
    ReadDefinition("aboutme");
    Panel1 = Part<TPanel>(*this, "Panel1");
    FountainFill1 = Part<TFountainFill>(*this, "FountainFill1");
    DSLabel1 = Part<TDSLabel>(*this, "DSLabel1");
    DSLabel2 = Part<TDSLabel>(*this, "DSLabel2");
    DSLabel3 = Part<TDSLabel>(*this, "DSLabel3");
    Panel2 = Part<TPanel>(*this, "Panel2");
    Image1 = Part<TImage>(*this, "Image1");
    BitBtn1 = Part<TBitBtn>(*this, "BitBtn1");
}

TAboutBox::~TAboutBox()
{
    // Destroying some other box leaves the global pointer alone.
    if (AboutBox == this)
        AboutBox = nullptr;
}

TModalResult TAboutBox::ShowAt(int x, int y)
{
    // The current size is passed back, so the box moves without resizing.
    SetBounds(x, y, Width(), Height());
    return ShowModal();
}

void TAboutBox::BitBtn1Click(TObject*)
{
    Close();
}

void ShowAboutAt(int x, int y)
{
    // The constructor does not set AboutBox, so the new box is recorded here for later calls.
    if (!AboutBox)
        AboutBox = new TAboutBox(Application);
    AboutBox->ShowAt(x, y);
}
