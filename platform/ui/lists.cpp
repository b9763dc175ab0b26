#include "platform/ui/lists.h"
#include <cctype>
#include "platform/graphics/graphics.h"
#include "platform/ui/form.h"
#include "platform/ui/formreader.h"
#include "platform/ui/stdpaint_p.h"

namespace {
constexpr int kEdge = 2;      // the sunken edge
constexpr int kBarWidth = 16; // the vertical scroll bar
constexpr int kMinThumb = 8;
constexpr int kWheelLines = 3;

// A list box and a combo box start alike: an opaque white tab stop that shows its focus.
void StartItemBox(TCustomControl& box, int width, int height)
{
    box.SetBounds(box.Left(), box.Top(), width, height);
    box.SetColor(clWindow);
    box.SetTabStop(true);
    box.SetPaintsFocus(true);
    box.SetControlStyle(box.ControlStyle() | csOpaque);
}
} // namespace

TListBox::TListBox(TComponent* owner) : TCustomControl(owner), items_(std::make_unique<TStringList>())
{
    StartItemBox(*this, 121, 97);
    items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TListBox::~TListBox()
{
    items_->OnChange = nullptr;
}

bool TListBox::Sorted() const
{
    return items_->Sorted();
}
void TListBox::SetSorted(bool v)
{
    items_->SetSorted(v);
}

// A stored height of 0 means the row height is measured from the current font. The result is at
// least 1 because VisibleRows and ItemAtPos divide by it.
int TListBox::ItemHeight() const
{
    if (itemHeight_ > 0)
        return itemHeight_;
    TCanvas* c = Canvas();
    c->SetFont(*Font());
    return std::max(1, c->TextHeight("Wg"));
}

void TListBox::SetItemHeight(int h)
{
    // A negative height becomes 0, which returns to measuring the font.
    itemHeight_ = std::max(0, h);
    Invalidate();
}

TRect TListBox::ListArea() const
{
    TRect r = Rect(kEdge, kEdge, Width() - kEdge, Height() - kEdge);
    if (ScrollBarShown())
        r.Right -= kBarWidth;
    return r;
}

// Counts whole rows only, so a row cut off at the bottom is left out. With a height of 97 and rows
// of 13, 93 / 13 gives 7 and two pixels stay over. It uses the height alone, which lets
// ScrollBarShown call it without depending on ListArea.
int TListBox::VisibleRows() const
{
    int h = Height() - 2 * kEdge;
    return std::max(1, h / ItemHeight());
}

bool TListBox::ScrollBarShown() const
{
    return items_->Count() > VisibleRows();
}

int TListBox::MaxTop() const
{
    return std::max(0, items_->Count() - VisibleRows());
}

void TListBox::SetTopIndex(int index)
{
    // Callers rely on this clamp and pass values such as topIndex_ - 1 without checking the ends.
    index = std::clamp(index, 0, MaxTop());
    if (index != topIndex_) {
        topIndex_ = index;
        Invalidate();
    }
}

// An index out of range clears the selection, and no click is raised.
void TListBox::SetItemIndex(int index)
{
    if (index < -1 || index >= items_->Count())
        index = -1;
    if (index != itemIndex_) {
        itemIndex_ = index;
        Invalidate();
    }
    // This runs even for an unchanged index, so setting the current item again brings it back into
    // view. Scrolling is the least that shows it: with 7 rows from top 0, index 9 gives top 3.
    if (index >= 0) {
        if (index < topIndex_)
            SetTopIndex(index);
        else if (index >= topIndex_ + VisibleRows())
            SetTopIndex(index - VisibleRows() + 1);
    }
}

// The selection is kept by index, not by text. It is dropped when the list has become too short
// for it, and the top row is pulled back so that no needless blank rows appear at the end.
void TListBox::ItemsChanged()
{
    if (itemIndex_ >= items_->Count())
        itemIndex_ = -1;
    topIndex_ = std::clamp(topIndex_, 0, MaxTop());
    Invalidate();
}

// Gives -1 over the edge, over the scroll bar and in the blank space below the last item. With top
// row 3 and rows of 13, y = 30 gives 3 + 28 / 13 = 5.
int TListBox::ItemAtPos(int x, int y) const
{
    TRect r = ListArea();
    if (x < r.Left || x >= r.Right || y < r.Top || y >= r.Bottom)
        return -1;
    int index = topIndex_ + (y - r.Top) / ItemHeight();
    return index < items_->Count() ? index : -1;
}

TRect TListBox::ItemRect(int index) const
{
    TRect area = ListArea();
    int h = ItemHeight();
    int top = area.Top + (index - topIndex_) * h;
    // A row out of view gets a rectangle of no width but keeps its real top, which Paint compares
    // with the bottom of the area to end its loop.
    if (index < topIndex_ || top >= area.Bottom)
        return Rect(area.Left, top, area.Left, top + h);
    return Rect(area.Left, top, area.Right, top + h);
}

// The route for keys: select, then raise the click. The mouse handlers call SetItemIndex directly,
// so dragging over many rows does not raise a click for each.
void TListBox::UserSelect(int index)
{
    if (index < 0 || index >= items_->Count())
        return;
    SetItemIndex(index);
    Click();
}

void TListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    TCanvas* c = Canvas();
    // A handler takes over the whole row, background and text colours included.
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    bool selected = (state & odSelected) != 0;
    FillSolid(*c, rect, selected ? clHighlight : Color());
    c->SetFont(*Font());
    c->Font().SetColor(selected ? clHighlightText : (Enabled() ? Font()->Color() : clGrayText));
    // A clear brush keeps the text from painting its own background over the row colour.
    c->Brush().SetStyle(bsClear);
    c->TextRect(rect, rect.Left + 2, rect.Top, items_->Get(index));
}

void TListBox::Paint()
{
    TCanvas* c = Canvas();
    TRect all = Rect(0, 0, Width(), Height());
    FillSolid(*c, all, Color());
    TRect area = ListArea();
    int h = ItemHeight();
    bool focused = Focused();
    for (int i = topIndex_; i < items_->Count(); ++i) {
        TRect r = ItemRect(i);
        if (r.Top >= area.Bottom)
            break;
        // The last row may be only partly visible; cutting it here keeps its fill and focus
        // rectangle inside the area.
        r.Bottom = std::min(r.Bottom, area.Bottom);
        TOwnerDrawState state = 0;
        if (i == itemIndex_)
            state |= odSelected;
        if (i == itemIndex_ && focused)
            state |= odFocused;
        if (!Enabled())
            state |= odDisabled;
        DrawItem(i, r, state);
        if (state & odFocused)
            c->DrawFocusRect(r);
    }
    (void)h;
    if (ScrollBarShown())
        PaintScrollBar(*c);
    // Drawn last so that the edge lies over whatever the rows and the bar have painted.
    DrawSunkenEdge(*c, all);
}

// The thumb's share of the track is the visible share of the items. For a height of 97, 10 items
// and 7 rows, the track is 61 and the thumb 61 * 7 / 10 = 42. At the highest top row, 3, it starts
// at 18 + 19 * 3 / 3 = 37 and ends at 79, exactly where the down button begins.
TRect TListBox::ThumbRect() const
{
    int left = Width() - kEdge - kBarWidth;
    int trackTop = kEdge + kBarWidth, trackBottom = Height() - kEdge - kBarWidth;
    int track = trackBottom - trackTop;
    int count = std::max(1, items_->Count());
    int rows = VisibleRows();
    // The inner max keeps the upper bound from falling below the lower one when the track is
    // shorter than the smallest thumb, as std::clamp requires.
    int thumb = std::clamp(track * rows / count, kMinThumb, std::max(kMinThumb, track));
    int range = MaxTop();
    int pos = range > 0 ? trackTop + (track - thumb) * topIndex_ / range : trackTop;
    return Rect(left, pos, left + kBarWidth, pos + thumb);
}

void TListBox::PaintScrollBar(TCanvas& c)
{
    int left = Width() - kEdge - kBarWidth;
    TRect bar = Rect(left, kEdge, left + kBarWidth, Height() - kEdge);
    FillChecker(c, bar);
    TRect up = Rect(left, kEdge, left + kBarWidth, kEdge + kBarWidth);
    TRect down = Rect(left, bar.Bottom - kBarWidth, left + kBarWidth, bar.Bottom);
    DrawButtonFrame(c, up, pressed_ == Hit::Up, false);
    DrawArrow(c, pressed_ == Hit::Up ? Rect(up.Left + 1, up.Top + 1, up.Right + 1, up.Bottom + 1) : up, false,
              clBtnText);
    DrawButtonFrame(c, down, pressed_ == Hit::Down, false);
    DrawArrow(
        c, pressed_ == Hit::Down ? Rect(down.Left + 1, down.Top + 1, down.Right + 1, down.Bottom + 1) : down,
        true, clBtnText);
    if (down.Top - up.Bottom > kMinThumb)
        DrawButtonFrame(c, ThumbRect(), false, false);
}

// The tests run from top to bottom, each relying on the ones before it. The thumb's place comes
// from ThumbRect, as in painting, so what is hit matches what is drawn.
TListBox::Hit TListBox::ScrollHit(int x, int y) const
{
    if (!ScrollBarShown() || x < Width() - kEdge - kBarWidth || x >= Width() - kEdge)
        return Hit::None;
    if (y < kEdge + kBarWidth)
        return Hit::Up;
    if (y >= Height() - kEdge - kBarWidth)
        return Hit::Down;
    TRect t = ThumbRect();
    if (y < t.Top)
        return Hit::PageUp;
    if (y >= t.Bottom)
        return Hit::PageDown;
    return Hit::Thumb;
}

void TListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        Hit hit = ScrollHit(x, y);
        pressed_ = hit;
        switch (hit) {
        case Hit::Up:
            SetTopIndex(topIndex_ - 1);
            break;
        case Hit::Down:
            SetTopIndex(topIndex_ + 1);
            break;
        case Hit::PageUp:
            SetTopIndex(topIndex_ - VisibleRows());
            break;
        case Hit::PageDown:
            SetTopIndex(topIndex_ + VisibleRows());
            break;
        case Hit::Thumb:
            dragOffset_ = y - ThumbRect().Top;
            break;
        case Hit::None:
            if (!(shift & ssDouble)) {
                int index = ItemAtPos(x, y);
                if (index >= 0) {
                    selecting_ = true;
                    SetItemIndex(index);
                }
            }
            break;
        }
        Invalidate();
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TListBox::MouseMove(TShiftState shift, int x, int y)
{
    if (shift & ssLeft) {
        if (pressed_ == Hit::Thumb) {
            int trackTop = kEdge + kBarWidth, track = Height() - 2 * (kEdge + kBarWidth);
            int thumb = ThumbRect().Height();
            int span = std::max(1, track - thumb);
            // The inverse of ThumbRect, with span / 2 added to round to the nearest row. With a
            // span of 19 and a highest top row of 3, a thumb 10 pixels down the track gives (30 +
            // 9) / 19 = 2.
            SetTopIndex(((y - dragOffset_ - trackTop) * MaxTop() + span / 2) / span);
        } else if (selecting_) {
            // Dragging past the ends scrolls the list along.
            TRect area = ListArea();
            int yy = std::clamp(y, area.Top, area.Bottom - 1);
            int index = topIndex_ + (yy - area.Top) / ItemHeight();
            // Outside the area the target is the row just beyond the visible ones, and
            // SetItemIndex then scrolls by one row for each mouse move.
            if (y < area.Top)
                index = topIndex_ - 1;
            else if (y >= area.Bottom)
                index = topIndex_ + VisibleRows();
            index = std::clamp(index, 0, items_->Count() - 1);
            SetItemIndex(index);
        }
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // Only the choice of a row is a click; a press on the scroll bar is not.
    if (button == mbLeft)
        suppressClick_ = !selecting_;
    selecting_ = false;
    if (pressed_ != Hit::None) {
        pressed_ = Hit::None;
        Invalidate();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TListBox::Click()
{
    // The flag swallows one click and is then reset, so later clicks get through.
    if (suppressClick_) {
        suppressClick_ = false;
        return;
    }
    TCustomControl::Click();
}

void TListBox::WndProc(TMessage& msg)
{
    if (msg.Msg == WM_MOUSEWHEEL) {
        // The wheel distance is the signed high word, 120 for a notch and positive away from the
        // user. Two notches towards the user give -240, which moves the list 6 rows down.
        auto delta = static_cast<int16_t>((msg.WParam >> 16) & 0xFFFF);
        SetTopIndex(topIndex_ - delta / 120 * kWheelLines);
        msg.Result = 1;
        return;
    }
    TCustomControl::WndProc(msg);
}

void TListBox::KeyDown(Word& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    int count = items_->Count();
    if (count == 0)
        return;
    int cur = itemIndex_;
    int next = cur;
    switch (key) {
    case VK_UP:
        next = cur < 0 ? 0 : cur - 1;
        break;
    case VK_DOWN:
        next = cur + 1;
        break;
    case VK_PRIOR:
        next = cur - (VisibleRows() - 1);
        break;
    case VK_NEXT:
        next = (cur < 0 ? 0 : cur) + (VisibleRows() - 1);
        break;
    case VK_HOME:
        next = 0;
        break;
    case VK_END:
        next = count - 1;
        break;
    default:
        return;
    }
    next = std::clamp(next, 0, count - 1);
    key = 0;
    if (next != cur)
        UserSelect(next);
}

void TListBox::KeyPress(char& key)
{
    TCustomControl::KeyPress(key);
    // std::toupper needs a value in the unsigned char range; a plain char above 127 could be
    // negative.
    auto ch = static_cast<unsigned char>(key);
    int count = items_->Count();
    if (ch <= 0x20 || count == 0)
        return;
    // The next item after the current one that begins with the letter, round the end.
    int start = itemIndex_;
    for (int step = 1; step <= count; ++step) {
        // With nothing selected start is -1, so the first step looks at item 0. The last step
        // comes back to the current item, which is then left alone without a click.
        int i = (start + step + count) % count;
        std::string s = items_->Get(i);
        if (!s.empty() && std::toupper(static_cast<unsigned char>(s[0])) == std::toupper(ch)) {
            if (i != itemIndex_)
                UserSelect(i);
            break;
        }
    }
    key = 0;
}

// ---------------------------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* owner) : TCustomControl(owner), items_(std::make_unique<TStringList>())
{
    StartItemBox(*this, 145, 24);
    items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TComboBox::~TComboBox()
{
    items_->OnChange = nullptr;
    if (list_) {
        // The list sits on the form, not on the combo box; it goes with the combo box.
        TListBox* l = list_;
        // Cleared before the delete so that nothing called during it can reach the dying list
        // through list_.
        list_ = nullptr;
        delete l;
    }
}

void TComboBox::Notification(TComponent* c, TOperation op)
{
    TCustomControl::Notification(c, op);
    // If the list is removed before the combo box, forgetting it prevents a second delete, and the
    // next drop creates a new one.
    if (op == opRemove && c == list_)
        list_ = nullptr;
}

void TComboBox::ItemsChanged()
{
    if (itemIndex_ >= items_->Count())
        itemIndex_ = -1;
    // The text is read again even when the index stays the same, since the string at that index
    // may have changed. Change is not raised.
    SetText(itemIndex_ >= 0 ? items_->Get(itemIndex_) : std::string());
    Invalidate();
}

void TComboBox::SetItemIndex(int index)
{
    if (index < -1 || index >= items_->Count())
        index = -1;
    itemIndex_ = index;
    SetText(index >= 0 ? items_->Get(index) : std::string());
    Invalidate();
}

// Choosing the item that is already current raises nothing. Otherwise the index and text are set
// first, so handlers of Change and Click see the new item.
void TComboBox::UserSelect(int index)
{
    if (index < 0 || index >= items_->Count() || index == itemIndex_)
        return;
    SetItemIndex(index);
    Change();
    Click();
}

void TComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}

bool TComboBox::DroppedDown() const
{
    return list_ && list_->Visible();
}

void TComboBox::SetDroppedDown(bool v)
{
    if (v == DroppedDown())
        return;
    TForm* form = GetParentForm();
    if (!v || !form) {
        if (list_)
            list_->Hide();
        Invalidate();
        return;
    }
    // Raised before the items are copied below, so a handler can still fill or alter them for this
    // drop.
    if (OnDropDown)
        OnDropDown(this);
    if (!list_) {
        list_ = new TListBox(this);
        list_->SetTabStop(false);
        list_->SetVisible(false);
        // The form is the parent, so the list can reach beyond the combo box's own rectangle.
        list_->SetParent(form);
        list_->OnClick = [this](TObject*) {
            // The index is read and the list closed before UserSelect, so handlers of Change and
            // Click run with the list already hidden.
            int i = list_->ItemIndex();
            SetDroppedDown(false);
            UserSelect(i);
        };
    }
    list_->SetFont(*Font());
    list_->Items()->Assign(*items_);
    int rows = std::clamp(items_->Count(), 1, dropDownCount_);
    // The 4 is the sunken edge above and below. Eight rows of 13 give 108, from which the list's
    // VisibleRows gets exactly 8 again, so no row is cut.
    int h = rows * list_->ItemHeight() + 4;
    TPoint p = form->ScreenToClient(ClientToScreen(Point(0, Height())));
    // Drop upwards when the list would leave the form below.
    if (p.Y + h > form->ClientHeight() && p.Y - Height() - h >= 0)
        p.Y -= Height() + h;
    list_->SetBounds(p.X, p.Y, Width(), h);
    // Comes after the items and the bounds: the index is checked against the items, and scrolling
    // it into view needs the final height.
    list_->SetItemIndex(itemIndex_);
    list_->Show();
    list_->BringToFront();
    Invalidate();
}

LRESULT TComboBox::GetDialogCode()
{
    // While the list is down, Enter and Escape belong to it, not to the dialog's buttons.
    return DLGC_WANTARROWS | DLGC_WANTCHARS | (DroppedDown() ? LRESULT{DLGC_WANTALLKEYS} : LRESULT{0});
}

void TComboBox::KeyDown(Word& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    bool dropped = DroppedDown();
    if (key == VK_F4 || ((shift & ssAlt) && (key == VK_DOWN || key == VK_UP))) {
        SetDroppedDown(!dropped);
        key = 0;
        return;
    }
    if (dropped) {
        switch (key) {
        case VK_RETURN: {
            int i = list_->ItemIndex();
            SetDroppedDown(false);
            UserSelect(i);
            key = 0;
            return;
        }
        case VK_ESCAPE:
            SetDroppedDown(false);
            key = 0;
            return;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: {
            int count = list_->Items()->Count();
            int cur = list_->ItemIndex();
            int page = list_->VisibleRows() - 1;
            int next = key == VK_UP      ? cur - 1
                       : key == VK_DOWN  ? cur + 1
                       : key == VK_PRIOR ? cur - page
                       : key == VK_NEXT  ? cur + page
                       : key == VK_HOME  ? 0
                                         : count - 1;
            if (count > 0)
                list_->SetItemIndex(std::clamp(next, 0, count - 1));
            key = 0;
            return;
        }
        default:
            return;
        }
    }
    int count = items_->Count();
    if (count == 0)
        return;
    int next = itemIndex_;
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        next = itemIndex_ - 1;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        next = itemIndex_ + 1;
        break;
    case VK_HOME:
        next = 0;
        break;
    case VK_END:
        next = count - 1;
        break;
    default:
        return;
    }
    key = 0;
    UserSelect(std::clamp(next, 0, count - 1));
}

void TComboBox::KeyPress(char& key)
{
    TCustomControl::KeyPress(key);
    auto ch = static_cast<unsigned char>(key);
    int count = items_->Count();
    if (ch <= 0x20 || count == 0)
        return;
    for (int step = 1; step <= count; ++step) {
        int i = (itemIndex_ + step + count) % count;
        std::string s = items_->Get(i);
        if (!s.empty() && std::toupper(static_cast<unsigned char>(s[0])) == std::toupper(ch)) {
            // A letter moves the highlight in an open list but chooses at once when the list is
            // closed.
            if (DroppedDown())
                list_->SetItemIndex(i);
            else
                UserSelect(i);
            break;
        }
    }
    key = 0;
}

void TComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft)
        SetDroppedDown(!DroppedDown());
    TCustomControl::MouseDown(button, shift, x, y);
}

void TComboBox::DoExit()
{
    SetDroppedDown(false);
    TCustomControl::DoExit();
}

void TComboBox::Paint()
{
    TCanvas* c = Canvas();
    TRect all = Rect(0, 0, Width(), Height());
    FillSolid(*c, all, Enabled() ? Color() : clBtnFace);
    TRect inner = Rect(kEdge, kEdge, Width() - kEdge, Height() - kEdge);
    TRect button = Rect(inner.Right - kBarWidth, inner.Top, inner.Right, inner.Bottom);
    TRect field = Rect(inner.Left + 1, inner.Top + 1, button.Left - 1, inner.Bottom - 1);
    // The field is highlighted only while the list is closed; when it is down, the list shows the
    // highlight instead.
    bool focused = Focused() && !DroppedDown();
    FillSolid(*c, field, focused ? clHighlight : (Enabled() ? Color() : clBtnFace));
    c->SetFont(*Font());
    c->Font().SetColor(!Enabled() ? clGrayText : focused ? clHighlightText : Font()->Color());
    c->Brush().SetStyle(bsClear);
    int th = c->TextHeight("Wg");
    // Centred by height: a combo box 24 high has a field of 18 from 3, so text of 13 starts at 3 +
    // 5 / 2 = 5.
    c->TextRect(field, field.Left + 2, field.Top + (field.Height() - th) / 2, Text());
    if (focused)
        c->DrawFocusRect(field);
    bool down = DroppedDown();
    DrawButtonFrame(*c, button, down, false);
    TRect arrow = down ? Rect(button.Left + 1, button.Top + 1, button.Right + 1, button.Bottom + 1) : button;
    DrawArrow(*c, arrow, true, Enabled() ? clBtnText : clGrayText);
    DrawSunkenEdge(*c, all);
}

void RegisterLists()
{
    auto& list = TClassRegistry::Register<TListBox, TCustomControl>("TListBox");
    PropStrings(list, "Items.Strings", &TListBox::Items);
    PropBool(list, "Sorted", &TListBox::SetSorted);
    PropInt(list, "ItemHeight", &TListBox::SetItemHeight);
    PropInt(list, "ItemIndex", &TListBox::SetItemIndex);
    auto& combo = TClassRegistry::Register<TComboBox, TCustomControl>("TComboBox");
    PropStrings(combo, "Items.Strings", &TComboBox::Items);
    PropInt(combo, "DropDownCount", &TComboBox::SetDropDownCount);
    PropIgnored(combo, "Style");
    PropEvent(combo, "OnChange", &TComboBox::OnChange);
    PropEvent(combo, "OnDropDown", &TComboBox::OnDropDown);
}
