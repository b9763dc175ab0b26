#pragma once
// The owner-drawn grid: rows and columns of cells that the program paints in OnDrawCell, a
// current cell moved by mouse and keys, a selected range, fixed rows and columns and a vertical
// scroll bar.
#include <functional>
#include <vector>
#include "platform/ui/controls.h"
#include "platform/ui/stdctrls_scrollbar.h"

// A grid index outside the grid.
class EInvalidGridOperation : public Exception {
public:
    using Exception::Exception;
};

enum TGridOption : unsigned {
    goFixedVertLine = 1,
    goFixedHorzLine = 2,
    goVertLine = 4,
    goHorzLine = 8,
    goRangeSelect = 16,
    goDrawFocusSelected = 32,
    goRowSizing = 64,
    goColSizing = 128,
    goRowMoving = 256,
    goColMoving = 512,
    goEditing = 1024,
    goTabs = 2048,
    goRowSelect = 4096,
    goAlwaysShowEditor = 8192,
    goThumbTracking = 16384,
};
using TGridOptions = unsigned;

enum TGridDrawStateFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Inclusive cell coordinates.
struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};
struct TGridCoord {
    int X = 0, Y = 0;
    friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

using TDrawCellEvent =
    std::function<void(TObject* Sender, int Col, int Row, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int Col, int Row, bool& CanSelect)>;

// Painting: each visible cell that the update touches is prepared (the grid's font; a selected
// cell that is not the focused current cell, or any selected cell with goDrawFocusSelected, gets
// the highlight colours, every other cell the grid's colour, fixed cells FixedColor; the cell is
// filled), handed to DrawCell (OnDrawCell), and the current cell then gets a focus rectangle
// while the grid is its form's active control. Cell rectangles are in the grid's own coordinates,
// inside its border.
//
// Clicks: OnClick runs for a mouse press on a cell, for a key that moves the current cell, and for
// each change of Col or Row made by the program.
class TDrawGrid : public TCustomControl {
public:
    explicit TDrawGrid(TComponent* owner);

    int ColCount() const { return static_cast<int>(colWidths_.size()); }
    void SetColCount(int n);
    int RowCount() const { return static_cast<int>(rowHeights_.size()); }
    void SetRowCount(int n);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int n);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int n);
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int w);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int h);
    int ColWidths(int col) const;
    void SetColWidths(int col, int w);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int h);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int w);
    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions o);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle s);
    // A single border is the sunken two-pixel edge; false draws none.
    bool BorderSingle() const { return borderSingle_; }
    void SetBorderSingle(bool v);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor c);
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool v) { defaultDrawing_ = v; }

    // The current cell. Setting either to a new value moves the current cell (and the selection
    // with it) and raises OnClick; an index outside the scrollable cells raises
    // EInvalidGridOperation.
    int Col() const { return current_.X; }
    void SetCol(int c);
    int Row() const { return current_.Y; }
    void SetRow(int r);
    TGridRect Selection() const;
    // Makes Left, Top the anchor and Right, Bottom the current cell; no click.
    void SetSelection(const TGridRect& r);
    int TopRow() const { return topLeft_.Y; }
    void SetTopRow(int r);
    int LeftCol() const { return topLeft_.X; }
    void SetLeftCol(int c);
    // Scrollable rows and columns that are wholly visible from TopRow and LeftCol (at least 1).
    int VisibleRowCount() const;
    int VisibleColCount() const;

    // The cell's rectangle (lines excluded) in the grid's coordinates; empty when not visible.
    TRect CellRect(int col, int row) const;
    // The cell under the point, -1, -1 where there is none.
    void MouseToCell(int x, int y, int& col, int& row) const;
    TGridCoord MouseCoord(int x, int y) const;

    TRect ClientRect() const override;

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TNotifyEvent OnTopLeftChanged;

protected:
    void Paint() override;
    // Draws one cell after the preparation; the default raises OnDrawCell.
    virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
    // Whether the cell may become current; the default asks OnSelectCell.
    virtual bool SelectCell(int col, int row);
    virtual void TopLeftChanged();
    // The answer to the dialog-code query: the arrows, and Tab with goTabs. Subclasses override.
    LRESULT GetDialogCode() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(Word& key, TShiftState shift) override;
    void WndProc(TMessage& msg) override;
    // Moves the current cell (and the anchor when moveAnchor or without range selection), keeps
    // it in view and raises OnClick.
    void MoveCurrent(int col, int row, bool moveAnchor);
    // The grid is its form's active control.
    bool IsActiveControl() const;
    // The highest left column: the one from which the last columns are wholly visible. Scrolling
    // sideways, by keys, clicks or the program, never goes past it.
    virtual int MaxLeftCol() const;

private:
    int BorderSize() const { return borderSingle_ ? 2 : 0; }
    bool VertBarShown() const;
    TScrollBarGeometry VertBar() const;
    int MaxTopRow() const;
    // Left edges of columns and top edges of rows as drawn from the current top-left cell;
    // -1 for cells scrolled out of view.
    int ColLeft(int col) const;
    int RowTop(int row) const;
    void ClampInView(TGridCoord cell);
    void ScrollRows(int delta);
    void InvalidateCell(int col, int row);
    void InvalidateGrid() { Invalidate(); }
    void SelectionChanged() { Invalidate(); }
    void CheckCell(int col, int row) const;

    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    int fixedCols_ = 1, fixedRows_ = 1;
    int defaultColWidth_ = 64, defaultRowHeight_ = 24;
    int gridLineWidth_ = 1;
    TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    TScrollStyle scrollBars_ = ssBoth;
    bool borderSingle_ = true;
    TColor fixedColor_;
    bool defaultDrawing_ = true;
    TGridCoord current_{1, 1};
    TGridCoord anchor_{1, 1};
    TGridCoord topLeft_{1, 1};
    bool selecting_ = false;
    TScrollBarPart barPressed_ = spNone;
    int barDragOffset_ = 0;
};
