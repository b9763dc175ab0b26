// The class library core under the offscreen platform, driven as a user drives it.
#include <gtest/gtest.h>
#include <QMouseEvent>
#include <QPointer>
#include <memory>
#include <stdexcept>
#include "platform/graphics/graphics.h"
#include "platform/ui/clock.h"
#include "platform/ui/winapi.h"
#include "support/qtinput.h"
#include "ui_support.h"

namespace {

// A focusable control that records what reaches it and answers the dialog-code query as told.
class Probe : public TCustomControl {
public:
    // Being a tab stop is what lets the Tab and arrow keys of the dialog navigation land on a
    // probe.
    explicit Probe(TComponent* owner) : TCustomControl(owner)
    {
        SetTabStop(true);
        SetBounds(0, 0, 40, 20);
    }
    // Zero asks for no special keys, so the arrows move the focus; DLGC_WANTARROWS keeps them for
    // the control.
    LRESULT dialogCode = 0;
    std::string log;
    bool throwInPaint = false;
    int paints = 0;

protected:
    LRESULT GetDialogCode() override { return dialogCode; }
    // The log is written before the inherited call, because that call may run a handler that frees
    // the control. Nothing of the probe may be touched after it; the same holds for the characters
    // below.
    void KeyDown(Word& key, TShiftState shift) override
    {
        log += "down:" + std::to_string(key) + " ";
        TCustomControl::KeyDown(key, shift);
    }
    void KeyPress(char& key) override
    {
        log += std::string("char:") + key + " ";
        TCustomControl::KeyPress(key);
    }
    void Paint() override
    {
        ++paints;
        if (throwInPaint) {
            // Cleared before the throw, so just one paint fails and the next one draws normally.
            throwInPaint = false;
            throw Exception("paint failed");
        }
        Canvas()->Brush().SetColor(clRed);
        // Only the top left corner is painted; the rest keeps the control's own background, and
        // the pixel test reads one point in each.
        Canvas()->FillRect(Rect(0, 0, 4, 4));
    }
};

struct Fixture : ::testing::Test {
    void SetUp() override
    {
        App();
        form = new TForm(&App());
        form->SetBounds(100, 100, 300, 200);
    }
    void TearDown() override
    {
        // The form owns the probes, so they go with it and a test must not delete them again
        // afterwards.
        delete form;
        // Lets events still queued from the teardown run now and not in the middle of the next
        // test.
        QApplication::processEvents();
    }
    Probe* AddProbe(int left, int top)
    {
        auto* p = new Probe(form);
        p->SetParent(form);
        p->SetBounds(left, top, 40, 20);
        return p;
    }
    TForm* form = nullptr;
};

TEST_F(Fixture, KeyPreviewTabArrowsAndCharacters)
{
    // The order of creation is also the tab order here: a, then b, then arrows.
    Probe* a = AddProbe(10, 10);
    Probe* b = AddProbe(60, 10);
    Probe* arrows = AddProbe(110, 10);
    arrows->dialogCode = DLGC_WANTARROWS;
    std::string formLog;
    form->SetKeyPreview(true);
    form->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
        formLog += "form:" + std::to_string(key) + " ";
        // A key set to zero counts as handled, so the focused control gets neither the key nor a
        // character from it.
        if (key == VK_F2)
            key = 0; // the form takes it
    };
    form->OnKeyPress = [&](TObject*, char& ch) { formLog += std::string("formchar:") + ch + " "; };
    ShowAndWait(form);
    a->SetFocus();
    ASSERT_TRUE(a->Focused());

    QTest::keyClick(W(a), Qt::Key_X);
    // 88 is the key code of X whatever the shift state, while the character is a lower case x
    // because Shift is not held. The form sees both steps before the control does.
    EXPECT_EQ(formLog, "form:88 formchar:x ");
    EXPECT_EQ(a->log, "down:88 char:x ");

    QTest::keyClick(W(a), Qt::Key_F2);
    EXPECT_EQ(a->log, "down:88 char:x "); // swallowed by the form

    QTest::keyClick(W(a), Qt::Key_Tab);
    EXPECT_TRUE(b->Focused());
    // Tab is used up by the focus change and is not passed on to the control that receives the
    // focus.
    EXPECT_EQ(b->log, "");
    QTest::keyClick(W(b), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(a->Focused());
    // With a dialog code of zero, Right and Down both act as a step forward in the tab order, from
    // a to b and then to arrows.
    QTest::keyClick(W(a), Qt::Key_Right);
    EXPECT_TRUE(b->Focused());
    QTest::keyClick(W(b), Qt::Key_Down);
    EXPECT_TRUE(arrows->Focused());

    // The control that asks for arrows gets them and keeps the focus; Tab still moves on.
    QTest::keyClick(W(arrows), Qt::Key_Left);
    EXPECT_TRUE(arrows->Focused());
    // 37 is the code of the left arrow, delivered as an ordinary key because this control asked
    // for it.
    EXPECT_EQ(arrows->log, "down:37 ");
    QTest::keyClick(W(arrows), Qt::Key_Tab);
    // The tab order wraps round: after the last control comes the first.
    EXPECT_TRUE(a->Focused());
}

TEST_F(Fixture, AlignmentInClassLibraryOrder)
{
    form->SetClientWidth(300);
    form->SetClientHeight(200);
    auto make = [&](TAlign align, int l, int t, int w, int h) {
        auto* c = new TCustomControl(form);
        c->SetParent(form);
        c->SetBounds(l, t, w, h);
        c->SetAlign(align);
        return c;
    };
    // Made first, yet it gets only what the others leave, which shows that the kind of alignment
    // counts before the order of creation.
    TControl* client = make(alClient, 0, 0, 10, 10);
    TControl* top1 = make(alTop, 0, 0, 10, 20);
    // The top of 50 ranks this one below the first, whose top is 0; the alignment then moves it up
    // to 20, directly under its neighbour.
    TControl* top2 = make(alTop, 0, 50, 10, 15);
    TControl* bottom = make(alBottom, 0, 0, 10, 25);
    TControl* left = make(alLeft, 0, 0, 30, 10);
    TControl* right = make(alRight, 0, 0, 40, 10);
    EXPECT_EQ(top1->BoundsRect(), Rect(0, 0, 300, 20));
    EXPECT_EQ(top2->BoundsRect(), Rect(0, 20, 300, 35));
    EXPECT_EQ(bottom->BoundsRect(), Rect(0, 175, 300, 200));
    // The tops take 20 + 15 = 35 pixels and the bottom starts at 200 - 25 = 175, so the side
    // controls get the height from 35 to 175 and the client the width from 30 to 300 - 40 = 260.
    EXPECT_EQ(left->BoundsRect(), Rect(0, 35, 30, 175));
    EXPECT_EQ(right->BoundsRect(), Rect(260, 35, 300, 175));
    EXPECT_EQ(client->BoundsRect(), Rect(30, 35, 260, 175));

    form->SetClientWidth(400);
    // The 100 extra pixels go to the client: the right control keeps its width of 40 and only
    // moves.
    EXPECT_EQ(right->BoundsRect(), Rect(360, 35, 400, 175));
    EXPECT_EQ(client->BoundsRect(), Rect(30, 35, 360, 175));
    right->SetVisible(false);
    // A hidden control gives up its place, so the client now reaches the form's edge.
    EXPECT_EQ(client->BoundsRect(), Rect(30, 35, 400, 175));
}

TEST_F(Fixture, GraphicControlsStayBelowWindowedSiblings)
{
    // Created before the graphic controls, so plain creation order would have put it at the
    // bottom.
    Probe* windowed = AddProbe(0, 0);
    auto* g1 = new TGraphicControl(form);
    g1->SetParent(form);
    auto* g2 = new TGraphicControl(form);
    g2->SetParent(form);
    // Bringing a graphic control to the front raises it among its own kind only, never over a
    // windowed sibling.
    g2->BringToFront();
    // Qt keeps the child widgets of a parent in stacking order, the lowest first, so a smaller
    // index means further below.
    QObjectList order = W(form)->children();
    auto index = [&](TControl* c) { return order.indexOf(W(c)); };
    EXPECT_LT(index(g1), index(g2));
    EXPECT_LT(index(g2), index(windowed));
}

TEST_F(Fixture, MouseStepsClickAndPaintReachTheControl)
{
    Probe* p = AddProbe(20, 20);
    std::string log;
    p->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        log += "down" + std::to_string(b) + (s & ssLeft ? "L" : "") + "@" + std::to_string(x) + "," +
               std::to_string(y) + " ";
    };
    p->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
        log += "up" + std::to_string(b) + "@" + std::to_string(x) + "," + std::to_string(y) + " ";
    };
    p->OnClick = [&](TObject*) { log += "click "; };
    ShowAndWait(form);
    QTest::mouseClick(W(p), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    QTest::mouseClick(W(p), Qt::RightButton, Qt::NoModifier, QPoint(7, 8));
    // Button 0 is the left one and 1 the right. The click follows the release, and the right
    // button produces none.
    EXPECT_EQ(log, "down0L@5,6 up0@5,6 click down1@7,8 up1@7,8 ");
    EXPECT_TRUE(p->Focused());

    // A disabled control takes neither mouse nor keys.
    p->SetEnabled(false);
    log.clear();
    p->log.clear();
    QTest::mouseClick(W(p), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    QTest::keyClick(W(p), Qt::Key_A);
    EXPECT_EQ(log, "");
    EXPECT_EQ(p->log, "");
    p->SetEnabled(true);

    // The paint drew through the canvas into the back buffer that the widget shows.
    QImage shot = W(p)->grab().toImage();
    EXPECT_GT(p->paints, 0);
    // Qt's pixels carry red in the high byte, the reverse of the library's colours, so clRed reads
    // as 0xFF0000.
    EXPECT_EQ(shot.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    // The button face is a system colour, so it is resolved to a real one first and then turned
    // into Qt's byte order.
    EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, static_cast<unsigned>(ColorToPixel(ColorToRGB(clBtnFace))));
}

// A control freed by a handler of one of its own events: nothing touches it afterwards, neither
// its widget (which goes once the event is done) nor the rest of the event's steps, and the form
// goes on taking input.
TEST_F(Fixture, ControlFreedByItsOwnEventIsNotTouchedAfterwards)
{
    // The order matters: everything up to ByClick is driven by the mouse, the rest by the
    // keyboard, and the comparisons below rely on that.
    enum Way { ByMouseDown, ByMouseUp, ByClick, ByKeyDown, ByKeyPress, ByKeyPreview };
    ShowAndWait(form);
    Probe* survivor = AddProbe(100, 60);
    for (Way way : {ByMouseDown, ByMouseUp, ByClick, ByKeyDown, ByKeyPress, ByKeyPreview}) {
        SCOPED_TRACE(way);
        // Each round needs a fresh probe, since the round before has freed its own.
        Probe* p = AddProbe(10, 10);
        p->Show();
        p->SetFocus();
        bool freed = false;
        // The flag is set before the delete, so a handler that runs twice cannot free the control
        // twice. For a handler stored in the probe, the delete also destroys the function that is
        // running, so no step may come after it.
        auto free = [&] {
            if (!freed) {
                freed = true;
                delete p;
            }
        };
        // Preview is on only for the last case, in which the form's handler frees the control
        // before the key has reached it.
        form->SetKeyPreview(way == ByKeyPreview);
        form->OnKeyDown = [&](TObject*, Word&, TShiftState) {
            if (way == ByKeyPreview)
                free();
        };
        p->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
            if (way == ByMouseDown)
                free();
        };
        p->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
            if (way == ByMouseUp)
                free();
        };
        p->OnClick = [&](TObject*) {
            if (way == ByClick)
                free();
        };
        p->OnKeyDown = [&](TObject*, Word&, TShiftState) {
            if (way == ByKeyDown)
                free();
        };
        p->OnKeyPress = [&](TObject*, char&) {
            if (way == ByKeyPress)
                free();
        };
        QWidget* w = W(p);
        // The widget is fetched while the probe still exists, and the guarded pointer turns null
        // by itself once Qt deletes the widget.
        QPointer<QWidget> widget = w;
        // Press and release as separate events, the release only to a widget that is still there.
        if (way <= ByClick)
            QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        else
            QTest::keyPress(w, Qt::Key_X);
        if (widget && way <= ByClick)
            QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        else if (widget)
            QTest::keyRelease(w, Qt::Key_X);
        ASSERT_TRUE(freed);
        // The link from widget to control is cut at once, even though the widget may still be
        // waiting for its own deletion.
        EXPECT_EQ(FindControlOfWidget(w), nullptr);
        // Qt holds deferred deletions back for a running event loop; there is none at this point,
        // so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(widget.isNull()) << "the widget goes once its event is done";
        // The form outlives the round, but this handler refers to locals of the round and must not
        // be called once they are gone.
        form->OnKeyDown = nullptr;
    }
    // Only the survivor is left: each freed probe has also taken itself off the form's list.
    EXPECT_EQ(form->ControlCount(), 1);
    survivor->SetFocus();
    QTest::keyClick(W(survivor), Qt::Key_Y);
    EXPECT_EQ(survivor->log, "down:89 char:y ");
}

TEST_F(Fixture, HookSeesMouseAndPaintMessagesUntilRemoved)
{
    Probe* p = AddProbe(20, 20);
    ShowAndWait(form);
    // The hook is a plain function pointer, so its lambda cannot capture anything and shares its
    // data through statics. They keep their values between runs, which is why the list is cleared
    // before use.
    static std::vector<MSG> seen;
    static HHOOK hook;
    static TRect updateDuringHook;
    seen.clear();
    hook = SetWindowsHookEx(WH_GETMESSAGE, [](int code, WPARAM w, LPARAM l) -> LRESULT {
        auto* m = reinterpret_cast<MSG*>(l);
        if (code == HC_ACTION) {
            seen.push_back(*m);
            if (m->message == WM_PAINT)
                GetUpdateRect(m->hwnd, &updateDuringHook, false);
        }
        // Passing the call on lets other hooks in the chain see the message too.
        return CallNextHookEx(hook, code, w, l);
    });
    QTest::mousePress(W(p), Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
    QTest::mouseRelease(W(p), Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
    p->InvalidateRect(Rect(1, 2, 11, 12));
    QApplication::processEvents();
    ASSERT_TRUE(UnhookWindowsHookEx(hook));

    // Returns the latest match for this control. The pointer goes into the recorded list, so it is
    // good only while nothing more is added, which the removed hook ensures.
    auto find = [&](UINT msg) -> const MSG* {
        const MSG* last = nullptr;
        for (const MSG& m : seen)
            if (m.message == msg && m.hwnd == p)
                last = &m;
        return last;
    };
    const MSG* down = find(WM_LBUTTONDOWN);
    ASSERT_NE(down, nullptr);
    // The position is packed into one value, x in the low word and y in the high word.
    EXPECT_EQ(LoWordSigned(down->lParam), 3);
    EXPECT_EQ(HiWordSigned(down->lParam), 4);
    EXPECT_NE(find(WM_LBUTTONUP), nullptr);
    const MSG* paint = find(WM_PAINT);
    ASSERT_NE(paint, nullptr);
    // The area asked for by the invalidation arrives unchanged, not widened to the whole control,
    // and the query made during the hook agrees with it.
    EXPECT_EQ(paint->updateRect, Rect(1, 2, 11, 12));
    EXPECT_EQ(updateDuringHook, paint->updateRect);

    size_t count = seen.size();
    QTest::mouseClick(W(p), Qt::LeftButton);
    EXPECT_EQ(seen.size(), count);
    // Removing a hook a second time reports failure.
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
}

TEST_F(Fixture, ErrorHandlerShowsTheMessageAndGoesOn)
{
    Probe* p = AddProbe(20, 20);
    ShowAndWait(form);

    std::string text;
    p->OnClick = [](TObject*) { throw Exception("click failed"); };
    // The answer has to be arranged beforehand, because the box is modal and the click below does
    // not return until it is closed.
    AnswerNextMessageBox(&text);
    QTest::mouseClick(W(p), Qt::LeftButton);
    EXPECT_EQ(text, "click failed");

    // A paint that fails shows its box once the paint is over.
    text.clear();
    p->throwInPaint = true;
    AnswerNextMessageBox(&text);
    p->Invalidate();
    // The box comes up later, from the event loop, so the test has to wait for its text and cannot
    // read it straight after the invalidation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text.empty(); }, 2000));
    EXPECT_EQ(text, "paint failed");

    auto* timer = new TTimer(form);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) {
        ++ticks;
        // Stopped before the throw; otherwise the timer could fire again while the box is open and
        // the count would pass 1.
        timer->SetEnabled(false);
        // A standard exception, not the library's own, to show that both kinds end in the same
        // box.
        throw std::runtime_error("tick failed");
    };
    text.clear();
    AnswerNextMessageBox(&text);
    timer->SetInterval(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text.empty(); }, 2000));
    EXPECT_EQ(text, "tick failed");
    EXPECT_EQ(ticks, 1);

    // The program goes on: the control still paints and takes clicks.
    int clicks = 0;
    p->OnClick = [&](TObject*) { ++clicks; };
    QTest::mouseClick(W(p), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Fixture, ModalFormDisablesTheOthers)
{
    ShowAndWait(form);
    auto* dialog = new TForm(&App());
    bool mainEnabledDuring = true;
    // Queued before the form is shown, since ShowModal returns only when the dialog is finished.
    WhenModal([&] {
        // Checks the control's own state and that of its window: the result is false only if both
        // are disabled.
        mainEnabledDuring = form->Enabled() || reinterpret_cast<QWidget*>(form->Frame())->isEnabled();
        EXPECT_EQ(QApplication::activeModalWidget(), reinterpret_cast<QWidget*>(dialog->Frame()));
        dialog->SetModalResult(mrOk);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_FALSE(mainEnabledDuring);
    EXPECT_TRUE(form->Enabled());
    // Ending the modal state hides the dialog without freeing it, so it can be shown a second time
    // below.
    EXPECT_FALSE(dialog->Visible());
    // The window active before the modal one is active again, and keys reach it.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), reinterpret_cast<QWidget*>(form->Frame()));
    EXPECT_TRUE(form->Active());

    // Closing the modal form answers mrCancel; OnClose may refuse once.
    int refusals = 1;
    dialog->OnClose = [&](TObject*, TCloseAction& a) {
        // The first close finds 1 and refuses, leaving 0; the second finds 0, keeps the default
        // action and lets the dialog go.
        if (refusals-- > 0)
            a = caNone;
    };
    WhenModal([&] {
        dialog->Close();
        // The second attempt comes from a timer, so it can run only if the modal loop survived the
        // refused close.
        QTimer::singleShot(20, [&] { dialog->Close(); });
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    delete dialog;
}

// A form closed with caFree goes once the current event is done, and only once: closed twice, or
// freed by its owner before the event loop comes round, it is not deleted again.
TEST(FormRelease, FreedOnceWhenClosedTwiceOrFreedFirst)
{
    App();
    int destroyed = 0;
    auto* twice = new TForm(&App());
    twice->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    twice->OnDestroy = [&](TObject*) { ++destroyed; };
    twice->Close();
    twice->Close();
    // Closing with caFree only schedules the deletion, so the caller can still use the form, as
    // the second Close does.
    EXPECT_EQ(destroyed, 0);
    QApplication::processEvents();
    // A second round gives a deletion queued twice the chance to show itself as a count of 2.
    QApplication::processEvents();
    EXPECT_EQ(destroyed, 1);

    auto* owner = new TComponent(nullptr);
    auto* early = new TForm(owner);
    early->OnDestroy = [&](TObject*) { ++destroyed; };
    early->Release();
    // The owner frees the form while its release is still pending; the pending release must then
    // find nothing left to delete.
    delete owner;
    QApplication::processEvents();
    EXPECT_EQ(destroyed, 2);
}

// A form of the program's kind: its destroy handler is a method of its own that reads its own
// fields, which must still be there when the handler runs, however the form is freed.
class FormWithFields : public TForm {
public:
    FormWithFields(TComponent* owner, std::vector<std::string>& seen) : TForm(owner), seen_(seen)
    {
        // The handler lives in the base class but reads fields of this one. C++ destroys those
        // fields before the base destructor runs, so the handler has to be called earlier than
        // that.
        OnDestroy = [this](TObject*) { FormDestroy(); };
    }
    void FormDestroy() { seen_.push_back(names_.front()); }

private:
    // Forty characters are too long for the storage strings usually keep within themselves, so the
    // text lies in separate memory that is released with the field.
    std::vector<std::string> names_{std::string(40, 'n')};
    // Belongs to the test and must outlive the form, because the destroy handler writes to it.
    std::vector<std::string>& seen_;
};

TEST(FormDestroy, HandlerSeesTheWholeFormHoweverItIsFreed)
{
    App();
    std::vector<std::string> seen;
    auto* owner = new TComponent(nullptr);
    new FormWithFields(owner, seen);
    delete owner; // by its owner
    (new FormWithFields(&App(), seen))->Free();
    auto* closed = new FormWithFields(&App(), seen);
    closed->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    closed->Close(); // released
    QApplication::processEvents();
    // One full entry for each of the three ways: a missing call, a double call or a damaged string
    // would all break the comparison.
    EXPECT_EQ(seen, std::vector<std::string>(3, std::string(40, 'n')));
}

// A hint window that records its activations.
class RecordingHint : public THintWindow {
public:
    explicit RecordingHint(TComponent* owner) : THintWindow(owner) { ++created; }
    ~RecordingHint() override { ++destroyed; }
    void ActivateHint(TRect rect, const std::string& hint) override
    {
        activations.push_back(hint);
        THintWindow::ActivateHint(rect, hint);
    }
    // Static, because the application creates and destroys the window itself and a test has no
    // instance to ask. The counters keep growing through the process, so tests compare with an
    // earlier value.
    static inline int created = 0;
    static inline int destroyed = 0;
    static inline std::vector<std::string> activations;
};

TEST_F(Fixture, HintsAfterThePauseWhileTheSwitchIsOn)
{
    Probe* withHint = AddProbe(10, 10);
    Probe* plain = AddProbe(100, 10);
    withHint->SetHint("Converts the image");
    form->SetShowHint(true);
    // The application's hint settings are the process's: put back however the test ends.
    struct HintSettings {
        // The current settings are captured as this object is built, so it must stand before the
        // first change below.
        int pause = App().HintPause();
        bool show = App().ShowHint();
        ~HintSettings()
        {
            // Switched off first, so that a window of the test's class is gone before the class
            // and the pause are put back; the original switch comes last.
            App().SetShowHint(false);
            App().SetHintWindowClass(nullptr);
            App().SetHintPause(pause);
            App().SetShowHint(show);
        }
    } restore;
    // The class must be chosen before the switch goes on, because that is the moment the hint
    // window is created.
    App().SetHintWindowClass(HintWindowClassOf<RecordingHint>());
    App().SetHintPause(30);
    RecordingHint::activations.clear();
    int created = RecordingHint::created;
    App().SetShowHint(true);
    ASSERT_EQ(RecordingHint::created, created + 1);
    THintWindow* hw = App().HintWindow();
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(hw->Color(), 0x0080FFFF);
    ShowAndWait(form);
    // From here on time moves only when the test advances it, so the pause can be checked to the
    // millisecond: nothing after 29, the hint after 30.
    TManualClock clock;

    MoveMouse(W(withHint), QPoint(5, 5));
    clock.Advance(29);
    EXPECT_TRUE(RecordingHint::activations.empty()); // not before the pause
    clock.Advance(1);
    ASSERT_EQ(RecordingHint::activations.size(), 1u);
    EXPECT_EQ(RecordingHint::activations[0], "Converts the image");
    EXPECT_TRUE(W(hw)->isVisible());

    // Moving onto a control without a hint hides it; nothing shows there.
    MoveMouse(W(plain), QPoint(5, 5));
    EXPECT_FALSE(W(hw)->isVisible());
    // Well past the pause of 30, so a hint wrongly scheduled for the plain control would have
    // appeared by now.
    clock.Advance(80);
    EXPECT_EQ(RecordingHint::activations.size(), 1u);

    // Back on the hinted control, then the switch goes off: the window is destroyed.
    MoveMouse(W(withHint), QPoint(6, 6));
    clock.Advance(30);
    EXPECT_EQ(RecordingHint::activations.size(), 2u);
    int destroyed = RecordingHint::destroyed;
    App().SetShowHint(false);
    EXPECT_EQ(RecordingHint::destroyed, destroyed + 1);
    EXPECT_EQ(App().HintWindow(), nullptr);
    MoveMouse(W(plain), QPoint(5, 5));
    MoveMouse(W(withHint), QPoint(5, 5));
    clock.Advance(80);
    EXPECT_EQ(RecordingHint::activations.size(), 2u);
}

TEST_F(Fixture, SeeThroughWindowStartsWithTheScreenUnderIt)
{
    form->SetColor(clRed);
    ShowAndWait(form);
    // Painted at once, so the red is really on the screen when the other window takes over what
    // lies under it.
    W(form)->repaint();
    // Neither erases nor paints, so its canvas still holds what the window started with. The
    // result of 1 reports the erasing as done and keeps the default step from filling the
    // background.
    class Shade : public THintWindow {
    public:
        using THintWindow::THintWindow;
        void WndProc(TMessage& m) override
        {
            if (m.Msg == WM_ERASEBKGND) {
                m.Result = 1;
                return;
            }
            THintWindow::WndProc(m);
        }

    protected:
        void Paint() override {}
    };
    auto* shade = new Shade(form);
    // Half over the form (red), half over the desktop.
    shade->SetBounds(form->Left() + form->Width() - 10, form->Top() + 10, 20, 10);
    ShowWindow(shade, SW_SHOWNOACTIVATE);
    TCanvas* c = shade->Canvas();
    EXPECT_EQ(c->Pixel(2, 2), clRed);
    // Beside the form lies the desktop: our fixed colour offscreen, the real root window on X11.
    if (QGuiApplication::platformName() == "offscreen")
        EXPECT_EQ(c->Pixel(15, 2), DesktopColor);
    else
        EXPECT_NE(c->Pixel(15, 2), clRed);
    delete shade;
}

TEST_F(Fixture, ScreenContextDrawsXorOutlineOnAnOverlay)
{
    form->SetColor(clWhite);
    ShowAndWait(form);
    W(form)->repaint();
    HDC dc = GetDC(nullptr);
    const TPoint o = form->ClientOrigin(); // inside the frame
    TRect r = Rect(o.X + 10, o.Y + 10, o.X + 50, o.Y + 30);
    // Exclusive-or drawing turns white (0xFFFFFF) into black (0), and the same outline drawn again
    // turns it back, so erasing needs exactly the same rectangle.
    ScreenCanvas(dc)->DrawFocusRect(r);
    ReleaseDC(nullptr, dc);
    QWidget* frame = reinterpret_cast<QWidget*>(form->Frame());
    QImage shot = frame->grab().toImage();
    EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, 0x000000u); // white inverted
    // A point inside the rectangle stays white, as only the outline is drawn.
    EXPECT_EQ(shot.pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
    dc = GetDC(nullptr);
    ScreenCanvas(dc)->DrawFocusRect(r);
    ReleaseDC(nullptr, dc);
    shot = frame->grab().toImage();
    EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu); // removed again
}

TEST(WindowingServices, MetricsEntryPointsAndHintLook)
{
    App();
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), Screen->Width());
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
    EXPECT_EQ(Screen->PixelsPerInch(), 96);

    HMODULE kernel = LoadLibrary("krnl386.exe");
    HMODULE user = LoadLibrary("user.exe");
    ASSERT_NE(kernel, nullptr);
    ASSERT_NE(user, nullptr);
    // The lookup returns a pointer without a usable signature, so it must be cast to the right one
    // before the call; an unknown name gives null.
    auto query = reinterpret_cast<RegQueryValueExProc>(GetProcAddress(kernel, "RegQueryValueEx"));
    ASSERT_NE(query, nullptr);
    EXPECT_NE(GetProcAddress(user, "SetWindowRgn"), nullptr);
    EXPECT_EQ(GetProcAddress(user, "NoSuchCall"), nullptr);
    EXPECT_EQ(LoadLibrary("gdi.exe"), nullptr);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Control Panel\\Desktop\\WindowMetrics", &key), ERROR_SUCCESS);
    uint8_t record[50] = {};
    // Works both ways: it goes in as the room in the buffer and comes back as the bytes written.
    uint32_t size = sizeof record;
    ASSERT_EQ(query(key, "StatusFont", nullptr, nullptr, record, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 50u);
    TLogFont log = TLogFont::FromRecord(record, size);
    // A negative height in a font record means the height of the characters, not of the whole line
    // cell.
    EXPECT_LT(log.lfHeight, 0);
    EXPECT_FALSE(log.FaceName().empty());
    // Less room than the 50 bytes of the value, so the query must report that more data is
    // waiting.
    uint32_t small = 10;
    EXPECT_EQ(query(key, "StatusFont", nullptr, nullptr, record, &small), ERROR_MORE_DATA);
    EXPECT_NE(query(key, "Other", nullptr, nullptr, record, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_NE(RegOpenKey(HKEY_CURRENT_USER, "Software\\Other", &key), ERROR_SUCCESS);
}

// The screen cursor overrides every control's while it is set and leaves nothing behind when it
// goes back to crDefault, however often it changed in between.
TEST_F(Fixture, ScreenCursorOverridesTheControlsUntilDefault)
{
    Probe* p = AddProbe(10, 10);
    p->SetCursor(crIBeam);
    EXPECT_EQ(W(p)->cursor().shape(), Qt::IBeamCursor);
    // The shapes are changed one after another without going back to the default, which would
    // leave a stack of overrides behind if each change added one.
    const std::pair<TCursor, Qt::CursorShape> cases[] = {
        {crHourGlass, Qt::WaitCursor},     {crDrag, Qt::DragMoveCursor},  {crNoDrop, Qt::ForbiddenCursor},
        {crSizeNESW, Qt::SizeBDiagCursor}, {crSizeNS, Qt::SizeVerCursor}, {crSizeNWSE, Qt::SizeFDiagCursor},
        {crSizeWE, Qt::SizeHorCursor},
    };
    for (const auto& [cursor, shape] : cases) {
        Screen->SetCursor(cursor);
        EXPECT_EQ(Screen->Cursor(), cursor);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), shape) << cursor;
    }
    Screen->SetCursor(crDefault);
    // Qt keeps override cursors on a stack, so a null here proves that one return to the default
    // removed everything.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The control's own cursor was only covered, never changed.
    EXPECT_EQ(W(p)->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(Fixture, WindowRegionAndTopmostPlacement)
{
    auto* hint = new THintWindow(form);
    hint->SetBounds(10, 10, 40, 30);
    // With SWP_NOSIZE the two zeros are ignored and the size of 40 by 30 stays, so the window ends
    // at (20 + 40, 30 + 30) = (60, 60).
    SetWindowPos(hint, HWND_TOPMOST, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    EXPECT_TRUE(IsWindowTopmost(hint));
    EXPECT_EQ(hint->BoundsRect(), Rect(20, 30, 60, 60));
    EXPECT_TRUE(W(hint)->isVisible());
    EXPECT_FALSE(W(hint)->isActiveWindow());
    // The region is handed over to the window and not deleted here. It limits both the reported
    // region and the widget's real mask.
    SetWindowRgn(hint, new TRegion(Rect(0, 0, 10, 10)), true);
    TRegion got;
    ASSERT_TRUE(GetWindowRgn(hint, &got));
    EXPECT_TRUE(got.Contains(5, 5));
    EXPECT_FALSE(got.Contains(15, 5));
    EXPECT_TRUE(W(hint)->mask().contains(QPoint(5, 5)));
    // A null region removes the limit, after which the query has nothing to report.
    SetWindowRgn(hint, nullptr, true);
    EXPECT_FALSE(GetWindowRgn(hint, nullptr));
    delete hint;
}

} // namespace

TEST(WindowingServices, ScaleFactorsRoundToWholeNumbers)
{
    // Halves round up (1.5 gives 2), the result never drops below 1 (0.2 gives 1), and text that
    // is not a number comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "1"},    {"2", "2"},   {"1.5", "2"}, {"1.25", "1"},
        {"2.75", "3"}, {"0.5", "1"}, {"0.2", "1"}, {"x", "x"},
    };
    for (const auto& [given, whole] : cases)
        EXPECT_EQ(WholeScaleFactor(given), whole) << given;
}
