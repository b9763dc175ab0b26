#pragma once
// The star spinner: a star of four arms and a centre. Pressing a part reports it through OnClick
// at once and again, after a delay, at a steady rate while the part stays pressed.
#include <functional>
#include <memory>
#include "platform/ui/controls.h"
#include "platform/ui/timer.h"

// The spinner's parts as its click event reports them.
enum TOvcSpinState {
    ssNoPart = 0,
    ssNormal = 1,
    ssUpBtn = 2,
    ssDownBtn = 3,
    ssLeftBtn = 4,
    ssRightBtn = 5,
    ssCenterBtn = 6
};

using TSpinClickEvent = std::function<void(TObject* Sender, TOvcSpinState State, double Delta, bool Wrap)>;

class TOvcStarSpinner : public TGraphicControl {
public:
    explicit TOvcStarSpinner(TComponent* owner);
    ~TOvcStarSpinner() override;

    // The Delta the click event reports.
    double Step() const { return step_; }
    void SetStep(double s) { step_ = s; }
    bool Wrap() const { return wrap_; }
    void SetWrap(bool w) { wrap_ = w; }
    // Draws the star's outline.
    bool StarBorder() const { return starBorder_; }
    void SetStarBorder(bool b);
    bool AutoRepeat() const { return autoRepeat_; }
    void SetAutoRepeat(bool r) { autoRepeat_ = r; }
    // Milliseconds before the first repeat, and between repeats.
    int RepeatDelay() const { return repeatDelay_; }
    void SetRepeatDelay(int ms) { repeatDelay_ = ms; }
    int RepeatInterval() const { return repeatInterval_; }
    void SetRepeatInterval(int ms) { repeatInterval_ = ms; }

    // The part under client point (x, y): the centre square, else the arm whose quarter of the
    // control (cut along its diagonals) holds the point.
    TOvcSpinState PartAt(int x, int y) const;
    // The part held down now (ssNormal when none).
    TOvcSpinState State() const { return state_; }

    TSpinClickEvent OnClick;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint() override;

private:
    void Fire();
    void Tick();
    void StopRepeat();

    double step_ = 1;
    bool wrap_ = false;
    bool starBorder_ = true;
    bool autoRepeat_ = true;
    int repeatDelay_ = 400;
    int repeatInterval_ = 100;
    TOvcSpinState state_ = ssNormal;   // the part held down
    TOvcSpinState pressed_ = ssNoPart; // the part the press began on
    std::unique_ptr<TTimer> timer_;
};
