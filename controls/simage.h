#pragma once
// The image control that holds the current image at the glyph size. The program sizes it and
// draws into its picture's bitmap; the control never follows its picture's size.
#include "platform/ui/extctrls.h"

class TSimage : public TImage {
public:
    explicit TSimage(TComponent* owner) : TImage(owner) {}

    // After the stored properties: no stretching, no automatic sizing, no centring.
    void Loaded() override;
};
