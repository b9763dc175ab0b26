// The gradient fill: band colours and edges, the solid cases, circles, the cached palette and the
// direct fallback, painted by the real control on a shown form.
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QTest>
#include "controls/dtmisc.h"
#include "platform/graphics/graphics.h"
#include "platform/ui/forms.h"
#include "platform/ui/ui_support.h" // tests/platform/ui: App(), W()

namespace {

// Compares painted pixels and palette entries with worked values, first for the free functions on
// plain bitmaps and then for TFountainFill through this fixture. GradientColor is checked against
// literal numbers, and later tests call it to get the expected colour of a band, so its failures
// are the ones to read first. SetUp leaves the form hidden: a test sets the control's properties,
// calls Show for the first paint, and reads the result with Grab and At. Palette() is looked at
// after painting, since that is when the control makes its palette.
struct GradientFixture : ::testing::Test {
    TForm* form = nullptr;
    TFountainFill* fill = nullptr;
    void SetUp() override
    {
        App();
        form = new TForm(&App());
        form->SetBounds(60, 60, 300, 200);
        form->SetColor(clWhite);
        fill = new TFountainFill(form);
        fill->SetParent(form);
    }
    void TearDown() override
    {
        // The fill was created with the form as its owner, so it goes with the form and has no
        // delete of its own.
        delete form;
        QApplication::processEvents();
    }
    // Kept apart from SetUp so that a test can set bounds, style and colours before the first
    // paint. Waiting for exposure and then running the event loop lets that paint happen before
    // anything is grabbed.
    void Show()
    {
        form->Show();
        (void)QTest::qWaitForWindowExposed(reinterpret_cast<QWidget*>(form->Frame()));
        QApplication::processEvents();
    }
    // What the control shows now, as 0x00BBGGRR colours.
    QImage Grab() { return fill->Widget()->grab().toImage(); }
    // QImage::pixel gives 0xAARRGGBB. The mask drops the alpha byte so that only the three colour
    // bytes reach the conversion.
    static TColor At(const QImage& img, int x, int y) { return PixelToColor(img.pixel(x, y) & 0xFFFFFF); }
};

TEST(GradientColor, RedToMaroonStepsInRoundedTwentieths)
{
    // The about box's gradient: red falls from 255 to 128, green and blue stay 0.
    const int expectedRed[] = {255, 248, 242, 235, 228, 222, 215, 208, 202, 195,
                               188, 181, 175, 168, 161, 155, 148, 141, 135, 128};
    // Twenty bands have 19 steps between them, so band i is 255 - 127 * i / 19, rounded: band 1 is
    // 248.3, giving 248, and band 2 is 241.6, giving 242 where cutting off the fraction would give
    // 241.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(GradientColor(clRed, clMaroon, 20, i), RGB(expectedRed[i], 0, 0)) << "band " << i;
}

TEST(GradientColor, ChannelsMoveIndependentlyAndTheEndsAreExact)
{
    EXPECT_EQ(GradientColor(clAqua, clBlack, 20, 0), clAqua);
    EXPECT_EQ(GradientColor(clAqua, clBlack, 20, 19), clBlack);
    // 255 - 255 * 10 / 19 = 120.79 -> 121 for green and blue, red stays 0.
    EXPECT_EQ(GradientColor(clAqua, clBlack, 20, 10), RGB(0, 121, 121));
    // Rising and falling channels at once: 0 -> 255 and 255 -> 0 over 3 bands.
    EXPECT_EQ(GradientColor(RGB(0, 255, 10), RGB(255, 0, 20), 3, 1), RGB(128, 127, 15));
}

TEST(GradientPalette, HoldsTheBandsAndIsNotMadeForOneColour)
{
    HPALETTE p = CreateGradientPalette(clRed, clMaroon, 20);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Entries().size(), 20u);
    // Entry i holds the colour of band i, so these are the second and the last value of the red to
    // maroon run.
    EXPECT_EQ(p->Entries()[1], (TPaletteEntry{248, 0, 0, 0}));
    EXPECT_EQ(p->Entries()[19], (TPaletteEntry{128, 0, 0, 0}));
    DeleteObject(p);
    EXPECT_EQ(CreateGradientPalette(clRed, clMaroon, 1), nullptr);
    EXPECT_EQ(CreateGradientPalette(clBlue, clBlue, 20), nullptr);
    // A system colour counts by the colour it stands for.
    EXPECT_EQ(CreateGradientPalette(clBtnFace, clSilver, 20), nullptr);

    TBitmap b(4, 4);
    EXPECT_EQ(SelectGradientPalette(*b.Canvas(), nullptr), nullptr);
    HPALETTE q = CreateGradientPalette(clRed, clBlue, 5);
    EXPECT_EQ(SelectGradientPalette(*b.Canvas(), q), nullptr);
    EXPECT_EQ(b.Canvas()->Palette(), q);
    // The call returns the palette that was selected before. Putting the default one back takes q
    // off the canvas, which has to happen before q is deleted.
    EXPECT_EQ(SelectGradientPalette(*b.Canvas(), DefaultPalette()), q);
    DeleteObject(q);
}

TEST(DrawGradient, BandEdgesRoundAndTheCanvasIsLeftAsItWas)
{
    // 50 rows in 20 bands: edges at MulDiv(i, 50, 20) = 0, 3, 5, 8, 10, 13, ...
    TBitmap b(7, 50);
    TCanvas& c = *b.Canvas();
    // Unusual pen and brush settings, so that a drawing routine that left its own behind would
    // show up in the three checks after the call.
    c.Pen().SetStyle(psDot);
    c.Brush().SetColor(clLime);
    c.Brush().SetStyle(bsCross);
    // The height comes before the width here, the reverse of the TBitmap constructor above.
    DrawGradient(c, clAqua, clBlack, 20, fsHorizontal, 50, 7, nullptr);
    EXPECT_EQ(c.Pen().Style(), psDot);
    EXPECT_EQ(c.Brush().Color(), clLime);
    EXPECT_EQ(c.Brush().Style(), bsCross);
    const int edges[] = {0, 3, 5, 8, 10, 13};
    for (int band = 0; band < 5; ++band) {
        const TColor colour = GradientColor(clAqua, clBlack, 20, band);
        // The first row is read at the left edge and the last row at the right edge, which pins
        // both the band's limits and its full width.
        EXPECT_EQ(c.Pixel(0, edges[band]), colour) << "band " << band;
        EXPECT_EQ(c.Pixel(6, edges[band + 1] - 1), colour) << "band " << band;
    }
    // Band 19 starts at 19 * 50 / 20 = 47.5, rounded to 48, so it fills rows 48 and 49.
    EXPECT_EQ(c.Pixel(3, 49), clBlack);

    // Vertical stripes: 10 columns in 4 bands, edges 0, 3, 5, 8 (2.5 and 7.5 round up).
    TBitmap v(10, 3);
    DrawGradient(*v.Canvas(), clRed, clBlue, 4, fsVertical, 3, 10, nullptr);
    const int columnBand[] = {0, 0, 0, 1, 1, 2, 2, 2, 3, 3};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(v.Canvas()->Pixel(x, 2), GradientColor(clRed, clBlue, 4, columnBand[x])) << "column " << x;
}

TEST(DrawGradient, OneBandOrOneColourIsOneSolidFill)
{
    struct Case {
        TColor from, to;
        int n;
    } cases[] = {{clRed, clBlue, 1}, {clGreen, clGreen, 20}, {clBtnFace, clSilver, 20}};
    for (const Case& k : cases) {
        TBitmap b(6, 6);
        DrawGradient(*b.Canvas(), k.from, k.to, k.n, fsCircular, 6, 6, nullptr);
        // Every pixel is compared, corners included, because the circular style must not leave
        // anything outside a circle unpainted in the solid case.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(b.Canvas()->Pixel(x, y), ColorToRGB(k.from)) << x << "," << y << " n " << k.n;
    }
}

TEST(PaintGradient, FallsBackToDrawingDirectlyWhenTheOffScreenBitmapCannotBeHad)
{
    // 40000 pixels wide is more than an off-screen bitmap may be; the visible part still gets
    // its bands.
    TBitmap target(20, 10);
    // Two bands over 10 rows meet at row 5, so rows 0 and 9 lie in different bands. The 20 pixel
    // wide target clips the rest of the width.
    PaintGradient(*target.Canvas(), clRed, clBlue, 2, fsHorizontal, 10, 40000, nullptr, false);
    EXPECT_EQ(target.Canvas()->Pixel(19, 0), clRed);
    EXPECT_EQ(target.Canvas()->Pixel(0, 9), clBlue);
}

TEST_F(GradientFixture, DefaultsPaintAquaToBlackInTwentyBands)
{
    EXPECT_EQ(fill->Width(), 50);
    EXPECT_EQ(fill->Height(), 50);
    EXPECT_EQ(fill->Steps(), 20);
    EXPECT_TRUE(fill->UsePalette());
    EXPECT_FALSE(fill->DrawOnScreen());
    EXPECT_TRUE(fill->ControlStyle() & csOpaque);
    Show();
    QImage img = Grab();
    EXPECT_EQ(At(img, 25, 0), clAqua);
    // Band 1 begins at 1 * 50 / 20 = 2.5, rounded to 3, so row 2 is still the first colour.
    EXPECT_EQ(At(img, 25, 2), clAqua);
    EXPECT_EQ(At(img, 25, 3), GradientColor(clAqua, clBlack, 20, 1));
    EXPECT_EQ(At(img, 0, 49), clBlack);
    EXPECT_NE(fill->Palette(), nullptr);
}

TEST_F(GradientFixture, StepsAreClampedOnWrite)
{
    // The stored count stays within 1 to 255; a value inside the range, such as 7, is kept as
    // written.
    for (auto [written, stored] : {std::pair{0, 1}, {-5, 1}, {300, 255}, {7, 7}}) {
        fill->SetSteps(written);
        EXPECT_EQ(fill->Steps(), stored) << written;
    }
}

TEST_F(GradientFixture, CirclesOfAWideControlShrinkAroundItsCentre)
{
    // 100 x 50: D = round(111.8 + 0.5) = 112, then 84, 56 and 28, all centred at (50, 25).
    fill->SetBounds(0, 0, 100, 50);
    fill->SetStyle(fsCircular);
    fill->SetSteps(4);
    fill->SetFromColor(clBlack);
    fill->SetToColor(RGB(255, 0, 0));
    Show();
    QImage img = Grab();
    // Red rises from 0 to 255 in three steps of 85, so the bands are 0, 85, 170 and 255 and cannot
    // be mistaken for one another.
    auto band = [](int i) { return GradientColor(clBlack, RGB(255, 0, 0), 4, i); };
    EXPECT_EQ(At(img, 0, 0), band(0)); // the 112 circle covers the corners
    EXPECT_EQ(At(img, 99, 49), band(0));
    EXPECT_EQ(At(img, 7, 25), band(0)); // 84: 8 .. 91
    EXPECT_EQ(At(img, 8, 25), band(1));
    EXPECT_EQ(At(img, 91, 25), band(1));
    EXPECT_EQ(At(img, 92, 25), band(0));
    EXPECT_EQ(At(img, 21, 25), band(1)); // 56: 22 .. 77
    EXPECT_EQ(At(img, 22, 25), band(2));
    EXPECT_EQ(At(img, 77, 25), band(2));
    EXPECT_EQ(At(img, 78, 25), band(1));
    EXPECT_EQ(At(img, 35, 25), band(2)); // 28: 36 .. 63 across, 11 .. 38 down
    EXPECT_EQ(At(img, 36, 25), band(3));
    EXPECT_EQ(At(img, 63, 25), band(3));
    EXPECT_EQ(At(img, 64, 25), band(2));
    EXPECT_EQ(At(img, 50, 10), band(2));
    EXPECT_EQ(At(img, 50, 11), band(3));
    EXPECT_EQ(At(img, 50, 38), band(3));
    EXPECT_EQ(At(img, 50, 39), band(2));
}

TEST_F(GradientFixture, PaletteSurvivesAShapeChangeAndGoesWithUsePalette)
{
    fill->SetFromColor(clRed);
    fill->SetToColor(clMaroon);
    Show();
    HPALETTE p = fill->Palette();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Entries().size(), 20u);

    fill->SetStyle(fsVertical);
    fill->Widget()->repaint();
    // The same handle shows that the cached palette was kept: it depends on the colours and the
    // band count, not on the shape.
    EXPECT_EQ(fill->Palette(), p);
    EXPECT_EQ(At(Grab(), 1, 25), clRed); // repainted as columns
    // Column 48 is the first one of the last band, as 47.5 rounds up.
    EXPECT_EQ(At(Grab(), 48, 25), clMaroon);

    fill->SetUsePalette(false);
    // Checked before the repaint as well as after it: the setter itself drops the palette, and
    // painting without one must not make another.
    EXPECT_EQ(fill->Palette(), nullptr);
    fill->Widget()->repaint();
    EXPECT_EQ(fill->Palette(), nullptr);
    EXPECT_EQ(At(Grab(), 1, 25), clRed);

    // A new band count makes a new palette at the next paint.
    fill->SetUsePalette(true);
    fill->SetSteps(5);
    fill->Widget()->repaint();
    ASSERT_NE(fill->Palette(), nullptr);
    EXPECT_EQ(fill->Palette()->Entries().size(), 5u);
}

TEST_F(GradientFixture, EqualColoursPaintSolidWithoutAPalette)
{
    fill->SetFromColor(clBtnFace);
    fill->SetToColor(clSilver);
    Show();
    QImage img = Grab();
    EXPECT_EQ(At(img, 0, 0), clSilver);
    EXPECT_EQ(At(img, 49, 49), clSilver);
    EXPECT_EQ(fill->Palette(), nullptr);
}

} // namespace
