#pragma once
// Panels and the picture control.
#include <memory>
#include "platform/ui/controls.h"
#include "platform/ui/ctldraw.h"

class TPicture;
class TCanvas;

// A container with an outer and an inner bevel, a border between them and a caption. Aligned
// children share the area inside the bevels and the border.
class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* owner);

    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut v);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut v);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int v);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int v);
    // A single border is a black ring outside the bevels.
    bool BorderSingle() const { return borderSingle_; }
    void SetBorderSingle(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

    void AdjustClientRect(TRect& rect) const override;

protected:
    void Paint() override;

private:
    void Changed();
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    bool borderSingle_ = false;
    TAlignment alignment_ = taCenter;
};
