#pragma once
// The hint window the application shows over a control the mouse rests on.
#include <functional>
#include <string>
#include "platform/ui/controls.h"

// The platform's hint window: shown without taking the focus, above the other windows.
class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* owner);
    ~THintWindow() override;
    // Shows the hint: caption, bounds, shown topmost without activation.
    virtual void ActivateHint(TRect rect, const std::string& hint);
    // The rectangle the hint text needs (at 0, 0), wrapped at maxWidth.
    virtual TRect CalcHintRect(int maxWidth, const std::string& hint);
    void ReleaseHandle(); // hides the window (the system hide call)
    void CreateParams(TCreateParams& params) override;

protected:
    void Paint() override;
};

// Creates the application's hint window; SetHintWindowClass replaces it.
using THintWindowClass = std::function<THintWindow*(TComponent* owner)>;
template <class T> THintWindowClass HintWindowClassOf()
{
    return [](TComponent* owner) -> THintWindow* { return new T(owner); };
}
