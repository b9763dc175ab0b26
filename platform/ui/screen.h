#pragma once
// The screen: its size, the application-wide cursor and the list of forms.
#include <vector>
#include "platform/ui/controls.h"

class TForm;

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* owner);
    int Width() const;
    int Height() const;
    int PixelsPerInch() const { return 96; }
    TCursor Cursor() const { return cursor_; }
    // Changes the cursor of the whole application (crDefault gives the controls their own back).
    void SetCursor(TCursor c);
    int FormCount() const { return static_cast<int>(forms_.size()); }
    TForm* Forms(int i) const { return forms_.at(static_cast<size_t>(i)); }
    TForm* ActiveForm() const;
    TWinControl* ActiveControl() const;

private:
    friend class TForm;
    friend class TApplication;
    TCursor cursor_ = crDefault;
    std::vector<TForm*> forms_;
};

extern TScreen* Screen;
