// Drag and drop between controls, driven with the mouse and keys as a user drives it. While a
// drag lasts the source holds the mouse, so the moves and the release go to the source's widget
// wherever the pointer is, as the window system delivers them to a grabbing window.
#include <gtest/gtest.h>
#include <QCursor>
#include <QTest>
#include <string>
#include <vector>
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "ui_support.h"

namespace {

std::string NameOf(TObject* o)
{
    auto* c = dynamic_cast<TComponent*>(o);
    return o == nullptr ? "none" : c ? c->Name() : "?";
}

const char* StateName(TDragState s)
{
    switch (s) {
    case dsDragEnter:
        return "enter";
    case dsDragMove:
        return "move";
    case dsDragLeave:
        return "leave";
    }
    return "?";
}

struct DragFixture : ::testing::Test {
    void SetUp() override
    {
        App();
        form = NewForm("Form1", 100, 100);
        source = AddBox(form, "Source", 10, 10, 60, 40);
        target = AddBox(form, "Target", 150, 10, 80, 60);
    }
    void TearDown() override
    {
        CancelDrag();
        // Leaves the test's button state clean, with nobody left to hear the release.
        source->OnMouseDown = nullptr;
        source->OnMouseUp = nullptr;
        source->OnClick = nullptr;
        source->OnEndDrag = nullptr;
        QTest::mouseRelease(W(source), Qt::LeftButton);
        delete other;
        delete form;
        QApplication::processEvents();
    }

    TForm* NewForm(const char* name, int x, int y)
    {
        auto* f = new TForm(&App());
        f->SetName(name);
        f->SetBounds(x, y, 300, 200);
        return f;
    }
    TCustomControl* AddBox(TForm* f, const char* name, int left, int top, int width, int height)
    {
        auto* c = new TCustomControl(f);
        c->SetName(name);
        c->SetParent(f);
        c->SetBounds(left, top, width, height);
        return c;
    }
    // Records what a control is asked and what it answers; refuse makes its handler say no.
    void Accepts(TControl* c, bool answer = true)
    {
        c->OnDragOver = [this, answer](TObject* sender, TObject* src, int x, int y, TDragState state,
                                       bool& accept) {
            log.push_back(NameOf(sender) + " " + StateName(state) + " " + std::to_string(x) + "," +
                          std::to_string(y) + (accept ? " (true)" : " (false)") + " from " + NameOf(src));
            accept = answer;
        };
        c->OnDragDrop = [this](TObject* sender, TObject* src, int x, int y) {
            log.push_back(NameOf(sender) + " drop " + std::to_string(x) + "," + std::to_string(y) + " from " +
                          NameOf(src));
        };
    }
    void RecordEnd(TControl* c)
    {
        c->OnEndDrag = [this](TObject* sender, TObject* tgt, int x, int y) {
            log.push_back(NameOf(sender) + " end on " + NameOf(tgt) + " " + std::to_string(x) + "," +
                          std::to_string(y));
        };
    }

    void Show()
    {
        ShowAndWait(form);
        if (other)
            ShowAndWait(other);
    }
    static QPoint Global(TControl* c, int x, int y) { return W(c)->mapToGlobal(QPoint(x, y)); }
    void Press(int x, int y) { QTest::mousePress(W(source), Qt::LeftButton, {}, QPoint(x, y)); }
    void MoveTo(QPoint global) { QTest::mouseMove(W(source), W(source)->mapFromGlobal(global)); }
    void ReleaseAt(QPoint global)
    {
        QTest::mouseRelease(W(source), Qt::LeftButton, {}, W(source)->mapFromGlobal(global));
    }
    static Qt::CursorShape OverrideShape()
    {
        return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BitmapCursor;
    }

    TForm* form = nullptr;
    TForm* other = nullptr;
    TCustomControl* source = nullptr;
    TCustomControl* target = nullptr;
    std::vector<std::string> log;
};

TEST_F(DragFixture, AutomaticDragDropsOnAnAcceptingTarget)
{
    source->SetDragMode(dmAutomatic);
    Accepts(target);
    RecordEnd(source);
    int downs = 0, clicks = 0;
    source->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    source->OnClick = [&](TObject*) { ++clicks; };
    Show();

    Press(5, 5);
    EXPECT_TRUE(source->Dragging());
    EXPECT_TRUE(source->MouseCapture());
    MoveTo(Global(target, 20, 30));
    EXPECT_EQ(Screen->Cursor(), crDrag);
    EXPECT_EQ(OverrideShape(), Qt::DragMoveCursor);
    MoveTo(Global(target, 25, 31));
    ReleaseAt(Global(target, 25, 31));

    std::vector<std::string> want = {
        "Target enter 20,30 (true) from Source",
        "Target move 25,31 (true) from Source",
        "Target leave 25,31 (true) from Source",
        "Target drop 25,31 from Source",
        "Source end on Target 25,31",
    };
    EXPECT_EQ(log, want);
    // The press began the drag instead of reaching the control, and the release ended it.
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(source->Dragging());
    EXPECT_FALSE(source->MouseCapture());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DragFixture, RefusingTargetsTakeNoDrop)
{
    // A handler that answers no, and a control without a handler (it refuses on its own).
    for (bool withHandler : {true, false}) {
        SCOPED_TRACE(withHandler ? "handler refuses" : "no handler");
        log.clear();
        target->OnDragOver = nullptr;
        target->OnDragDrop = nullptr;
        if (withHandler)
            Accepts(target, false);
        else
            target->OnDragDrop = [this](TObject*, TObject*, int, int) { log.push_back("dropped"); };
        source->SetDragMode(dmAutomatic);
        RecordEnd(source);
        Show();

        Press(5, 5);
        MoveTo(Global(target, 10, 10));
        EXPECT_EQ(Screen->Cursor(), crNoDrop);
        EXPECT_EQ(OverrideShape(), Qt::ForbiddenCursor);
        ReleaseAt(Global(target, 10, 10));

        std::vector<std::string> want;
        if (withHandler)
            want = {"Target enter 10,10 (true) from Source", "Target leave 10,10 (true) from Source"};
        want.push_back("Source end on none 0,0");
        EXPECT_EQ(log, want);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(DragFixture, TargetsInAnyWindowAndTheCursorFollowsTheirAnswer)
{
    other = NewForm("Form2", 500, 100);
    auto* far = AddBox(other, "Far", 40, 50, 100, 80);
    Accepts(far);
    Accepts(target, false);
    source->SetDragMode(dmAutomatic);
    source->SetDragCursor(crHandPoint);
    RecordEnd(source);
    Show();

    Press(5, 5);
    MoveTo(Global(form, 120, 150)); // the form's own area: it has no handler
    EXPECT_EQ(OverrideShape(), Qt::ForbiddenCursor);
    MoveTo(Global(target, 3, 4));
    EXPECT_EQ(OverrideShape(), Qt::ForbiddenCursor);
    MoveTo(Global(far, 7, 9));
    EXPECT_EQ(Screen->Cursor(), crHandPoint);
    EXPECT_EQ(OverrideShape(), Qt::PointingHandCursor);
    MoveTo(Global(other, 5, 5)); // off the target, still in its window
    EXPECT_EQ(OverrideShape(), Qt::ForbiddenCursor);
    MoveTo(Global(far, 99, 79));
    ReleaseAt(Global(far, 99, 79));

    // Each is told of the leave in its own coordinates, where the pointer went.
    QPoint left = W(target)->mapFromGlobal(Global(far, 7, 9));
    std::vector<std::string> want = {
        "Target enter 3,4 (true) from Source",
        "Target leave " + std::to_string(left.x()) + "," + std::to_string(left.y()) + " (true) from Source",
        "Far enter 7,9 (true) from Source",
        "Far leave -35,-45 (true) from Source",
        "Far enter 99,79 (true) from Source",
        "Far leave 99,79 (true) from Source",
        "Far drop 99,79 from Source",
        "Source end on Far 99,79",
    };
    EXPECT_EQ(log, want);
}

// A press, then a drag that entered the source itself at `at` and was dropped there.
std::vector<std::string> SelfDrop(const std::string& down, const std::string& at)
{
    return {down, "Source enter " + at + " (true) from Source", "Source leave " + at + " (true) from Source",
            "Source drop " + at + " from Source", "Source end on Source " + at};
}

TEST_F(DragFixture, ManualDragStartsAfterFivePixelsOrAtOnce)
{
    // The source is its own target, so what it is asked shows when the drag started.
    Accepts(source);
    RecordEnd(source);
    bool immediate = false;
    source->OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, int x, int y) {
        log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
        if (button == mbLeft)
            source->BeginDrag(immediate);
    };
    Show();

    Press(10, 10);
    MoveTo(Global(source, 14, 14));
    MoveTo(Global(source, 6, 6));
    EXPECT_TRUE(source->Dragging());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"down 10,10"});
    MoveTo(Global(source, 10, 15));
    EXPECT_EQ(OverrideShape(), Qt::DragMoveCursor);
    ReleaseAt(Global(source, 10, 15));
    EXPECT_EQ(log, SelfDrop("down 10,10", "10,15"));

    // Released before the threshold: nothing was dragged over anything.
    log.clear();
    Press(10, 10);
    MoveTo(Global(source, 13, 8));
    ReleaseAt(Global(source, 13, 8));
    EXPECT_EQ(log, (std::vector<std::string>{"down 10,10", "Source end on none 0,0"}));

    // At once: the control under the mouse is asked at the press.
    log.clear();
    immediate = true;
    Press(20, 12);
    EXPECT_EQ(OverrideShape(), Qt::DragMoveCursor);
    ReleaseAt(Global(source, 20, 12));
    EXPECT_EQ(log, SelfDrop("down 20,12", "20,12"));
}

TEST_F(DragFixture, EscapeCancelsTheDrag)
{
    source->SetDragMode(dmAutomatic);
    Accepts(target);
    RecordEnd(source);
    int keys = 0, ups = 0;
    auto* focused = AddBox(form, "Edit", 10, 120, 60, 20);
    focused->SetTabStop(true);
    focused->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++keys; };
    source->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
    Show();
    focused->SetFocus();

    Press(5, 5);
    MoveTo(Global(target, 30, 20));
    QTest::keyClick(W(focused), Qt::Key_Escape);
    EXPECT_FALSE(source->Dragging());
    EXPECT_FALSE(source->MouseCapture());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    std::vector<std::string> want = {
        "Target enter 30,20 (true) from Source",
        "Target leave 30,20 (true) from Source",
        "Source end on none 0,0",
    };
    EXPECT_EQ(log, want);
    EXPECT_EQ(keys, 0); // the key served the drag only

    // The drag is over: the release is the control's own again, and drops nothing.
    ReleaseAt(Global(target, 30, 20));
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(log.size(), want.size());
    // The key reaches the focused control again.
    QTest::keyClick(W(focused), Qt::Key_Escape);
    EXPECT_EQ(keys, 1);
}

} // namespace
