// The thumbnail grid: rows per entry count, cells and indexes, the character search and the
// cell drawing, through real keys and clicks on the shown window.
#include <QImage>
#include <functional>
#include <map>
#include "app/mygrid.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/widget_p.h"
#include "tests/app/app_support.h"

namespace {

struct GridFixture : MainFormFixture {
    void StartWith(const std::vector<std::string>& names, const std::string& settings = "")
    {
        for (const std::string& n : names)
            tmp.write("c/icons/" + n, SolidIcon(0xFFFF0000));
        Settings("[General]\nSrcDirectory=c:\\icons\n" + settings);
        Start();
    }
    TMyGrid* Grid() const { return form->Grid; }
    QImage Shot() const { return W(Grid())->grab().toImage(); }
    static uint32_t Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
};

std::vector<std::string> Numbered(int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back("n" + std::to_string(10 + i) + ".ico");
    return out;
}

TEST_F(GridFixture, RowCountLeavesAnEmptyCellInTheLastRow)
{
    for (auto [entries, rows] : {std::pair{10, 3}, {7, 2}, {5, 2}}) {
        SCOPED_TRACE(entries);
        tmp.mkdir("c/g" + std::to_string(entries));
        for (const std::string& n : Numbered(entries))
            tmp.write("c/g" + std::to_string(entries) + "/" + n, SolidIcon(0xFFFF0000));
    }
    Start();
    for (auto [entries, rows] : {std::pair{10, 3}, {7, 2}, {5, 2}}) {
        SCOPED_TRACE(entries);
        form->ScanDirectory("c:\\g" + std::to_string(entries));
        EXPECT_EQ(Grid()->RowCount(), rows);
        EXPECT_EQ(Grid()->ColCount(), 5);
        EXPECT_EQ(Grid()->Col(), 0);
        EXPECT_EQ(Grid()->Row(), 0);
    }
    // With 7 entries entry 6 is at column 1 of row 1, and column 2 there is empty.
    EXPECT_EQ(form->CellIndex(1, 1), 6);
    EXPECT_EQ(form->CellIndex(2, 1), 7);
}

TEST_F(GridFixture, SelectCellClampsToTheLastRow)
{
    StartWith(Numbered(10));
    form->SelectCell(12);
    EXPECT_EQ(Grid()->Row(), 2);
    EXPECT_EQ(Grid()->Col(), 2);
    form->SelectCell(99);
    EXPECT_EQ(Grid()->Row(), 2);
    EXPECT_EQ(Grid()->Col(), 4);
}

TEST_F(GridFixture, TypedCharacterSelectsTheNextEntryStartingWithIt)
{
    StartWith({"Apple.ico", "Berry.ico", "Bird.ico", "Cat.ico"});
    ASSERT_EQ(Names(), (std::vector<std::string>{"Apple", "Berry", "Bird", "Cat"}));
    struct Step {
        int from;
        char key;
        int to;
    } steps[] = {
        {1, 'b', 2}, {2, 'b', 1}, {1, 'B', 2}, {1, '7', 1},
        {3, 'a', 0}, {4, 'a', 0}, {0, 'z', 0}, {0, 'c', 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(1, s.key) + " from " + std::to_string(s.from));
        form->SelectCell(s.from);
        QTest::keyClick(W(Grid()), s.key);
        EXPECT_EQ(form->CellIndex(Grid()->Col(), Grid()->Row()), s.to);
    }
    // The arrow keys move the current cell and render the entry under it.
    form->SelectCell(0);
    QTest::keyClick(W(Grid()), Qt::Key_Right);
    EXPECT_EQ(Grid()->Col(), 1);
}

TEST_F(GridFixture, IconCellIsWhiteWithTheIconAndItsName)
{
    StartWith({"Apple.ico", "b.ico"});
    const TRect cell = Grid()->CellRect(0, 0);
    const TRect empty = Grid()->CellRect(2, 0);
    TCanvas& canvas = *Grid()->Canvas();
    canvas.SetFont(*Grid()->Font());
    const int w = canvas.TextWidth("Apple");
    const int x0 = cell.Left + 24 - w / 2;
    // The current cell: white, the icon, and its name in red letters in the band below the
    // icon, centred on the icon's middle, whether or not the grid has the focus (at start, after
    // a click on another control, after a click on the grid).
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const QImage img = Shot();
        EXPECT_EQ(Rgb(img, cell.Left + 1, cell.Top + 1), 0xFFFFFFu);
        EXPECT_EQ(Rgb(img, cell.Left + 8, cell.Top + 2), 0xFF0000u);
        EXPECT_EQ(Rgb(img, cell.Left + 39, cell.Top + 33), 0xFF0000u);
        EXPECT_EQ(Rgb(img, cell.Left + 40, cell.Top + 2), 0xFFFFFFu);
        int redLeft = -1, redRight = -1;
        for (int y = cell.Top + 34; y < cell.Bottom; ++y)
            for (int x = cell.Left; x < cell.Right; ++x)
                if (Rgb(img, x, y) == 0xFF0000u) {
                    redLeft = redLeft < 0 ? x : std::min(redLeft, x);
                    redRight = std::max(redRight, x);
                }
        ASSERT_GE(redLeft, 0) << "no name drawn";
        EXPECT_GE(redLeft, x0);
        EXPECT_LT(redRight, x0 + w);
        // A cell past the last entry keeps the grid's own background.
        EXPECT_NE(Rgb(img, empty.Left + 20, empty.Top + 10), 0xFF0000u);
    };
    check("at start");
    QTest::mouseClick(W(form->Rb2), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(form->ActiveControl(), static_cast<TWinControl*>(Grid()));
    check("after a click on a radio button");
    QTest::mouseClick(W(Grid()), Qt::LeftButton, {}, QPoint(cell.Left + 5, cell.Top + 5));
    ASSERT_EQ(form->ActiveControl(), static_cast<TWinControl*>(Grid()));
    check("after a click on the grid");
}

// The names under the thumbnails are legible at the grid's size: every digit and letter is drawn
// in plain ink without antialiasing, in a pattern of its own, and digits side by side stand apart
// ("F0155" must not run together into "F0166").
TEST_F(GridFixture, NamesAreDrawnWithDistinctLettersAndDigits)
{
    StartWith({"A.ico", "F0155.ico", "F0166.ico"});
    TBitmap b(200, 16);
    TCanvas& canvas = *b.Canvas();
    canvas.SetFont(*Grid()->Font());
    canvas.Font().SetColor(clBlack);
    canvas.Brush().SetColor(clWhite);
    canvas.SetBackgroundMode(bmOpaque);
    auto ink = [&](int x, int y) { return (b.ScanLine(y)[x] & 0xFFFFFF) == 0; };
    auto draw = [&](const std::string& text) {
        canvas.FillRect(Rect(0, 0, b.Width(), b.Height()));
        canvas.TextOut(0, 0, text);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const uint32_t p = b.ScanLine(y)[x] & 0xFFFFFF;
                ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << text << " has a grey pixel at " << x << "," << y;
            }
    };

    std::string chars = "0123456789";
    for (char c = 'A'; c <= 'Z'; ++c)
        chars += {c, static_cast<char>(c - 'A' + 'a')};
    std::map<std::vector<bool>, char> seen;
    for (char c : chars) {
        draw(std::string(1, c));
        std::vector<bool> glyph;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < 16; ++x)
                glyph.push_back(ink(x, y));
        const auto [it, fresh] = seen.emplace(glyph, c);
        EXPECT_TRUE(fresh) << c << " is drawn like " << it->second;
    }

    // Between two digits a column without ink, whatever the pair.
    for (char d = '0'; d <= '9'; ++d)
        for (char e = '0'; e <= '9'; ++e) {
            const std::string pair = {d, e};
            draw(pair);
            const int boundary = canvas.TextWidth(std::string(1, d));
            auto blank = [&](int x) {
                for (int y = 0; y < b.Height(); ++y)
                    if (ink(x, y))
                        return false;
                return true;
            };
            EXPECT_TRUE(blank(boundary - 1) || blank(boundary)) << pair << " run together";
        }

    // So two names of the grid's first row differ where their digits do.
    const QImage img = Shot();
    auto nameBand = [&](int col) {
        const TRect r = Grid()->CellRect(col, 0);
        return img.copy(r.Left, r.Top + 34, r.Width(), r.Bottom - r.Top - 34);
    };
    EXPECT_NE(nameBand(1), nameBand(2));
}

TEST_F(GridFixture, BitmapCellsAreStretchedToFortyByThirtyTwo)
{
    // 16 x 16, one colour per quadrant; and a 100 x 20 one.
    iconfactory::BmpImage q;
    q.Width = q.Height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            q.Pixels.push_back(y < 8 ? (x < 8 ? 0xFF0000FF : 0xFF00FF00) : (x < 8 ? 0xFFFF0000 : 0xFF000080));
    tmp.write("c/icons/a.bmp", iconfactory::BuildBmp(q));
    tmp.write("c/icons/wide.bmp", SolidBmp(100, 20, 0xFF123456));
    Settings("[General]\nSrcDirectory=c:\\icons\nIcons=0\n");
    Start();
    const QImage img = Shot();
    const TRect cell = Grid()->CellRect(0, 0);
    const int l = cell.Left + 8, t = cell.Top + 2;
    EXPECT_EQ(Rgb(img, l, t), 0x0000FFu);
    EXPECT_EQ(Rgb(img, l + 19, t + 15), 0x0000FFu);
    EXPECT_EQ(Rgb(img, l + 20, t + 15), 0x00FF00u);
    EXPECT_EQ(Rgb(img, l + 19, t + 16), 0xFF0000u);
    EXPECT_EQ(Rgb(img, l + 39, t + 31), 0x000080u);
    EXPECT_EQ(Rgb(img, l + 40, t + 10), 0xFFFFFFu);
    const TRect second = Grid()->CellRect(1, 0);
    EXPECT_EQ(Rgb(img, second.Left + 8, second.Top + 2), 0x123456u);
    EXPECT_EQ(Rgb(img, second.Left + 47, second.Top + 33), 0x123456u);

    // A click on the second cell makes it the current image.
    EXPECT_EQ(form->BmpPanel->Caption(), " BMP size = 16 x 16");
    QTest::mouseClick(W(Grid()), Qt::LeftButton, {}, QPoint(second.Left + 20, second.Top + 20));
    EXPECT_EQ(form->BmpPanel->Caption(), " BMP size = 100 x 20");
}

// With a vertical scroll bar the client area is a pixel narrower than the five columns; reaching
// the last column must not scroll the first one out of view.
TEST_F(GridFixture, LastColumnNeverScrollsTheGridSideways)
{
    std::vector<std::string> names = Numbered(29);
    names.push_back("zebra.ico"); // entry 29: the last column of row 5
    StartWith(names);
    ASSERT_GT(Grid()->RowCount(), Grid()->VisibleRowCount());
    const TRect fifth = Grid()->CellRect(4, 0);
    ASSERT_LT(Grid()->ClientRect().Right, fifth.Right) << "the last column fits: nothing to test";
    struct Move {
        const char* what;
        int from; // the entry current before
        std::function<void()> act;
    };
    const Move moves[] = {
        {"click on the fifth thumbnail", 0,
         [&] { QTest::mouseClick(W(Grid()), Qt::LeftButton, {}, QPoint(fifth.Left + 20, fifth.Top + 20)); }},
        {"Right", 3, [&] { QTest::keyClick(W(Grid()), Qt::Key_Right); }},
        {"End", 0, [&] { QTest::keyClick(W(Grid()), Qt::Key_End); }},
        {"type-ahead", 0, [&] { QTest::keyClick(W(Grid()), 'z'); }},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        form->SelectCell(m.from);
        Grid()->SetFocus();
        m.act();
        EXPECT_EQ(Grid()->Col(), 4);
        EXPECT_EQ(Grid()->LeftCol(), 0);
        // The first column is still drawn at the grid's left edge.
        EXPECT_EQ(Grid()->CellRect(0, Grid()->Row()).Left, Grid()->ClientRect().Left);
    }
}

TEST(MyGrid, AsksForArrowsAndCharactersOnly)
{
    App();
    TMyGrid grid(nullptr);
    EXPECT_EQ(grid.Perform(WM_GETDLGCODE), 0x0081);
    grid.SetOptions(grid.Options() | goTabs);
    EXPECT_EQ(grid.Perform(WM_GETDLGCODE), 0x0081);
}

} // namespace
