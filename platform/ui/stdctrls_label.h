#pragma once
// The static text control.
#include "platform/ui/controls.h"
#include "platform/ui/ctldraw.h"

// A caption without a window. AutoSize (the default) keeps the control as large as its text;
// Transparent lets what lies beneath show around the letters; "&" underlines the next letter
// unless ShowAccelChar is off.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool v);
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* c) { focusControl_ = c; }

    void Loaded() override;
    void WndProc(TMessage& msg) override;

protected:
    void Paint() override;
    void TextChanged() override { AdjustBounds(); }
    // The DrawText flags the label draws with.
    uint32_t TextFlags() const;
    void AdjustBounds();

private:
    bool autoSize_ = true;
    bool transparent_ = false;
    TAlignment alignment_ = taLeftJustify;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    TWinControl* focusControl_ = nullptr;
};
