/*
 * Lays out, paints and operates a strip of text tabs with one selection. The string list reports
 * its changes to TabsChanged, which drops the cached widths and brings the selected and first
 * index back into range. Layout turns widths, margins and the first index into one rectangle per
 * tab, and painting, hit testing and scrolling all rely on it, so they agree on what is visible.
 * Mouse and keys change the selection through SetTabIndex, which asks CanChange, stores the index,
 * scrolls the tab into view and ends with Click.
 */
#include "platform/ui/tabs.h"

#include <algorithm>
#include "platform/graphics/graphics.h"
#include "platform/ui/ctldraw.h"
#include "platform/ui/formreader.h"

namespace {
const int kSlant = 4;         // the sloping side of a tab
const int kTextPad = 8;       // room either side of the text
const int kScrollButton = 13; // each arrow button of the scroller is square
} // namespace

TTabSet::TTabSet(TComponent* owner)
    : TCustomControl(owner), tabs_(std::make_unique<TStringList>()), selectedColor_(clBtnFace),
      unselectedColor_(clWindow), backgroundColor_(clBtnFace)
{
    SetBounds(0, 0, 185, 21);
    SetTabStop(true);
    SetPaintsFocus(true);
    // Clicks follow changes of the selected tab, not the bare mouse release.
    SetControlStyle(ControlStyle() & ~csClickEvents);
    // The list exists before SetBounds above runs, because SetBounds reaches ScrollInView. With no
    // selection yet, that call returns at once.
    tabs_->OnChange = [this](TObject*) { TabsChanged(); };
}

TTabSet::~TTabSet()
{
    // The handler holds this, and the list is destroyed after this body; unhooking it keeps a late
    // notification from reaching a half-destroyed control.
    tabs_->OnChange = nullptr;
}

void TTabSet::TabsChanged()
{
    // Must come before ScrollInView, which measures the tabs and would otherwise use widths of the
    // old list.
    widthsKnown_ = false;
    // Removing tabs may leave the selection beyond the last one; it then selects nothing.
    if (tabIndex_ >= tabs_->Count())
        tabIndex_ = -1;
    // The inner max keeps the upper bound at 0 for an empty list. With the first index at 4,
    // cutting the list to three tabs brings it to 2.
    firstIndex_ = std::clamp(firstIndex_, 0, std::max(0, tabs_->Count() - 1));
    ScrollInView(tabIndex_);
    Invalidate();
}

void TTabSet::SetBounds(int left, int top, int width, int height)
{
    TCustomControl::SetBounds(left, top, width, height);
    // A narrower strip may hide the selected tab, and a wider one may need no scrolling any more.
    ScrollInView(tabIndex_);
}

void TTabSet::SetFirstIndex(int index)
{
    // Out-of-range values are clamped, not refused, so the scroller can ask for one less or one
    // more without checking.
    index = std::clamp(index, 0, std::max(0, tabs_->Count() - 1));
    if (index == firstIndex_)
        return;
    firstIndex_ = index;
    Invalidate();
}

void TTabSet::ScrollInView(int index)
{
    if (index < 0 || index >= tabs_->Count())
        return;
    if (!Scrolls(TabWidths())) {
        // Once everything fits, the strip goes back to its start, so a later shrink does not begin
        // from an old offset.
        SetFirstIndex(0);
        return;
    }
    if (index < firstIndex_)
        SetFirstIndex(index);
    // Moves on one tab at a time until the wanted one has a rectangle. The loop ends at the latest
    // when that tab is the first, since the first tab always shows.
    while (firstIndex_ < index && ItemRect(index).IsEmpty())
        SetFirstIndex(firstIndex_ + 1);
}

void TTabSet::SetTabIndex(int index)
{
    if (index == tabIndex_)
        return;
    if (index < -1 || index >= tabs_->Count())
        throw EListError("List index out of bounds");
    // Asked before the index is stored, so during OnChange TabIndex still gives the old tab; Click
    // runs after it and sees the new one. A refusal leaves everything unchanged.
    if (!CanChange(index))
        return;
    tabIndex_ = index;
    ScrollInView(index);
    Invalidate();
    Click();
}

bool TTabSet::CanChange(int newTab)
{
    // With no handler, or one that leaves the flag alone, the change goes ahead.
    bool allow = true;
    if (OnChange)
        OnChange(this, newTab, allow);
    return allow;
}

void TTabSet::Click()
{
    TCustomControl::Click();
}

void TTabSet::CreateWnd()
{
    TCustomControl::CreateWnd();
}

void TTabSet::SetSelectedColor(TColor c)
{
    selectedColor_ = c;
    Invalidate();
}

void TTabSet::SetUnselectedColor(TColor c)
{
    unselectedColor_ = c;
    Invalidate();
}

void TTabSet::SetBackgroundColor(TColor c)
{
    backgroundColor_ = c;
    Invalidate();
}

void TTabSet::SetStartMargin(int v)
{
    startMargin_ = std::max(0, v);
    Invalidate();
}

void TTabSet::SetTabHeight(int v)
{
    tabHeight_ = std::max(4, v);
    Invalidate();
}

// Fills the cache on first use after a change, hence the mutable members. A text 40 pixels wide
// gives a tab of 56. The returned reference is to the cache itself, so its contents change with
// the next measurement.
const std::vector<int>& TTabSet::TabWidths() const
{
    if (widthsKnown_)
        return widths_;
    TCanvas measure;
    measure.SetFont(*Font());
    widths_.clear();
    for (int i = 0; i < tabs_->Count(); ++i)
        widths_.push_back(measure.TextWidth(tabs_->Get(i)) + 2 * kTextPad);
    widthsKnown_ = true;
    return widths_;
}

void TTabSet::WndProc(TMessage& msg)
{
    // Marked stale before the inherited handler runs, so anything that handler triggers already
    // measures with the new font.
    if (msg.Msg == CM_FONTCHANGED)
        widthsKnown_ = false;
    TCustomControl::WndProc(msg);
}

// Each tab adds its width less the shared slope, and the last slope is added back. Three tabs of
// 56 after a margin of 5 end at 5 + 3 * 52 + 4 = 165, which fits a strip of 185 with end margin 15
// (limit 170); a fourth ends at 217 and makes it scroll.
bool TTabSet::Scrolls(const std::vector<int>& widths) const
{
    int right = startMargin_;
    for (int w : widths)
        right += w - kSlant;
    return !widths.empty() && right + kSlant > Width() - std::max(0, endMargin_);
}

TRect TTabSet::ScrollerRect() const
{
    if (!Scrolls(TabWidths()))
        return TRect{};
    const int height = std::min(tabHeight_, Height());
    const int top = std::max(1, (height - kScrollButton) / 2 + 1);
    // Two buttons side by side, 2 pixels from the right end: at width 185 they span 157 to 183.
    return Rect(Width() - 2 * kScrollButton - 2, top, Width() - 2, top + kScrollButton);
}

// Returns one rectangle per tab, empty for a hidden one, so indices match the list. In the
// four-tab case above the limit is 157 - 2 = 155: the first two tabs take 5..61 and 57..113, while
// the third would end at 165 and is hidden. Once one tab fails to fit, the later ones stay hidden
// too, even if narrower.
std::vector<TRect> TTabSet::Layout() const
{
    const std::vector<int>& widths = TabWidths();
    const bool scrolls = Scrolls(widths);
    std::vector<TRect> rects;
    const int height = std::min(tabHeight_, Height());
    const int limit = scrolls ? ScrollerRect().Left - 2 : Width() - std::max(0, endMargin_);
    const int first = scrolls ? firstIndex_ : 0;
    int x = startMargin_;
    bool full = false;
    for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
        const int w = widths[static_cast<size_t>(i)];
        // The strip shows the tabs that fit, in order from the first one, which always shows.
        full = full || (i > first && x + w > limit);
        if (i < first || full) {
            rects.push_back(TRect{});
            continue;
        }
        rects.push_back(Rect(x, 0, x + w, height));
        // Neighbours share their sloping sides.
        x += w - kSlant;
    }
    return rects;
}

TRect TTabSet::ItemRect(int index) const
{
    if (index < 0 || index >= tabs_->Count())
        return TRect{};
    return Layout()[static_cast<size_t>(index)];
}

int TTabSet::ItemAtPos(TPoint p) const
{
    std::vector<TRect> rects = Layout();
    // The selected tab lies on top of its neighbours' sides.
    if (tabIndex_ >= 0 && rects[static_cast<size_t>(tabIndex_)].Contains(p))
        return tabIndex_;
    // Neighbours overlap by the slope, and the lower index wins there: x 58 lies in both 5..61 and
    // 57..113 and picks the first tab. Paint stacks the tabs the same way.
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].Contains(p))
            return static_cast<int>(i);
    return -1;
}

void TTabSet::Paint()
{
    TCanvas& canvas = *Canvas();
    canvas.Brush().SetBitmap(nullptr);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(backgroundColor_);
    canvas.FillRect(ClientRect());
    canvas.Brush().SetColor(clWindowFrame);
    canvas.FillRect(Rect(0, 0, Width(), 1));

    std::vector<TRect> rects = Layout();
    auto drawTab = [&](int i, bool selected) {
        const TRect& r = rects[static_cast<size_t>(i)];
        if (r.IsEmpty())
            return;
        canvas.Pen().SetStyle(psSolid);
        canvas.Pen().SetWidth(1);
        canvas.Pen().SetColor(clWindowFrame);
        canvas.Pen().SetMode(pmCopy);
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(selected ? selectedColor_ : unselectedColor_);
        // Wide at the top and narrower below: a tab at 5..61 with height 20 has corners (5,0),
        // (9,19), (56,19) and (60,0).
        std::vector<TPoint> shape = {Point(r.Left, 0), Point(r.Left + kSlant, r.Bottom - 1),
                                     Point(r.Right - 1 - kSlant, r.Bottom - 1), Point(r.Right - 1, 0)};
        canvas.Polygon(shape);
        if (selected) {
            // The selected tab stands in front: the top line opens above it, and its lit edge
            // runs down the left side.
            canvas.Brush().SetColor(selectedColor_);
            canvas.FillRect(Rect(r.Left + 1, 0, r.Right - 1, 1));
            canvas.Pen().SetColor(clBtnHighlight);
            canvas.MoveTo(r.Left + 1, 0);
            canvas.LineTo(r.Left + 1 + kSlant, r.Bottom - 1);
        }
        canvas.SetFont(*Font());
        canvas.SetBackgroundMode(bmTransparent);
        TRect text = Rect(r.Left + kSlant, 0, r.Right - kSlant, r.Bottom - 1);
        canvas.DrawText(tabs_->Get(i), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (selected && Focused()) {
            // Measures into a copy, because DT_CALCRECT changes the rectangle; the focus frame is
            // then centred around the text itself, not the whole tab.
            TRect calc = text;
            canvas.DrawText(tabs_->Get(i), calc,
                            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
            int w = calc.Width(), h = calc.Height();
            int left = text.Left + (text.Width() - w) / 2, top = text.Top + (text.Height() - h) / 2;
            canvas.DrawFocusRect(Rect(left - 1, top, left + w + 1, top + h));
        }
    };
    // Drawn from last to first so that each tab covers the slope of its right neighbour; the
    // selected one follows and covers both sides.
    for (int i = static_cast<int>(rects.size()) - 1; i >= 0; --i)
        if (i != tabIndex_)
            drawTab(i, false);
    if (tabIndex_ >= 0)
        drawTab(tabIndex_, true);
    // Painted last, because the first tab shows even when it is wider than the room and may then
    // run under the buttons.
    PaintScroller(canvas);
}

void TTabSet::PaintScroller(TCanvas& canvas)
{
    const TRect r = ScrollerRect();
    if (r.IsEmpty())
        return;
    const std::vector<TRect> rects = Layout();
    const bool canLeft = firstIndex_ > 0;
    // An empty last rectangle means tabs are hidden to the right.
    const bool canRight = !rects.empty() && rects.back().IsEmpty();
    for (int side = 0; side < 2; ++side) {
        const TRect button =
            Rect(r.Left + side * kScrollButton, r.Top, r.Left + (side + 1) * kScrollButton, r.Bottom);
        const TRect face = DrawButtonFrame(canvas, button, false, false);
        // Grey, embossed, when there is nothing that way.
        const int dx = side == 0 ? -1 : 1;
        if (side == 0 ? canLeft : canRight) {
            DrawSideArrow(canvas, face, dx, clBtnText);
        } else {
            DrawSideArrow(canvas, Rect(face.Left + 1, face.Top + 1, face.Right + 1, face.Bottom + 1), dx,
                          clBtnHighlight);
            DrawSideArrow(canvas, face, dx, clBtnShadow);
        }
    }
}

void TTabSet::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled())
        return;
    // Tested before the tabs, as a wide first tab can reach under the buttons. The scroller has a
    // rectangle only when there are tabs, so back() has an element. Scrolling here leaves the
    // selection alone.
    if (const TRect scroller = ScrollerRect(); scroller.Contains(Point(x, y))) {
        if (x < scroller.Left + kScrollButton)
            SetFirstIndex(firstIndex_ - 1);
        else if (const std::vector<TRect> rects = Layout(); rects.back().IsEmpty())
            SetFirstIndex(firstIndex_ + 1);
        return;
    }
    int i = ItemAtPos(Point(x, y));
    if (i >= 0)
        SetTabIndex(i);
}

void TTabSet::KeyDown(Word& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    int n = tabs_->Count();
    if (n == 0)
        return;
    if (key == VK_LEFT || key == VK_UP) {
        // With nothing selected, Left does nothing and Right selects tab 0. The key counts as used
        // even at either end, but an empty strip leaves it untouched.
        if (tabIndex_ > 0)
            SetTabIndex(tabIndex_ - 1);
        key = 0;
    } else if (key == VK_RIGHT || key == VK_DOWN) {
        if (tabIndex_ < n - 1)
            SetTabIndex(tabIndex_ + 1);
        key = 0;
    }
}

void RegisterTabSet()
{
    auto& info = TClassRegistry::Register<TTabSet, TCustomControl>("TTabSet");
    PropStrings(info, "Tabs.Strings", &TTabSet::Tabs);
    PropInt(info, "TabIndex", &TTabSet::SetTabIndex);
    PropEvent(info, "OnChange", &TTabSet::OnChange);
    PropColor(info, "SelectedColor", &TTabSet::SetSelectedColor);
    PropColor(info, "UnselectedColor", &TTabSet::SetUnselectedColor);
    PropColor(info, "BackgroundColor", &TTabSet::SetBackgroundColor);
    PropInt(info, "StartMargin", &TTabSet::SetStartMargin);
    PropInt(info, "EndMargin", &TTabSet::SetEndMargin);
    PropInt(info, "TabHeight", &TTabSet::SetTabHeight);
    // These names are registered as ignored and have no setter behind them.
    for (const char* name : {"DitherBackground", "AutoScroll", "Style", "OwnerDrawHeight"})
        PropIgnored(info, name);
}
