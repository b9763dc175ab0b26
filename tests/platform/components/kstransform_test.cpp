// The caption bar and frame on a real form, clicked and dragged as a user does.
#include <gtest/gtest.h>
#include <QMouseEvent>
#include <vector>
#include "components_support.h"
#include "platform/components/kstransform.h"
#include "platform/components/registration.h"
#include "platform/ui/formreader.h"

namespace {

// Shows a form with a caption bar component read from form text, clicks and drags it, and checks
// geometry, pixels and the clicks reported. The window sits at 100, 100 with a client area of 566
// x 302, a frame of 4 and a bar of 30, and the numbers in the tests follow from these. Events go
// to the frame widget, since the bar and buttons lie outside the client widget. The click handler
// appends to two vectors in step: the button's number and its down state at that moment.
struct CaptionBarTest : FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        // The client size is set before the component turns active and adds its bar and frame, so
        // the tests can expect the form to grow around an unchanged 566 x 302.
        form->SetClientWidth(566);
        form->SetClientHeight(302);
        form->SetCaption("Tool");
        RegisterComponentClasses();
        // Registered before the text that names it is read. ks is still null at this point, but
        // the handler uses it only at a click, after the lookup below has set it.
        form->Handlers.AddFunction<void(int)>("KsButtonClick", [this](int n) {
            clicks.push_back(n);
            downWhenClicked.push_back(ks->Button(n)->Down());
        });
        ReadComponentText(*form,
                          "object F: TForm\n"
                          "  object Ks: TKSTransForm\n"
                          "    Active = True\n"
                          "    BarHeight = 30\n"
                          "    ButtonsRight = 4\n"
                          "    ButtonRightGap = True\n"
                          "    ButtonLeftWidth = 36\n"
                          "    ButtonRightWidth = 36\n"
                          "    Button1.Style = fbsToggle\n"
                          "    Button1.Glyph = 'QV_PLUS'\n"
                          "    Button1.GlyphDown = 'QV_MINUS'\n"
                          "    Button3.Style = fbsToggle\n"
                          "    CaptionFont.Color = clWhite\n"
                          "    CaptionFontInactive.Color = clBlack\n"
                          "    FrameStyle = fsWindows95\n"
                          "    FrameWidth = 4\n"
                          "    SizeStyle = szNone\n"
                          "    OnButtonClick = KsButtonClick\n"
                          "  end\n"
                          "end\n",
                          "ks.frm");
        ks = dynamic_cast<TKSTransForm*>(form->FindComponent("Ks"));
        ASSERT_NE(ks, nullptr);
        ShowAndWait(form);
    }
    QPoint Centre(int button) const
    {
        TRect r = ks->ButtonRect(button);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    // A mouse event on the frame at a screen position, as the window system delivers it.
    void Send(QEvent::Type type, QPoint screen, Qt::MouseButtons buttons)
    {
        QWidget* frame = FrameOf(form);
        // The form's position is read anew for each event because a drag moves the window under
        // the pointer: at a release over a form at 170, 125, the screen point 470, 140 is local
        // 300, 15 again.
        QPointF local = QPointF(screen - QPoint(form->Left(), form->Top()));
        QMouseEvent e(type, local, local, QPointF(screen),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(frame, &e);
    }
    TKSTransForm* ks = nullptr;
    std::vector<int> clicks;
    std::vector<bool> downWhenClicked;
};

TEST_F(CaptionBarTest, FrameAndBarSurroundTheUnchangedClientArea)
{
    EXPECT_EQ(form->ClientWidth(), 566);
    EXPECT_EQ(form->ClientHeight(), 302);
    EXPECT_EQ(form->Width(), 566 + 8);
    // Both sides of the frame give 8 and the bar 30, so 340 in all; the client widget then starts
    // at 4 across and 4 + 30 = 34 down.
    EXPECT_EQ(form->Height(), 302 + 30 + 8);
    EXPECT_EQ(form->Left(), 100);
    EXPECT_EQ(form->Top(), 100);
    EXPECT_EQ(W(form)->geometry(), QRect(4, 34, 566, 302));
    EXPECT_EQ(FrameOf(form)->geometry(), QRect(100, 100, 574, 340));

    // One button at the left, four at the right with a gap before the last, 36 wide each.
    EXPECT_TRUE(ks->ButtonShown(1));
    EXPECT_FALSE(ks->ButtonShown(2));
    EXPECT_EQ(ks->ButtonRect(1).Left, 6);
    EXPECT_EQ(ks->ButtonRect(1).Width(), 36);
    EXPECT_EQ(ks->ButtonRect(6).Right, 574 - 6);
    EXPECT_EQ(ks->ButtonRect(5).Right, ks->ButtonRect(4).Right + 36);
    EXPECT_GT(ks->ButtonRect(6).Left, ks->ButtonRect(5).Right);
    EXPECT_EQ(ks->ButtonRect(3).Right, ks->ButtonRect(4).Left);

    QImage img = FrameOf(form)->grab().toImage();
    EXPECT_EQ(PixelAt(img, 300, 2), ColorToRGB(clBtnFace));      // frame
    EXPECT_EQ(PixelAt(img, 573, 339), ColorToRGB(cl3DDkShadow)); // outer ring
    // Whether the form is active depends on the window system, so the expected colour follows its
    // state.
    EXPECT_EQ(PixelAt(img, 300, 5), ColorToRGB(form->Active() ? clActiveCaption : clInactiveCaption)); // bar
}

TEST_F(CaptionBarTest, ButtonsReportTheirNumbersAndTogglesFlipFirst)
{
    QWidget* frame = FrameOf(form);
    for (int n : {1, 3, 4, 5, 6})
        QTest::mouseClick(frame, Qt::LeftButton, {}, Centre(n));
    EXPECT_EQ(clicks, (std::vector<int>{1, 3, 4, 5, 6}));
    // Buttons 1 and 3 are toggles that start up, so true here means they flipped before the
    // handler ran.
    EXPECT_EQ(downWhenClicked, (std::vector<bool>{true, true, false, false, false}));
    EXPECT_TRUE(ks->Button(1)->Down());
    EXPECT_TRUE(ks->Button(3)->Down());

    // The place button 2 would take is caption bar: no click.
    QPoint slot2 = Centre(1) + QPoint(36, 0);
    QTest::mouseClick(frame, Qt::LeftButton, {}, slot2);
    EXPECT_EQ(clicks.size(), 5u);

    // A press released off the button is no click.
    QTest::mousePress(frame, Qt::LeftButton, {}, Centre(4));
    // The bar is 30 high, so 40 below a button's centre is outside the button, whatever its
    // height.
    QTest::mouseRelease(frame, Qt::LeftButton, {}, Centre(4) + QPoint(0, 40));
    EXPECT_EQ(clicks.size(), 5u);

    // The program sets the down state; a plain button keeps none.
    ks->Button(1)->SetDown(false);
    ks->Button(4)->SetDown(true);
    EXPECT_FALSE(ks->Button(4)->Down());
    QTest::mouseClick(frame, Qt::LeftButton, {}, Centre(1));
    EXPECT_TRUE(ks->Button(1)->Down());
    QTest::mouseClick(frame, Qt::LeftButton, {}, Centre(1));
    EXPECT_FALSE(ks->Button(1)->Down());
    EXPECT_EQ(downWhenClicked.back(), false);
}

TEST_F(CaptionBarTest, ADownToggleIsDrawnPressedWithItsDownPicture)
{
    const TRect r = ks->ButtonRect(1);
    QImage up = FrameOf(form)->grab().toImage();
    EXPECT_EQ(PixelAt(up, r.Left, r.Top), ColorToRGB(clBtnHighlight));
    ks->Button(1)->SetDown(true);
    QApplication::processEvents();
    QImage down = FrameOf(form)->grab().toImage();
    EXPECT_EQ(PixelAt(down, r.Left, r.Top), ColorToRGB(clBtnShadow));
    // The plus and the minus differ in their vertical bar above the centre.
    const int cx = r.Left + (r.Width() - 14) / 2, cy = r.Top + (r.Height() - 14) / 2;
    // cx, cy is the corner of a 14 x 14 picture centred in the button. The pressed picture is read
    // at 7, 4 for the same spot as 6, 3, where the minus has no ink.
    EXPECT_EQ(PixelAt(up, cx + 6, cy + 3), clBlack);
    EXPECT_EQ(PixelAt(down, cx + 7, cy + 4), clWhite); // one pixel down and right when pressed
}

// The caption: white while the window is active and black once another window is, beginning
// the margin's 6 pixels right of the left button.
TEST_F(CaptionBarTest, CaptionIsWhiteWhileActiveAndBlackWhenNotAfterTheMargin)
{
    form->SetCaption("WWWW");
    FrameOf(form)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FrameOf(form)));
    const TRect bar = ks->BarRect();
    const int from = ks->ButtonRect(1).Right, to = ks->ButtonRect(3).Left;
    // The leftmost pixel of the colour between the left and the right buttons, or -1.
    auto firstInk = [&](TColor ink) {
        QApplication::processEvents();
        const QImage img = FrameOf(form)->grab().toImage();
        // Columns go in the outer loop, so the first hit is the leftmost one. Colours must match
        // exactly, so blended edge pixels do not count.
        for (int x = from; x < to; ++x)
            for (int y = bar.Top; y < bar.Bottom; ++y)
                if (PixelAt(img, x, y) == ink)
                    return x;
        return -1;
    };
    const int white = firstInk(clWhite);
    EXPECT_GE(white, from + 6);
    EXPECT_LE(white, from + 8);

    TForm other(&App());
    other.SetBounds(700, 100, 100, 80);
    ShowAndWait(&other);
    FrameOf(&other)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FrameOf(&other)));
    EXPECT_EQ(firstInk(clWhite), -1);
    // The same column as before: losing activation changes the colour and not the place.
    EXPECT_EQ(firstInk(clBlack), white);
}

TEST_F(CaptionBarTest, DraggingTheBarMovesTheWindow)
{
    const QPoint start(100 + 300, 100 + 15);
    Send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    Send(QEvent::MouseMove, start + QPoint(40, 10), Qt::LeftButton);
    Send(QEvent::MouseMove, start + QPoint(70, 25), Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, start + QPoint(70, 25), Qt::NoButton);
    // Offsets count from the press, not from the move before: 100 + 70 = 170, whereas adding up
    // both moves would give 210.
    EXPECT_EQ(form->Left(), 170);
    EXPECT_EQ(form->Top(), 125);
    EXPECT_EQ(FrameOf(form)->geometry().topLeft(), QPoint(170, 125));
    EXPECT_EQ(form->ClientWidth(), 566);
    EXPECT_TRUE(clicks.empty());

    // Moves without the button move nothing.
    Send(QEvent::MouseMove, start + QPoint(200, 200), Qt::NoButton);
    EXPECT_EQ(form->Left(), 170);
}

TEST_F(CaptionBarTest, SwitchingOffGivesTheFormItsOwnFrameBack)
{
    ks->SetActive(false);
    EXPECT_EQ(form->Width(), 566);
    EXPECT_EQ(form->Height(), 302);
    ks->SetActive(true);
    EXPECT_EQ(form->Height(), 340);
    // Deleting the component while it is active must undo its frame too. ks dangles from here on,
    // and TearDown later deletes the form without it.
    delete ks;
    EXPECT_EQ(form->Height(), 302);
    EXPECT_EQ(form->ClientWidth(), 566);
}

} // namespace
