#include "platform/ui/timer.h"

#include <QTimer>
#include <cstdint>
#include "platform/ui/widget_p.h"
#include "platform/ui/winapi_cursor.h"
#include "platform/ui/winapi_hooks.h"

namespace {
class TimerObject : public QObject {
public:
    QTimer timer;
};
} // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner)
{
    auto t = std::make_unique<TimerObject>();
    QObject::connect(&t->timer, &QTimer::timeout, [this] {
        GuardedCall([this] {
            if (HooksInstalled()) {
                MSG msg;
                msg.message = WM_TIMER;
                msg.wParam = static_cast<WPARAM>(reinterpret_cast<uintptr_t>(this));
                GetCursorPos(&msg.pt);
                CallGetMessageHooks(msg);
            }
            if (OnTimer && enabled_)
                OnTimer(this);
        });
    });
    timer_ = std::move(t);
    UpdateTimer();
}

TTimer::~TTimer()
{
    static_cast<TimerObject*>(timer_.get())->timer.stop();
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
    auto& t = static_cast<TimerObject*>(timer_.get())->timer;
    t.stop();
    if (enabled_ && interval_ > 0 && !Loading())
        t.start(interval_);
}
