#pragma once
// The outline control: a scrolling list of nodes with levels, texts, pictures and tree lines,
// each node expandable and collapsible, one node selected. Nodes are addressed by an index in
// depth-first order over all nodes, collapsed ones included; index 0 is the hidden root and
// index 1 the first node shown.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/graphics/bitmap.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

class TMyCustomOutline;

// Raised for a selection or node index that does not exist ("Invalid selection", "Outline index
// not found").
class EOutlineError : public Exception {
public:
    using Exception::Exception;
};

using EOutlineChange = std::function<void(TObject* Sender, int Index)>;

enum TOutlineOption : unsigned { ooDrawTreeRoot = 1, ooDrawFocusRect = 2, ooStretchBitmaps = 4 };
using TOutlineOptions = unsigned;

enum TOutlineStyle {
    osText,
    osPlusMinusText,
    osPictureText,
    osPlusMinusPictureText,
    osTreeText,
    osTreePictureText
};

// The pictures in the order they are loaded ("QV_PLUS" ... "QV_HAND").
enum TOutlinePicture { opNone = -1, opPlus, opMinus, opOpen, opClosed, opLeaf, opHand, opPictureCount };

class TOutlineNode {
public:
    TOutlineNode(const TOutlineNode&) = delete;
    TOutlineNode& operator=(const TOutlineNode&) = delete;

    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    void* Data() const { return data_; }
    void SetData(void* data) { data_ = data; }
    // Chooses between the hand and the closed folder in the picture styles.
    bool HasSubdirs() const { return hasSubdirs_; }
    void SetHasSubdirs(bool v);

    TMyCustomOutline* Outline() const { return outline_; }
    TOutlineNode* Parent() const { return parent_; }
    int Index() const { return index_; }
    // 0 for the hidden root, 1 for its children, ...
    int Level() const { return level_; }
    bool HasItems() const { return !children_.empty(); }
    // Child indexes, -1 when there is none.
    int GetFirstChild() const;
    int GetLastChild() const;
    int GetNextChild(int childIndex) const;
    int GetPrevChild(int childIndex) const;

    bool Expanded() const { return expanded_; }
    // Expanding runs the outline's expand hook first, collapsing its collapse hook; setting the
    // state a node already has does nothing.
    void SetExpanded(bool v);
    void Expand() { SetExpanded(true); }
    void Collapse() { SetExpanded(false); }
    // Expands this node and, recursively, every descendant that has children.
    void FullExpand();
    // The texts from the first level down to this node joined by the item separator.
    std::string FullPath() const;
    // Every ancestor is expanded.
    bool IsVisible() const;

private:
    friend class TMyCustomOutline;
    explicit TOutlineNode(TMyCustomOutline* outline) : outline_(outline) {}
    TOutlineNode* LastDescendant();

    TMyCustomOutline* outline_;
    TOutlineNode* parent_ = nullptr;
    std::vector<TOutlineNode*> children_; // in index order
    std::string text_;
    void* data_ = nullptr;
    int index_ = 0;
    int level_ = 0;
    int row_ = -1; // valid only when the outline's row list holds this node there
    bool expanded_ = false;
    bool hasSubdirs_ = false;
};

class TMyCustomOutline : public TCustomControl {
public:
    explicit TMyCustomOutline(TComponent* owner);
    ~TMyCustomOutline() override;

    // Nodes. Each adding call returns the new node's index.
    void Clear();
    int AddChild(int index, const std::string& text) { return AddChildObject(index, text, nullptr); }
    int AddChildObject(int index, const std::string& text, void* data);
    // Adds a node as the last sibling of node `index` (as a first-level node for index 0).
    int Add(int index, const std::string& text) { return AddObject(index, text, nullptr); }
    int AddObject(int index, const std::string& text, void* data);
    // Inserts a node before node `index`, at its level (appends a first-level node for index 0).
    int Insert(int index, const std::string& text) { return InsertObject(index, text, nullptr); }
    int InsertObject(int index, const std::string& text, void* data);
    // Removes node `index` with its descendants.
    void Delete(int index);
    // Raises "Outline index not found" for an index that does not exist.
    TOutlineNode* Items(int index) const;
    // The number of nodes, the hidden root not counted: the highest valid index.
    int ItemCount() const { return static_cast<int>(nodes_.size()) - 1; }
    // The first node, depth-first from the hidden root, whose text equals text exactly; 0 if none.
    int GetTextItem(const std::string& text) const;
    void BeginUpdate();
    void EndUpdate();
    void FullExpand();
    void FullCollapse();

    // Selection. Setting 0 selects item 1 when there is one; a negative index raises "Invalid
    // selection". A node inside a collapsed parent is made visible. The click handling runs when
    // the selection moves to another row.
    int SelectedItem() const;
    void SetSelectedItem(int index);

    const std::string& ItemSeparator() const { return separator_; }
    void SetItemSeparator(const std::string& s);
    TOutlineOptions Options() const { return options_; }
    void SetOptions(TOutlineOptions o);
    TOutlineStyle OutlineStyle() const { return style_; }
    void SetOutlineStyle(TOutlineStyle s);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle s);
    // Row height in pixels; 0 chooses it from the font and the pictures.
    int ItemHeight() const;
    void SetItemHeight(int h);
    // The nodes as lines, each prefixed by one tab per level below the first.
    TStrings* Lines() const { return lines_.get(); }
    // The pictures in TOutlinePicture order; an empty one is not drawn.
    TBitmap* Picture(TOutlinePicture p) const { return pictures_[p].get(); }

    // Rows: the visible nodes from item 1 down.
    int RowCount() const;
    // The row of the selected node (0 when there is none).
    int Row() const;
    int TopRow() const { return topRow_; }
    void SetTopRow(int row);
    // How many whole rows the client area shows.
    int VisibleRowCount() const;
    // Columns: rows wider than the outline scroll sideways under a horizontal scroll bar;
    // LeftPos is how many pixels are scrolled out on the left.
    int LeftPos() const { return leftPos_; }
    void SetLeftPos(int pixels);
    // The horizontal scroll bar's rectangle, empty when the rows fit.
    TRect HorzScrollBarRect() const;
    // The node index on row `row`, or -1.
    int ItemAtRow(int row) const;
    // The node index under client point (x, y), or -1.
    int ItemAtPos(int x, int y) const;
    // The rectangle of row `row` in client coordinates (empty when scrolled out of view).
    TRect RowRect(int row) const;
    // The picture the picture styles draw for node `index`.
    TOutlinePicture NodePicture(int index) const;

    EOutlineChange OnExpand;
    EOutlineChange OnCollapse;

    void Loaded() override;
    void Notification(TComponent* c, TOperation op) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& msg) override;

protected:
    // The expand hook: called for every expansion before the node is marked expanded; raises
    // OnExpand.
    virtual void Expand(int index);
    // Called before a node is marked collapsed; raises OnCollapse.
    virtual void Collapse(int index);
    // Re-reads the selected item from the current row, then raises OnClick.
    void Click() override;
    // Toggles the selected node, then raises OnDblClick.
    void DblClick() override;
    void KeyDown(Word& key, TShiftState shift) override;
    // Enter toggles the selected node; "+" expands, "-" collapses, "*" fully expands it.
    void KeyPress(char& key) override;
    LRESULT GetDialogCode() override { return DLGC_WANTARROWS; }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint() override;
    void FontChanged() override;

private:
    friend class TOutlineNode;
    friend class TOutlineLines;
    int InsertNode(TOutlineNode* parent, size_t childPos, size_t flatPos, const std::string& text,
                   void* data);
    void Renumber(size_t from);
    void StructureChanged();
    void ExpandNode(TOutlineNode* n);
    void CollapseNode(TOutlineNode* n);
    void ToggleSelected();
    const std::vector<TOutlineNode*>& Rows() const;
    int RowOf(const TOutlineNode* n) const;
    TOutlineNode* Selected() const;
    void SelectRow(int row, bool click);
    void ScrollInView(int row);
    void ClampTopRow();
    TRect ContentRect() const;
    struct ScrollBars {
        bool vertical = false;
        bool horizontal = false;
    };
    ScrollBars ShownScrollBars() const;
    bool ScrollBarShown() const { return ShownScrollBars().vertical; }
    // Where a node's text starts, from the left of the unscrolled rows, and the widest row's end.
    int TextLeft(const TOutlineNode* n) const;
    int TextWidth(const TOutlineNode* n) const;
    int RowsExtent() const;
    int MaxLeftPos() const;
    TRect HorzScrollThumb() const;
    void PaintHorzScrollBar();
    int DepthOf(const TOutlineNode* n) const;
    int Indent() const;
    void PaintRow(int row, const TRect& r);
    void PaintScrollBar();
    TRect ScrollThumb() const;
    bool HitPlusMinus(const TOutlineNode* n, int x) const;

    std::vector<std::unique_ptr<TOutlineNode>> nodes_; // depth-first; [0] is the hidden root
    mutable std::vector<TOutlineNode*> rows_;
    mutable bool rowsDirty_ = true;
    TOutlineNode* selected_ = nullptr;
    std::string separator_ = "\\";
    TOutlineOptions options_ = ooDrawTreeRoot | ooDrawFocusRect | ooStretchBitmaps;
    TOutlineStyle style_ = osTreePictureText;
    TBorderStyle borderStyle_ = bsSingle;
    int itemHeight_ = 0;
    int topRow_ = 0;
    int updateCount_ = 0;
    bool pressedOnRow_ = false;
    int thumbGrab_ = -1; // pointer offset into the scroll thumb while it is dragged
    int horzThumbGrab_ = -1;
    int leftPos_ = 0;
    mutable int extent_ = -1; // RowsExtent, until the rows or their look change
    std::unique_ptr<TBitmap> pictures_[opPictureCount];
    std::unique_ptr<TStrings> lines_;
};
