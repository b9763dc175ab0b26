/*
 * Implements a scrolling cell grid's state, geometry and input. Column widths and row heights live
 * in two vectors whose lengths are the column and row counts, and every position is found by
 * summing them from the client edge: fixed cells first, then scrollable ones from topLeft_. Mouse
 * presses, drags, keys and SetCol or SetRow end in MoveCurrent, which asks SelectCell, updates the
 * current cell and anchor, scrolls the cell into view and raises the click. Scrolling goes through
 * SetTopRow and SetLeftCol, which clamp the position and notify only on a change. Setters keep at
 * least one scrollable row and column, and the clamps elsewhere depend on that.
 */
#include "platform/ui/grids.h"

#include <algorithm>
#include "platform/graphics/graphics.h"
#include "platform/ui/ctldraw.h"
#include "platform/ui/form.h"
#include "platform/ui/formreader.h"
#include "platform/ui/winapi_metrics.h"

TDrawGrid::TDrawGrid(TComponent* owner) : TCustomControl(owner), fixedColor_(clBtnFace)
{
    // Filling the vectors is what makes the grid 5 by 5. The current, anchor and top-left cells
    // start at 1, 1 with one fixed row and column, so the grid needs at least two of each from the
    // outset.
    colWidths_.assign(5, defaultColWidth_);
    rowHeights_.assign(5, defaultRowHeight_);
    SetBounds(0, 0, 320, 120);
    SetTabStop(true);
    SetPaintsFocus(true);
    SetColor(clWindow);
    // Clicks come from moves of the current cell, not from the bare mouse release.
    SetControlStyle((ControlStyle() & ~csClickEvents) | csOpaque);
}

// Size and settings -------------------------------------------------------------------------------

void TDrawGrid::SetColCount(int n)
{
    // The steps depend on their order: the fixed count drops below n first, so that the clamps get
    // a valid range, and the widths are resized before MaxLeftCol reads them. With one fixed
    // column, n = 1 leaves 0 fixed columns and moves the current cell to column 0. This raises
    // neither OnSelectCell nor OnClick.
    n = std::max(n, 1);
    if (fixedCols_ >= n)
        fixedCols_ = n - 1;
    // Surviving columns keep their own widths; only added ones take the default.
    colWidths_.resize(static_cast<size_t>(n), defaultColWidth_);
    auto clampX = [&](TGridCoord& c) { c.X = std::clamp(c.X, fixedCols_, n - 1); };
    clampX(current_);
    clampX(anchor_);
    topLeft_.X = std::clamp(topLeft_.X, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
    Invalidate();
}

// Works on rows as SetColCount does on columns, with the same order of steps.
void TDrawGrid::SetRowCount(int n)
{
    n = std::max(n, 1);
    if (fixedRows_ >= n)
        fixedRows_ = n - 1;
    rowHeights_.resize(static_cast<size_t>(n), defaultRowHeight_);
    auto clampY = [&](TGridCoord& c) { c.Y = std::clamp(c.Y, fixedRows_, n - 1); };
    clampY(current_);
    clampY(anchor_);
    topLeft_.Y = std::clamp(topLeft_.Y, fixedRows_, std::max(fixedRows_, MaxTopRow()));
    Invalidate();
}

// Unlike SetColCount, which adjusts a bad value, this raises, so the column count must be set
// large enough beforehand. The current cell, the anchor and the left column all go to the first
// scrollable column, since their old values might now be fixed; their rows stay as they were.
void TDrawGrid::SetFixedCols(int n)
{
    if (n < 0 || n >= ColCount())
        throw EInvalidGridOperation("Fixed column count must be less than column count");
    fixedCols_ = n;
    current_.X = anchor_.X = topLeft_.X = n;
    Invalidate();
}

void TDrawGrid::SetFixedRows(int n)
{
    if (n < 0 || n >= RowCount())
        throw EInvalidGridOperation("Fixed row count must be less than row count");
    fixedRows_ = n;
    current_.Y = anchor_.Y = topLeft_.Y = n;
    Invalidate();
}

// Overwrites the width of every existing column, so widths set one by one with SetColWidths must
// be set after this. A negative value counts as 0.
void TDrawGrid::SetDefaultColWidth(int w)
{
    defaultColWidth_ = std::max(w, 0);
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    Invalidate();
}

void TDrawGrid::SetDefaultRowHeight(int h)
{
    defaultRowHeight_ = std::max(h, 0);
    std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
    Invalidate();
}

int TDrawGrid::ColWidths(int col) const
{
    if (col < 0 || col >= ColCount())
        throw EInvalidGridOperation("Grid index out of range");
    return colWidths_[static_cast<size_t>(col)];
}

void TDrawGrid::SetColWidths(int col, int w)
{
    if (col < 0 || col >= ColCount())
        throw EInvalidGridOperation("Grid index out of range");
    colWidths_[static_cast<size_t>(col)] = std::max(w, 0);
    Invalidate();
}

int TDrawGrid::RowHeights(int row) const
{
    if (row < 0 || row >= RowCount())
        throw EInvalidGridOperation("Grid index out of range");
    return rowHeights_[static_cast<size_t>(row)];
}

void TDrawGrid::SetRowHeights(int row, int h)
{
    if (row < 0 || row >= RowCount())
        throw EInvalidGridOperation("Grid index out of range");
    rowHeights_[static_cast<size_t>(row)] = std::max(h, 0);
    Invalidate();
}

void TDrawGrid::SetGridLineWidth(int w)
{
    gridLineWidth_ = std::max(w, 0);
    Invalidate();
}

// Without range selection the selection must be the current cell alone, so turning the option off
// pulls the anchor back to it.
void TDrawGrid::SetOptions(TGridOptions o)
{
    options_ = o;
    if (!(o & goRangeSelect))
        anchor_ = current_;
    Invalidate();
}

void TDrawGrid::SetScrollBars(TScrollStyle s)
{
    scrollBars_ = s;
    Invalidate();
}

void TDrawGrid::SetBorderSingle(bool v)
{
    borderSingle_ = v;
    Invalidate();
}

void TDrawGrid::SetFixedColor(TColor c)
{
    fixedColor_ = c;
    Invalidate();
}

// Accepts fixed cells as well; SetCol and SetRow apply the narrower limit of scrollable cells
// themselves.
void TDrawGrid::CheckCell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        throw EInvalidGridOperation("Grid index out of range");
}

// Geometry ----------------------------------------------------------------------------------------

TRect TDrawGrid::ClientRect() const
{
    // The area left for cells after the border and the vertical bar. The max calls keep a very
    // small grid from giving an inverted rectangle: its width or height becomes 0 instead.
    int b = BorderSize();
    int right = Width() - b - (VertBarShown() ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    return Rect(b, b, std::max(b, right), std::max(b, Height() - b));
}

// Walks up from the last row while the rows still fit together. It must work from Height and not
// from ClientRect, because ClientRect asks VertBarShown, which calls this method, and the calls
// would never end.
int TDrawGrid::MaxTopRow() const
{
    // The height the scrollable rows share: the client height less the fixed rows. It does not
    // depend on the vertical bar, which takes width only.
    int avail = Height() - 2 * BorderSize();
    for (int r = 0; r < fixedRows_ && r < RowCount(); ++r)
        avail -= rowHeights_[static_cast<size_t>(r)] + gridLineWidth_;
    // Starts one line below zero because the line after the last row need not fit. At the default
    // size, 120 high with a border of 2, 116 is left, and 91 after the fixed row of 24 + 1. Rows
    // use 24, 49, 74, then 99, which is too much, so three rows fit and the highest top row of
    // five is 2.
    int used = -gridLineWidth_;
    // If not even the last row fits, it is still the answer, so that it can be scrolled to.
    int top = RowCount() - 1;
    for (int r = RowCount() - 1; r >= fixedRows_; --r) {
        used += rowHeights_[static_cast<size_t>(r)] + gridLineWidth_;
        if (used > avail)
            break;
        top = r;
    }
    return std::max(top, fixedRows_);
}

// The same walk over columns. It may use ClientRect, since the width does depend on whether the
// vertical bar is shown and nothing there leads back here.
int TDrawGrid::MaxLeftCol() const
{
    TRect client = ClientRect();
    int avail = client.Width();
    for (int c = 0; c < fixedCols_ && c < ColCount(); ++c)
        avail -= colWidths_[static_cast<size_t>(c)] + gridLineWidth_;
    int used = -gridLineWidth_;
    int left = ColCount() - 1;
    for (int c = ColCount() - 1; c >= fixedCols_; --c) {
        used += colWidths_[static_cast<size_t>(c)] + gridLineWidth_;
        if (used > avail)
            break;
        left = c;
    }
    // Keeps the result from falling below the fixed count, which SetLeftCol relies on: std::clamp
    // needs its upper bound to be no less than its lower one. An override has to keep to this too.
    return std::max(left, fixedCols_);
}

// The bar appears only when there is somewhere to scroll, that is, when the rows do not all fit
// below the fixed ones.
bool TDrawGrid::VertBarShown() const
{
    return (scrollBars_ == ssVertical || scrollBars_ == ssBoth) && MaxTopRow() > fixedRows_;
}

// Built afresh from the current state on each call. Its range is the one SetTopRow accepts, so a
// position taken from the bar is directly a top row.
TScrollBarGeometry TDrawGrid::VertBar() const
{
    TScrollBarGeometry g;
    g.kind = sbVertical;
    int b = BorderSize();
    if (VertBarShown())
        g.bounds = Rect(Width() - b - GetSystemMetrics(SM_CXVSCROLL), b, Width() - b, Height() - b);
    g.min = fixedRows_;
    g.max = MaxTopRow();
    g.position = topLeft_.Y;
    g.page = VisibleRowCount();
    return g;
}

// Adds up widths as the columns stand on screen: the fixed ones, then those from the left column
// on, skipping the ones scrolled away between them. A column cut off by the right edge still has a
// position; one that would start at or past the edge gives -1.
int TDrawGrid::ColLeft(int col) const
{
    TRect client = ClientRect();
    int x = client.Left;
    for (int c = 0; c < fixedCols_; ++c) {
        if (c == col)
            return x;
        x += colWidths_[static_cast<size_t>(c)] + gridLineWidth_;
    }
    if (col < topLeft_.X)
        return -1;
    for (int c = topLeft_.X; c < ColCount() && x < client.Right; ++c) {
        if (c == col)
            return x;
        x += colWidths_[static_cast<size_t>(c)] + gridLineWidth_;
    }
    return -1;
}

int TDrawGrid::RowTop(int row) const
{
    TRect client = ClientRect();
    int y = client.Top;
    for (int r = 0; r < fixedRows_; ++r) {
        if (r == row)
            return y;
        y += rowHeights_[static_cast<size_t>(r)] + gridLineWidth_;
    }
    if (row < topLeft_.Y)
        return -1;
    for (int r = topLeft_.Y; r < RowCount() && y < client.Bottom; ++r) {
        if (r == row)
            return y;
        y += rowHeights_[static_cast<size_t>(r)] + gridLineWidth_;
    }
    return -1;
}

TRect TDrawGrid::CellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return TRect{};
    int x = ColLeft(col), y = RowTop(row);
    // A real edge is never negative, as the client area starts at 0 or at the border width, so a
    // negative value can only mean that the cell is out of view.
    if (x < 0 || y < 0)
        return TRect{};
    return Bounds(x, y, colWidths_[static_cast<size_t>(col)], rowHeights_[static_cast<size_t>(row)]);
}

void TDrawGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    TGridCoord c = MouseCoord(x, y);
    col = c.X;
    row = c.Y;
}

TGridCoord TDrawGrid::MouseCoord(int x, int y) const
{
    TRect client = ClientRect();
    TGridCoord out{-1, -1};
    if (!client.Contains(Point(x, y)))
        return out;
    // A cell owns the line to its right and below it.
    auto find = [&](int pos, int start, int fixed, int first, int count, const std::vector<int>& sizes,
                    int limit) {
        // Runs once for each axis with the same order of cells as ColLeft and RowTop. With the
        // default sizes and a border of 2, row 0 covers y from 2 to 26, its line included, and y =
        // 27 belongs to the top scrollable row.
        int p = start;
        for (int i = 0; i < fixed; ++i) {
            int next = p + sizes[static_cast<size_t>(i)] + gridLineWidth_;
            if (pos < next)
                return i;
            p = next;
        }
        for (int i = first; i < count && p < limit; ++i) {
            int next = p + sizes[static_cast<size_t>(i)] + gridLineWidth_;
            if (pos < next)
                return i;
            p = next;
        }
        return -1;
    };
    int c = find(x, client.Left, fixedCols_, topLeft_.X, ColCount(), colWidths_, client.Right);
    int r = find(y, client.Top, fixedRows_, topLeft_.Y, RowCount(), rowHeights_, client.Bottom);
    // Both axes must hit; a point beside the last column or below the last row gives -1, -1 and
    // not half a cell.
    if (c >= 0 && r >= 0)
        out = TGridCoord{c, r};
    return out;
}

// Counts rows whose own height fits, leaving out the line below the last. By default the first
// scrollable row starts at 27 and the client area ends at 118: rows end at 51, 76 and 101, the
// next would end at 126, so the count is 3.
int TDrawGrid::VisibleRowCount() const
{
    TRect client = ClientRect();
    int y = client.Top;
    for (int r = 0; r < fixedRows_; ++r)
        y += rowHeights_[static_cast<size_t>(r)] + gridLineWidth_;
    int n = 0;
    for (int r = topLeft_.Y; r < RowCount(); ++r) {
        if (y + rowHeights_[static_cast<size_t>(r)] > client.Bottom)
            break;
        y += rowHeights_[static_cast<size_t>(r)] + gridLineWidth_;
        ++n;
    }
    // Paging moves by this count, so it must not be 0 even when a single row is taller than the
    // area.
    return std::max(n, 1);
}

int TDrawGrid::VisibleColCount() const
{
    TRect client = ClientRect();
    int x = client.Left;
    for (int c = 0; c < fixedCols_; ++c)
        x += colWidths_[static_cast<size_t>(c)] + gridLineWidth_;
    int n = 0;
    for (int c = topLeft_.X; c < ColCount(); ++c) {
        if (x + colWidths_[static_cast<size_t>(c)] > client.Right)
            break;
        x += colWidths_[static_cast<size_t>(c)] + gridLineWidth_;
        ++n;
    }
    return std::max(n, 1);
}

// Current cell, selection, scrolling --------------------------------------------------------------

TGridRect TDrawGrid::Selection() const
{
    // The anchor may lie on any side of the current cell, so the corners are put in order here.
    // Row selection then widens the result to all scrollable columns without changing the stored
    // cells.
    TGridRect r{std::min(anchor_.X, current_.X), std::min(anchor_.Y, current_.Y),
                std::max(anchor_.X, current_.X), std::max(anchor_.Y, current_.Y)};
    if (options_ & goRowSelect) {
        r.Left = fixedCols_;
        r.Right = ColCount() - 1;
    }
    return r;
}

void TDrawGrid::SetSelection(const TGridRect& r)
{
    CheckCell(r.Left, r.Top);
    CheckCell(r.Right, r.Bottom);
    // The corners are stored as given, and Selection sorts them. OnSelectCell is not asked and the
    // view does not scroll.
    anchor_ = TGridCoord{r.Left, r.Top};
    current_ = TGridCoord{r.Right, r.Bottom};
    SelectionChanged();
}

void TDrawGrid::SetCol(int c)
{
    // Setting the same column again does nothing, so it raises no click.
    if (c == current_.X)
        return;
    if (c < fixedCols_ || c >= ColCount())
        throw EInvalidGridOperation("Grid index out of range");
    MoveCurrent(c, current_.Y, true);
}

void TDrawGrid::SetRow(int r)
{
    if (r == current_.Y)
        return;
    if (r < fixedRows_ || r >= RowCount())
        throw EInvalidGridOperation("Grid index out of range");
    MoveCurrent(current_.X, r, true);
}

// Does not check the indices; callers pass a scrollable cell.
void TDrawGrid::MoveCurrent(int col, int row, bool moveAnchor)
{
    // A refusal leaves the current cell, the anchor and the selection untouched.
    if (!SelectCell(col, row))
        return;
    current_ = TGridCoord{col, row};
    // When the anchor stays behind, the selection stretches from it to the new cell.
    if (moveAnchor || !(options_ & goRangeSelect))
        anchor_ = current_;
    // Scrolling comes before the click, so an OnClick handler sees the new cell already in view.
    // OnTopLeftChanged, if the view moves, runs ahead of OnClick.
    ClampInView(current_);
    SelectionChanged();
    Click();
}

bool TDrawGrid::SelectCell(int col, int row)
{
    bool can = true;
    if (OnSelectCell)
        OnSelectCell(this, col, row, can);
    return can;
}

void TDrawGrid::SetTopRow(int r)
{
    // MaxTopRow is never below the fixed count, so the range is valid, and callers such as
    // ScrollRows may pass any row, even a negative one.
    r = std::clamp(r, fixedRows_, MaxTopRow());
    if (r == topLeft_.Y)
        return;
    topLeft_.Y = r;
    Invalidate();
    TopLeftChanged();
}

void TDrawGrid::SetLeftCol(int c)
{
    c = std::clamp(c, fixedCols_, MaxLeftCol());
    if (c == topLeft_.X)
        return;
    topLeft_.X = c;
    Invalidate();
    TopLeftChanged();
}

void TDrawGrid::TopLeftChanged()
{
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

// Scrolls as little as needed. A cell above or left of the view becomes the first one shown, a
// cell past the far edge becomes the last wholly visible one, and a cell in a fixed row or column
// causes no scrolling on that axis.
void TDrawGrid::ClampInView(TGridCoord cell)
{
    if (cell.Y >= fixedRows_) {
        if (cell.Y < topLeft_.Y) {
            SetTopRow(cell.Y);
        } else {
            // The lowest top row from which the cell is still wholly visible.
            int avail = Height() - 2 * BorderSize();
            for (int r = 0; r < fixedRows_; ++r)
                avail -= rowHeights_[static_cast<size_t>(r)] + gridLineWidth_;
            // The walk of MaxTopRow, but started at the cell. With ten rows of default size and 91
            // pixels available, row 6 fits together with rows 5 and 4 (74 pixels) but not with row
            // 3 (99), so the top row must be at least 4. A row taller than the area becomes the
            // top row itself, as far as SetTopRow allows.
            int used = -gridLineWidth_, top = cell.Y;
            for (int r = cell.Y; r >= fixedRows_; --r) {
                used += rowHeights_[static_cast<size_t>(r)] + gridLineWidth_;
                if (used > avail)
                    break;
                top = r;
            }
            if (top > topLeft_.Y)
                SetTopRow(top);
        }
    }
    if (cell.X >= fixedCols_) {
        if (cell.X < topLeft_.X) {
            SetLeftCol(cell.X);
        } else {
            int avail = ClientRect().Width();
            for (int c = 0; c < fixedCols_; ++c)
                avail -= colWidths_[static_cast<size_t>(c)] + gridLineWidth_;
            int used = -gridLineWidth_, left = cell.X;
            for (int c = cell.X; c >= fixedCols_; --c) {
                used += colWidths_[static_cast<size_t>(c)] + gridLineWidth_;
                if (used > avail)
                    break;
                left = c;
            }
            if (left > topLeft_.X)
                SetLeftCol(left);
        }
    }
}

void TDrawGrid::ScrollRows(int delta)
{
    SetTopRow(topLeft_.Y + delta);
}

bool TDrawGrid::IsActiveControl() const
{
    TForm* form = GetParentForm();
    return form && form->ActiveControl() == this;
}

// Input -------------------------------------------------------------------------------------------

LRESULT TDrawGrid::GetDialogCode()
{
    LRESULT code = DLGC_WANTARROWS;
    // With row selection the grid claims only the arrow keys, whatever goTabs and goEditing say.
    if (options_ & goRowSelect)
        return code;
    if (options_ & goTabs)
        code |= DLGC_WANTTAB;
    if (options_ & goEditing)
        code |= DLGC_WANTCHARS;
    return code;
}

void TDrawGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled())
        return;
    // The bar is tested before the cells, and a hit ends the method, so scrolling never changes
    // the current cell. The pressed part is remembered until MouseUp.
    if (VertBarShown()) {
        TScrollBarGeometry bar = VertBar();
        barPressed_ = bar.HitTest(Point(x, y));
        switch (barPressed_) {
        case spLineUp:
            ScrollRows(-1);
            break;
        case spLineDown:
            ScrollRows(1);
            break;
        case spPageUp:
            ScrollRows(-VisibleRowCount());
            break;
        case spPageDown:
            ScrollRows(VisibleRowCount());
            break;
        case spThumb:
            // Remembers where inside the thumb it was grabbed, so that it does not jump to the
            // pointer on the first move.
            barDragOffset_ = y - bar.ThumbRect().Top;
            break;
        case spNone:
            break;
        }
        if (barPressed_ != spNone) {
            Invalidate();
            return;
        }
    }
    TGridCoord cell = MouseCoord(x, y);
    // Also turns away the -1 of a miss, because the fixed counts are never negative.
    if (cell.X < fixedCols_ || cell.Y < fixedRows_)
        return;
    selecting_ = true;
    // Shift keeps the anchor where ranges are allowed, which extends the selection. A press on the
    // cell that is already current still goes through, so it clicks as well.
    MoveCurrent(cell.X, cell.Y, !((shift & ssShift) && (options_ & goRangeSelect)));
}

void TDrawGrid::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (barPressed_ == spThumb) {
        TScrollBarGeometry bar = VertBar();
        // Turns the pointer into the thumb's offset along the track. If the thumb was grabbed 6
        // pixels below its top and the track starts at 20, then y = 50 gives 24.
        SetTopRow(bar.PositionAt(y - barDragOffset_ - bar.TrackRect().Top));
        return;
    }
    if (!selecting_)
        return;
    TGridCoord cell = MouseCoord(x, y);
    // Movement within the current cell is ignored; otherwise each mouse move would ask
    // OnSelectCell and raise OnClick again.
    if (cell.X < fixedCols_ || cell.Y < fixedRows_ || cell == current_)
        return;
    // Dragging spans a range from the anchor where ranges may be selected, else moves the cell.
    MoveCurrent(cell.X, cell.Y, !(options_ & goRangeSelect));
}

void TDrawGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The drag state is cleared before the inherited handling, so code run from there finds the
    // drag finished.
    if (button == mbLeft) {
        selecting_ = false;
        if (barPressed_ != spNone) {
            barPressed_ = spNone;
            Invalidate();
        }
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TDrawGrid::KeyDown(Word& key, TShiftState shift)
{
    // The inherited handling runs first and gets the key by reference, so the switch acts on
    // whatever value it leaves.
    TCustomControl::KeyDown(key, shift);
    TGridCoord next = current_;
    const int page = VisibleRowCount();
    const bool ctrl = (shift & ssCtrl) != 0;
    switch (key) {
    case VK_UP:
        --next.Y;
        break;
    case VK_DOWN:
        ++next.Y;
        break;
    case VK_LEFT:
        --next.X;
        break;
    case VK_RIGHT:
        ++next.X;
        break;
    case VK_PRIOR:
        // The cell and the view move by the same page, so the cell keeps its place on screen
        // unless an end is reached. With a page of 3, Page Down from row 2 with top row 1 gives
        // row 5 with top row 4. The view scrolls even if the cell then cannot move.
        next.Y -= page;
        ScrollRows(-page);
        break;
    case VK_NEXT:
        next.Y += page;
        ScrollRows(page);
        break;
    case VK_HOME:
        next.X = fixedCols_;
        if (ctrl)
            next.Y = fixedRows_;
        break;
    case VK_END:
        next.X = ColCount() - 1;
        if (ctrl)
            next.Y = RowCount() - 1;
        break;
    case VK_TAB:
        if (!(options_ & goTabs))
            return;
        // Tab runs along the row and wraps to the next one, and Shift+Tab runs backwards. With
        // five columns, one of them fixed, Tab in column 4 goes to column 1 of the row below.
        if (shift & ssShift) {
            if (--next.X < fixedCols_) {
                next.X = ColCount() - 1;
                --next.Y;
            }
        } else if (++next.X >= ColCount()) {
            next.X = fixedCols_;
            ++next.Y;
        }
        break;
    default:
        return;
    }
    // The steps above may overshoot freely; they are brought back among the scrollable cells here.
    next.X = std::clamp(next.X, fixedCols_, ColCount() - 1);
    next.Y = std::clamp(next.Y, fixedRows_, RowCount() - 1);
    // A key that leads nowhere, such as Up in the first scrollable row, raises no click.
    if (next != current_)
        MoveCurrent(next.X, next.Y, !((shift & ssShift) && (options_ & goRangeSelect)));
}

void TDrawGrid::WndProc(TMessage& msg)
{
    if (msg.Msg == WM_MOUSEWHEEL) {
        // The wheel distance is the signed high word of WParam, so it passes through 16 bits to
        // keep its sign: 0xFF88 becomes -120.
        int delta = static_cast<int16_t>(static_cast<uint16_t>(msg.WParam >> 16));
        if (delta != 0) {
            // Moves one to three rows per message, whatever the size of the distance, and leaves a
            // row of overlap when at least two are visible: 3 visible rows give a step of 2, 10
            // give 3, and 1 gives 1.
            int step = std::clamp(VisibleRowCount() - 1, 1, 3);
            ScrollRows(delta > 0 ? -step : step);
        }
        // The message is marked as handled and kept from the inherited procedure, even when the
        // view is already at its end.
        msg.Result = 1;
        return;
    }
    TCustomControl::WndProc(msg);
}

// Registration ------------------------------------------------------------------------------------

void RegisterGrid()
{
    // Ties property names to the setters above, so values that are read in meet the same checks.
    // FixedCols = 6 raises while the grid still has its initial 5 columns, so a larger ColCount
    // has to be applied first.
    auto& info = TClassRegistry::Register<TDrawGrid, TCustomControl>("TDrawGrid");
    PropInt(info, "ColCount", &TDrawGrid::SetColCount);
    PropInt(info, "RowCount", &TDrawGrid::SetRowCount);
    PropInt(info, "FixedCols", &TDrawGrid::SetFixedCols);
    PropInt(info, "FixedRows", &TDrawGrid::SetFixedRows);
    PropInt(info, "DefaultColWidth", &TDrawGrid::SetDefaultColWidth);
    PropInt(info, "DefaultRowHeight", &TDrawGrid::SetDefaultRowHeight);
    PropInt(info, "GridLineWidth", &TDrawGrid::SetGridLineWidth);
    PropSet(info, "Options", &TDrawGrid::SetOptions,
            {{"goFixedVertLine", goFixedVertLine},
             {"goFixedHorzLine", goFixedHorzLine},
             {"goVertLine", goVertLine},
             {"goHorzLine", goHorzLine},
             {"goRangeSelect", goRangeSelect},
             {"goDrawFocusSelected", goDrawFocusSelected},
             {"goRowSizing", goRowSizing},
             {"goColSizing", goColSizing},
             {"goRowMoving", goRowMoving},
             {"goColMoving", goColMoving},
             {"goEditing", goEditing},
             {"goTabs", goTabs},
             {"goRowSelect", goRowSelect},
             {"goAlwaysShowEditor", goAlwaysShowEditor},
             {"goThumbTracking", goThumbTracking}});
    PropEnum(
        info, "ScrollBars", &TDrawGrid::SetScrollBars,
        {{"ssNone", ssNone}, {"ssHorizontal", ssHorizontal}, {"ssVertical", ssVertical}, {"ssBoth", ssBoth}});
    // The grid stores its border as a flag, so the two style names are mapped to 0 and 1 and
    // compared here.
    Prop<TDrawGrid>(info, "BorderStyle", [](TDrawGrid& g, const TFormValue& v, TReadContext& ctx) {
        g.SetBorderSingle(ctx.Enum(v, {{"bsNone", 0}, {"bsSingle", 1}}) == 1);
    });
    PropColor(info, "FixedColor", &TDrawGrid::SetFixedColor);
    PropBool(info, "DefaultDrawing", &TDrawGrid::SetDefaultDrawing);
    PropEvent(info, "OnDrawCell", &TDrawGrid::OnDrawCell);
    PropEvent(info, "OnSelectCell", &TDrawGrid::OnSelectCell);
    PropEvent(info, "OnTopLeftChanged", &TDrawGrid::OnTopLeftChanged);
}
