/*
 * Holds an enabled flag and an interval over a privately owned clock timer; changing either one,
 * or finishing loading, applies both again.
 */
#pragma once
// The timer component: raises OnTimer every Interval milliseconds while enabled.
#include <memory>
#include "platform/ui/classes.h"

class TClockTimer;

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    TNotifyEvent OnTimer;
    void Loaded() override;

private:
    void UpdateTimer();
    std::unique_ptr<TClockTimer> timer_;
    bool enabled_ = true;
    int interval_ = 1000;
};
