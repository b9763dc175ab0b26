// Balloon hints through the application's real hint machinery: a form with a hinted panel, the
// mouse moved and pressed as a user does, the balloon placed, flipped, watched and taken away.
#include <gtest/gtest.h>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include "help/balloon.h"
#include "help/balloonsup.h"
#include "platform/graphics/graphics.h"
#include "platform/ui/clock.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/formreader.h"
#include "platform/ui/forms.h"
#include "platform/ui/widget_p.h"
#include "platform/ui/winapi.h"
#include "support/qtinput.h"
#include "support/testutil.h"

namespace {

// The result of new is dropped and the global is dereferenced, so this relies on the constructor
// storing the object in Application. Nothing here deletes it: hint settings left by one test are
// still there for the next.
TApplication& App()
{
    // One application object for the whole test program, whoever makes it first.
    if (!Application)
        new TApplication();
    return *Application;
}

// Gives the Qt widget behind a control, for the simulated mouse calls; points passed along with it
// are relative to that widget.
QWidget* W(TControl* c)
{
    return c->Widget();
}

const char* const PanelHint = "Converts the image";

// Builds a fresh form with one hinted and one unhinted panel for each test. The panels and the
// balloon hint are created with the form as owner, and TearDown deletes only the form.
struct HintFixture : ::testing::Test {
    TForm* form = nullptr;
    TPanel* panel = nullptr;
    TPanel* other = nullptr;
    TBalloonHint* balloonHint = nullptr;

    void SetUp() override
    {
        // Hints stay off while the form is built, so that the switch-on further down creates a new
        // hint window.
        App().SetShowHint(false);
        App().SetHintPause(20);
        App().SetHintHidePause(0);
        form = new TForm(&App());
        // Without a border, client and screen coordinates differ by exactly the form's position.
        // The tests count on this: the panel at (20, 200) starts at screen (120, 300).
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        form->SetShowHint(true);
        panel = AddPanel(20, 200, PanelHint);
        other = AddPanel(250, 20, "");
        balloonHint = new TBalloonHint(form);
        balloonHint->SetShape(bsRectangle);
        // Must come after the balloon hint is made: switching hints on creates the application's
        // hint window, and the tests expect it to be a balloon from the start.
        App().SetShowHint(true);
        form->Show();
        (void)QTest::qWaitForWindowExposed(reinterpret_cast<QWidget*>(form->Frame()));
        // The pointer rests on the control without a hint: crossings left over from the last
        // test's windows are delivered by now and start no hint.
        MoveMouse(W(other), QPoint(60, 40));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Goes before the delete: the balloon window points at settings held by the form's balloon
        // hint, and switching hints off removes that window while they still exist.
        App().SetShowHint(false);
        delete form;
        App().SetHintHidePause(2500);
    }
    TPanel* AddPanel(int x, int y, const std::string& hint)
    {
        auto* p = new TPanel(form);
        p->SetParent(form);
        p->SetBounds(x, y, 100, 50);
        p->SetHint(hint);
        return p;
    }
    // Null both when there is no hint window and when it is a plain one. A test that needs to tell
    // these apart checks HintWindow() as well.
    TBalloonHintWindow* Balloon() const { return dynamic_cast<TBalloonHintWindow*>(App().HintWindow()); }
    // True for a plain hint window as well as for a balloon, so it also serves when the balloon
    // hint is inactive.
    bool Shown() const { return App().HintWindow() && IsWindowVisible(App().HintWindow()); }
    // Rests the mouse on the panel until the hint is due.
    bool RestOnPanel(QPoint at = QPoint(10, 10))
    {
        // From elsewhere, so that the move is a move even where the last test left the mouse.
        MoveMouse(W(other), QPoint(40, 40));
        MoveMouse(W(panel), at);
        // Runs the event loop until the hint shows, giving up after two seconds. The result is
        // false on a timeout, so callers assert it before looking at the balloon.
        return QTest::qWaitFor([this] { return Shown(); }, 2000);
    }
};

TEST_F(HintFixture, EveryHintShowsAsABalloonWithItsTipAtTheCursor)
{
    TBalloonHintWindow* balloon = Balloon();
    ASSERT_NE(balloon, nullptr);
    // Compares addresses: the window reads the component's own settings, so a later setter call on
    // the component reaches the next showing without a new window.
    EXPECT_EQ(balloon->Settings, &balloonHint->Settings());
    ASSERT_TRUE(RestOnPanel());
    EXPECT_EQ(balloon->Caption(), PanelHint);
    EXPECT_EQ(balloon->CurPosition, bpAboveRight);
    // Above right: the bottom-left corner at the cursor (panel 10, 10 is screen 130, 310).
    EXPECT_EQ(balloon->Left(), 130);
    EXPECT_EQ(balloon->Top() + balloon->Height(), 310);
    EXPECT_TRUE(IsWindowTopmost(balloon));
    // Showing a hint must not take activation away from the window the user is working in.
    EXPECT_FALSE(W(balloon)->isActiveWindow());
    EXPECT_EQ(WatchedHintWindow, balloon);
    EXPECT_NE(HintWatchHook, nullptr);
}

// Places the cursor at the screen's middle and near its edges and checks that each axis flips by
// itself. With the cursor 5 pixels from the bottom and right, a wanted below-right ends up
// above-left.
TEST_F(HintFixture, PositionFlipsAtTheScreenEdges)
{
    TBalloonHintWindow* balloon = Balloon();
    ASSERT_NE(balloon, nullptr);
    const int sw = Screen->Width(), sh = Screen->Height();
    struct Case {
        const char* what;
        TBalloonPosition wanted;
        TPoint cursor;
        TBalloonPosition shown;
    };
    const Case cases[] = {
        {"room everywhere", bpBelowLeft, Point(sw / 2, sh / 2), bpBelowLeft},
        {"near the bottom", bpBelowRight, Point(sw / 2, sh - 5), bpAboveRight},
        {"near the right edge", bpAboveRight, Point(sw - 5, sh / 2), bpAboveLeft},
        {"near the bottom-right corner", bpBelowRight, Point(sw - 5, sh - 5), bpAboveLeft},
        {"near the top-left corner", bpAboveLeft, Point(5, 5), bpBelowRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        balloonHint->SetPosition(c.wanted);
        SetCursorPos(c.cursor.X, c.cursor.Y);
        // The rectangle passed is empty, yet the balloon is expected at the cursor: position comes
        // from SetCursorPos and the settings, not from this argument.
        balloon->ActivateHint(Rect(0, 0, 0, 0), PanelHint);
        EXPECT_EQ(balloon->CurPosition, c.shown);
        // The size is taken from the shown window, so the expected rectangle holds whatever font
        // the text was measured with.
        const int w = balloon->Width(), h = balloon->Height();
        TRect expected;
        switch (c.shown) {
        case bpAboveLeft:
            expected = Rect(c.cursor.X - w, c.cursor.Y - h, c.cursor.X, c.cursor.Y);
            break;
        case bpAboveRight:
            expected = Rect(c.cursor.X, c.cursor.Y - h, c.cursor.X + w, c.cursor.Y);
            break;
        case bpBelowLeft:
            expected = Rect(c.cursor.X - w, c.cursor.Y, c.cursor.X, c.cursor.Y + h);
            break;
        case bpBelowRight:
            // The one placement that starts a pixel away from the cursor: for a cursor at (5, 5)
            // the left-top is (6, 6). The other three put a corner of the rectangle on the cursor
            // itself.
            expected = Rect(c.cursor.X + 1, c.cursor.Y + 1, c.cursor.X + 1 + w, c.cursor.Y + 1 + h);
            break;
        }
        EXPECT_EQ(balloon->BoundsRect(), expected);
        EXPECT_TRUE(IsWindowVisible(balloon));
        // Ends the showing, so the next case starts without a visible balloon or a hook.
        balloon->ReleaseHandle();
        EXPECT_FALSE(HooksInstalled());
    }
    // Activated again while shown and watched: still exactly one hook, removed at hiding.
    balloon->ActivateHint(Rect(0, 0, 0, 0), PanelHint);
    balloon->ActivateHint(Rect(0, 0, 0, 0), PanelHint);
    balloon->ReleaseHandle();
    EXPECT_FALSE(HooksInstalled());
}

TEST_F(HintFixture, NoBalloonWhileAButtonIsHeldWithNoShowMouseDown)
{
    for (TBalloonOperation op : {boNoShowMouseDown, boDefault}) {
        SCOPED_TRACE(op == boDefault ? "default" : "no show mouse down");
        balloonHint->SetOperation(op);
        // The button stays down through the moves below and is released only at the end of the
        // pass.
        QTest::mousePress(W(panel), Qt::LeftButton, {}, QPoint(5, 5));
        // A negative key state means the button is down; without that the rest of the pass would
        // prove nothing.
        ASSERT_LT(GetKeyState(VK_LBUTTON), 0);
        // Time is driven by hand from here to the end of the pass, so the absence of a hint is
        // checked without waiting in real time.
        TManualClock clock;
        // Leaving for the other panel and coming back makes the pointer enter the hinted panel
        // anew, which starts the hint.
        MoveMouse(W(other), QPoint(5, 5));
        MoveMouse(W(panel), QPoint(8, 8));
        // Well past the 20 set as the hint pause in SetUp, so a hint that is allowed has come due.
        clock.Advance(150);
        if (op == boDefault) {
            EXPECT_TRUE(Shown());
            EXPECT_EQ(App().Hint(), PanelHint);
        } else {
            EXPECT_FALSE(Shown());
            EXPECT_EQ(App().Hint(), ""); // the application's hint state was cancelled
            EXPECT_FALSE(HooksInstalled());
        }
        QTest::mouseRelease(W(panel), Qt::LeftButton, {}, QPoint(8, 8));
        // Clears the hint shown in the default pass, so nothing carries over.
        App().CancelHint();
    }
}

TEST_F(HintFixture, TheSecondMouseMoveTakesTheBalloonAway)
{
    ASSERT_TRUE(RestOnPanel());
    // The pointer rested at (10, 10). The move to (12, 11) is tolerated and the one to (14, 12)
    // hides the balloon, which also clears the hook and the watched window.
    MoveMouse(W(panel), QPoint(12, 11));
    EXPECT_TRUE(Shown()) << "the first move after showing is let through";
    MoveMouse(W(panel), QPoint(14, 12));
    EXPECT_FALSE(Shown());
    EXPECT_EQ(HintWatchHook, nullptr);
    EXPECT_EQ(WatchedHintWindow, nullptr);
    EXPECT_FALSE(HooksInstalled());
}

TEST_F(HintFixture, AClickAnywhereTakesTheBalloonAway)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(static_cast<int>(button));
        MoveMouse(W(other), QPoint(5, 5));
        // Qt's button values are 1, 2 and 4, so the pointer rests at x 11, 12 and 14, a different
        // spot in each pass.
        ASSERT_TRUE(RestOnPanel(QPoint(10 + static_cast<int>(button), 10)));
        // Pressed on the panel without the hint, to show that the click need not land on the
        // control the balloon belongs to.
        QTest::mousePress(W(other), button, {}, QPoint(30, 30));
        EXPECT_FALSE(Shown());
        EXPECT_FALSE(HooksInstalled());
        QTest::mouseRelease(W(other), button, {}, QPoint(30, 30));
    }
}

TEST_F(HintFixture, ARepaintBeneathTheBalloonTakesItAwayAndOneElsewhereDoesNot)
{
    ASSERT_TRUE(RestOnPanel());
    TRect balloon;
    ASSERT_TRUE(GetWindowRect(Balloon(), &balloon));
    // InvalidateRect takes client coordinates. The balloon's left edge is at screen 130, so at.X
    // is 30. Right edges are exclusive: the strip from 20 to 30 only touches the balloon, while
    // the one from 20 to 31 covers its first column.
    TPoint at = form->ScreenToClient(Point(balloon.Left, balloon.Top));
    // The corner has to lie over the form, or the repaints below would not reach beneath the
    // balloon.
    ASSERT_TRUE(form->ClientRect().Contains(at));

    // Far from the balloon: it stays.
    form->InvalidateRect(Rect(360, 260, 390, 290));
    // The repaint is delivered while events are processed, so the balloon can be judged only
    // afterwards.
    QApplication::processEvents();
    EXPECT_TRUE(Shown());
    // Just beside it, touching its left edge but not overlapping: it stays.
    form->InvalidateRect(Rect(at.X - 10, at.Y + 5, at.X, at.Y + 15));
    QApplication::processEvents();
    EXPECT_TRUE(Shown());
    // Overlapping its top-left corner by one pixel: it goes.
    form->InvalidateRect(Rect(at.X - 10, at.Y - 10, at.X + 1, at.Y + 1));
    QApplication::processEvents();
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(HooksInstalled());
}

TEST_F(HintFixture, ActiveSwitchesTheApplicationsHintWindowClass)
{
    ASSERT_NE(Balloon(), nullptr);
    // Replaces the hint window object, so Balloon() is asked again after each switch instead of
    // keeping a pointer.
    balloonHint->SetActive(false);
    ASSERT_NE(App().HintWindow(), nullptr);
    EXPECT_EQ(Balloon(), nullptr) << "a plain hint window at once";
    EXPECT_TRUE(App().ShowHint());
    ASSERT_TRUE(RestOnPanel());
    EXPECT_EQ(Balloon(), nullptr);
    App().CancelHint();

    balloonHint->SetActive(true);
    ASSERT_NE(Balloon(), nullptr);
    EXPECT_EQ(Balloon()->Settings, &balloonHint->Settings());
    MoveMouse(W(other), QPoint(5, 5));
    ASSERT_TRUE(RestOnPanel());
    EXPECT_NE(Balloon(), nullptr);
}

TEST_F(HintFixture, HintsSwitchedOffAndOnGiveANewBalloonWithTheCurrentSettings)
{
    App().SetShowHint(false);
    EXPECT_EQ(App().HintWindow(), nullptr);
    // Changed while no hint window exists; the window made by the switch-on has to pick the values
    // up from the current settings.
    balloonHint->SetShadowDepth(3);
    balloonHint->SetShadowStyle(ssSolid);
    App().SetShowHint(true);
    TBalloonHintWindow* balloon = Balloon();
    ASSERT_NE(balloon, nullptr);
    ASSERT_EQ(balloon->Settings, CurrentBalloonSettings);
    EXPECT_EQ(balloon->Settings->ShadowDepth, 3);
    EXPECT_EQ(balloon->Settings->ShadowStyle, ssSolid);
    ASSERT_TRUE(RestOnPanel());
}

TEST_F(HintFixture, TheMainWindowsBalloonHintReadsFromItsDefinition)
{
    // Removes the fixture's own balloon hint first, so that the component read from the text is
    // the one that becomes current.
    delete balloonHint;
    ReadComponentText(*form, R"(object Form1: TForm
  object BalloonHint1: TBalloonHint
    BorderColor = clBlack
    Color = 8454143
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'System'
    Font.Style = []
    MaxWidth = -4
    Operation = boDefault
    Position = bpAboveRight
    ShadowDepth = 8
    Shape = bsRectangle
    Style = hsSystem
    Active = True
    Left = 8
    Top = 8
  end
end
)",
                      "balloon.frm");
    // The fixture's pointer was left dangling by the delete and now names the new component, which
    // was read into the form.
    balloonHint = dynamic_cast<TBalloonHint*>(form->FindComponent("BalloonHint1"));
    ASSERT_NE(balloonHint, nullptr);
    const TBalloonSettings& s = balloonHint->Settings();
    EXPECT_EQ(s.BorderColor, clBlack);
    // The decimal 8454143 in the definition is 0x80FFFF.
    EXPECT_EQ(s.Color, 0x0080FFFF);
    EXPECT_EQ(s.Font->Name(), "System");
    EXPECT_EQ(s.Font->Height(), -13);
    EXPECT_EQ(s.MaxWidth, -4);
    EXPECT_EQ(s.Operation, boDefault);
    EXPECT_EQ(s.Position, bpAboveRight);
    EXPECT_EQ(s.ShadowDepth, 8);
    // The definition gives no shadow style, so this is the default.
    EXPECT_EQ(s.ShadowStyle, ssShaded);
    EXPECT_EQ(s.Shape, bsRectangle);
    EXPECT_EQ(s.Style, hsSystem);
    EXPECT_TRUE(balloonHint->Active());
    EXPECT_EQ(CurrentBalloonSettings, &s);
    ASSERT_NE(Balloon(), nullptr);
    EXPECT_EQ(Balloon()->Settings, &s);
}

// A registry that holds the given status font.
int16_t g_statusHeight = 0;
// Answers only for the status font, and only when the caller's buffer can hold a whole record;
// otherwise it reports the value as not found. The type pointer may be null.
long StatusFontQuery(HKEY, const std::string& name, uint32_t*, uint32_t* type, uint8_t* data, uint32_t* size)
{
    if (name != "StatusFont" || !size || *size < TLogFont::RecordSize)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = 3;
    std::memset(data, 0, TLogFont::RecordSize);
    // The height is a signed 16-bit number, low byte first: -8 is 0xFFF8, stored as F8 then FF.
    data[0] = static_cast<uint8_t>(g_statusHeight & 0xFF);
    data[1] = static_cast<uint8_t>((g_statusHeight >> 8) & 0xFF);
    data[8] = 0x90; // weight 400
    data[9] = 0x01;
    // Copies just the five letters; the memset above supplies the terminating zero.
    std::memcpy(data + 18, "Arial", 5);
    *size = TLogFont::RecordSize;
    return ERROR_SUCCESS;
}
long NoValueQuery(HKEY, const std::string&, uint32_t*, uint32_t*, uint8_t*, uint32_t*)
{
    return ERROR_FILE_NOT_FOUND;
}

TEST_F(HintFixture, SystemLookTakesTheStatusFontAtTheCanvasResolution)
{
    // The entry point is shared by the whole program, so the real one is kept and put back at the
    // end.
    RegQueryValueExProc saved = RegQueryValueExEntry;
    RegQueryValueExEntry = &StatusFontQuery;
    g_statusHeight = -8;
    HFONT font = nullptr;
    TColor back = 0, text = 1;
    ReadSystemHintLook(font, 96, back, text);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Log.lfHeight, 10);
    EXPECT_EQ(font->Log.FaceName(), "Arial");
    // The caller owns the font it was given and has to delete it.
    DeleteObject(font);
    EXPECT_EQ(back, GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(text, GetSysColor(COLOR_INFOTEXT));

    // Through a showing: the canvas takes the font and the tooltip colours fill the balloon.
    balloonHint->SetStyle(hsSystem);
    ASSERT_TRUE(RestOnPanel());
    EXPECT_EQ(Balloon()->Canvas()->Font().Height(), 10);
    EXPECT_EQ(Balloon()->Canvas()->Font().Name(), "Arial");
    EXPECT_EQ(Balloon()->FillColor, GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(Balloon()->FrameColor, GetSysColor(COLOR_WINDOWFRAME));

    // No value: no font, the colours all the same.
    RegQueryValueExEntry = &NoValueQuery;
    // Set to a known value so that the checks below see what this call writes, not what the first
    // one left. The font variable still holds the deleted handle, so the call must set it to null
    // itself.
    back = text = 1;
    ReadSystemHintLook(font, 96, back, text);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(back, GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(text, GetSysColor(COLOR_INFOTEXT));
    RegQueryValueExEntry = saved;
}

// Runs under a 640 x 480 screen in a process of its own (see the next test); skipped elsewhere.
TEST(BalloonOn640Screen, MaxWidthFollowsTheScreenWidth)
{
    App();
    if (Screen->Width() != 640)
        GTEST_SKIP() << "needs a screen 640 pixels wide";
    TBalloonHint hint(nullptr);
    EXPECT_EQ(hint.MaxWidth(), -4);
    // A negative width means a fraction of the screen: -4 gives 640 / 4 = 160, and -3 below gives
    // 213, rounded down. Zero stays zero, and a positive width is capped at the screen's, so 2000
    // becomes 640.
    EXPECT_EQ(hint.MaxWidthPixels(), 160);
    hint.SetMaxWidth(2000);
    EXPECT_EQ(hint.MaxWidth(), 640);
    EXPECT_EQ(hint.MaxWidthPixels(), 640);
    hint.SetMaxWidth(0);
    EXPECT_EQ(hint.MaxWidthPixels(), 0);
    hint.SetMaxWidth(-3);
    EXPECT_EQ(hint.MaxWidthPixels(), 213);
    hint.SetMaxWidth(300);
    EXPECT_EQ(hint.MaxWidth(), 300);
    EXPECT_EQ(hint.MaxWidthPixels(), 300);
    App().SetShowHint(false);
}

// Starts this same test program again with a 640 pixel screen described in a file, and runs only
// the test above in it. The running process already has its screen.
TEST(BalloonSettings, MaxWidthOnA640PixelScreen)
{
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "the screen size is set through the offscreen platform";
    testutil::TempDir dir;
    dir.write("screen.json",
              std::string(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 640,)"
                          R"( "height": 480, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})"));
    char self[4096] = {};
    // readlink writes no terminating zero; the zeroed buffer and the byte held back supply it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    // Has to be set before popen, since the child inherits the environment as it is at that
    // moment.
    testutil::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen:configfile=" + (dir / "screen.json"));
    std::string command = std::string("'") + self + "' --gtest_filter=BalloonOn640Screen.* 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    std::array<char, 512> chunk{};
    // Reads to the end before pclose, so the child cannot stall on a full pipe.
    while (size_t got = fread(chunk.data(), 1, chunk.size(), child))
        output.append(chunk.data(), got);
    int status = pclose(child);
    EXPECT_EQ(status, 0) << output;
    // Exit status 0 is not enough: a filter that matches nothing and a skipped test both end with
    // it. These two checks require that one test really ran and passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

// With regions the window is cut to the balloon's outline and no watch hook is set; in the default
// mode it is the other way round, as the end of the test checks.
TEST_F(HintFixture, RegionsClipTheWindowToTheBalloonAndItsShadow)
{
    TBalloonHintWindow* balloon = Balloon();
    ASSERT_NE(balloon, nullptr);
    balloonHint->SetOperation(boUseRegions);
    ASSERT_EQ(balloonHint->Operation(), boUseRegions);
    for (int depth : {0, 8}) {
        SCOPED_TRACE(depth);
        balloonHint->SetShadowDepth(static_cast<TShadowDepth>(depth));
        SetCursorPos(300, 300);
        balloon->ActivateHint(Rect(0, 0, 0, 0), PanelHint);
        EXPECT_EQ(HintWatchHook, nullptr);
        EXPECT_FALSE(HooksInstalled());
        TRect text, body;
        TPoint tail[3];
        balloon->BalloonGeometry(text, body, tail);
        // The outline is the body joined with the triangular tail. A shadow adds the same outline
        // moved right and down by the depth, so at depth 8 a point (x, y) also covers (x + 8, y +
        // 8).
        TRegion expected = TRegion::FromRect(body).Union(TRegion::Polygon(tail, 3));
        if (depth)
            expected = expected.Union(expected.Offsetted(depth, depth));
        TRegion seen;
        ASSERT_TRUE(GetWindowRgn(balloon, &seen));
        EXPECT_EQ(seen, expected);
        balloon->ReleaseHandle();
    }
    balloonHint->SetOperation(boDefault);
    SetCursorPos(300, 300);
    balloon->ActivateHint(Rect(0, 0, 0, 0), PanelHint);
    TRegion none;
    // False means the window has no region: the one from the earlier showings must not survive the
    // change of mode.
    EXPECT_FALSE(GetWindowRgn(balloon, &none));
    EXPECT_NE(HintWatchHook, nullptr);
    balloon->ReleaseHandle();
}

} // namespace
