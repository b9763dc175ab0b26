// The balloon window on its own: geometry, sizing for its text, the painted shadows over the
// known desktop of the offscreen platform, and the end of the watch when it is hidden.
#include <gtest/gtest.h>
#include <QWindow>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <string>
#include "help/balloon.h"
#include "platform/graphics/graphics.h"
#include "platform/ui/forms.h"
#include "platform/ui/widget_p.h"
#include "platform/ui/winapi.h"

namespace {

TApplication& App()
{
    // One application object for the whole test program, whoever makes it first.
    if (!Application)
        new TApplication();
    return *Application;
}

struct BalloonWindowFixture : ::testing::Test {
    TBalloonSettings settings;
    TForm* owner = nullptr;
    TBalloonWindow* balloon = nullptr;

    void SetUp() override
    {
        owner = new TForm(&App());
        balloon = new TBalloonWindow(owner);
        balloon->Settings = &settings;
        TFont font;
        font.SetName("Arial");
        font.SetHeight(-12);
        balloon->Canvas()->SetFont(font);
    }
    void TearDown() override { delete owner; }

    // The text measured as the window measures it, wrapped at `width`.
    TSize Measure(const std::string& text, int width)
    {
        TRect r = Rect(0, 0, width, 0);
        balloon->Canvas()->DrawText(text, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        return TSize{r.Width(), r.Height()};
    }
};

struct GeometryCase {
    TBalloonPosition position;
    TRect body;
    TPoint tail[3];
};

TEST_F(BalloonWindowFixture, GeometryPutsTheTipAtTheCornerFacingTheCursor)
{
    // Window 100 x 60, shadow 8: the body leaves 15 pixels beside it and 19 above or below for
    // the tail, and the shadow's 8 on the right and at the bottom.
    const GeometryCase cases[] = {
        {bpAboveLeft, Rect(0, 0, 77, 33), {Point(92, 52), Point(71, 32), Point(51, 32)}},
        {bpAboveRight, Rect(15, 0, 92, 33), {Point(0, 52), Point(21, 32), Point(41, 32)}},
        {bpBelowLeft, Rect(0, 19, 77, 52), {Point(92, 0), Point(71, 19), Point(51, 19)}},
        {bpBelowRight, Rect(15, 19, 92, 52), {Point(0, 0), Point(21, 19), Point(41, 19)}},
    };
    balloon->SetBounds(0, 0, 100, 60);
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        balloon->CurPosition = c.position;
        TRect text, body;
        TPoint tail[3];
        balloon->BalloonGeometry(text, body, tail);
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(text, Rect(c.body.Left + 9, c.body.Top + 9, c.body.Right - 9, c.body.Bottom - 9));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tail[i], c.tail[i]) << "point " << i;
    }
    // The example of above-right in full: the text rectangle (24, 9)-(83, 24).
    balloon->CurPosition = bpAboveRight;
    TRect text, body;
    TPoint tail[3];
    balloon->BalloonGeometry(text, body, tail);
    EXPECT_EQ(text, Rect(24, 9, 83, 24));

    // Without a shadow the tip sits on the very corner.
    settings.ShadowDepth = 0;
    balloon->CurPosition = bpAboveLeft;
    balloon->BalloonGeometry(text, body, tail);
    EXPECT_EQ(body, Rect(0, 0, 85, 41));
    EXPECT_EQ(tail[0], Point(100, 60));
}

TEST_F(BalloonWindowFixture, SizeFollowsTheTextTheShadowAndTheWiderSideOfTheCursor)
{
    const int screen = Screen->Width();
    settings.MaxWidthPixels = 2000;
    const std::string longText =
        "Converts the selected icon into a bitmap file of the glyph size and saves it in the destination "
        "directory that was chosen last, asking before it replaces a file that is there already, and "
        "then reports where the file went";
    struct Case {
        const char* what;
        int shadow;
        int cursorX;
        std::string text;
        int wrap; // the width the text wraps at, before the margins
    };
    const Case cases[] = {
        {"cursor at the left edge: the whole screen", 8, 0, longText, screen - 41},
        {"cursor in the middle: half the screen", 8, screen / 2, longText, screen / 2 - 41},
        {"cursor near the right edge: the left side", 8, screen - 10, longText, screen - 10 - 41},
        {"no shadow", 0, 0, longText, screen - 33},
        {"short text, no shadow", 0, 0, "Delete", screen - 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.ShadowDepth = static_cast<TShadowDepth>(c.shadow);
        SetCursorPos(c.cursorX, 100);
        balloon->SetCaption(c.text + " "); // a new caption sizes the window
        balloon->SetCaption(c.text);
        TSize text = Measure(c.text, c.wrap);
        EXPECT_EQ(balloon->Width(), std::max(text.cx + 33 + c.shadow, 59));
        EXPECT_EQ(balloon->Height(), text.cy + 38 + c.shadow);
    }
    // The long text really wraps at those widths, so the limits above were tested.
    EXPECT_GT(Measure(longText, screen / 2 - 41).cy, Measure(longText, screen - 41).cy);

    // MaxWidthPixels below the free side wins.
    settings.ShadowDepth = 8;
    settings.MaxWidthPixels = 160;
    SetCursorPos(0, 100);
    balloon->SetCaption(longText + ".");
    TSize text = Measure(longText + ".", 160 - 41);
    EXPECT_EQ(balloon->Width(), std::max(text.cx + 41, 59));
    EXPECT_LE(balloon->Width(), 160);
}

TEST_F(BalloonWindowFixture, NarrowTextAndNarrowLimitsKeepTheMinimumWidth)
{
    settings.ShadowDepth = 8;
    settings.MaxWidthPixels = 2000;
    SetCursorPos(0, 100);
    balloon->SetCaption("I");
    ASSERT_LT(Measure("I", 1000).cx + 41, 59);
    EXPECT_EQ(balloon->Width(), 59);
    EXPECT_EQ(balloon->Height(), Measure("I", 1000).cy + 46);

    // A wrap width of nothing or less still gives a window of 59 pixels and every word a line.
    const int widestWord =
        std::max({Measure("Copy", 1000).cx, Measure("the", 1000).cx, Measure("file", 1000).cx});
    for (int16_t limit : {int16_t(0), int16_t(30)}) {
        settings.MaxWidthPixels = limit;
        balloon->SetCaption(limit == 0 ? "Copy the file" : "Copy  the file");
        EXPECT_EQ(balloon->Width(), std::max(59, widestWord + 41)) << limit;
        EXPECT_EQ(balloon->Height(), 3 * Measure("Copy", 1000).cy + 46) << limit;
    }
}

// The balloon painted where only the desktop lies beneath it: above-right, 100 x 60, shadow 8,
// square corners: the body is (15, 0)-(92, 33) and its shadow copy (23, 8)-(100, 41).
struct ShadowFixture : BalloonWindowFixture {
    void Paint(TBalloonShadowStyle style, TShadowDepth depth = 8)
    {
        settings.ShadowDepth = depth;
        settings.ShadowStyle = style;
        settings.Shape = bsRectangle;
        balloon->CurPosition = bpAboveRight;
        balloon->FillColor = 0x0080FFFF;
        balloon->FrameColor = clBlue;
        balloon->SetBounds(Screen->Width() - 150, Screen->Height() - 100, 100, 60);
        ShowWindow(balloon, SW_SHOWNOACTIVATE);
        balloon->Repaint();
        QApplication::processEvents();
    }
    TColor At(int x, int y) { return balloon->Canvas()->Pixel(x, y); }
};

TEST_F(ShadowFixture, ShadedShadowDarkensEveryOtherPixelOfTheRim)
{
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "the desktop colour is known only under the offscreen platform";
    Paint(ssShaded);
    // The rim right of the body and below it (beside the tail): black where x + y is even.
    for (TPoint p :
         {Point(95, 20), Point(96, 20), Point(99, 40), Point(60, 36), Point(61, 36), Point(91, 34)}) {
        SCOPED_TRACE(::testing::Message() << p.X << "," << p.Y);
        EXPECT_EQ(At(p.X, p.Y), (p.X + p.Y) % 2 == 0 ? clBlack : DesktopColor);
    }
    // Outside the balloon and its copy the desktop shows; the body covers its own shadow.
    EXPECT_EQ(At(5, 5), DesktopColor);
    EXPECT_EQ(At(95, 4), DesktopColor);
    EXPECT_EQ(At(50, 15), 0x0080FFFF);
    EXPECT_EQ(At(51, 15), 0x0080FFFF);
    EXPECT_EQ(At(15, 10), clBlue);
    EXPECT_EQ(At(91, 20), clBlue);
    // The tail (tip at 0, 52) is drawn with the body's colours and has its shadow too.
    EXPECT_EQ(At(25, 35), 0x0080FFFF);
    EXPECT_EQ(At(30, 45), DesktopColor);
    EXPECT_EQ(At(31, 45), clBlack);
    EXPECT_EQ(At(9, 57), DesktopColor); // beside the tail's shadow

    // A second paint builds on the first and gives the same picture.
    balloon->Repaint();
    EXPECT_EQ(At(96, 20), clBlack);
    EXPECT_EQ(At(95, 20), DesktopColor);
}

TEST_F(ShadowFixture, SolidShadowPaintsTheRimBlack)
{
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "the desktop colour is known only under the offscreen platform";
    Paint(ssSolid);
    for (TPoint p : {Point(95, 20), Point(96, 20), Point(99, 40), Point(60, 36), Point(61, 36)})
        EXPECT_EQ(At(p.X, p.Y), clBlack) << p.X << "," << p.Y;
    EXPECT_EQ(At(5, 5), DesktopColor);
    EXPECT_EQ(At(95, 4), DesktopColor);
    EXPECT_EQ(At(50, 15), 0x0080FFFF);
}

TEST_F(ShadowFixture, NoShadowAtDepthZero)
{
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "the desktop colour is known only under the offscreen platform";
    Paint(ssSolid, 0);
    // Body (15, 0)-(100, 41): right of and below it only the desktop.
    EXPECT_EQ(At(50, 20), 0x0080FFFF);
    EXPECT_EQ(At(99, 20), clBlue);
    EXPECT_EQ(At(60, 45), DesktopColor);
    EXPECT_EQ(At(61, 45), DesktopColor);
}

LRESULT PassOn(int code, WPARAM w, LPARAM l)
{
    return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(BalloonWindowFixture, TheWindowLetsTheMouseThrough)
{
    balloon->SetBounds(10, 10, 80, 50);
    ShowWindow(balloon, SW_SHOWNOACTIVATE);
    // What the window system is told: pointer input goes to whatever lies under the balloon.
    QWindow* window = balloon->Widget()->windowHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->flags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(window->isVisible());
    ShowWindow(balloon, SW_HIDE);
}

TEST_F(BalloonWindowFixture, HidingEndsTheWatch)
{
    balloon->SetBounds(10, 10, 80, 50);
    ShowWindow(balloon, SW_SHOWNOACTIVATE);
    ASSERT_FALSE(HooksInstalled());

    // With a recorded hook: the hook is removed and both handles are cleared.
    int calls = 0;
    HintWatchHook = SetWindowsHookEx(WH_GETMESSAGE, [&calls](int code, WPARAM w, LPARAM l) {
        ++calls;
        return PassOn(code, w, l);
    });
    WatchedHintWindow = balloon;
    ASSERT_TRUE(HooksInstalled());
    ShowWindow(balloon, SW_HIDE);
    EXPECT_EQ(HintWatchHook, nullptr);
    EXPECT_EQ(WatchedHintWindow, nullptr);
    EXPECT_FALSE(HooksInstalled());
    MSG msg;
    msg.message = WM_MOUSEMOVE;
    CallGetMessageHooks(msg);
    EXPECT_EQ(calls, 0);

    // Without one: only the window handle is cleared.
    ShowWindow(balloon, SW_SHOWNOACTIVATE);
    WatchedHintWindow = balloon;
    ShowWindow(balloon, SW_HIDE);
    EXPECT_EQ(WatchedHintWindow, nullptr);
    EXPECT_EQ(HintWatchHook, nullptr);
    EXPECT_FALSE(HooksInstalled());
}

} // namespace
