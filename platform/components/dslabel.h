#pragma once
// The shadowed label: its caption over a solid shadow offset down and to the right, black while
// the label is enabled and in the button-shadow colour while it is disabled. Transparent: what
// lies beneath shows around the text.
#include "platform/ui/controls.h"

class TDSLabel : public TGraphicControl {
public:
    explicit TDSLabel(TComponent* owner);
    int ShadowOffset() const { return shadowOffset_; }
    void SetShadowOffset(int offset);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool t);
    TColor ShadowColor() const;

protected:
    void Paint() override;

private:
    int shadowOffset_ = 2;
    bool transparent_ = true;
};
