// The owner-drawn grid: clicks on each changed coordinate, mouse and key moves, the preparation
// before OnDrawCell and the focus rectangle after it, range selection and scrolling.
#include <string>
#include <vector>
#include "controls_support.h"
#include "platform/ui/grids.h"
#include "platform/ui/winapi.h"

namespace {

struct GridTest : ControlsFixture {
    TDrawGrid* grid = nullptr;
    std::vector<std::pair<int, int>> clicks; // (col, row) as each click saw them
    void SetUp() override
    {
        ControlsFixture::SetUp();
        // The thumbnail grid's settings: five 56 x 48 cells a row, no fixed cells, no lines.
        grid = Add<TDrawGrid>(1, 1, GetSystemMetrics(SM_CXVSCROLL) + 289, 244);
        grid->SetColCount(5);
        grid->SetRowCount(5);
        grid->SetFixedCols(0);
        grid->SetFixedRows(0);
        grid->SetDefaultColWidth(56);
        grid->SetDefaultRowHeight(48);
        grid->SetGridLineWidth(0);
        grid->SetScrollBars(ssVertical);
        grid->OnClick = [this](TObject*) { clicks.emplace_back(grid->Col(), grid->Row()); };
    }
    void ClickCell(int col, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        TRect r = grid->CellRect(col, row);
        QTest::mouseClick(W(grid), Qt::LeftButton, mods, QPoint(r.Left + 5, r.Top + 5));
    }
    void Key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(W(grid), k, mods); }
};

TEST_F(GridTest, SettingColAndRowClicksOncePerChangedCoordinate)
{
    Show();
    EXPECT_EQ(grid->Col(), 0);
    EXPECT_EQ(grid->Row(), 0);
    grid->SetRow(2); // the first click sees the new row with the old column
    grid->SetCol(3);
    grid->SetRow(2); // unchanged: no click
    grid->SetCol(3);
    grid->SetCol(1);
    using P = std::pair<int, int>;
    EXPECT_EQ(clicks, (std::vector<P>{P(0, 2), P(3, 2), P(1, 2)}));
    EXPECT_THROW(grid->SetRow(5), EInvalidGridOperation);
    EXPECT_THROW(grid->SetCol(-1), EInvalidGridOperation);
    EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(GridTest, MouseClickOnACellMakesItCurrentAndClicksEvenWhenItAlreadyWas)
{
    Show();
    EXPECT_EQ(grid->CellRect(2, 1), Rect(2 + 112, 2 + 48, 2 + 168, 2 + 96));
    int col = 0, row = 0;
    grid->MouseToCell(2 + 112, 2 + 95, col, row);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 1);
    grid->MouseToCell(2 + 285, 10, col, row); // right of the last column
    EXPECT_EQ(col, -1);

    ClickCell(2, 1);
    ClickCell(2, 1);
    QTest::mouseClick(W(grid), Qt::LeftButton, Qt::NoModifier, QPoint(2 + 284, 20)); // no cell there
    using P = std::pair<int, int>;
    EXPECT_EQ(clicks, (std::vector<P>{P(2, 1), P(2, 1)}));
    EXPECT_TRUE(grid->Focused());
}

TEST_F(GridTest, KeysMoveTheCurrentCellAndClickOnlyWhenItMoves)
{
    grid->SetRowCount(20);
    Show();
    grid->SetFocus();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int col, row;
        bool clicks;
    } steps[] = {
        {Qt::Key_Up, Qt::NoModifier, 0, 0, false},       {Qt::Key_Left, Qt::NoModifier, 0, 0, false},
        {Qt::Key_Right, Qt::NoModifier, 1, 0, true},     {Qt::Key_Down, Qt::NoModifier, 1, 1, true},
        {Qt::Key_End, Qt::NoModifier, 4, 1, true},       {Qt::Key_Right, Qt::NoModifier, 4, 1, false},
        {Qt::Key_Home, Qt::NoModifier, 0, 1, true},      {Qt::Key_PageDown, Qt::NoModifier, 0, 6, true},
        {Qt::Key_PageUp, Qt::NoModifier, 0, 1, true},    {Qt::Key_End, Qt::ControlModifier, 4, 19, true},
        {Qt::Key_Home, Qt::ControlModifier, 0, 0, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << s.key);
        size_t before = clicks.size();
        Key(s.key, s.mods);
        EXPECT_EQ(grid->Col(), s.col);
        EXPECT_EQ(grid->Row(), s.row);
        EXPECT_EQ(clicks.size(), before + (s.clicks ? 1 : 0));
        EXPECT_TRUE(grid->Focused()); // the arrows stay with the grid
    }
    // Five rows of 48 fit in 240 pixels: Page moves by five and the current row stays in view.
    EXPECT_EQ(grid->VisibleRowCount(), 5);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->TopRow(), 15);
}

struct DrawnCell {
    int col, row;
    TColor brush, font;
    TGridDrawState state;
};

TEST_F(GridTest, PreparationHighlightsTheSelectionButNotTheFocusedCurrentCell)
{
    grid->Font()->SetColor(clRed);
    std::vector<DrawnCell> drawn;
    grid->OnDrawCell = [&](TObject* sender, int col, int row, TRect rect, TGridDrawState state) {
        TCanvas& c = *static_cast<TDrawGrid*>(sender)->Canvas();
        drawn.push_back({col, row, c.Brush().Color(), c.Font().Color(), state});
        EXPECT_EQ(c.Pixel(rect.Left + 3, rect.Top + 3), ColorToRGB(c.Brush().Color())); // already filled
        // Paint the cell white, as the program does, so the focus rectangle shows on it.
        c.Brush().SetColor(clWhite);
        c.FillRect(rect);
    };
    Show();
    form->SetActiveControl(grid);
    ClickCell(1, 1);
    ClickCell(3, 2, Qt::ShiftModifier); // range from (1, 1) to (3, 2), current (3, 2)
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 2}));

    auto find = [&](int col, int row) {
        for (const DrawnCell& d : drawn)
            if (d.col == col && d.row == row)
                return d;
        ADD_FAILURE() << "cell " << col << "," << row << " not drawn";
        return DrawnCell{};
    };
    drawn.clear();
    Shot active(grid);
    DrawnCell inRange = find(2, 1), current = find(3, 2), outside = find(0, 0);
    EXPECT_EQ(inRange.brush, clHighlight);
    EXPECT_EQ(inRange.font, clHighlightText);
    EXPECT_EQ(inRange.state, gdSelected);
    EXPECT_EQ(current.brush, clWindow);
    EXPECT_EQ(current.font, clRed);
    EXPECT_EQ(current.state, gdSelected | gdFocused);
    EXPECT_EQ(outside.brush, clWindow);
    EXPECT_EQ(outside.state, 0u);
    // The focus rectangle inverts every other pixel of the current cell's edge after the handler.
    TRect cur = grid->CellRect(3, 2);
    EXPECT_EQ(active.At(cur.Left, cur.Top), clBlack);
    EXPECT_EQ(active.At(cur.Left + 1, cur.Top), clWhite);
    EXPECT_EQ(active.At(cur.Left + 5, cur.Top + 5), clWhite);
    TRect other = grid->CellRect(2, 1);
    EXPECT_EQ(active.At(other.Left, other.Top), clWhite);

    // With drawing of the focused cell selected, it is highlighted too.
    grid->SetOptions(grid->Options() | goDrawFocusSelected);
    drawn.clear();
    Shot focusSelected(grid);
    EXPECT_EQ(find(3, 2).brush, clHighlight);

    // Another control active: the current cell is highlighted as a plain selected cell and has
    // no focus rectangle.
    grid->SetOptions(grid->Options() & ~goDrawFocusSelected);
    auto* other2 = Add<TDrawGrid>(320, 10, 50, 50);
    form->SetActiveControl(other2);
    drawn.clear();
    Shot inactive(grid);
    EXPECT_EQ(find(3, 2).brush, clHighlight);
    EXPECT_EQ(find(3, 2).state, gdSelected);
    EXPECT_EQ(inactive.At(cur.Left, cur.Top), clWhite);
}

TEST_F(GridTest, DraggingSelectsARangeOnlyWithRangeSelection)
{
    Show();
    TRect a = grid->CellRect(0, 0), b = grid->CellRect(2, 2);
    QTest::mousePress(W(grid), Qt::LeftButton, Qt::NoModifier, QPoint(a.Left + 3, a.Top + 3));
    QTest::mouseMove(W(grid), QPoint(b.Left + 3, b.Top + 3));
    QTest::mouseRelease(W(grid), Qt::LeftButton, Qt::NoModifier, QPoint(b.Left + 3, b.Top + 3));
    EXPECT_EQ(grid->Selection(), (TGridRect{0, 0, 2, 2}));
    EXPECT_EQ(grid->Col(), 2);

    grid->SetOptions(grid->Options() & ~goRangeSelect);
    ClickCell(4, 4, Qt::ShiftModifier);
    EXPECT_EQ(grid->Selection(), (TGridRect{4, 4, 4, 4}));
}

TEST_F(GridTest, ScrollBarAndWheelScrollAndOnlyVisibleRowsAreDrawn)
{
    grid->SetRowCount(40);
    int cellsDrawn = 0;
    grid->OnDrawCell = [&](TObject*, int, int row, TRect, TGridDrawState) {
        ++cellsDrawn;
        EXPECT_GE(row, grid->TopRow());
        EXPECT_LE(row, grid->TopRow() + 5);
    };
    Show();
    cellsDrawn = 0;
    grid->Repaint();
    EXPECT_LE(cellsDrawn, 5 * 6);
    EXPECT_GT(cellsDrawn, 0);

    const int barX = grid->Width() - 2 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    QTest::mouseClick(W(grid), Qt::LeftButton, Qt::NoModifier,
                      QPoint(barX, grid->Height() - 5)); // down arrow
    EXPECT_EQ(grid->TopRow(), 1);
    QTest::mouseClick(W(grid), Qt::LeftButton, Qt::NoModifier,
                      QPoint(barX, grid->Height() - 40)); // track below thumb
    EXPECT_EQ(grid->TopRow(), 6);
    QTest::mouseClick(W(grid), Qt::LeftButton, Qt::NoModifier, QPoint(barX, 5)); // up arrow
    EXPECT_EQ(grid->TopRow(), 5);
    EXPECT_TRUE(clicks.empty()); // scrolling moves no cell

    QPoint mid(100, 100);
    QWheelEvent down(mid, W(grid)->mapToGlobal(mid), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(W(grid), &down);
    EXPECT_EQ(grid->TopRow(), 8);
    QWheelEvent up(mid, W(grid)->mapToGlobal(mid), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(W(grid), &up);
    QApplication::sendEvent(W(grid), &up);
    QApplication::sendEvent(W(grid), &up);
    EXPECT_EQ(grid->TopRow(), 0);
    grid->SetTopRow(1000);
    EXPECT_EQ(grid->TopRow(), 35); // the last five rows fill the grid

    // Dragging the thumb to the bottom end of the track.
    grid->SetTopRow(0);
    const int sbw = GetSystemMetrics(SM_CXVSCROLL);
    QTest::mousePress(W(grid), Qt::LeftButton, Qt::NoModifier, QPoint(barX, 2 + sbw + 2));
    QTest::mouseMove(W(grid), QPoint(barX, grid->Height() - 2));
    QTest::mouseRelease(W(grid), Qt::LeftButton, Qt::NoModifier, QPoint(barX, grid->Height() - 2));
    EXPECT_EQ(grid->TopRow(), 35);
}

// A grid that answers the dialog-code query itself, as the thumbnail grid does.
class CharGrid : public TDrawGrid {
public:
    using TDrawGrid::TDrawGrid;

protected:
    LRESULT GetDialogCode() override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
};

TEST_F(GridTest, DialogCodeAnswerIsTheSubclasssWhereItOverrides)
{
    EXPECT_EQ(grid->Perform(WM_GETDLGCODE), DLGC_WANTARROWS);
    grid->SetOptions(grid->Options() | goTabs);
    EXPECT_EQ(grid->Perform(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTTAB);
    auto* mine = Add<CharGrid>(10, 10, 50, 50);
    mine->SetOptions(goTabs);
    EXPECT_EQ(mine->Perform(WM_GETDLGCODE), 0x81);
}

} // namespace
