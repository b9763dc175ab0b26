#pragma once
// The about box: the maker's lines in shadowed letters on a red gradient, a small picture and a
// button that closes the box. It is made hidden at start-up, lives until the end of the run and
// is only shown and hidden, each time at the place its caller gives.
#include "platform/ui/forms.h"

class TPanel;
class TFountainFill;
class TDSLabel;
class TImage;
class TBitBtn;

class TAboutBox : public TForm {
public:
    explicit TAboutBox(TComponent* owner);
    ~TAboutBox() override;

    // Puts the box's top-left corner at (x, y) in screen pixels and shows it modally; returns
    // when the box is closed.
    TModalResult ShowAt(int x, int y);

    TPanel* Panel1 = nullptr;
    TFountainFill* FountainFill1 = nullptr;
    TDSLabel* DSLabel1 = nullptr;
    TDSLabel* DSLabel2 = nullptr;
    TDSLabel* DSLabel3 = nullptr;
    TPanel* Panel2 = nullptr;
    TImage* Image1 = nullptr;
    TBitBtn* BitBtn1 = nullptr;

    void BitBtn1Click(TObject* Sender);
};

// The box the main block makes at start-up (`Application->CreateForm(AboutBox)`); null before
// that and again once the box is destroyed.
extern TAboutBox* AboutBox;

// Shows `AboutBox` modally with its top-left corner at (x, y); a box not made yet is made first,
// owned by the application.
void ShowAboutAt(int x, int y);
