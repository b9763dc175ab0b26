#pragma once
// The instruction pop-up's window: a borderless form that sizes itself to its lines, paints a
// framed body with a see-through checkerboard shadow, and closes on a key, a click or its timer.
#include <cstdint>
#include <memory>
#include <string>
#include "platform/graphics/canvas.h"
#include "platform/ui/forms.h"

class TRopInst : public TForm {
public:
    explicit TRopInst(TComponent* owner);
    ~TRopInst() override;

    // Filled by the pop-up component before PlaceWindow; FormClose releases the list and brush.
    std::unique_ptr<TStringList> PopLines;
    std::unique_ptr<TBrush> PopBrush;
    int16_t PopX = 0;
    int16_t PopY = 0;
    int16_t PopTimeClose = 0;

    // Sizes the window to the text plus the frame and shadow, places it at (PopX, PopY) or,
    // where one is 0, centres the text on that axis, and arms the timer for PopTimeClose > 0.
    void PlaceWindow();

    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& msg) override;

    TTimer* Timer1 = nullptr;

    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormPaint(TObject* Sender);
    void Timer1Timer(TObject* Sender);

private:
    // The lines as one text, joined by line breaks.
    std::string PopText() const;
};
