#include "platform/components/outline.h"
#include <algorithm>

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
