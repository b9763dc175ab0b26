// Processing messages with painting held to a frame rate: updates are postponed, never lost.
#include <gtest/gtest.h>
#include <algorithm>
#include "platform/ui/clock.h"
#include "ui_support.h"

namespace {

class PaintCounter : public TCustomControl {
public:
    explicit PaintCounter(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 40, 20); }
    int paints = 0;

protected:
    void Paint() override { ++paints; }
};

TEST(ProcessMessages, PaintsAtMostOncePerIntervalAndCatchesUpAfterIt)
{
    App();
    TForm form(&App());
    form.SetBounds(100, 100, 200, 100);
    auto* counter = new PaintCounter(&form);
    counter->SetParent(&form);
    ShowAndWait(&form);

    TManualClock clock;
    const int interval = 200;
    const int64_t first = clock.NowMs();
    counter->Invalidate();
    App().ProcessMessages(interval);
    const int afterFirst = counter->paints;
    EXPECT_GE(afterFirst, 1);

    // Changes made right after a paint wait for the interval to end...
    int loops = 0;
    while (clock.NowMs() < first + interval - 1) {
        counter->Invalidate();
        App().ProcessMessages(interval);
        clock.Advance(std::min<int>(20, static_cast<int>(first + interval - 1 - clock.NowMs())));
        ++loops;
    }
    App().ProcessMessages(interval);
    EXPECT_GT(loops, 1);
    EXPECT_EQ(counter->paints, afterFirst);

    // ...and are painted once it is over, also when nobody asks again.
    clock.Advance(1);
    App().ProcessMessages();
    EXPECT_EQ(counter->paints, afterFirst + 1);

    // Without an interval every pending update paints at once.
    counter->Invalidate();
    App().ProcessMessages();
    EXPECT_EQ(counter->paints, afterFirst + 2);
}

} // namespace
