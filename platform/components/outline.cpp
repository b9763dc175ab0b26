/*
 * Turns a depth-first list of nodes into the rows a user sees, and turns keys, mouse and wheel
 * input into selection, expansion and scroll position. Rows rebuilds the row list when it is
 * marked dirty, and RowOf and ItemAtRow translate between nodes and row numbers. ShownScrollBars
 * decides from the row count and the widest row which bars appear; ContentRect is what they and
 * the border leave, and hit testing and thumb positions build on it. Keys select and report the
 * click at once, while a mouse press only selects and the release reports. TOutlineLines offers
 * the same nodes as tab-indented text.
 */
#include "platform/components/outline.h"
#include "platform/components/outline_p.h"
#include <algorithm>
#include "platform/graphics/canvas.h"
#include "platform/ui/formreader.h"
#include "platform/ui/winapi_metrics.h"

namespace {

const char* const kPictureNames[opPictureCount] = {"QV_PLUS",   "QV_MINUS", "QV_OPEN_2",
                                                   "QV_CLOSED", "QV_LEAF",  "QV_HAND"};
constexpr int kIndent = 18;

// A string made only of tabs returns its full length, so the text cut after them is empty, not out
// of range.
int LeadingTabs(const std::string& s)
{
    int n = 0;
    while (n < static_cast<int>(s.size()) && s[static_cast<size_t>(n)] == '\t')
        ++n;
    return n;
}

} // namespace

// The outline's nodes seen as text lines, one tab per level below the first.
class TOutlineLines : public TStrings {
public:
    explicit TOutlineLines(TMyCustomOutline* outline) : outline_(outline) {}
    int Count() const override { return outline_->ItemCount(); }
    std::string Get(int index) const override
    {
        // Lines count from 0 and nodes from 1, because index 0 is the hidden root; each method
        // here converts by one.
        const TOutlineNode* n = outline_->Items(index + 1);
        return std::string(static_cast<size_t>(n->Level() - 1), '\t') + n->Text();
    }
    void Put(int index, const std::string& s) override
    {
        // The tabs are dropped and the node keeps its level: replacing a line changes its text,
        // never its place in the tree.
        outline_->Items(index + 1)->SetText(s.substr(static_cast<size_t>(LeadingTabs(s))));
    }
    // Node data is an untyped reference, so lines carry no objects of their own.
    TObject* GetObject(int) const override { return nullptr; }
    // The object lands in the node's untyped data and can be read from the node, not through
    // GetObject.
    void PutObject(int index, TObject* obj) override { outline_->Items(index + 1)->SetData(obj); }
    int Add(const std::string& s) override
    {
        const int level = LeadingTabs(s) + 1;
        const std::string text = s.substr(static_cast<size_t>(level - 1));
        // The new line hangs below the nearest earlier node one level up.
        TOutlineNode* parent = outline_->nodes_.back().get();
        // The level is at least 1 and the root's is 0, so the climb stops at the root at the
        // latest. A line that skips levels still finds a parent: three tabs after a first-level
        // node ask for level 4, but the line becomes that node's child at level 2.
        while (parent->Level() >= level)
            parent = parent->Parent();
        return outline_->AddChild(parent->Index(), text) - 1;
    }
    void Insert(int index, const std::string& s) override
    {
        // Only a line added at the end takes its level from its tabs. Before an existing line the
        // tabs are stripped and the new node joins the level of the node it precedes.
        if (index >= Count())
            Add(s);
        else
            outline_->Insert(index + 1, s.substr(static_cast<size_t>(LeadingTabs(s))));
    }
    void Delete(int index) override { outline_->Delete(index + 1); }
    void Clear() override { outline_->Clear(); }

private:
    TMyCustomOutline* outline_;
};

// The control --------------------------------------------------------------------------------------

TMyCustomOutline::TMyCustomOutline(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(Left(), Top(), 121, 97);
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    // Clicks come from MouseUp, only after a press on a row.
    SetControlStyle(ControlStyle() & ~csClickEvents);
    // The node constructor is private and open to this class as a friend; std::make_unique could
    // not call it, hence the plain new.
    auto root = std::unique_ptr<TOutlineNode>(new TOutlineNode(this));
    root->expanded_ = true;
    nodes_.push_back(std::move(root));
    for (int i = 0; i < opPictureCount; ++i) {
        pictures_[i] = std::make_unique<TBitmap>();
        // A picture that does not load stays an empty bitmap rather than a null pointer, so
        // TextLeft can read the width of any slot.
        if (LoadBitmapResource(kPictureNames[i], *pictures_[i]))
            pictures_[i]->SetTransparent(true);
    }
    lines_ = std::make_unique<TOutlineLines>(this);
}

// nodes_ owns the nodes. The parent, child, row and selection pointers only borrow them, so
// whatever removes a node must also clear those.
TMyCustomOutline::~TMyCustomOutline() = default;

void TMyCustomOutline::Loaded()
{
    TCustomControl::Loaded();
}
void TMyCustomOutline::Notification(TComponent* c, TOperation op)
{
    TCustomControl::Notification(c, op);
}
void TMyCustomOutline::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    params.Style |= WS_VSCROLL | WS_TABSTOP;
    if (borderStyle_ == bsSingle)
        params.Style |= WS_BORDER;
}
void TMyCustomOutline::CreateWnd()
{
    TCustomControl::CreateWnd();
}

// Rows and selection -------------------------------------------------------------------------------

const std::vector<TOutlineNode*>& TMyCustomOutline::Rows() const
{
    // Each rebuild also writes every listed node's row number, which lets RowOf answer without a
    // search.
    if (!rowsDirty_)
        return rows_;
    rows_.clear();
    size_t i = 1;
    while (i < nodes_.size()) {
        TOutlineNode* n = nodes_[i].get();
        n->row_ = static_cast<int>(rows_.size());
        rows_.push_back(n);
        // A collapsed node's descendants follow it directly in index order, so the walk jumps past
        // the last of them. If node 2 is collapsed and its last descendant is node 5, the next row
        // is node 6.
        i = n->expanded_ ? i + 1 : static_cast<size_t>(n->LastDescendant()->index_) + 1;
    }
    rowsDirty_ = false;
    return rows_;
}

int TMyCustomOutline::RowCount() const
{
    return static_cast<int>(Rows().size());
}

int TMyCustomOutline::RowOf(const TOutlineNode* n) const
{
    // Rows must run first, since it may renumber the rows. A node hidden since an earlier rebuild
    // keeps its old number, so the number counts only if that row still holds this very node.
    const auto& rows = Rows();
    if (n && n->row_ >= 0 && n->row_ < static_cast<int>(rows.size()) &&
        rows[static_cast<size_t>(n->row_)] == n)
        return n->row_;
    return -1;
}

int TMyCustomOutline::ItemAtRow(int row) const
{
    const auto& rows = Rows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return -1;
    return rows[static_cast<size_t>(row)]->index_;
}

TOutlineNode* TMyCustomOutline::Selected() const
{
    // Without an explicit selection the first row stands in for it; the result is null only when
    // there are no rows either.
    if (selected_)
        return selected_;
    const auto& rows = Rows();
    return rows.empty() ? nullptr : rows.front();
}

int TMyCustomOutline::SelectedItem() const
{
    const TOutlineNode* n = Selected();
    return n ? n->index_ : 0;
}

int TMyCustomOutline::Row() const
{
    // Zero means the first row, but also no rows or a selected node that has no row, so callers
    // that need the difference must check separately.
    const int row = RowOf(Selected());
    return row < 0 ? 0 : row;
}

void TMyCustomOutline::SetSelectedItem(int index)
{
    if (index < 0)
        throw EOutlineError("Invalid selection");
    // Zero asks for the first item and is quietly ignored in an empty outline; a higher index that
    // does not exist raises an error from Items.
    if (index == 0) {
        if (ItemCount() < 1)
            return;
        index = 1;
    }
    TOutlineNode* n = Items(index);
    std::vector<TOutlineNode*> hidden;
    // The loop stops below the root, which has no parent. Collapsed ancestors are gathered from
    // the inside out and then opened in reverse, outermost first.
    for (TOutlineNode* p = n->parent_; p && p->parent_; p = p->parent_)
        if (!p->expanded_)
            hidden.push_back(p);
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it)
        ExpandNode(*it);
    // After Clear nothing is selected, though row 0 reads as the selection: choosing any row
    // then is a change, so that the click handling runs and the owner learns the new node.
    const int oldRow = selected_ ? Row() : -1;
    // The old row was read after the ancestors opened, so both row numbers count in the same list
    // and rows pushed down by the expansion are not mistaken for a move.
    selected_ = n;
    const int row = RowOf(n);
    ScrollInView(row);
    Invalidate();
    if (row != oldRow)
        Click();
}

void TMyCustomOutline::SelectRow(int row, bool click)
{
    const int count = RowCount();
    if (count == 0)
        return;
    // Rows beyond either end are pulled back to it, so callers can add or subtract a page freely:
    // row 2 minus a page of 5 selects row 0.
    row = std::clamp(row, 0, count - 1);
    const int oldRow = Row();
    selected_ = Rows()[static_cast<size_t>(row)];
    ScrollInView(row);
    Invalidate();
    if (click && row != oldRow)
        Click();
}

void TMyCustomOutline::Click()
{
    // If the first row was only standing in for the selection, it becomes the real one before the
    // click is reported.
    selected_ = Selected();
    TCustomControl::Click();
}

void TMyCustomOutline::DblClick()
{
    ToggleSelected();
    TCustomControl::DblClick();
}

// Settings -----------------------------------------------------------------------------------------

void TMyCustomOutline::SetItemSeparator(const std::string& s)
{
    separator_ = s;
}

void TMyCustomOutline::SetOptions(TOutlineOptions o)
{
    options_ = o;
    // The tree root option shifts every row by one indent in tree styles, so the cached width no
    // longer holds.
    extent_ = -1;
    Invalidate();
}

void TMyCustomOutline::SetOutlineStyle(TOutlineStyle s)
{
    style_ = s;
    extent_ = -1;
    Invalidate();
}

void TMyCustomOutline::SetBorderStyle(TBorderStyle s)
{
    // Any style other than bsNone is stored as bsSingle, so the geometry code needs to test for
    // that one value only.
    borderStyle_ = s == bsNone ? bsNone : bsSingle;
    Invalidate();
}

void TMyCustomOutline::SetItemHeight(int h)
{
    // Negative heights become 0, which means automatic. Lower rows let more of them fit, so the
    // top row may have to move up.
    itemHeight_ = std::max(0, h);
    ClampTopRow();
    Invalidate();
}

int TMyCustomOutline::ItemHeight() const
{
    if (itemHeight_ > 0)
        return itemHeight_;
    TCanvas* c = Canvas();
    // The canvas measures with whatever font it holds, so the control's font is set before each
    // measurement.
    c->SetFont(*Font());
    const int text = c->TextHeight("Wg") + 2;
    // Signs and pictures need at least 16 pixels: a text height of 13 gives 15 and is raised to
    // 16, while 18 gives 20 and stays.
    return HasPicture(style_) || HasPlusMinus(style_) ? std::max(text, 16) : text;
}

// Geometry and scrolling ---------------------------------------------------------------------------

TRect TMyCustomOutline::ContentRect() const
{
    // A client area of 121 by 97 with a border and no bars leaves 1 to 120 across and 1 to 96
    // down.
    TRect r = ClientRect();
    if (borderStyle_ == bsSingle) {
        r.Left += 1;
        r.Top += 1;
        r.Right -= 1;
        r.Bottom -= 1;
    }
    const ScrollBars bars = ShownScrollBars();
    if (bars.vertical)
        r.Right -= GetSystemMetrics(SM_CXVSCROLL);
    if (bars.horizontal)
        r.Bottom -= GetSystemMetrics(SM_CYHSCROLL);
    return r;
}

TMyCustomOutline::ScrollBars TMyCustomOutline::ShownScrollBars() const
{
    // The sizes are worked out here from the client area because ContentRect and VisibleRowCount
    // both call this method; using either would recurse without end.
    const int border = borderStyle_ == bsSingle ? 2 : 0;
    const int width = ClientRect().Width() - border, height = ClientRect().Height() - border;
    const int rows = RowCount(), rowHeight = std::max(1, ItemHeight()), extent = RowsExtent();
    // Each bar takes room from the other direction, so one may bring the other.
    ScrollBars bars;
    bars.horizontal = extent > width;
    bars.vertical =
        rows > std::max(1, (height - (bars.horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0)) / rowHeight);
    // With a width of 100, an extent of 90 and a 17-pixel bar, the rows fit at first, but the
    // vertical bar leaves 83 and so brings the horizontal one too.
    if (bars.vertical && !bars.horizontal) {
        bars.horizontal = extent > width - GetSystemMetrics(SM_CXVSCROLL);
        if (bars.horizontal)
            bars.vertical = rows > std::max(1, (height - GetSystemMetrics(SM_CYHSCROLL)) / rowHeight);
    }
    return bars;
}

int TMyCustomOutline::VisibleRowCount() const
{
    TRect r = ClientRect();
    const int border = borderStyle_ == bsSingle ? 2 : 0;
    const int bar = ShownScrollBars().horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    // A row cut off at the bottom is not counted: 95 pixels at 16 per row give 5. The minimum of 1
    // keeps paging moving in a very low control.
    return std::max(1, (r.Height() - border - bar) / std::max(1, ItemHeight()));
}

int TMyCustomOutline::TextLeft(const TOutlineNode* n) const
{
    // In a style without tree, signs or pictures a third-level node starts at 1 + 2 * 18 = 37.
    // HitPlusMinus repeats this first step, so the two must change together.
    int x = 1 + DepthOf(n) * Indent();
    if (HasPlusMinus(style_))
        x += Indent();
    if (HasPicture(style_)) {
        const TBitmap& bmp = *pictures_[NodePicture(n->index_)];
        // A narrow or empty picture still takes up at least one indent including the gap, so texts
        // stay aligned.
        x += std::max(bmp.Width(), Indent() - kPictureGap) + kPictureGap;
    }
    return x;
}

int TMyCustomOutline::TextWidth(const TOutlineNode* n) const
{
    TCanvas* c = Canvas();
    c->SetFont(*Font());
    return c->TextWidth(n->text_) + 4;
}

int TMyCustomOutline::RowsExtent() const
{
    // A negative value means not measured yet; an empty outline caches 0. Measuring goes through
    // every visible row, so the result is kept until something resets it.
    if (extent_ < 0) {
        int extent = 0;
        for (const TOutlineNode* n : Rows())
            extent = std::max(extent, TextLeft(n) + TextWidth(n) + 1);
        extent_ = extent;
    }
    return extent_;
}

int TMyCustomOutline::MaxLeftPos() const
{
    return std::max(0, RowsExtent() - ContentRect().Width());
}

void TMyCustomOutline::SetLeftPos(int pixels)
{
    // The limit depends on the rows and the view at this moment, so a position that was valid
    // before may be cut back here.
    pixels = std::clamp(pixels, 0, MaxLeftPos());
    if (pixels != leftPos_) {
        leftPos_ = pixels;
        Invalidate();
    }
}

void TMyCustomOutline::FontChanged()
{
    // The cached width is dropped before the base class reacts, so nothing it triggers can use
    // widths of the old font.
    extent_ = -1;
    TCustomControl::FontChanged();
}

void TMyCustomOutline::ClampTopRow()
{
    // With 10 rows and 4 visible the top row can be at most 6, which keeps the last page full.
    const int maxTop = std::max(0, RowCount() - VisibleRowCount());
    topRow_ = std::clamp(topRow_, 0, maxTop);
}

void TMyCustomOutline::SetTopRow(int row)
{
    const int old = topRow_;
    topRow_ = row;
    ClampTopRow();
    if (topRow_ != old)
        Invalidate();
}

void TMyCustomOutline::ScrollInView(int row)
{
    if (row < 0)
        return;
    // The view moves no further than needed: with 4 visible rows and top row 0, row 9 makes row 6
    // the top. A row already in view only has the top row checked against the present row count.
    const int visible = VisibleRowCount();
    if (row < topRow_)
        SetTopRow(row);
    else if (row >= topRow_ + visible)
        SetTopRow(row - visible + 1);
    else
        ClampTopRow();
    // Sideways the row's name comes into view, with its picture when there is room; a name
    // wider than the view shows its start.
    const TOutlineNode* n = Rows()[static_cast<size_t>(row)];
    const int left = TextLeft(n), right = left + TextWidth(n), width = ContentRect().Width();
    // This is where the row's signs and picture begin, left of the name.
    const int start = DepthOf(n) * Indent();
    int pos = std::min(leftPos_, MaxLeftPos());
    pos = std::min(pos, right - start <= width ? start : left);
    // For a view of 100 and a name from 40 to 130, position 0 becomes 30 and the name ends at the
    // right edge. If it ended at 200, the limit of 40 would win and show its start.
    if (right - pos > width)
        pos = std::min(right - width, left);
    SetLeftPos(pos);
}

TRect TMyCustomOutline::RowRect(int row) const
{
    const TRect c = ContentRect();
    const int h = ItemHeight();
    const int top = c.Top + (row - topRow_) * h;
    // A row that is partly visible at the bottom keeps its full height, so its rectangle can reach
    // below the content.
    if (row < topRow_ || top >= c.Bottom)
        return TRect{};
    return Rect(c.Left, top, c.Right, top + h);
}

int TMyCustomOutline::ItemAtPos(int x, int y) const
{
    const TRect c = ContentRect();
    // Points on the border or the scroll bars belong to no row; points below the last row get -1
    // from ItemAtRow.
    if (!c.Contains(Point(x, y)))
        return -1;
    return ItemAtRow(topRow_ + (y - c.Top) / std::max(1, ItemHeight()));
}

int TMyCustomOutline::DepthOf(const TOutlineNode* n) const
{
    int d = n->level_ - 1;
    // Lines from the tree root need a column of their own, so first-level nodes then have depth 1
    // instead of 0.
    if (HasTree(style_) && (options_ & ooDrawTreeRoot))
        ++d;
    return d;
}

int TMyCustomOutline::Indent() const
{
    return kIndent;
}

bool TMyCustomOutline::HitPlusMinus(const TOutlineNode* n, int x) const
{
    if (!HasPlusMinus(style_) || !n->HasItems())
        return false;
    // Only x is tested, as the caller has already found the row. The scrolled-out pixels are
    // subtracted because the mouse position is relative to the window.
    const int left = ContentRect().Left - leftPos_ + 1 + DepthOf(n) * Indent();
    return x >= left && x < left + Indent();
}

TOutlinePicture TMyCustomOutline::NodePicture(int index) const
{
    const TOutlineNode* n = Items(index);
    // An expanded node without children does not show the open picture; it falls through to the
    // hand or the closed one.
    if (n->HasItems() && n->expanded_)
        return opOpen;
    return n->hasSubdirs_ ? opHand : opClosed;
}

// Input --------------------------------------------------------------------------------------------

void TMyCustomOutline::KeyDown(Word& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // A key that the base class has set to zero counts as handled.
    if (key == 0 || RowCount() == 0)
        return;
    const int row = Row();
    const TOutlineNode* n = Selected();
    switch (key) {
    case VK_UP:
        SelectRow(row - 1, true);
        break;
    case VK_DOWN:
        SelectRow(row + 1, true);
        break;
    case VK_HOME:
        SelectRow(0, true);
        break;
    case VK_END:
        SelectRow(RowCount() - 1, true);
        break;
    case VK_PRIOR:
        SelectRow(row - VisibleRowCount(), true);
        break;
    case VK_NEXT:
        SelectRow(row + VisibleRowCount(), true);
        break;
    case VK_LEFT:
        // The parent of a first-level node is the hidden root, which has no row; without this
        // check the -1 would be clamped and jump to the first row.
        if (n && n->level_ > 1)
            SelectRow(RowOf(n->parent_), true);
        break;
    case VK_RIGHT:
        // Children of a collapsed node have no rows, and the -1 would likewise select row 0. This
        // key moves into an open node but does not open one.
        if (n && n->expanded_ && n->HasItems())
            SelectRow(RowOf(n->children_.front()), true);
        break;
    default:
        return;
    }
    // Zero marks the key as used; keys not listed above return earlier and keep their value.
    key = 0;
}

void TMyCustomOutline::KeyPress(char& key)
{
    TCustomControl::KeyPress(key);
    TOutlineNode* n = Selected();
    if (!n)
        return;
    switch (key) {
    case '+':
        n->SetExpanded(true);
        break;
    case '-':
        n->SetExpanded(false);
        break;
    case '*':
        n->FullExpand();
        break;
    case '\r':
        ToggleSelected();
        break;
    default:
        return;
    }
    key = 0;
}

TRect TMyCustomOutline::ScrollThumb() const
{
    const TRect c = ContentRect();
    const int arrow = GetSystemMetrics(SM_CXVSCROLL);
    const int trackTop = c.Top + arrow, trackLen = c.Height() - 2 * arrow;
    const int rows = RowCount(), visible = VisibleRowCount();
    if (trackLen < 8 || rows <= visible)
        return TRect{};
    // The thumb covers the share of rows in view, but at least 8 pixels. With a track of 100, 50
    // rows and 10 visible it is 20 long, and top row 20 out of at most 40 puts it 80 * 20 / 40 =
    // 40 below the upper arrow.
    const int len = std::max(8, trackLen * visible / rows);
    const int pos = trackTop + (trackLen - len) * topRow_ / std::max(1, rows - visible);
    return Rect(c.Right, pos, c.Right + arrow, pos + len);
}

TRect TMyCustomOutline::HorzScrollBarRect() const
{
    if (!ShownScrollBars().horizontal)
        return TRect{};
    const TRect c = ContentRect();
    // The bar lies in the strip that ContentRect gave up, and ends where a vertical bar would
    // begin.
    return Rect(c.Left, c.Bottom, c.Right, c.Bottom + GetSystemMetrics(SM_CYHSCROLL));
}

TRect TMyCustomOutline::HorzScrollThumb() const
{
    const TRect bar = HorzScrollBarRect();
    const int arrow = GetSystemMetrics(SM_CYHSCROLL);
    const int trackLeft = bar.Left + arrow, trackLen = bar.Width() - 2 * arrow;
    const int extent = RowsExtent(), page = ContentRect().Width();
    // The bar is tested too, since an empty one leaves nothing to place a thumb in.
    if (bar.IsEmpty() || trackLen < 8 || extent <= page)
        return TRect{};
    const int len = std::max(8, trackLen * page / extent);
    const int pos = trackLeft + (trackLen - len) * leftPos_ / std::max(1, extent - page);
    return Rect(pos, bar.Top, pos + len, bar.Bottom);
}

void TMyCustomOutline::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        if (CanFocus() && !Focused())
            SetFocus();
        const TRect c = ContentRect();
        const TRect hbar = HorzScrollBarRect();
        if (hbar.Contains(Point(x, y))) {
            // The end arrows scroll by one indent and the track by one view width. A press on the
            // thumb only stores where it was gripped, and MouseMove does the rest.
            const int arrow = GetSystemMetrics(SM_CYHSCROLL);
            const TRect thumb = HorzScrollThumb();
            if (x < hbar.Left + arrow)
                SetLeftPos(leftPos_ - Indent());
            else if (x >= hbar.Right - arrow)
                SetLeftPos(leftPos_ + Indent());
            else if (thumb.Contains(Point(x, y)))
                horzThumbGrab_ = x - thumb.Left;
            else if (!thumb.IsEmpty())
                SetLeftPos(leftPos_ + (x < thumb.Left ? -1 : 1) * c.Width());
        } else if (ScrollBarShown() && x >= c.Right && y >= c.Top && y < c.Bottom) {
            // The arrows step one row and the track one page. SetTopRow limits the result, so no
            // check is needed here.
            const int arrow = GetSystemMetrics(SM_CXVSCROLL);
            const TRect thumb = ScrollThumb();
            if (y < c.Top + arrow)
                SetTopRow(topRow_ - 1);
            else if (y >= c.Bottom - arrow)
                SetTopRow(topRow_ + 1);
            else if (thumb.Contains(Point(x, y)))
                thumbGrab_ = y - thumb.Top;
            else if (!thumb.IsEmpty())
                SetTopRow(topRow_ + (y < thumb.Top ? -1 : 1) * VisibleRowCount());
        } else if (int item = ItemAtPos(x, y); item > 0) {
            TOutlineNode* n = Items(item);
            // The second press of a double click is left to DblClick, which toggles the selected
            // node; toggling here as well would cancel that out.
            if (!(shift & ssDouble) && HitPlusMinus(n, x))
                n->SetExpanded(!n->expanded_);
            // The row is highlighted without a click, which MouseUp reports later. Without the
            // flag set next, the release would stay silent.
            SelectRow(RowOf(n), false);
            pressedOnRow_ = true;
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TMyCustomOutline::MouseMove(TShiftState shift, int x, int y)
{
    if (horzThumbGrab_ >= 0 && (shift & ssLeft)) {
        const TRect bar = HorzScrollBarRect();
        const int arrow = GetSystemMetrics(SM_CYHSCROLL);
        // The span is how far the thumb can travel, and the position follows in proportion: 45
        // pixels along a span of 90 with a largest position of 300 gives 150.
        const int span = bar.Width() - 2 * arrow - HorzScrollThumb().Width();
        if (span > 0)
            SetLeftPos(((x - horzThumbGrab_ - bar.Left - arrow) * MaxLeftPos() + span / 2) / span);
    }
    if (thumbGrab_ >= 0 && (shift & ssLeft)) {
        const TRect c = ContentRect();
        const int arrow = GetSystemMetrics(SM_CXVSCROLL);
        const TRect thumb = ScrollThumb();
        // This reverses the position formula in ScrollThumb. Adding half the span rounds to the
        // nearest row: with span 80 and a largest top row of 40, an offset of 21 gives 880 / 80 =
        // 11. Dragging past either end is limited by SetTopRow.
        const int span = c.Height() - 2 * arrow - thumb.Height();
        const int maxTop = std::max(0, RowCount() - VisibleRowCount());
        if (span > 0)
            SetTopRow(((y - thumbGrab_ - c.Top - arrow) * maxTop + span / 2) / span);
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TMyCustomOutline::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The flag is read before it is reset below, and it is reset before the base class runs, so a
    // press counts for one release only.
    const bool click = button == mbLeft && pressedOnRow_;
    if (button == mbLeft) {
        pressedOnRow_ = false;
        thumbGrab_ = -1;
        horzThumbGrab_ = -1;
    }
    TCustomControl::MouseUp(button, shift, x, y);
    // The press already moved the highlight: the click follows wherever the button comes up,
    // or the highlighted row and the owner's idea of the selection would part.
    if (click)
        Click();
}

void TMyCustomOutline::WndProc(TMessage& msg)
{
    switch (msg.Msg) {
    case WM_MOUSEWHEEL: {
        // The wheel distance is a signed number in the high word; without the signed cast, turning
        // towards the user would read as a large positive value.
        const int delta = static_cast<int16_t>(static_cast<uint16_t>(msg.WParam >> 16));
        // One notch of 120 moves three rows, and a positive distance moves the view up. The
        // message ends here and does not reach the base class.
        SetTopRow(topRow_ - delta * 3 / 120);
        msg.Result = 0;
        return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // A focus change repaints the whole control, and the message still goes on to the base
        // class.
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::WndProc(msg);
}

// Registration -------------------------------------------------------------------------------------

void RegisterOutline()
{
    auto& info = TClassRegistry::Register<TMyCustomOutline, TCustomControl>("TMyCustomOutline");
    // The option values are separate bits, so several names can be combined in one mask; the enum
    // properties below take a single value each.
    PropSet(info, "Options", &TMyCustomOutline::SetOptions,
            {{"ooDrawTreeRoot", ooDrawTreeRoot},
             {"ooDrawFocusRect", ooDrawFocusRect},
             {"ooStretchBitmaps", ooStretchBitmaps}});
    PropEnum(info, "OutlineStyle", &TMyCustomOutline::SetOutlineStyle,
             {{"osText", osText},
              {"osPlusMinusText", osPlusMinusText},
              {"osPictureText", osPictureText},
              {"osPlusMinusPictureText", osPlusMinusPictureText},
              {"osTreeText", osTreeText},
              {"osTreePictureText", osTreePictureText}});
    PropEnum(info, "BorderStyle", &TMyCustomOutline::SetBorderStyle,
             {{"bsNone", bsNone}, {"bsSingle", bsSingle}});
    PropString(info, "ItemSeparator", &TMyCustomOutline::SetItemSeparator);
    PropInt(info, "ItemHeight", &TMyCustomOutline::SetItemHeight);
    PropStrings(info, "Lines.Strings", &TMyCustomOutline::Lines);
    PropEvent(info, "OnExpand", &TMyCustomOutline::OnExpand);
    PropEvent(info, "OnCollapse", &TMyCustomOutline::OnCollapse);
    // These names are registered as ignored and have no setter behind them.
    for (const char* p : {"PictureLeaf", "PictureOpen", "PictureClosed", "PicturePlus", "PictureMinus",
                          "ScrollBars", "Ctl3D", "ParentCtl3D", "OnDrawItem", "Style"})
        PropIgnored(info, p);
}
