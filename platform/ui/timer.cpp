/*
 * Drives a component's timed event from an owned clock timer. The setters and Loaded all funnel
 * into one routine that stops and restarts the clock, and a timeout passes the installed hooks as
 * WM_TIMER before the handler runs.
 */
#include "platform/ui/timer.h"

#include <cstdint>
#include "platform/ui/clock.h"
#include "platform/ui/widget_p.h"
#include "platform/ui/winapi_cursor.h"
#include "platform/ui/winapi_hooks.h"

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<TClockTimer>(true))
{
    timer_->OnTimeout = [this] {
        GuardedCall([this] {
            if (HooksInstalled()) {
                MSG msg;
                msg.message = WM_TIMER;
                msg.wParam = static_cast<WPARAM>(reinterpret_cast<uintptr_t>(this));
                GetCursorPos(&msg.pt);
                CallGetMessageHooks(msg);
            }
            // Tested after the hooks, so a hook that disables the timer also keeps this tick from
            // the handler.
            if (OnTimer && enabled_)
                OnTimer(this);
        });
    };
    UpdateTimer();
}

TTimer::~TTimer()
{
    timer_->Stop();
}

void TTimer::SetEnabled(bool v)
{
    enabled_ = v;
    UpdateTimer();
}

void TTimer::SetInterval(int ms)
{
    interval_ = ms;
    UpdateTimer();
}

void TTimer::Loaded()
{
    TComponent::Loaded();
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    timer_->Stop();
    if (enabled_ && interval_ > 0 && !Loading())
        timer_->Start(interval_);
}
