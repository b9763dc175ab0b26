// Push buttons, check boxes, radio buttons, labels and panels driven as a user drives them.
#include <string>
#include "controls_support.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/stdctrls_label.h"

namespace {

using ButtonTest = ControlsFixture;

TEST_F(ButtonTest, MouseClickNeedsReleaseOverTheButtonAndSetsModalResult)
{
    auto* b = Add<TButton>(10, 10, 75, 25);
    b->SetCaption("OK");
    b->SetModalResult(mrOk);
    int clicks = 0;
    TModalResult seen = mrNone;
    b->OnClick = [&](TObject*) {
        ++clicks;
        // Copying the result inside the handler records what it was at the moment of the click;
        // reading it afterwards would not show the order.
        seen = form->ModalResult();
    };
    Show();

    QTest::mousePress(W(b), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(b->Pressed());
    // x = 200 is beyond the button's width of 75, so the button rises although the mouse button is
    // still held.
    QTest::mouseMove(W(b), QPoint(200, 10));
    EXPECT_FALSE(b->Pressed());
    QTest::mouseRelease(W(b), Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(form->ModalResult(), mrNone);

    QTest::mouseClick(W(b), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(seen, mrOk); // the modal result is set before the click event runs
}

TEST_F(ButtonTest, PressedFaceIsDrawnFlat)
{
    auto* b = Add<TButton>(10, 10, 40, 20);
    // A focused button gets a black outer ring, which would replace the highlight expected at (0,
    // 0).
    b->SetTabStop(false); // not focused when the form shows
    Show();
    Shot up(b);
    EXPECT_EQ(up.At(0, 0), Sys(clBtnHighlight));
    EXPECT_EQ(up.At(39, 19), Sys(cl3DDkShadow));
    QTest::mousePress(W(b), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    Shot down(b);
    // Focused now, so drawn as the default button: a black ring, then the shadow ring.
    EXPECT_EQ(down.At(0, 0), Sys(clWindowFrame));
    // On a 40 x 20 button (1, 1) and (38, 18) are opposite corners of the second ring. The same
    // shadow colour at both is what makes the face flat; a raised edge has a light and a dark
    // corner.
    EXPECT_EQ(down.At(1, 1), Sys(clBtnShadow));
    EXPECT_EQ(down.At(38, 18), Sys(clBtnShadow));
    QTest::mouseRelease(W(b), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

TEST_F(ButtonTest, EnterGoesToTheDefaultOrFocusedButtonEscapeToCancel)
{
    auto* ok = Add<TButton>(10, 10, 75, 25);
    auto* cancel = Add<TButton>(100, 10, 75, 25);
    auto* other = Add<TButton>(200, 10, 75, 25);
    auto* label = Add<TLabel>(10, 50, 50, 20);
    label->SetCaption("x");
    ok->SetDefault(true);
    cancel->SetCancel(true);
    std::string log;
    ok->OnClick = [&](TObject*) { log += "ok "; };
    cancel->OnClick = [&](TObject*) { log += "cancel "; };
    other->OnClick = [&](TObject*) { log += "other "; };
    Show();

    cancel->SetFocus();
    QTest::keyClick(W(cancel), Qt::Key_Return); // a focused button takes Enter itself
    QTest::keyClick(W(cancel), Qt::Key_Escape);
    other->SetFocus();
    QTest::keyClick(W(other), Qt::Key_Space);
    QTest::keyClick(W(other), Qt::Key_Return);
    // Enter on the focused cancel button clicks it although ok is the default, and Escape clicks
    // it again. Space and Enter then each click the focused third button, so ok never appears.
    EXPECT_EQ(log, "cancel cancel other other ");

    // No button focused: Enter goes to the default one.
    log.clear();
    // Both steps are needed: the form must have no active control, and the key must arrive at the
    // form's own widget instead of a button's.
    form->SetActiveControl(nullptr);
    W(form)->setFocus();
    QTest::keyClick(W(form), Qt::Key_Return);
    EXPECT_EQ(log, "ok ");
}

using CheckTest = ControlsFixture;

TEST_F(CheckTest, CheckBoxTogglesByMouseAndSpaceAndRunsClickOnEveryChange)
{
    auto* box = Add<TCheckBox>(10, 10, 120, 17);
    box->SetCaption("Text in button");
    std::string log;
    // The handler reads the state while it runs, so the log also shows that the box has changed
    // before the click event.
    box->OnClick = [&](TObject*) { log += box->Checked() ? "on " : "off "; };
    Show();

    QTest::mouseClick(W(box), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    QTest::keyClick(W(box), Qt::Key_Space);
    box->SetChecked(true);
    box->SetChecked(true); // no change, no click
    // The mouse turns it on, Space turns it off, and the first SetChecked turns it on again.
    // Setting it from code therefore runs the click event too.
    EXPECT_EQ(log, "on off on ");
    Shot s(box);
    // The box: sunken edge, white inside, a black tick in it.
    EXPECT_EQ(s.At(0, 2), Sys(clBtnShadow));
    EXPECT_EQ(s.At(3, 4), Sys(clWindow));
    EXPECT_EQ(s.At(6, 8), Sys(clWindowText));
}

TEST_F(CheckTest, RadioButtonsOfOneParentAreExclusiveAndClickWhenChecked)
{
    auto* left = Add<TRadioButton>(9, 18, 50, 17);
    auto* top = Add<TRadioButton>(9, 35, 50, 17);
    auto* bottom = Add<TRadioButton>(65, 18, 60, 17);
    auto* panel = Add<TPanel>(200, 10, 100, 60);
    auto* elsewhere = Add<TRadioButton>(5, 5, 60, 17, panel);
    std::string log;
    // The handler captures r by value because the loop variable is gone when the event runs; the
    // log is shared by reference.
    for (TRadioButton* r : {left, top, bottom, elsewhere})
        r->OnClick = [&log, r](TObject* sender) {
            EXPECT_EQ(sender, r);
            log += static_cast<TRadioButton*>(sender)->Checked() ? "1" : "0";
        };
    Show();

    elsewhere->SetChecked(true);
    left->SetChecked(true);
    EXPECT_TRUE(elsewhere->Checked()); // another parent is another group
    QTest::mouseClick(W(top), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    EXPECT_FALSE(left->Checked());
    EXPECT_TRUE(top->Checked());
    QTest::mouseClick(W(top), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8)); // already checked
    top->SetChecked(false);                                                  // unchecking runs nothing
    // The three entries come from elsewhere, left and top as each became checked. Left lost its
    // check to top without an event, or a "0" would stand in the log.
    EXPECT_EQ(log, "111");

    // Arrows move to the next button of the group and check it.
    log.clear();
    left->SetChecked(true);
    left->SetFocus();
    QTest::keyClick(W(left), Qt::Key_Down);
    EXPECT_TRUE(top->Checked());
    EXPECT_TRUE(top->Focused());
    // Top is at y = 35 and bottom at y = 18, so Down does not follow the positions on the form; it
    // follows the order in which the buttons were added here. The button in the panel is not
    // visited.
    QTest::keyClick(W(top), Qt::Key_Down);
    EXPECT_TRUE(bottom->Checked());
    EXPECT_FALSE(left->Checked() || top->Checked());
    // One entry for left, checked from code, and one for each arrow key.
    EXPECT_EQ(log, "111");
}

using StaticTest = ControlsFixture;

TEST_F(StaticTest, LabelSizesToItsTextUnlessAutoSizeIsOff)
{
    auto* label = Add<TLabel>(11, 140, 10, 10);
    label->Font()->SetName("Arial");
    label->Font()->SetHeight(-11);
    label->SetCaption("Glyph size");
    // The expected size is measured with the label's own font, so the test does not depend on the
    // text metrics of the machine it runs on.
    TCanvas measure;
    measure.SetFont(*label->Font());
    EXPECT_EQ(label->Width(), measure.TextWidth("Glyph size"));
    EXPECT_EQ(label->Height(), measure.TextHeight("Glyph size"));

    auto* fixed = Add<TLabel>(67, 140, 55, 14);
    // This must come before the caption, which would otherwise resize the label.
    fixed->SetAutoSize(false);
    fixed->SetCaption("32 x 32 and a good deal more");
    EXPECT_EQ(fixed->Width(), 55);
    EXPECT_EQ(fixed->Height(), 14);

    auto* right = Add<TLabel>(100, 10, 80, 14);
    right->SetAutoSize(false);
    right->SetAlignment(taRightJustify);
    right->SetAutoSize(true);
    right->SetCaption("ab");
    // The label starts at 100 with a width of 80, so its right edge is 180. When the short caption
    // changes the width, Left has to move as well.
    EXPECT_EQ(right->Left() + right->Width(), 180); // keeps its right edge
}

TEST_F(StaticTest, LabelPaintsItsColourUnlessTransparent)
{
    form->SetColor(clRed);
    auto* opaque = Add<TLabel>(10, 10, 40, 14);
    opaque->SetAutoSize(false);
    opaque->SetColor(clYellow);
    auto* clear = Add<TLabel>(10, 40, 40, 14);
    clear->SetAutoSize(false);
    clear->SetTransparent(true);
    // The text is narrow and starts at the left, so the pixel read at x = 35 is background: the
    // form's red, seen through the label.
    clear->SetCaption("I");
    Show();
    EXPECT_EQ(Painted(opaque).At(35, 10), clYellow);
    EXPECT_EQ(Painted(clear).At(35, 10), clRed);
}

TEST_F(StaticTest, PanelBevelsAndBorderKeepAlignedChildrenInside)
{
    auto* panel = Add<TPanel>(0, 34, 129, 246);
    panel->SetBevelOuter(bvLowered);
    auto* child = Add<TPanel>(0, 0, 50, 21, panel);
    child->SetAlign(alBottom);
    auto* fill = Add<TPanel>(0, 0, 10, 10, panel);
    fill->SetAlign(alClient);
    // One bevel of width 1 leaves 1..128 by 1..245 of the 129 x 246 panel. The bottom child keeps
    // its height of 21, so its top is 245 - 21 = 224, and the client child gets the rest.
    EXPECT_EQ(child->BoundsRect(), Rect(1, 224, 128, 245));
    EXPECT_EQ(fill->BoundsRect(), Rect(1, 1, 128, 224));

    panel->SetBevelInner(bvRaised);
    panel->SetBevelWidth(2);
    panel->SetBorderWidth(3);
    // Two bevels of 2 and a border of 3 inset each side by 7. The right edge is 129 - 7 = 122 and
    // the bottom 246 - 7 - 21 = 218. The setters realign the children at once.
    EXPECT_EQ(fill->BoundsRect(), Rect(7, 7, 122, 218));

    auto* plain = Add<TPanel>(150, 10, 60, 30);
    plain->SetBevelOuter(bvLowered);
    plain->SetBevelInner(bvRaised);
    Show();
    Shot s(plain);
    EXPECT_EQ(s.At(0, 0), Sys(clBtnShadow));
    EXPECT_EQ(s.At(59, 29), Sys(clBtnHighlight));
    // The inner raised bevel lies one pixel in and has its light and dark corners the other way
    // round from the lowered outer one.
    EXPECT_EQ(s.At(1, 1), Sys(clBtnHighlight));
    EXPECT_EQ(s.At(58, 28), Sys(clBtnShadow));
    EXPECT_EQ(s.At(30, 15), Sys(clBtnFace));
}

TEST_F(StaticTest, PanelCaptionFollowsItsAlignment)
{
    auto* panel = Add<TPanel>(0, 0, 200, 22);
    // The helper below takes clBlack pixels for the caption's ink, so the text is made black and
    // the bevel is removed.
    panel->SetBevelOuter(bvNone);
    panel->Font()->SetColor(clBlack);
    panel->SetCaption("IIII");
    Show();
    auto inkColumns = [&] {
        // Each call takes a new picture, so the result follows the alignment set just before it.
        Shot s(panel);
        int first = -1, last = -1;
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 22; ++y)
                if (s.At(x, y) == clBlack) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return std::pair<int, int>(first, last);
    };
    auto centred = inkColumns();
    // The panel is 200 wide, so its middle is 100. The tolerance allows for rounding and for the
    // blank space around the letters.
    EXPECT_NEAR((centred.first + centred.second) / 2, 100, 3);
    panel->SetAlignment(taLeftJustify);
    EXPECT_LT(inkColumns().first, 3);
    panel->SetAlignment(taRightJustify);
    EXPECT_GT(inkColumns().second, 196);
}

} // namespace
