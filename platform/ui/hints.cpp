// The application's hint machinery: which control's hint shows, when, and for how long.
#include "platform/ui/application.h"

#include <QObject>
#include <algorithm>
#include "platform/ui/clock.h"
#include "platform/ui/hintwindow.h"
#include "platform/ui/screen.h"
#include "platform/ui/widget_p.h"
#include "platform/ui/winapi_cursor.h"
#include "platform/ui/winapi_metrics.h"

namespace {
class HintTimers : public QObject {
public:
    TClockTimer show;
    TClockTimer hide;
};
} // namespace

void TApplication::InitHints()
{
    hintWindowClass_ = HintWindowClassOf<THintWindow>();
    auto timers = std::make_unique<HintTimers>();
    timers->show.OnTimeout = [this] { GuardedCall([this] { HintTimerExpired(); }); };
    timers->hide.OnTimeout = [this] { GuardedCall([this] { HideHintTimerExpired(); }); };
    hintTimer_ = std::move(timers);
}

void TApplication::SetShowHint(bool v)
{
    if (v == showHint_)
        return;
    showHint_ = v;
    if (v)
        CreateHintWindow();
    else
        DestroyHintWindow();
}

void TApplication::CreateHintWindow()
{
    if (hintWindow_ || Destroying())
        return;
    hintWindow_ = hintWindowClass_ ? hintWindowClass_(this) : new THintWindow(this);
    hintWindow_->SetColor(hintColor_);
}

void TApplication::DestroyHintWindow()
{
    CancelHint();
    THintWindow* w = hintWindow_;
    hintWindow_ = nullptr;
    delete w;
}

void TApplication::SetHintColor(TColor c)
{
    hintColor_ = c;
    if (hintWindow_)
        hintWindow_->SetColor(c);
}

void TApplication::SetHintWindowClass(THintWindowClass cls)
{
    hintWindowClass_ = cls ? std::move(cls) : HintWindowClassOf<THintWindow>();
}

void TApplication::CancelHint()
{
    auto* timers = static_cast<HintTimers*>(hintTimer_.get());
    if (timers) {
        timers->show.Stop();
        timers->hide.Stop();
    }
    if (hintWindow_ && hintActive_)
        hintWindow_->ReleaseHandle();
    hintActive_ = false;
    hintControl_ = nullptr;
    currentHint_.clear();
}

namespace {
// The control whose hint shows for a control under the mouse: itself or the nearest parent that
// has a hint.
TControl* HintSource(TControl* c)
{
    while (c && c->Hint().empty())
        c = c->Parent();
    return c;
}
} // namespace

void TApplication::HintMouseMessage(TControl* control, TPoint)
{
    if (!showHint_ || !hintWindow_)
        return;
    if (control == hintWindow_)
        return;
    if (control == hintControl_)
        return;
    auto* timers = static_cast<HintTimers*>(hintTimer_.get());
    if (hintActive_ && hintWindow_)
        hintWindow_->ReleaseHandle();
    hintActive_ = false;
    timers->show.Stop();
    timers->hide.Stop();
    hintControl_ = control;
    TControl* source = HintSource(control);
    if (source && control->ShowHint() && control->Enabled()) {
        timers->show.Start(std::max(hintPause_, 0));
    }
}

void TApplication::HintLeave(TControl* control)
{
    if (!hintControl_ || !control)
        return;
    for (TControl* c = hintControl_; c; c = c->Parent())
        if (c == control) {
            CancelHint();
            return;
        }
}

void TApplication::HintTimerExpired()
{
    if (!showHint_ || !hintWindow_ || !hintControl_)
        return;
    TControl* source = HintSource(hintControl_);
    if (!source || !hintControl_->Showing())
        return;
    currentHint_ = source->Hint();
    if (OnHint)
        OnHint(this);
    TPoint p;
    GetCursorPos(&p);
    int maxWidth = Screen ? Screen->Width() : 640;
    TRect r = hintWindow_->CalcHintRect(maxWidth, currentHint_);
    int dy = GetSystemMetrics(SM_CYCURSOR);
    TRect placed = Bounds(p.X, p.Y + dy, r.Width(), r.Height());
    hintActive_ = true;
    hintWindow_->ActivateHint(placed, currentHint_);
    auto* timers = static_cast<HintTimers*>(hintTimer_.get());
    if (hintHidePause_ > 0 && hintActive_)
        timers->hide.Start(hintHidePause_);
}

void TApplication::HideHintTimerExpired()
{
    TControl* keep = hintControl_;
    CancelHint();
    // The mouse still rests on the same control: its hint does not come back until it moves on.
    hintControl_ = keep;
}
