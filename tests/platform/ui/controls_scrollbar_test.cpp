// The scroll bar control: arrows, track and thumb by mouse, keys, and the scroll question.
#include <string>
#include "controls_support.h"
#include "platform/ui/stdctrls_scrollbar.h"

namespace {

using ScrollBarTest = ControlsFixture;

TEST_F(ScrollBarTest, MouseAndKeysStepThroughTheRangeAndOnScrollMayAdjust)
{
    auto* bar = Add<TScrollBar>(10, 10, 16, 200);
    bar->SetKind(sbVertical);
    bar->SetBounds(10, 10, 16, 200);
    bar->SetParams(0, 0, 50);
    bar->SetLargeChange(10);
    std::string log;
    bar->OnScroll = [&](TObject*, TScrollCode code, int& pos) {
        log += std::to_string(code) + ":" + std::to_string(pos) + " ";
        if (code == scBottom)
            pos = 45; // the handler has the last word
    };
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    Show();
    auto click = [&](int y) { QTest::mouseClick(W(bar), Qt::LeftButton, Qt::NoModifier, QPoint(8, y)); };
    click(195); // down arrow
    click(150); // track below the thumb
    click(5);   // up arrow
    EXPECT_EQ(bar->Position(), 10);
    click(5);
    click(5);
    click(5);
    EXPECT_EQ(bar->Position(), 7);
    bar->SetFocus();
    QTest::keyClick(W(bar), Qt::Key_End);
    EXPECT_EQ(bar->Position(), 45);
    QTest::keyClick(W(bar), Qt::Key_PageUp);
    EXPECT_EQ(bar->Position(), 35);
    // Each release of the mouse ends the scroll (8).
    EXPECT_EQ(log, "1:1 8:1 3:11 8:11 0:10 8:10 0:9 8:9 0:8 8:8 0:7 8:7 7:50 2:35 ");
    EXPECT_EQ(changes, 8);
    bar->SetPosition(-5);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_THROW(bar->SetParams(0, 10, 5), EInvalidOperation);
}

TEST_F(ScrollBarTest, DraggedThumbFollowsTheMouseToTheEnds)
{
    auto* bar = Add<TScrollBar>(10, 10, 216, 16); // horizontal: arrows of 16, track of 184
    bar->SetParams(0, 0, 100);
    Show();
    TScrollBarGeometry g;
    g.kind = sbHorizontal;
    g.bounds = Rect(0, 0, 216, 16);
    g.min = 0;
    g.max = 100;
    EXPECT_EQ(g.ThumbRect(), Rect(16, 0, 32, 16));
    QTest::mousePress(W(bar), Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
    QTest::mouseMove(W(bar), QPoint(20 + 84, 8)); // half of the 168 pixels the thumb can travel
    EXPECT_EQ(bar->Position(), 50);
    QTest::mouseMove(W(bar), QPoint(400, 8));
    QTest::mouseRelease(W(bar), Qt::LeftButton, Qt::NoModifier, QPoint(400, 8));
    EXPECT_EQ(bar->Position(), 100);
}

} // namespace
