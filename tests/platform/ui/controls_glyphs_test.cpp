// Bit buttons and speed buttons: glyph placement and transparency, disabled images, groups.
#include <string>
#include "controls_support.h"
#include "platform/ui/buttons.h"

namespace {

// A 16 x 16 red glyph whose four left columns are white, the colour of its bottom-left pixel.
TBitmap RedGlyph(int images = 1, TColor second = clBlue)
{
    // The images lie side by side in one bitmap, each 16 columns wide.
    TBitmap g(16 * images, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16 * images; ++x) {
            // With two images, columns 0..3 are white, 4..15 red, 16..19 white and 20..31 the
            // second colour. The colour found on a button therefore tells whether the first image
            // was drawn.
            TColor c = (x % 16) < 4 ? clWhite : x < 16 ? clRed : second;
            g.ScanLine(y)[x] = ColorToPixel(c);
        }
    return g;
}

// The smallest rectangle around the points added. Right and bottom are exclusive: the single point
// (5, 7) gives 5, 7, 6, 8. It starts inside out, so the first point sets all four sides.
struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    void Add(int x, int y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
    }
    bool Empty() const { return right < 0; }
};

// Matches the colour exactly and covers scattered pixels too, so the colour sought must not occur
// elsewhere in the w x h area.
Box Find(const Shot& s, TColor color, int w, int h)
{
    Box b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (s.At(x, y) == color)
                b.Add(x, y);
    return b;
}

using BitBtnTest = ControlsFixture;

TEST_F(BitBtnTest, GlyphIsPlacedForEachLayoutWithItsBottomLeftColourTransparent)
{
    auto* b = Add<TBitBtn>(10, 10, 100, 40);
    b->SetGlyph(RedGlyph());
    b->SetTabStop(false); // no focus rectangle among the pixels
    Show();
    TCanvas measure;
    measure.SetFont(*b->Font());
    const int tw = measure.TextWidth("Test Btn"), th = measure.TextHeight("Test Btn");
    // The face is the button less two rings; the glyph is centred in it without a caption.
    const int faceW = 96, faceH = 36, mx = (faceW - (16 + 4 + tw) + 1) / 2,
              my = (faceH - (16 + 4 + th) + 1) / 2;
    // Without a caption the glyph is at 2 + (96 - 16 + 1) / 2 = 42 and 2 + (36 - 16 + 1) / 2 = 12.
    // With one, glyph, gap of 4 and text are centred as a block. If the text were 50 wide, mx
    // would be (96 - 70 + 1) / 2 = 13, putting a left glyph at 15 and a right one at 2 + 96 - 13 -
    // 16 = 69.
    struct Case {
        TButtonLayout layout;
        bool caption;
        int glyphX, glyphY;
    } cases[] = {
        {blGlyphLeft, false, 42, 12},    {blGlyphTop, false, 42, 12},
        {blGlyphBottom, false, 42, 12},  {blGlyphRight, false, 42, 12},
        {blGlyphLeft, true, 2 + mx, 12}, {blGlyphRight, true, 2 + faceW - mx - 16, 12},
        {blGlyphTop, true, 42, 2 + my},  {blGlyphBottom, true, 42, 2 + faceH - my - 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " caption " << c.caption);
        b->SetLayout(c.layout);
        b->SetCaption(c.caption ? "Test Btn" : "");
        Shot s(b);
        Box red = Find(s, clRed, 100, 40);
        // An empty box still holds its starting values, which would make the arithmetic below
        // meaningless.
        ASSERT_FALSE(red.Empty());
        // The red part starts four columns into the glyph; the white columns show the face.
        EXPECT_EQ(red.left - 4, c.glyphX);
        EXPECT_EQ(red.top, c.glyphY);
        // Twelve red columns by sixteen rows show that the glyph is neither scaled nor cut off.
        EXPECT_EQ(red.right - red.left, 12);
        EXPECT_EQ(red.bottom - red.top, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(s.At(c.glyphX + x, c.glyphY + y), Sys(clBtnFace));
        Box ink = Find(s, clBlack, 99, 39); // the text; the frame's black lies on the last row and column
        if (!c.caption) {
            EXPECT_TRUE(ink.Empty());
            continue;
        }
        ASSERT_FALSE(ink.Empty());
        switch (c.layout) {
        case blGlyphLeft:
            // The text may start later than the gap's end, since a letter can have blank columns
            // before its ink; hence a bound and not an exact value.
            EXPECT_GE(ink.left, c.glyphX + 16 + 4);
            break;
        case blGlyphRight:
            EXPECT_LE(ink.right, c.glyphX - 4);
            break;
        case blGlyphTop:
            EXPECT_GE(ink.top, c.glyphY + 16 + 4);
            break;
        case blGlyphBottom:
            EXPECT_LE(ink.bottom, c.glyphY - 4);
            break;
        }
    }
}

TEST_F(BitBtnTest, ButtonKeepsItsOwnCopyOfTheGlyph)
{
    auto* b = Add<TBitBtn>(10, 10, 60, 30);
    TBitmap g = RedGlyph();
    b->SetGlyph(g);
    // The caller's bitmap is resized and repainted after the call. If the button shared it, the
    // glyph would be 3 wide and lime would appear on the face.
    g.SetSize(3, 3);
    g.Canvas()->Brush().SetColor(clLime);
    g.Canvas()->FillRect(Rect(0, 0, 3, 3));
    EXPECT_EQ(b->Glyph()->Width(), 16);
    Show();
    Shot s(b);
    EXPECT_FALSE(Find(s, clRed, 60, 30).Empty());
    EXPECT_TRUE(Find(s, clLime, 60, 30).Empty());
}

TEST_F(BitBtnTest, TransparentColourIsWhateverTheBottomLeftPixelHolds)
{
    auto* b = Add<TBitBtn>(10, 10, 60, 30);
    TBitmap g(16, 16); // white
    // The whole left column is lime, including the bottom-left pixel. So lime becomes the
    // transparent colour and white, transparent in RedGlyph, is drawn here.
    for (int y = 0; y < 16; ++y)
        g.ScanLine(y)[0] = ColorToPixel(clLime);
    b->SetGlyph(g);
    Show();
    Shot s(b); // glyph at (22, 7)
    EXPECT_EQ(s.At(22, 7), Sys(clBtnFace));
    EXPECT_EQ(s.At(22, 22), Sys(clBtnFace));
    EXPECT_EQ(s.At(23, 7), clWhite);
    EXPECT_EQ(s.At(37, 22), clWhite);
}

TEST_F(BitBtnTest, DisabledButtonDrawsItsDisabledImageOrAnEmbossedOne)
{
    auto* one = Add<TBitBtn>(10, 10, 60, 30);
    one->SetGlyph(RedGlyph());
    one->SetEnabled(false);
    auto* two = Add<TBitBtn>(10, 50, 60, 30);
    two->SetGlyph(RedGlyph(2));
    // This splits the 32-pixel strip into two images of 16; the second is the one for the disabled
    // state.
    two->SetNumGlyphs(2);
    Show();
    // Glyph at (2 + (56 - 16 + 1) / 2, 2 + (26 - 16 + 1) / 2) = (22, 7).
    Shot enabled(two);
    // The glyph begins at 22 and its colour four columns later, at 26.
    EXPECT_EQ(Find(enabled, clRed, 60, 30).left, 26);
    EXPECT_TRUE(Find(enabled, clBlue, 60, 30).Empty());
    two->SetEnabled(false);
    Shot disabled(two);
    EXPECT_TRUE(Find(disabled, clRed, 60, 30).Empty());
    EXPECT_EQ(Find(disabled, clBlue, 60, 30).left, 26);

    Shot embossed(one);
    EXPECT_TRUE(Find(embossed, clRed, 60, 30).Empty());
    EXPECT_EQ(embossed.At(26, 7), Sys(clBtnShadow));
    // The glyph's last pixel is (37, 22), so (38, 23) can only be reached by a copy shifted one
    // pixel right and down.
    EXPECT_EQ(embossed.At(22 + 16, 7 + 16), Sys(clBtnHighlight)); // the shifted highlight copy
    EXPECT_EQ(embossed.At(22, 7), Sys(clBtnFace));                // white stays out of the ink
}

TEST_F(BitBtnTest, PressedGlyphMovesDownAndRight)
{
    auto* b = Add<TBitBtn>(10, 10, 60, 30);
    b->SetGlyph(RedGlyph());
    Show();
    QTest::mousePress(W(b), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    Box red = Find(Shot(b), clRed, 60, 30);
    // At rest the red would start at (26, 7); one pixel right and down gives (27, 8). The picture
    // is taken before the release, while the button is still held.
    EXPECT_EQ(red.left, 27);
    EXPECT_EQ(red.top, 8);
    QTest::mouseRelease(W(b), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

using SpeedTest = ControlsFixture;

TEST_F(SpeedTest, GroupsLatchOneButtonAndAllowAllUpLetsItRise)
{
    auto* a = Add<TSpeedButton>(10, 10, 25, 25);
    auto* b = Add<TSpeedButton>(40, 10, 25, 25);
    auto* other = Add<TSpeedButton>(70, 10, 25, 25);
    auto* plain = Add<TSpeedButton>(100, 10, 25, 25);
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    other->SetGroupIndex(2);
    std::string log;
    // A capital letter in the log means that the button was down when the click event ran, so each
    // entry shows the group after it has settled.
    for (TSpeedButton* s : {a, b, other, plain})
        s->OnClick = [&log, a, b](TObject*) {
            log += std::string(a->Down() ? "A" : "a") + (b->Down() ? "B" : "b") + " ";
        };
    Show();
    auto click = [](TSpeedButton* s) {
        QTest::mouseClick(W(s), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    };

    click(a);
    click(other);
    click(b);
    click(b); // latched and not allowed up: stays down, still clicks
    click(plain);
    // The click on other, in group 2, leaves a down. Clicking b raises a, clicking b again changes
    // nothing, and plain, which was given no group, neither latches nor disturbs the others.
    EXPECT_EQ(log, "Ab Ab aB aB aB ");
    EXPECT_TRUE(other->Down());
    EXPECT_FALSE(plain->Down());

    b->SetDown(false); // refused as well
    EXPECT_TRUE(b->Down());
    a->SetAllowAllUp(true); // the whole group
    EXPECT_TRUE(b->AllowAllUp());
    log.clear();
    click(b);
    EXPECT_EQ(log, "ab ");
    a->SetDown(true);
    b->SetDown(true);
    // Letting all buttons rise does not let two stay down: setting b still releases a.
    EXPECT_FALSE(a->Down());
}

TEST_F(SpeedTest, LatchedButtonIsDrawnSunkenWithItsHeldImage)
{
    auto* s = Add<TSpeedButton>(10, 10, 125, 30);
    s->SetGroupIndex(1);
    s->SetAllowAllUp(true);
    // Only the first of the four images is red. Blue on the latched button shows that another
    // image replaced it, though not which of the three.
    s->SetGlyph(RedGlyph(4, clBlue));
    s->SetNumGlyphs(4);
    s->SetCaption("Button Sizer");
    Show();
    Shot up(s);
    EXPECT_EQ(up.At(0, 0), Sys(clBtnHighlight));
    EXPECT_FALSE(Find(up, clRed, 125, 30).Empty());
    s->SetDown(true);
    Shot down(s);
    EXPECT_EQ(down.At(0, 0), Sys(clBtnShadow));
    // (124, 29) is the last pixel of the 125 x 30 button. Light there and shadow at (0, 0) is the
    // raised edge reversed.
    EXPECT_EQ(down.At(124, 29), Sys(clBtnHighlight));
    EXPECT_TRUE(Find(down, clRed, 125, 30).Empty());
    EXPECT_FALSE(Find(down, clBlue, 125, 30).Empty());
}

} // namespace
