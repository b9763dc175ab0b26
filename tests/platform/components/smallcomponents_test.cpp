// The star spinner, the shadowed label and the entry-command controller on a real form.
#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>
#include "components_support.h"
#include "platform/components/dslabel.h"
#include "platform/components/ovccontroller.h"
#include "platform/components/starspinner.h"
#include "platform/components/registration.h"
#include "platform/ui/clock.h"
#include "platform/ui/formreader.h"

namespace {

// Each test gets a shown 53 by 49 spinner whose handler appends the reported part code to states.
// The handler also checks the sender and that delta equals Step(), so any test that causes a click
// covers those two as well.
struct SpinnerTest : FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        spinner = new TOvcStarSpinner(form);
        spinner->SetParent(form);
        spinner->SetBounds(42, 78, 53, 49);
        spinner->OnClick = [this](TObject* sender, TOvcSpinState state, double delta, bool) {
            EXPECT_EQ(sender, spinner);
            EXPECT_EQ(delta, spinner->Step());
            states.push_back(state);
        };
        ShowAndWait(form);
    }
    TOvcStarSpinner* spinner = nullptr;
    std::vector<int> states;
};

// Clicks a point in each part and expects that part's code. Positions are relative to the spinner,
// so its place at 42,78 on the form plays no role.
TEST_F(SpinnerTest, EachPartReportsItsStateCode)
{
    const int w = 53, h = 49, cx = 26, cy = 24;
    // With cx = 26 and cy = 24, the first five points lie on the axes: (26,3) gives 2 and (49,24)
    // gives 5. The last three are off the axes, such as (24,12), which still counts as 2.
    const std::pair<QPoint, int> parts[] = {
        {{cx, 3}, 2},  {{cx, h - 4}, 3},      {{3, cy}, 4},      {{w - 4, cy}, 5},
        {{cx, cy}, 6}, {{cx + 3, cy - 3}, 6}, {{cx - 2, 12}, 2}, {{40, cy + 2}, 5},
    };
    for (const auto& [pos, code] : parts) {
        states.clear();
        QTest::mouseClick(W(spinner), Qt::LeftButton, {}, pos);
        // Comparing the whole vector also proves that one press and release reports exactly once.
        EXPECT_EQ(states, std::vector<int>{code}) << pos.x() << "," << pos.y();
    }
    QTest::mouseClick(W(spinner), Qt::RightButton, {}, QPoint(cx, 3));
    // states is not cleared after the loop, so the one entry left is from the last left click; the
    // right button must add nothing.
    EXPECT_EQ(states.size(), 1u);
    EXPECT_EQ(spinner->State(), ssNormal);
}

TEST_F(SpinnerTest, RepeatsWhileAPartIsHeldDown)
{
    // Time is driven by hand here, so the number of repeats can be checked exactly.
    TManualClock clock;
    spinner->SetRepeatDelay(5);
    spinner->SetRepeatInterval(5);
    QTest::mousePress(W(spinner), Qt::LeftButton, {}, QPoint(3, 24));
    EXPECT_EQ(states.size(), 1u); // at once
    EXPECT_EQ(spinner->State(), ssLeftBtn);
    clock.Advance(15);
    // One report on the press, then repeats at 5, 10 and 15: 1 + 3 = 4.
    EXPECT_EQ(states.size(), 4u);
    QTest::mouseRelease(W(spinner), Qt::LeftButton, {}, QPoint(3, 24));
    const size_t held = states.size();
    // The set drops duplicates, so this holds only if every report so far named the left part.
    EXPECT_EQ(std::set<int>(states.begin(), states.end()), std::set<int>{ssLeftBtn});
    clock.Advance(50);
    EXPECT_EQ(states.size(), held); // the repeat ends with the release
    EXPECT_EQ(spinner->State(), ssNormal);

    spinner->SetAutoRepeat(false);
    QTest::mousePress(W(spinner), Qt::LeftButton, {}, QPoint(26, 3));
    clock.Advance(50);
    QTest::mouseRelease(W(spinner), Qt::LeftButton, {}, QPoint(26, 3));
    // Without auto repeat the press still reports once, and holding for 50 adds nothing: 4 + 1 =
    // 5.
    EXPECT_EQ(states.size(), held + 1);
}

TEST_F(SpinnerTest, ReadFromAWindowDefinition)
{
    RegisterComponentClasses();
    int got = 0;
    // The definition below refers to this function by name, so the string here must match its
    // OnClick line.
    form->Handlers.AddFunction<void(TObject*, TOvcSpinState, double, bool)>(
        "SpinClick", [&](TObject*, TOvcSpinState s, double, bool) { got = s; });
    ReadComponentText(*form,
                      "object F: TForm\n"
                      "  object Star: TOvcStarSpinner\n"
                      "    Left = 10\n    Top = 10\n    Width = 53\n    Height = 49\n"
                      "    Step = 1\n    StarBorder = True\n"
                      "    Hint = 'Use star button'\n    OnClick = SpinClick\n"
                      "  end\n"
                      "end\n",
                      "spin.frm");
    auto* star = dynamic_cast<TOvcStarSpinner*>(form->FindComponent("Star"));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->Hint(), "Use star button");
    // The form is already on screen when the definition adds this second spinner, so pending
    // events are handled before it is clicked.
    QApplication::processEvents();
    QTest::mouseClick(W(star), Qt::LeftButton, {}, QPoint(26, 24));
    EXPECT_EQ(got, ssCenterBtn);
}

// The label's pixels: text in the font colour, the shadow exactly where the text moved down and
// right by the offset does not cover it, the form's colour everywhere else.
TEST_F(FormFixture, ShadowedLabelDrawsItsShadowAndLetsTheBackgroundShow)
{
    // Red, silver, black and the button shadow colour tell background, text and shadow apart by
    // pixel colour alone.
    form->SetColor(clRed);
    auto* label = new TDSLabel(form);
    label->SetParent(form);
    label->SetBounds(20, 20, 120, 40);
    label->SetCaption("Hi");
    TFont f;
    f.SetName("Arial");
    f.SetHeight(-21);
    f.SetStyle(fsBold);
    f.SetColor(clSilver);
    label->SetFont(f);
    label->SetShadowOffset(3);
    ShowAndWait(form);

    for (bool enabled : {true, false}) {
        label->SetEnabled(enabled);
        QApplication::processEvents();
        QImage img = W(form)->grab().toImage();
        // Collects the text pixels of the label's rectangle, x 20 to 139 and y 20 to 59. The match
        // is exact, so a blended edge pixel would count as no text and fail the check further
        // down.
        std::set<std::pair<int, int>> text;
        for (int y = 20; y < 60; ++y)
            for (int x = 20; x < 140; ++x)
                if (PixelAt(img, x, y) == clSilver)
                    text.insert({x, y});
        // If no text were drawn, a plain red area would satisfy the pixel comparison, so this has
        // to stop the test first.
        ASSERT_GT(text.size(), 20u);
        // The text stays silver in both states; only the shadow colour changes. ColorToRGB turns
        // the system colour into one that can be compared with a pixel.
        const TColor shadow = enabled ? clBlack : ColorToRGB(clBtnShadow);
        int shadowPixels = 0;
        for (int y = 20; y < 60; ++y)
            for (int x = 20; x < 140; ++x) {
                // Text lies over the shadow, so a pixel that belongs to both must show the text
                // colour.
                if (text.count({x, y}))
                    continue;
                // The 3 must equal the offset set above: text at (30,25) puts shadow at (33,28)
                // unless text covers that pixel too.
                const bool inShadow = text.count({x - 3, y - 3}) != 0;
                EXPECT_EQ(PixelAt(img, x, y), inShadow ? shadow : clRed)
                    << x << "," << y << " enabled " << enabled;
                shadowPixels += inShadow;
            }
        EXPECT_GT(shadowPixels, 20);
    }
}

// No fixture is used, so the test sets up the application and registers the classes itself.
TEST(OvcController, HoldsItsCommandTables)
{
    App();
    RegisterComponentClasses();
    TOvcController fresh(nullptr);
    ASSERT_EQ(fresh.TableCount(), 3);
    EXPECT_EQ(fresh.TableName(0), "Default");
    // Table names are looked up without regard to letter case.
    EXPECT_TRUE(fresh.IsActive("default"));
    EXPECT_FALSE(fresh.IsActive("WordStar"));
    EXPECT_FALSE(fresh.IsActive("Grid"));

    TForm form(&App());
    // The nine values in TableList make three tables, each a name, an active flag and a number.
    // The flags are what the checks at the end read back.
    ReadComponentText(form,
                      "object F: TForm\n"
                      "  object OvcController1: TOvcController\n"
                      "    EntryCommands.TableList = ('Default' True 137 'WordStar' False 2 'Grid' False 3)\n"
                      "    Epoch = 1900\n"
                      "  end\n"
                      "end\n",
                      "ctl.frm");
    auto* c = dynamic_cast<TOvcController*>(form.FindComponent("OvcController1"));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->TableCount(), 3);
    EXPECT_EQ(c->TableName(2), "Grid");
    EXPECT_TRUE(c->TableActive(0));
    EXPECT_FALSE(c->TableActive(1));
}

} // namespace
