#include "platform/components/outline.h"
#include <algorithm>
#include "platform/components/bevel.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/ctldraw.h"
#include "platform/ui/formreader.h"
#include "platform/ui/winapi_metrics.h"

namespace {

const char* const kPictureNames[opPictureCount] = {"QV_PLUS",   "QV_MINUS", "QV_OPEN_2",
                                                   "QV_CLOSED", "QV_LEAF",  "QV_HAND"};
constexpr int kIndent = 18;
constexpr int kPictureGap = 4;

bool HasPlusMinus(TOutlineStyle s)
{
    return s == osPlusMinusText || s == osPlusMinusPictureText;
}
bool HasPicture(TOutlineStyle s)
{
    return s == osPictureText || s == osPlusMinusPictureText || s == osTreePictureText;
}
bool HasTree(TOutlineStyle s)
{
    return s == osTreeText || s == osTreePictureText;
}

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
        const TOutlineNode* n = outline_->Items(index + 1);
        return std::string(static_cast<size_t>(n->Level() - 1), '\t') + n->Text();
    }
    void Put(int index, const std::string& s) override
    {
        outline_->Items(index + 1)->SetText(s.substr(static_cast<size_t>(LeadingTabs(s))));
    }
    // Node data is an untyped reference, so lines carry no objects of their own.
    TObject* GetObject(int) const override { return nullptr; }
    void PutObject(int index, TObject* obj) override { outline_->Items(index + 1)->SetData(obj); }
    int Add(const std::string& s) override
    {
        const int level = LeadingTabs(s) + 1;
        const std::string text = s.substr(static_cast<size_t>(level - 1));
        // The new line hangs below the nearest earlier node one level up.
        TOutlineNode* parent = outline_->nodes_.back().get();
        while (parent->Level() >= level)
            parent = parent->Parent();
        return outline_->AddChild(parent->Index(), text) - 1;
    }
    void Insert(int index, const std::string& s) override
    {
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

// Nodes ------------------------------------------------------------------------------------------

void TOutlineNode::SetText(const std::string& text)
{
    text_ = text;
    outline_->extent_ = -1;
    outline_->Invalidate();
}

void TOutlineNode::SetHasSubdirs(bool v)
{
    if (hasSubdirs_ != v) {
        hasSubdirs_ = v;
        outline_->Invalidate();
    }
}

int TOutlineNode::GetFirstChild() const
{
    return children_.empty() ? -1 : children_.front()->index_;
}
int TOutlineNode::GetLastChild() const
{
    return children_.empty() ? -1 : children_.back()->index_;
}

int TOutlineNode::GetNextChild(int childIndex) const
{
    auto it = std::lower_bound(children_.begin(), children_.end(), childIndex,
                               [](const TOutlineNode* n, int i) { return n->index_ < i; });
    if (it == children_.end() || (*it)->index_ != childIndex || ++it == children_.end())
        return -1;
    return (*it)->index_;
}

int TOutlineNode::GetPrevChild(int childIndex) const
{
    auto it = std::lower_bound(children_.begin(), children_.end(), childIndex,
                               [](const TOutlineNode* n, int i) { return n->index_ < i; });
    if (it == children_.end() || (*it)->index_ != childIndex || it == children_.begin())
        return -1;
    return (*(it - 1))->index_;
}

void TOutlineNode::SetExpanded(bool v)
{
    if (v)
        outline_->ExpandNode(this);
    else
        outline_->CollapseNode(this);
}

void TOutlineNode::FullExpand()
{
    outline_->ExpandNode(this);
    // The expand hooks may add children below each child, never beside it, so a copy holds.
    const std::vector<TOutlineNode*> children = children_;
    for (TOutlineNode* c : children)
        if (c->HasItems())
            c->FullExpand();
}

std::string TOutlineNode::FullPath() const
{
    if (!parent_)
        return std::string();
    std::vector<const TOutlineNode*> chain;
    for (const TOutlineNode* n = this; n->parent_; n = n->parent_)
        chain.push_back(n);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin())
            path += outline_->separator_;
        path += (*it)->text_;
    }
    return path;
}

bool TOutlineNode::IsVisible() const
{
    for (const TOutlineNode* p = parent_; p && p->parent_; p = p->parent_)
        if (!p->expanded_)
            return false;
    return parent_ != nullptr;
}

TOutlineNode* TOutlineNode::LastDescendant()
{
    TOutlineNode* n = this;
    while (!n->children_.empty())
        n = n->children_.back();
    return n;
}

// The control --------------------------------------------------------------------------------------

TMyCustomOutline::TMyCustomOutline(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(Left(), Top(), 121, 97);
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    // Clicks come from MouseUp, only after a press on a row.
    SetControlStyle(ControlStyle() & ~csClickEvents);
    auto root = std::unique_ptr<TOutlineNode>(new TOutlineNode(this));
    root->expanded_ = true;
    nodes_.push_back(std::move(root));
    for (int i = 0; i < opPictureCount; ++i) {
        pictures_[i] = std::make_unique<TBitmap>();
        if (LoadBitmapResource(kPictureNames[i], *pictures_[i]))
            pictures_[i]->SetTransparent(true);
    }
    lines_ = std::make_unique<TOutlineLines>(this);
}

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

// Node storage ---------------------------------------------------------------------------------

TOutlineNode* TMyCustomOutline::Items(int index) const
{
    if (index < 0 || index >= static_cast<int>(nodes_.size()))
        throw EOutlineError("Outline index not found");
    return nodes_[static_cast<size_t>(index)].get();
}

void TMyCustomOutline::Clear()
{
    nodes_.resize(1);
    nodes_[0]->children_.clear();
    selected_ = nullptr;
    topRow_ = 0;
    StructureChanged();
}

int TMyCustomOutline::InsertNode(TOutlineNode* parent, size_t childPos, size_t flatPos,
                                 const std::string& text, void* data)
{
    auto node = std::unique_ptr<TOutlineNode>(new TOutlineNode(this));
    TOutlineNode* n = node.get();
    n->parent_ = parent;
    n->level_ = parent->level_ + 1;
    n->text_ = text;
    n->data_ = data;
    nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(flatPos), std::move(node));
    parent->children_.insert(parent->children_.begin() + static_cast<std::ptrdiff_t>(childPos), n);
    Renumber(flatPos);
    StructureChanged();
    return static_cast<int>(flatPos);
}

void TMyCustomOutline::Renumber(size_t from)
{
    for (size_t i = from; i < nodes_.size(); ++i)
        nodes_[i]->index_ = static_cast<int>(i);
}

int TMyCustomOutline::AddChildObject(int index, const std::string& text, void* data)
{
    TOutlineNode* parent = Items(index);
    const size_t flatPos = static_cast<size_t>(parent->LastDescendant()->index_) + 1;
    return InsertNode(parent, parent->children_.size(), flatPos, text, data);
}

int TMyCustomOutline::AddObject(int index, const std::string& text, void* data)
{
    TOutlineNode* n = Items(index);
    return AddChildObject(n->parent_ ? n->parent_->index_ : 0, text, data);
}

int TMyCustomOutline::InsertObject(int index, const std::string& text, void* data)
{
    TOutlineNode* n = Items(index);
    if (!n->parent_)
        return AddChildObject(0, text, data);
    TOutlineNode* parent = n->parent_;
    auto it = std::lower_bound(parent->children_.begin(), parent->children_.end(), n->index_,
                               [](const TOutlineNode* c, int i) { return c->index_ < i; });
    return InsertNode(parent, static_cast<size_t>(it - parent->children_.begin()),
                      static_cast<size_t>(n->index_), text, data);
}

void TMyCustomOutline::Delete(int index)
{
    TOutlineNode* n = Items(index);
    if (!n->parent_) {
        Clear();
        return;
    }
    const int last = n->LastDescendant()->index_;
    if (selected_ && selected_->index_ >= index && selected_->index_ <= last)
        selected_ = n->parent_->parent_ ? n->parent_ : nullptr;
    auto& siblings = n->parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), n));
    nodes_.erase(nodes_.begin() + index, nodes_.begin() + last + 1);
    Renumber(static_cast<size_t>(index));
    StructureChanged();
}

int TMyCustomOutline::GetTextItem(const std::string& text) const
{
    for (size_t i = 1; i < nodes_.size(); ++i)
        if (nodes_[i]->text_ == text)
            return static_cast<int>(i);
    return 0;
}

void TMyCustomOutline::BeginUpdate()
{
    ++updateCount_;
}

void TMyCustomOutline::EndUpdate()
{
    if (updateCount_ > 0 && --updateCount_ == 0)
        StructureChanged();
}

void TMyCustomOutline::StructureChanged()
{
    rowsDirty_ = true;
    extent_ = -1;
    if (updateCount_ == 0)
        Invalidate();
}

void TMyCustomOutline::FullExpand()
{
    const std::vector<TOutlineNode*> top = nodes_[0]->children_;
    for (TOutlineNode* n : top)
        n->FullExpand();
}

void TMyCustomOutline::FullCollapse()
{
    for (size_t i = nodes_.size(); i-- > 1;)
        if (i < nodes_.size() && nodes_[i]->expanded_)
            CollapseNode(nodes_[i].get());
}

// Expansion --------------------------------------------------------------------------------------

void TMyCustomOutline::Expand(int index)
{
    if (OnExpand)
        OnExpand(this, index);
}

void TMyCustomOutline::Collapse(int index)
{
    if (OnCollapse)
        OnCollapse(this, index);
}

void TMyCustomOutline::ExpandNode(TOutlineNode* n)
{
    if (n->expanded_)
        return;
    Expand(n->index_);
    n->expanded_ = true;
    StructureChanged();
}

void TMyCustomOutline::CollapseNode(TOutlineNode* n)
{
    if (!n->expanded_ || !n->parent_)
        return;
    Collapse(n->index_);
    const int oldRow = Row();
    bool selectionHidden = false;
    for (const TOutlineNode* p = selected_ ? selected_->parent_ : nullptr; p; p = p->parent_)
        if (p == n)
            selectionHidden = true;
    n->expanded_ = false;
    StructureChanged();
    if (selectionHidden) {
        // The selection moves up to the node that hid it.
        selected_ = n;
        ScrollInView(RowOf(n));
        if (RowOf(n) != oldRow)
            Click();
    }
}

void TMyCustomOutline::ToggleSelected()
{
    if (TOutlineNode* n = Selected())
        n->SetExpanded(!n->expanded_);
}

// Rows and selection -------------------------------------------------------------------------------

const std::vector<TOutlineNode*>& TMyCustomOutline::Rows() const
{
    if (!rowsDirty_)
        return rows_;
    rows_.clear();
    size_t i = 1;
    while (i < nodes_.size()) {
        TOutlineNode* n = nodes_[i].get();
        n->row_ = static_cast<int>(rows_.size());
        rows_.push_back(n);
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
    const int row = RowOf(Selected());
    return row < 0 ? 0 : row;
}

void TMyCustomOutline::SetSelectedItem(int index)
{
    if (index < 0)
        throw EOutlineError("Invalid selection");
    if (index == 0) {
        if (ItemCount() < 1)
            return;
        index = 1;
    }
    TOutlineNode* n = Items(index);
    std::vector<TOutlineNode*> hidden;
    for (TOutlineNode* p = n->parent_; p && p->parent_; p = p->parent_)
        if (!p->expanded_)
            hidden.push_back(p);
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it)
        ExpandNode(*it);
    // After Clear nothing is selected, though row 0 reads as the selection: choosing any row
    // then is a change, so that the click handling runs and the owner learns the new node.
    const int oldRow = selected_ ? Row() : -1;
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
    borderStyle_ = s == bsNone ? bsNone : bsSingle;
    Invalidate();
}

void TMyCustomOutline::SetItemHeight(int h)
{
    itemHeight_ = std::max(0, h);
    ClampTopRow();
    Invalidate();
}

int TMyCustomOutline::ItemHeight() const
{
    if (itemHeight_ > 0)
        return itemHeight_;
    TCanvas* c = Canvas();
    c->SetFont(*Font());
    const int text = c->TextHeight("Wg") + 2;
    return HasPicture(style_) || HasPlusMinus(style_) ? std::max(text, 16) : text;
}

// Geometry and scrolling ---------------------------------------------------------------------------

TRect TMyCustomOutline::ContentRect() const
{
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
    const int border = borderStyle_ == bsSingle ? 2 : 0;
    const int width = ClientRect().Width() - border, height = ClientRect().Height() - border;
    const int rows = RowCount(), rowHeight = std::max(1, ItemHeight()), extent = RowsExtent();
    // Each bar takes room from the other direction, so one may bring the other.
    ScrollBars bars;
    bars.horizontal = extent > width;
    bars.vertical =
        rows > std::max(1, (height - (bars.horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0)) / rowHeight);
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
    return std::max(1, (r.Height() - border - bar) / std::max(1, ItemHeight()));
}

int TMyCustomOutline::TextLeft(const TOutlineNode* n) const
{
    int x = 1 + DepthOf(n) * Indent();
    if (HasPlusMinus(style_))
        x += Indent();
    if (HasPicture(style_)) {
        const TBitmap& bmp = *pictures_[NodePicture(n->index_)];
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
    pixels = std::clamp(pixels, 0, MaxLeftPos());
    if (pixels != leftPos_) {
        leftPos_ = pixels;
        Invalidate();
    }
}

void TMyCustomOutline::FontChanged()
{
    extent_ = -1;
    TCustomControl::FontChanged();
}

void TMyCustomOutline::ClampTopRow()
{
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
    const int start = DepthOf(n) * Indent();
    int pos = std::min(leftPos_, MaxLeftPos());
    pos = std::min(pos, right - start <= width ? start : left);
    if (right - pos > width)
        pos = std::min(right - width, left);
    SetLeftPos(pos);
}

TRect TMyCustomOutline::RowRect(int row) const
{
    const TRect c = ContentRect();
    const int h = ItemHeight();
    const int top = c.Top + (row - topRow_) * h;
    if (row < topRow_ || top >= c.Bottom)
        return TRect{};
    return Rect(c.Left, top, c.Right, top + h);
}

int TMyCustomOutline::ItemAtPos(int x, int y) const
{
    const TRect c = ContentRect();
    if (!c.Contains(Point(x, y)))
        return -1;
    return ItemAtRow(topRow_ + (y - c.Top) / std::max(1, ItemHeight()));
}

int TMyCustomOutline::DepthOf(const TOutlineNode* n) const
{
    int d = n->level_ - 1;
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
    const int left = ContentRect().Left - leftPos_ + 1 + DepthOf(n) * Indent();
    return x >= left && x < left + Indent();
}

TOutlinePicture TMyCustomOutline::NodePicture(int index) const
{
    const TOutlineNode* n = Items(index);
    if (n->HasItems() && n->expanded_)
        return opOpen;
    return n->hasSubdirs_ ? opHand : opClosed;
}

// Input --------------------------------------------------------------------------------------------

void TMyCustomOutline::KeyDown(Word& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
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
        if (n && n->level_ > 1)
            SelectRow(RowOf(n->parent_), true);
        break;
    case VK_RIGHT:
        if (n && n->expanded_ && n->HasItems())
            SelectRow(RowOf(n->children_.front()), true);
        break;
    default:
        return;
    }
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
    const int len = std::max(8, trackLen * visible / rows);
    const int pos = trackTop + (trackLen - len) * topRow_ / std::max(1, rows - visible);
    return Rect(c.Right, pos, c.Right + arrow, pos + len);
}

TRect TMyCustomOutline::HorzScrollBarRect() const
{
    if (!ShownScrollBars().horizontal)
        return TRect{};
    const TRect c = ContentRect();
    return Rect(c.Left, c.Bottom, c.Right, c.Bottom + GetSystemMetrics(SM_CYHSCROLL));
}

TRect TMyCustomOutline::HorzScrollThumb() const
{
    const TRect bar = HorzScrollBarRect();
    const int arrow = GetSystemMetrics(SM_CYHSCROLL);
    const int trackLeft = bar.Left + arrow, trackLen = bar.Width() - 2 * arrow;
    const int extent = RowsExtent(), page = ContentRect().Width();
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
            if (!(shift & ssDouble) && HitPlusMinus(n, x))
                n->SetExpanded(!n->expanded_);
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
        const int span = bar.Width() - 2 * arrow - HorzScrollThumb().Width();
        if (span > 0)
            SetLeftPos(((x - horzThumbGrab_ - bar.Left - arrow) * MaxLeftPos() + span / 2) / span);
    }
    if (thumbGrab_ >= 0 && (shift & ssLeft)) {
        const TRect c = ContentRect();
        const int arrow = GetSystemMetrics(SM_CXVSCROLL);
        const TRect thumb = ScrollThumb();
        const int span = c.Height() - 2 * arrow - thumb.Height();
        const int maxTop = std::max(0, RowCount() - VisibleRowCount());
        if (span > 0)
            SetTopRow(((y - thumbGrab_ - c.Top - arrow) * maxTop + span / 2) / span);
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TMyCustomOutline::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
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
        const int delta = static_cast<int16_t>(static_cast<uint16_t>(msg.WParam >> 16));
        SetTopRow(topRow_ - delta * 3 / 120);
        msg.Result = 0;
        return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::WndProc(msg);
}

// Painting ---------------------------------------------------------------------------------------

void TMyCustomOutline::Paint()
{
    TCanvas& c = *Canvas();
    ClampTopRow();
    leftPos_ = std::min(leftPos_, MaxLeftPos());
    const TRect client = ClientRect();
    const TRect content = ContentRect();
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(Color());
    c.FillRect(content);
    const int h = ItemHeight();
    const int rows = RowCount();
    for (int row = topRow_; row < rows; ++row) {
        const int top = content.Top + (row - topRow_) * h;
        if (top >= content.Bottom)
            break;
        PaintRow(row, Rect(content.Left - leftPos_, top, content.Right, top + h));
    }
    // Rows wider than the view were drawn into the bars' places; the bars cover them.
    const ScrollBars bars = ShownScrollBars();
    if (bars.vertical)
        PaintScrollBar();
    if (bars.horizontal)
        PaintHorzScrollBar();
    if (bars.vertical && bars.horizontal) {
        c.Brush().SetColor(clBtnFace);
        c.FillRect(Rect(content.Right, content.Bottom, content.Right + GetSystemMetrics(SM_CXVSCROLL),
                        content.Bottom + GetSystemMetrics(SM_CYHSCROLL)));
    }
    if (borderStyle_ == bsSingle) {
        c.Brush().SetColor(clWindowFrame);
        c.FrameRect(client);
    }
}

void TMyCustomOutline::PaintRow(int row, const TRect& r)
{
    TCanvas& c = *Canvas();
    const TOutlineNode* n = Rows()[static_cast<size_t>(row)];
    const int ind = Indent();
    const int depth = DepthOf(n);
    const int x0 = r.Left + 1;
    const int cy = r.Top + r.Height() / 2;
    auto column = [&](int k) { return x0 + k * ind + ind / 2; };
    auto hasNext = [](const TOutlineNode* m) { return m->parent_ && m->parent_->children_.back() != m; };

    if (HasTree(style_) && depth > 0) {
        const TColor line = clGray;
        const int cx = column(depth - 1);
        components::Line(c, cx, r.Top, cx, hasNext(n) ? r.Bottom - 1 : cy, line);
        components::Line(c, cx, cy, x0 + depth * ind, cy, line);
        int k = depth - 1;
        for (const TOutlineNode* a = n->parent_; a && k > 0; a = a->parent_, --k)
            if (hasNext(a))
                components::Line(c, column(k - 1), r.Top, column(k - 1), r.Bottom - 1, line);
    }

    int x = x0 + depth * ind;
    auto drawPicture = [&](const TBitmap& bmp) {
        if (bmp.Empty())
            return;
        int w = bmp.Width(), ph = bmp.Height();
        if ((options_ & ooStretchBitmaps) && ph != r.Height()) {
            w = w * r.Height() / ph;
            ph = r.Height();
        }
        const int y = r.Top + (r.Height() - ph) / 2;
        c.StretchDraw(Rect(x + 1, y, x + 1 + w, y + ph), bmp);
    };
    if (HasPlusMinus(style_)) {
        if (n->HasItems())
            drawPicture(*pictures_[n->expanded_ ? opMinus : opPlus]);
        x += ind;
    }
    if (HasPicture(style_)) {
        const TBitmap& bmp = *pictures_[NodePicture(n->index_)];
        drawPicture(bmp);
        x += std::max(bmp.Width(), ind - kPictureGap) + kPictureGap;
    }

    TFont font = *Font();
    const bool selected = n == Selected();
    if (selected)
        font.SetColor(clHighlightText);
    c.SetFont(font);
    const TRect text = Rect(x, r.Top, x + c.TextWidth(n->text_) + 4, r.Bottom);
    if (selected) {
        c.Brush().SetColor(clHighlight);
        c.FillRect(text);
    }
    c.SetBackgroundMode(bmTransparent);
    c.TextOut(x + 2, r.Top + (r.Height() - c.TextHeight(n->text_)) / 2, n->text_);
    if (selected && (options_ & ooDrawFocusRect) && Focused())
        c.DrawFocusRect(text);
    c.Brush().SetColor(Color());
}

void TMyCustomOutline::PaintScrollBar()
{
    TCanvas& c = *Canvas();
    const TRect content = ContentRect();
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    const TRect bar = Rect(content.Right, content.Top, content.Right + w, content.Bottom);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(cl3DLight);
    c.FillRect(bar);
    const TRect up = Rect(bar.Left, bar.Top, bar.Right, std::min(bar.Bottom, bar.Top + w));
    const TRect down = Rect(bar.Left, std::max(bar.Top, bar.Bottom - w), bar.Right, bar.Bottom);
    DrawButtonFrame(c, up, false, false);
    components::DrawArrow(c, up, -1, clBtnText);
    DrawButtonFrame(c, down, false, false);
    components::DrawArrow(c, down, 1, clBtnText);
    DrawButtonFrame(c, ScrollThumb(), false, false);
}

void TMyCustomOutline::PaintHorzScrollBar()
{
    TCanvas& c = *Canvas();
    const TRect bar = HorzScrollBarRect();
    const int w = GetSystemMetrics(SM_CYHSCROLL);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(cl3DLight);
    c.FillRect(bar);
    const TRect left = Rect(bar.Left, bar.Top, std::min(bar.Right, bar.Left + w), bar.Bottom);
    const TRect right = Rect(std::max(bar.Left, bar.Right - w), bar.Top, bar.Right, bar.Bottom);
    DrawButtonFrame(c, left, false, false);
    DrawSideArrow(c, left, -1, clBtnText);
    DrawButtonFrame(c, right, false, false);
    DrawSideArrow(c, right, 1, clBtnText);
    DrawButtonFrame(c, HorzScrollThumb(), false, false);
}

// Registration -------------------------------------------------------------------------------------

void RegisterOutline()
{
    auto& info = TClassRegistry::Register<TMyCustomOutline, TCustomControl>("TMyCustomOutline");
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
    for (const char* p : {"PictureLeaf", "PictureOpen", "PictureClosed", "PicturePlus", "PictureMinus",
                          "ScrollBars", "Ctl3D", "ParentCtl3D", "OnDrawItem", "Style"})
        PropIgnored(info, p);
}
