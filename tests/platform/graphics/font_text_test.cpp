// Fonts, the logical-font record, and text measured and drawn without antialiasing.
#include <gtest/gtest.h>
#include <QFontInfo>
#include <set>
#include "platform/graphics/font_engine.h"
#include "platform/graphics/graphics.h"

namespace {

TEST(Font, SubstitutesInstalledFacesAndConvertsSizes)
{
    // The lookup ignores case, and a face with no substitute comes back unchanged.
    EXPECT_EQ(SubstituteFace("Arial"), "Liberation Sans");
    EXPECT_EQ(SubstituteFace("MS SANS SERIF"), "Liberation Sans");
    EXPECT_EQ(SubstituteFace("Some Face"), "Some Face");
    TFont f;
    f.SetName("Arial");
    EXPECT_EQ(QFontInfo(f.Engine()->Font).family(), "Liberation Sans");
    f.SetName("System");
    EXPECT_EQ(QFontInfo(f.Engine()->Font).family(), "DejaVu Sans");

    // 8 points at 96 pixels per inch is a character height of 11 pixels, and back.
    TFont g;
    // 8 * 96 / 72 = 10.67 rounds to 11, stored negative as a character height; back again, 11 * 72
    // / 96 = 8.25 gives 8.
    g.SetSize(8);
    EXPECT_EQ(g.Height(), -11);
    EXPECT_EQ(g.Size(), 8);
    // 21 * 72 / 96 = 15.75, so the size reads as 16 while the engine keeps the exact 21 pixels.
    g.SetHeight(-21);
    EXPECT_EQ(g.Size(), 16);
    EXPECT_EQ(g.Engine()->Font.pixelSize(), 21);
    // A positive height is the cell height: ascent plus descent.
    for (int cell : {12, 16, 24}) {
        g.SetHeight(cell);
        // One pixel of slack, since a whole pixel size need not give exactly the wanted cell.
        EXPECT_NEAR(g.Engine()->Metrics.height(), cell, 1) << cell;
    }
}

TEST(Font, ReadsTheSixteenBitLogicalFontRecord)
{
    // 18 bytes of fixed fields and 32 of face name. Words are little-endian: F8 FF is -8 and BC 02
    // is 0x02BC = 700.
    uint8_t rec[50] = {};
    rec[0] = 0xF8; // height -8
    rec[1] = 0xFF;
    rec[2] = 5;    // width
    rec[8] = 0xBC; // weight 700
    rec[9] = 0x02;
    rec[10] = 1; // italic
    rec[12] = 1; // strike-out
    rec[13] = 0xEE;
    rec[17] = 0x22;
    const char face[] = "MS Sans Serif";
    // Copied without its terminator; the zeroed record supplies one.
    std::memcpy(rec + 18, face, sizeof face - 1);
    const TLogFont log = TLogFont::FromRecord(rec, sizeof rec);
    EXPECT_EQ(log.lfHeight, -8);
    EXPECT_EQ(log.lfWidth, 5);
    EXPECT_EQ(log.lfWeight, 700);
    EXPECT_EQ(log.lfCharSet, 0xEE);
    EXPECT_EQ(log.lfPitchAndFamily, 0x22);
    EXPECT_EQ(log.FaceName(), "MS Sans Serif");
    // A face name filling all 32 bytes has no terminator.
    std::memset(rec + 18, 'A', 32);
    EXPECT_EQ(TLogFont::FromRecord(rec, sizeof rec).FaceName(), std::string(32, 'A'));
    // One byte short of the full 50.
    EXPECT_THROW(TLogFont::FromRecord(rec, 49), EInvalidGraphic);

    HFONT h = CreateFontIndirect(log);
    TFont f;
    f.SetHandle(h);
    // The handle goes before the font is read, so the font must hold the properties itself. The
    // record's name was overwritten above too, yet the name parsed earlier must still come out.
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_EQ(f.Name(), "MS Sans Serif");
    EXPECT_EQ(f.Height(), -8);
    // Weight 700 reads as bold. Byte 11, the underline flag, stayed zero, so no underline may
    // appear.
    EXPECT_EQ(f.Style(), fsBold | fsItalic | fsStrikeOut);
}

TEST(CanvasText, DrawsOnlyTheTextColourAndTheBackground)
{
    TBitmap b(80, 20);
    TCanvas& c = *b.Canvas();
    c.Font().SetName("Arial");
    c.Font().SetHeight(-13);
    c.Font().SetColor(clBlue);
    c.Brush().SetColor(clYellow);
    c.TextOut(3, 2, "Wave & go");
    const int w = c.TextWidth("Wave & go"), h = c.TextHeight("Wave & go");
    std::set<uint32_t> colours;
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint32_t p = b.ScanLine(y)[x];
            const bool inCell = x >= 3 && x < 3 + w && y >= 2 && y < 2 + h;
            // Outside the text cell the bitmap must keep the white it was created with.
            if (!inCell)
                ASSERT_EQ(p, 0xFFFFFFu) << x << "," << y;
            else
                colours.insert(p);
            ink += p == 0x0000FF;
        }
    // Exactly two colours: antialiasing would add blends of blue and yellow at the glyph edges.
    EXPECT_EQ(colours, (std::set<uint32_t>{0x0000FF, 0xFFFF00}));
    EXPECT_GT(ink, 20);
    // TextOut leaves the pen at the right end of the text, on the same top line.
    EXPECT_EQ(c.PenPos(), Point(3 + w, 2));
    // Widths add up: no kerning between characters.
    EXPECT_EQ(c.TextWidth("AV"), c.TextWidth("A") + c.TextWidth("V"));

    // A clear brush draws no background.
    TBitmap t(40, 20);
    t.Canvas()->Brush().SetStyle(bsClear);
    t.Canvas()->TextOut(0, 0, "Hi");
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_TRUE(t.ScanLine(y)[x] == 0xFFFFFF || t.ScanLine(y)[x] == 0) << x << "," << y;
}

TEST(CanvasText, UnboundCanvasMeasures)
{
    // With no bitmap behind the canvas, measuring has to work from the font alone.
    TCanvas c;
    c.Font().SetName("Arial");
    EXPECT_GT(c.TextWidth("Hello"), 10);
    EXPECT_GT(c.TextHeight("Hello"), 8);
    c.TextOut(0, 0, "Hello"); // draws nothing, fails not
}

TEST(CanvasText, DrawTextMeasuresWrapsAndProcessesPrefixes)
{
    TBitmap b(200, 100);
    TCanvas& c = *b.Canvas();
    c.Font().SetName("Arial");
    c.Font().SetHeight(-11);
    const int lh = c.TextHeight("X");

    // Several lines broken at the line breaks; prefixes stripped when measuring.
    TRect r = Rect(10, 10, 10, 10);
    // CR LF counts as one break, so there are three lines. The result is the text height, and the
    // rectangle grows from its own left and top.
    EXPECT_EQ(c.DrawText("&File\r\nSave &As...\nA&&B", r, DT_CALCRECT), 3 * lh);
    EXPECT_EQ(r.Bottom, 10 + 3 * lh);
    EXPECT_EQ(r.Right, 10 + std::max({c.TextWidth("File"), c.TextWidth("Save As..."), c.TextWidth("A&B")}));
    r = Rect(0, 0, 0, 0);
    // Without prefix handling both ampersands count towards the width.
    c.DrawText("A&&B", r, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(r.Right, c.TextWidth("A&&B"));

    // Word wrapping: every line fits the width, except a word longer than the width itself.
    const int limit = c.TextWidth("aaa aaa");
    r = Rect(0, 0, limit, 0);
    EXPECT_EQ(c.DrawText("aaa aaa aaa", r, DT_CALCRECT | DT_WORDBREAK), 2 * lh);
    EXPECT_EQ(r.Right, limit);
    r = Rect(0, 0, limit - 1, 0);
    EXPECT_EQ(c.DrawText("aaa aaa aaa", r, DT_CALCRECT | DT_WORDBREAK), 3 * lh);
    EXPECT_EQ(r.Right, c.TextWidth("aaa"));
    // Neither word fits 5 pixels. The long one stays unbroken and widens the rectangle, and the
    // short one moves to a second line.
    r = Rect(0, 0, 5, 0);
    c.DrawText("tremendous ox", r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(r.Right, c.TextWidth("tremendous"));
    EXPECT_EQ(r.Bottom, 2 * lh);

    // Tabs move to stops eight average characters apart when expanded.
    const int stop = 8 * c.Font().Engine()->Metrics.averageCharWidth();
    r = Rect(0, 0, 0, 0);
    c.DrawText("a\tb", r, DT_CALCRECT | DT_EXPANDTABS);
    EXPECT_EQ(r.Right, stop + c.TextWidth("b"));

    // Drawing: a prefixed letter is underlined below the baseline; the text is clipped to the
    // rectangle unless DT_NOCLIP.
    TBitmap plain(60, 20), marked(60, 20);
    for (TBitmap* bmp : {&plain, &marked}) {
        bmp->Canvas()->Font().SetName("Arial");
        bmp->Canvas()->Font().SetHeight(-11);
    }
    TRect pr = Rect(0, 0, 60, 20);
    plain.Canvas()->DrawText("File", pr, DT_NOPREFIX);
    // Reset because DrawText takes the rectangle by reference, and both drawings must start from
    // the same one.
    pr = Rect(0, 0, 60, 20);
    marked.Canvas()->DrawText("&File", pr, 0);
    int differ = 0, below = 0;
    const int base = marked.Canvas()->Font().Engine()->Metrics.ascent();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (plain.ScanLine(y)[x] != marked.ScanLine(y)[x]) {
                ++differ;
                below += y > base;
                // The underline may reach no further than the width of the marked "F".
                EXPECT_LT(x, c.TextWidth("F") + 1);
            }
    EXPECT_GT(differ, 2);
    // Each differing pixel lies below the baseline, so the letters themselves are drawn alike with
    // and without the prefix.
    EXPECT_EQ(below, differ);

    TBitmap clipped(60, 30);
    // No background is painted, so a pixel past column 7 that is not white can come from the text
    // alone.
    clipped.Canvas()->Brush().SetStyle(bsClear);
    TRect cr = Rect(0, 0, 8, 30);
    clipped.Canvas()->DrawText("Wide words", cr, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 8; x < 60; ++x)
            ASSERT_EQ(clipped.ScanLine(y)[x], 0xFFFFFFu);
    cr = Rect(0, 0, 8, 30);
    // Drawn over the clipped text; columns from 8 on were just found white, so black counted there
    // comes from this call.
    clipped.Canvas()->DrawText("Wide words", cr, DT_NOCLIP);
    int outside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 8; x < 60; ++x)
            outside += clipped.ScanLine(y)[x] == 0;
    EXPECT_GT(outside, 10);
}

} // namespace
