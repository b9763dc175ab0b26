// Stretch handles on a shown form, driven with mouse and key events on the handle's widget as a
// user drives them: hover, press, move, release.
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <string>
#include "controls/handles.h"
#include "platform/graphics/graphics.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/ui_support.h" // tests/platform/ui: App(), W()
#include "support/qtinput.h"

namespace {

// Drives a TStretchHandle with real input on a panel, from attaching to a button through dragging,
// arrow keys, grid, locking and a second handle to detaching. SetUp leaves the button at (15, 92),
// 100 by 40, and the handle unattached; a test adds its settings and calls Attach. The expected
// numbers build on that start. Mouse points count from the handle's corner, whereas bounds count
// from the panel's. Tests read both the handle and the button, because a move of one has to carry
// over to the other.
struct HandleFixture : ::testing::Test {
    TForm* form = nullptr;
    TPanel* panel = nullptr;
    TButton* button = nullptr;
    TStretchHandle* handle = nullptr;

    void SetUp() override
    {
        App();
        form = new TForm(&App());
        // Without a border, and with the panel placed at (0, 0), panel coordinates serve directly
        // as pixel positions in the image from Screen().
        form->SetBorderStyle(bsNone);
        form->SetBounds(40, 40, 420, 300);
        panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(0, 0, 380, 250);
        button = AddButton(15, 92, 100, 40);
        handle = new TStretchHandle(form);
        form->Show();
        (void)QTest::qWaitForWindowExposed(FrameWidget());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The panel, the buttons and the handles are all created with the form as owner, so this
        // one delete releases them.
        delete form;
        QApplication::processEvents();
    }
    // The form owns the button but the panel is its parent, so the bounds count from the panel's
    // corner, and a handle attached to the button joins the panel too.
    TButton* AddButton(int l, int t, int w, int h)
    {
        auto* b = new TButton(form);
        b->SetParent(panel);
        b->SetBounds(l, t, w, h);
        b->SetCaption("Test");
        return b;
    }
    QWidget* FrameWidget() const { return static_cast<QWidget*>(form->Frame()); }
    // What the user sees of the form now.
    QImage Screen()
    {
        // Paints still waiting in the event queue have to run first, or the image could show an
        // earlier state.
        QApplication::processEvents();
        return FrameWidget()->grab().toImage();
    }
    static TColor At(const QImage& img, int x, int y) { return PixelToColor(img.pixel(x, y) & 0xFFFFFF); }

    // QTest reads a position of (0, 0) as "the centre of the widget", so the corner tests use (1, 1).
    static void Hover(TStretchHandle* h, QPoint p) { MoveMouse(W(h), p); }
    // The hover comes first so that the handle has picked its zone before the press. Both points
    // count from where the handle stood at the start; it does not move before the release, so the
    // last two events mean the same spot.
    static void Drag(TStretchHandle* h, QPoint from, QPoint to)
    {
        Hover(h, from);
        QTest::mousePress(W(h), Qt::LeftButton, {}, from);
        QTest::mouseMove(W(h), to);
        QTest::mouseRelease(W(h), Qt::LeftButton, {}, to);
    }
    static void Key(TStretchHandle* h, Qt::Key k) { QTest::keyClick(W(h), k); }
};

TEST_F(HandleFixture, ANewHandleIsSmallHiddenAndDisabled)
{
    EXPECT_EQ(handle->Width(), 24);
    EXPECT_EQ(handle->Height(), 24);
    EXPECT_FALSE(handle->Visible());
    EXPECT_FALSE(handle->Enabled());
    EXPECT_FALSE(handle->Attached());
    EXPECT_EQ(handle->Color(), clBlack);
    EXPECT_EQ(handle->SecondaryColor(), clGray);
    EXPECT_EQ(handle->GridX(), 1);
    EXPECT_FALSE(handle->SnapToGrid());
    // The switch is a shorthand for the two grid sizes: on makes both 8, off makes both 1, and it
    // reads as on while either one is above 1.
    handle->SetSnapToGrid(true);
    EXPECT_EQ(handle->GridX(), 8);
    EXPECT_EQ(handle->GridY(), 8);
    handle->SetGridX(1);
    EXPECT_TRUE(handle->SnapToGrid()); // GridY is still 8
    handle->SetSnapToGrid(false);
    EXPECT_EQ(handle->GridY(), 1);
    // The creation parameters are read next, so the window has to exist by then.
    handle->HandleNeeded();
    EXPECT_TRUE(handle->Params().ExStyle & WS_EX_TRANSPARENT);
    // This answer asks for the arrow keys, which dialog navigation would otherwise use to move the
    // focus.
    EXPECT_EQ(handle->Perform(WM_GETDLGCODE), DLGC_WANTARROWS);
}

TEST_F(HandleFixture, AttachLaysTheHandleAroundTheButtonAndPaintsOnlyTheSquares)
{
    handle->Attach(button);
    // The handle starts 2 pixels left of and above the button and is 5 larger each way: 15 - 2 =
    // 13, 92 - 2 = 90, 100 + 5 = 105, 40 + 5 = 45.
    EXPECT_EQ(handle->BoundsRect(), Bounds(13, 90, 105, 45));
    EXPECT_EQ(button->BoundsRect(), Bounds(15, 92, 100, 40));
    EXPECT_EQ(handle->Parent(), panel);
    // The last child is the topmost one, so the handle lies over the button and gets the mouse
    // first.
    EXPECT_EQ(panel->Controls(panel->ControlCount() - 1), handle);
    EXPECT_TRUE(handle->Visible());
    EXPECT_TRUE(handle->Enabled());
    EXPECT_TRUE(handle->Attached());
    EXPECT_EQ(form->ActiveControl(), handle);
    EXPECT_EQ(handle->CurrentColor(), clBlack);

    // Squares (5 x 5) at the corners and the side midpoints of R = 104, B = 44; the rest of the
    // handle shows what lies beneath, as it looks with the handle hidden.
    handle->Hide();
    const QImage plain = Screen();
    handle->Show();
    const QImage img = Screen();
    auto at = [&](int x, int y) { return At(img, 13 + x, 90 + y); };
    auto beneath = [&](int x, int y) { return At(plain, 13 + x, 90 + y); };
    // Each pair of points gives the opposite corners of one square. The top middle one starts at
    // 104 / 2 - 2 = 50 and the left middle one at 44 / 2 - 2 = 20.
    for (auto [x, y] : {std::pair{0, 0},
                        {4, 4},
                        {99, 0},
                        {103, 4},
                        {99, 39},
                        {103, 43},
                        {0, 39},
                        {4, 43},
                        {50, 0},
                        {54, 4},
                        {50, 39},
                        {54, 43},
                        {0, 20},
                        {4, 24},
                        {99, 20},
                        {103, 24}})
        EXPECT_EQ(at(x, y), clBlack) << x << "," << y;
    // Points just outside the squares, plus the body. Column 104 and row 44 belong to the handle
    // but to no square, because the squares end at 103 and 43.
    for (auto [x, y] :
         {std::pair{5, 5}, {50, 20}, {104, 0}, {98, 2}, {0, 44}, {49, 2}, {55, 2}, {2, 19}, {2, 25}})
        EXPECT_EQ(at(x, y), beneath(x, y)) << x << "," << y;
    EXPECT_NE(beneath(50, 20), clWhite); // the button face, not an erased background
}

TEST_F(HandleFixture, EachZoneShowsItsCursorAndDragsItsSides)
{
    struct Case {
        const char* part;
        QPoint grab;
        TCursor cursor;
        TRect after; // handle bounds after a drag by (+6, +4) from (13, 90, 105, 45)
    } cases[] = {
        {"body", {50, 20}, crDrag, Bounds(19, 94, 105, 45)},
        {"top-left", {1, 1}, crSizeNWSE, Bounds(19, 94, 99, 41)},
        {"bottom-right", {104, 44}, crSizeNWSE, Bounds(13, 90, 111, 49)},
        {"top-right", {104, 0}, crSizeNESW, Bounds(13, 94, 111, 41)},
        {"bottom-left", {0, 44}, crSizeNESW, Bounds(19, 90, 99, 49)},
        {"top middle", {52, 2}, crSizeNS, Bounds(13, 94, 105, 41)},
        {"bottom middle", {53, 43}, crSizeNS, Bounds(13, 90, 105, 49)},
        {"left middle", {2, 22}, crSizeWE, Bounds(19, 90, 99, 45)},
        {"right middle", {103, 23}, crSizeWE, Bounds(13, 90, 111, 45)},
    };
    for (const Case& c : cases) {
        // The previous drag changed the button, so each case puts it back and attaches again to
        // start from (13, 90, 105, 45).
        button->SetBounds(15, 92, 100, 40);
        handle->Attach(button);
        Hover(handle, c.grab);
        EXPECT_EQ(handle->Cursor(), c.cursor) << c.part;
        Drag(handle, c.grab, c.grab + QPoint(6, 4));
        EXPECT_EQ(handle->BoundsRect(), c.after) << c.part;
        const TRect& a = c.after;
        // Attaching in reverse: 2 off the left and top, 3 off the right and bottom. After the body
        // drag, (19, 94) to (124, 139) gives the button (21, 96) to (121, 136), still 100 by 40.
        EXPECT_EQ(button->BoundsRect(), Rect(a.Left + 2, a.Top + 2, a.Right - 3, a.Bottom - 3)) << c.part;
    }
}

TEST_F(HandleFixture, BodyDragDrawsAnOutlineAndMovesOnlyAtTheRelease)
{
    handle->Attach(button);
    TRect seenByMouseUp;
    // Records the button's bounds inside the event, which shows that the move is already applied
    // when the handler runs.
    handle->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
        seenByMouseUp = button->BoundsRect();
    };
    const QImage before = Screen();

    Hover(handle, QPoint(50, 20));
    QTest::mousePress(W(handle), Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_TRUE(handle->Dragging());
    QTest::mouseMove(W(handle), QPoint(60, 25));
    // The outline frames the bounds the button will get, (25, 97) to (125, 137) on the panel,
    // by exclusive-or on the screen; nothing has moved yet.
    EXPECT_EQ(handle->OutlineRect(), (TOutlineRect{23, 95, 105, 45}));
    EXPECT_EQ(button->BoundsRect(), Bounds(15, 92, 100, 40));
    EXPECT_EQ(handle->Left(), 13);
    const QImage during = Screen();
    // Exclusive-or inverts the pixel, so drawing the same outline again restores what was there.
    EXPECT_EQ(At(during, 25, 97), At(before, 25, 97) ^ 0xFFFFFF);
    EXPECT_EQ(At(during, 26, 97), At(before, 26, 97)); // dotted: every other pixel

    QTest::mouseRelease(W(handle), Qt::LeftButton, {}, QPoint(60, 25));
    EXPECT_FALSE(handle->Dragging());
    EXPECT_TRUE(handle->OutlineRect().IsZero());
    EXPECT_EQ(handle->BoundsRect(), Bounds(23, 95, 105, 45));
    EXPECT_EQ(button->BoundsRect(), Bounds(25, 97, 100, 40));
    EXPECT_EQ(seenByMouseUp, Bounds(25, 97, 100, 40));
    // The outline is gone from the screen.
    const QImage after = Screen();
    handle->Hide();
    const QImage plain = Screen();
    // Columns 30 to 69 run between the moved handle's corner square (23 to 27) and its middle one
    // (73 to 77), so the visible handle does not disturb the comparison. Rows 97 and 136 are where
    // the outline's top and bottom lay.
    for (int x = 30; x < 70; ++x) {
        EXPECT_EQ(At(after, x, 97), At(plain, x, 97)) << x;
        EXPECT_EQ(At(after, x, 136), At(plain, x, 136)) << x;
    }
}

TEST_F(HandleFixture, ResizingReachesTheMouseUpEventAndStopsAtFivePixels)
{
    handle->Attach(button);
    TRect seenByMouseUp;
    handle->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
        seenByMouseUp = button->BoundsRect();
    };
    Drag(handle, QPoint(104, 44), QPoint(124, 54));
    EXPECT_EQ(seenByMouseUp, Bounds(15, 92, 120, 50));

    // The left side dragged far past the right one: the width stops at 5 while the left follows
    // the pointer, and the button is 0 wide.
    Drag(handle, QPoint(2, 27), QPoint(202, 27));
    // The left side goes to 13 + 200 = 213. The width would be 125 - 200 = -75 and is held at 5,
    // which leaves 5 - 5 = 0 for the button.
    EXPECT_EQ(handle->BoundsRect(), Bounds(213, 90, 5, 55));
    EXPECT_EQ(button->BoundsRect(), Bounds(215, 92, 0, 50));
}

TEST_F(HandleFixture, GridSnapsThePointerAndTheParentEdgeHoldsIt)
{
    handle->SetGridX(8);
    handle->SetGridY(8);
    handle->Attach(button);
    std::vector<int> downX, moveX;
    handle->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int) { downX.push_back(x); };
    handle->OnMouseMove = [&](TObject*, TShiftState, int x, int) { moveX.push_back(x); };
    Hover(handle, QPoint(13, 13));
    QTest::mousePress(W(handle), Qt::LeftButton, {}, QPoint(13, 13));
    // The hover and the press may already have reported moves; only those of the drag itself are
    // wanted.
    moveX.clear();
    QTest::mouseMove(W(handle), QPoint(30, 13));
    QTest::mouseRelease(W(handle), Qt::LeftButton, {}, QPoint(30, 13));
    // Handlers get the snapped position, not the raw one: 13 arrives as 6 and 30 as 22. The
    // pointer went 17 pixels, but the difference is 16, two whole grid steps.
    EXPECT_EQ(downX, std::vector<int>{6});
    EXPECT_EQ(moveX, std::vector<int>{22});
    EXPECT_EQ(handle->BoundsRect(), Bounds(29, 90, 105, 45)); // dx = 16, dy = 0

    // Without a grid, a pointer beyond the panel's right edge (380) counts as lying on it.
    handle->SetSnapToGrid(false);
    int upX = 0;
    handle->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int) { upX = x; };
    Drag(handle, QPoint(50, 20), QPoint(1000, 20));
    EXPECT_EQ(upX, 380 - 29);
    // Only the pointer is held at the edge, not the handle: 29 + 351 - 50 = 330, so its right side
    // ends at 435, beyond the panel.
    EXPECT_EQ(handle->Left(), 29 + (380 - 29) - 50);
    EXPECT_EQ(button->Left(), handle->Left() + 2);
}

TEST_F(HandleFixture, ArrowKeysMoveByOnePixelWithoutTheGrid)
{
    handle->SetSnapToGrid(true);
    handle->Attach(button);
    Key(handle, Qt::Key_Right);
    Key(handle, Qt::Key_Right);
    Key(handle, Qt::Key_Down);
    // Two steps right and one down from (13, 90), although the grid is set to 8.
    EXPECT_EQ(handle->BoundsRect(), Bounds(15, 91, 105, 45));
    Key(handle, Qt::Key_Up);
    Key(handle, Qt::Key_Up);
    Key(handle, Qt::Key_Left);
    EXPECT_EQ(handle->BoundsRect(), Bounds(14, 89, 105, 45));
    EXPECT_EQ(button->BoundsRect(), Bounds(16, 91, 100, 40));
    // The arrows stay with the handle instead of moving the focus.
    EXPECT_EQ(form->ActiveControl(), handle);
}

TEST_F(HandleFixture, ALockedHandleShowsNoDropAndNeitherDragsNorMoves)
{
    handle->Attach(button);
    handle->SetLocked(true);
    Hover(handle, QPoint(104, 44));
    EXPECT_EQ(handle->Cursor(), crNoDrop);
    Drag(handle, QPoint(104, 44), QPoint(130, 60));
    EXPECT_FALSE(handle->Dragging());
    EXPECT_TRUE(handle->OutlineRect().IsZero());
    Key(handle, Qt::Key_Right);
    // The lock also covers bounds set from code, not just mouse and keys.
    handle->SetBounds(0, 0, 50, 50);
    EXPECT_EQ(handle->BoundsRect(), Bounds(13, 90, 105, 45));
    EXPECT_EQ(button->BoundsRect(), Bounds(15, 92, 100, 40));

    // Detaching unlocks, hides and disables it.
    handle->Detach();
    EXPECT_FALSE(handle->Locked());
    EXPECT_FALSE(handle->Visible());
    EXPECT_FALSE(handle->Enabled());
    EXPECT_EQ(handle->Parent(), nullptr);
    EXPECT_EQ(button->BoundsRect(), Bounds(15, 92, 100, 40));
}

TEST_F(HandleFixture, TwoHandlesInOneParentOnlyMoveAndMoveTogether)
{
    TButton* second = AddButton(200, 92, 60, 30);
    auto* other = new TStretchHandle(form);
    handle->SetSecondaryColor(clRed);
    handle->Attach(button);
    other->Attach(second);
    // With two handles in one parent, each shows its own secondary colour: the red set above, and
    // the default grey for the other.
    EXPECT_EQ(handle->CurrentColor(), clRed);
    EXPECT_EQ(other->CurrentColor(), clGray);
    EXPECT_EQ(At(Screen(), 198 + 1, 90 + 1), clGray); // the second handle's top-left square

    // A corner is no resize zone now: dragging it moves, and the other handle follows.
    Hover(handle, QPoint(1, 1));
    EXPECT_EQ(handle->Cursor(), crDrag);
    Drag(handle, QPoint(1, 1), QPoint(11, 6));
    EXPECT_EQ(handle->BoundsRect(), Bounds(23, 95, 105, 45));
    // The second handle began at (198, 90), 65 by 35, and shifts by the same (10, 5) as the
    // dragged one.
    EXPECT_EQ(other->BoundsRect(), Bounds(208, 95, 65, 35));
    EXPECT_EQ(second->BoundsRect(), Bounds(210, 97, 60, 30));
    // The arrow keys move both as well.
    Key(other, Qt::Key_Left);
    // The key goes to the second handle this time, so following works in both directions.
    EXPECT_EQ(other->Left(), 207);
    EXPECT_EQ(handle->Left(), 22);
    EXPECT_EQ(button->Left(), 24);
}

TEST_F(HandleFixture, AFormCannotTakeHandles)
{
    handle->Attach(button);
    try {
        handle->Attach(form);
        FAIL() << "no exception";
    } catch (const EBadChild& e) {
        EXPECT_EQ(e.Message(), "Handles can not be attached to this component");
    }
    // The refused attach leaves the earlier one in place, so the caller can carry on with the
    // button.
    EXPECT_EQ(handle->AttachedControl(), button);
    EXPECT_TRUE(handle->Visible());

    // None detaches.
    handle->Attach(nullptr);
    EXPECT_FALSE(handle->Attached());
    EXPECT_FALSE(handle->Visible());
}

TEST_F(HandleFixture, TheRightButtonNeitherStartsNorEndsADrag)
{
    handle->Attach(button);
    Hover(handle, QPoint(50, 20));
    QTest::mousePress(W(handle), Qt::RightButton, {}, QPoint(50, 20));
    EXPECT_FALSE(handle->Dragging());
    EXPECT_TRUE(handle->OutlineRect().IsZero());
    QTest::mouseRelease(W(handle), Qt::RightButton, {}, QPoint(50, 20));

    QTest::mousePress(W(handle), Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseMove(W(handle), QPoint(58, 24));
    // A right click in the middle of a left drag. The drag goes on, and the handle is still at its
    // old place until the left button comes up.
    QTest::mousePress(W(handle), Qt::RightButton, {}, QPoint(58, 24));
    QTest::mouseRelease(W(handle), Qt::RightButton, {}, QPoint(58, 24));
    EXPECT_TRUE(handle->Dragging());
    EXPECT_EQ(handle->Left(), 13);
    QTest::mouseRelease(W(handle), Qt::LeftButton, {}, QPoint(58, 24));
    EXPECT_FALSE(handle->Dragging());
    // The move from (50, 20) to (58, 24) adds (8, 4) to (13, 90), as if the right click had not
    // happened.
    EXPECT_EQ(handle->BoundsRect(), Bounds(21, 94, 105, 45));
}

TEST_F(HandleFixture, AButtonThatGoesAwayLeavesTheHandleDetached)
{
    handle->Attach(button);
    // The handle has to drop its reference when the control is destroyed, since nothing here calls
    // Detach.
    delete button;
    EXPECT_FALSE(handle->Attached());
    Key(handle, Qt::Key_Right); // moves the handle alone, touches nothing freed
    EXPECT_EQ(handle->Left(), 14);
}

} // namespace
