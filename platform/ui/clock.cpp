/*
 * Runs timers either on Qt's event loop or on a list of due entries that a manual clock works off
 * as its time is advanced. Starting a timer binds it to the clock current at that moment, and
 * stopping it goes to that same clock, whichever is current by then. Both clocks hand an expired
 * timer to Expire, which marks a one-shot timer as stopped before it runs the handler.
 */
#include "platform/ui/clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace {

class RealClock : public TClock {
public:
    int64_t NowMs() const override
    {
        static QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return clock.elapsed();
    }
    void After(int ms, std::function<void()> f) override { QTimer::singleShot(ms, std::move(f)); }

protected:
    void Arm(TClockTimer& t) override
    {
        std::unique_ptr<QObject>& native = NativeOf(t);
        // The QTimer is made on the first start here and then reused. The timer object owns it, so
        // the captured reference cannot outlive t.
        if (!native) {
            auto timer = std::make_unique<QTimer>();
            QObject::connect(timer.get(), &QTimer::timeout, [&t] { Expire(t); });
            native = std::move(timer);
        }
        auto* timer = static_cast<QTimer*>(native.get());
        timer->setSingleShot(!t.Repeating());
        timer->start(t.Interval());
    }
    void Disarm(TClockTimer& t) override
    {
        if (std::unique_ptr<QObject>& native = NativeOf(t))
            static_cast<QTimer*>(native.get())->stop();
    }
};

RealClock& Real()
{
    static RealClock* real = new RealClock; // outlives every static timer
    return *real;
}

TClock* g_current = nullptr;

} // namespace

TClock& CurrentClock()
{
    return g_current ? *g_current : Real();
}

TClock* SetCurrentClock(TClock* c)
{
    TClock* previous = &CurrentClock();
    g_current = c;
    return previous;
}

void TClock::Expire(TClockTimer& t)
{
    // Cleared before the handler, so that it can call Start again without its new clock being
    // wiped.
    if (!t.repeat_)
        t.clock_ = nullptr;
    // A copy: the handler may destroy the timer it runs from.
    std::function<void()> f = t.OnTimeout;
    if (f)
        f();
}

std::unique_ptr<QObject>& TClock::NativeOf(TClockTimer& t)
{
    return t.native_;
}

TClockTimer::~TClockTimer()
{
    Stop();
}

void TClockTimer::Start(int ms)
{
    Stop();
    interval_ = ms;
    clock_ = &CurrentClock();
    clock_->Arm(*this);
}

void TClockTimer::Stop()
{
    if (!clock_)
        return;
    TClock* c = clock_;
    clock_ = nullptr;
    c->Disarm(*this);
}

// previous_ is declared before now_, so the reading comes from the replaced clock and time carries
// on from there.
TManualClock::TManualClock() : previous_(SetCurrentClock(this)), now_(previous_->NowMs()) {}

TManualClock::~TManualClock()
{
    // What is still due here ends with the clock: nothing of a test's time leaks into the next.
    std::vector<Due> due = std::move(due_);
    for (Due& d : due)
        if (d.timer)
            d.timer->Stop();
    // Clocks that overlap must end in reverse order of creation, as each puts back the one it
    // found.
    SetCurrentClock(previous_ == &Real() ? nullptr : previous_);
}

void TManualClock::After(int ms, std::function<void()> f)
{
    due_.push_back({now_ + std::max(ms, 0), next_++, nullptr, std::move(f)});
}

void TManualClock::Arm(TClockTimer& t)
{
    // A repeating timer of no interval would expire without end within one advance.
    const int step = t.Repeating() ? std::max(t.Interval(), 1) : std::max(t.Interval(), 0);
    due_.push_back({now_ + step, next_++, &t, {}});
}

void TManualClock::Disarm(TClockTimer& t)
{
    std::erase_if(due_, [&t](const Due& d) { return d.timer == &t; });
}

void TManualClock::Advance(int ms)
{
    const int64_t target = now_ + std::max(ms, 0);
    for (;;) {
        auto first = std::min_element(due_.begin(), due_.end(), [](const Due& a, const Due& b) {
            return a.at != b.at ? a.at < b.at : a.order < b.order;
        });
        if (first == due_.end() || first->at > target)
            break;
        Due d = std::move(*first);
        due_.erase(first);
        now_ = d.at;
        if (!d.timer) {
            d.call();
            continue;
        }
        // Queued before the handler runs, so a Stop in it removes the next round. An interval of
        // 10 armed at 0 fires at 10 and 20 in Advance(25), leaving 30 due.
        if (d.timer->Repeating())
            due_.push_back({d.at + std::max(d.timer->Interval(), 1), next_++, d.timer, {}});
        Expire(*d.timer);
    }
    now_ = target;
}
