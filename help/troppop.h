#pragma once
// The instruction pop-up component: holds the lines and the look, and shows them modally in a
// borderless window until a key, a click or the close delay.
#include <cstdint>
#include <memory>
#include "platform/graphics/canvas.h"
#include "platform/ui/classes.h"

class TRopInst;

class TRopWin : public TComponent {
public:
    explicit TRopWin(TComponent* owner);
    ~TRopWin() override;

    // Writing copies into the component's own objects.
    TBrush* Brush() const { return brush_.get(); }
    void SetBrush(const TBrush& b) { brush_->Assign(b); }
    TFont* Font() const { return font_.get(); }
    void SetFont(const TFont& f) { font_->Assign(f); }
    TStrings* Lines() const { return lines_.get(); }
    void SetLines(const TStrings& s) { lines_->Assign(s); }
    // Close delay in milliseconds; 0 or less means the pop-up waits for a key or a click.
    int16_t TimeClose() const { return timeClose_; }
    void SetTimeClose(int16_t ms) { timeClose_ = ms; }
    // Screen position of the window's left and top edges; 0 centres on that axis.
    int16_t xPos() const { return xPos_; }
    void SetxPos(int16_t x) { xPos_ = x; }
    int16_t yPos() const { return yPos_; }
    void SetyPos(int16_t y) { yPos_ = y; }

    // The window while ShowPopup runs, otherwise null.
    TRopInst* PopForm() const { return popForm_; }

    // Shows the lines modally; returns once the pop-up has closed. With no lines it shows an
    // error box instead.
    void ShowPopup();

private:
    std::unique_ptr<TBrush> brush_;
    std::unique_ptr<TFont> font_;
    std::unique_ptr<TStringList> lines_;
    int16_t timeClose_ = 0;
    int16_t xPos_ = 0;
    int16_t yPos_ = 0;
    TRopInst* popForm_ = nullptr;
};
