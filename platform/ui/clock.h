#pragma once
// The time the class library's timers run on. The program runs on the real clock (Qt's timers
// and a monotonic clock); a test installs a TManualClock and moves time on itself, so that "not
// before the pause" is a statement about a clock reading, not a guess about how long a sleep was.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class TClockTimer;

class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds on a clock that never goes back.
    virtual int64_t NowMs() const = 0;
    // Calls `f` once, `ms` from now, from the message loop.
    virtual void After(int ms, std::function<void()> f) = 0;

protected:
    friend class TClockTimer;
    virtual void Arm(TClockTimer& t) = 0;
    virtual void Disarm(TClockTimer& t) = 0;
    static void Expire(TClockTimer& t);
    static std::unique_ptr<QObject>& NativeOf(TClockTimer& t);
};

// The clock timers start on: the real one unless a test installed another.
TClock& CurrentClock();
// Makes `c` the current clock (nullptr: the real one) and returns the one it replaces.
TClock* SetCurrentClock(TClock* c);

// A timer on the current clock: OnTimeout comes `ms` after Start, once or every `ms` until Stop.
// Start takes the clock that is current then, so a timer made before a test's clock was
// installed runs on it once it starts again.
class TClockTimer {
public:
    explicit TClockTimer(bool repeat = false) : repeat_(repeat) {}
    ~TClockTimer();
    TClockTimer(const TClockTimer&) = delete;
    TClockTimer& operator=(const TClockTimer&) = delete;
    void Start(int ms);
    void Stop();
    bool Active() const { return clock_ != nullptr; }
    bool Repeating() const { return repeat_; }
    int Interval() const { return interval_; }
    std::function<void()> OnTimeout;

private:
    friend class TClock;
    bool repeat_;
    int interval_ = 0;
    TClock* clock_ = nullptr;
    std::unique_ptr<QObject> native_;
};

// A clock that moves only when Advance says so; it is current while it exists. Timers due
// within an advance expire in the order of their due times, each with the clock reading its due
// time, and what they start in turn expires within the same advance when it falls due in it.
class TManualClock : public TClock {
public:
    TManualClock();
    ~TManualClock() override;
    TManualClock(const TManualClock&) = delete;
    TManualClock& operator=(const TManualClock&) = delete;
    int64_t NowMs() const override { return now_; }
    void After(int ms, std::function<void()> f) override;
    void Advance(int ms);

protected:
    void Arm(TClockTimer& t) override;
    void Disarm(TClockTimer& t) override;

private:
    struct Due {
        int64_t at;
        uint64_t order;
        TClockTimer* timer; // or null for a call made with After
        std::function<void()> call;
    };
    TClock* previous_;
    int64_t now_;
    uint64_t next_ = 0;
    std::vector<Due> due_;
};
