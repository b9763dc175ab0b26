/*
 * Computes, draws and operates a scroll bar. TScrollBarGeometry is a plain value that turns
 * bounds, range, position and page into rectangles, hit tests and positions; TScrollBar builds a
 * new one from its fields whenever it paints or handles the mouse. Mouse and key input becomes a
 * proposed position, which goes through Scroll, where a handler may alter it, and then through
 * SetPosition to SetParams. SetParams alone stores the range and position, clamps the position and
 * reports a change.
 */
#include "platform/ui/stdctrls_scrollbar.h"

#include <algorithm>
#include "platform/graphics/graphics.h"
#include "platform/ui/controls.h"
#include "platform/ui/ctldraw.h"
#include "platform/ui/formreader.h"
#include "platform/ui/winapi_metrics.h"

namespace {
bool Vertical(const TScrollBarGeometry& g)
{
    return g.kind == sbVertical;
}
int Length(const TScrollBarGeometry& g)
{
    return Vertical(g) ? g.bounds.Height() : g.bounds.Width();
}
int Breadth(const TScrollBarGeometry& g)
{
    return Vertical(g) ? g.bounds.Width() : g.bounds.Height();
}

// A solid triangle pointing away from the bar's start (first = up or left) in r.
void DrawArrowHead(TCanvas& canvas, const TRect& r, bool vertical, bool first, TColor color)
{
    int cx = (r.Left + r.Right) / 2 - 1, cy = (r.Top + r.Bottom) / 2 - 1;
    canvas.Brush().SetBitmap(nullptr);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(color);
    // The four rows are 1, 3, 5 and 7 pixels wide. Both directions cover offsets -2 to 1 from the
    // centre, so opposite arrows sit alike in their buttons.
    for (int i = 0; i < 4; ++i) {
        int along = first ? -2 + i : 1 - i; // the tip row first
        if (vertical)
            canvas.FillRect(Rect(cx - i, cy + along, cx + i + 1, cy + along + 1));
        else
            canvas.FillRect(Rect(cx + along, cy - i, cx + along + 1, cy + i + 1));
    }
}
} // namespace

int TScrollBarGeometry::ArrowSize() const
{
    // Arrows are square until the bar gets shorter than two of them, then they share its length: a
    // bar 16 broad and 20 long has two arrows of 10 and no track.
    return std::max(0, std::min(Breadth(*this), Length(*this) / 2));
}

TRect TScrollBarGeometry::ArrowRect(bool first) const
{
    int a = ArrowSize();
    const TRect& b = bounds;
    if (Vertical(*this))
        return first ? Rect(b.Left, b.Top, b.Right, b.Top + a)
                     : Rect(b.Left, b.Bottom - a, b.Right, b.Bottom);
    return first ? Rect(b.Left, b.Top, b.Left + a, b.Bottom) : Rect(b.Right - a, b.Top, b.Right, b.Bottom);
}

TRect TScrollBarGeometry::TrackRect() const
{
    int a = ArrowSize();
    const TRect& b = bounds;
    if (Vertical(*this))
        return Rect(b.Left, b.Top + a, b.Right, b.Bottom - a);
    return Rect(b.Left + a, b.Top, b.Right - a, b.Bottom);
}

// A vertical bar 16 wide and 132 high has a track of 100. With range 0..100 and page 0 the thumb
// is 16 long, and position 50 puts it (100 - 16) * 50 / 100 = 42 pixels into the track. With page
// 25 the thumb is 100 * 25 / 125 = 20 long.
TRect TScrollBarGeometry::ThumbRect() const
{
    TRect track = TrackRect();
    int trackLen = Vertical(*this) ? track.Height() : track.Width();
    int range = max - min;
    if (range <= 0)
        return TRect{};
    // The product is taken in 64 bits, because track length times page can exceed an int for large
    // ranges.
    int thumb =
        page > 0 ? static_cast<int>(static_cast<int64_t>(trackLen) * page / (range + page)) : Breadth(*this);
    // A large range would shrink the thumb to nothing, so it keeps at least 8 pixels to grip. If
    // even that does not fit, there is no thumb.
    thumb = std::max(thumb, 8);
    if (thumb > trackLen)
        return TRect{};
    int offset = static_cast<int>(static_cast<int64_t>(trackLen - thumb) *
                                  (std::clamp(position, min, max) - min) / range);
    if (Vertical(*this))
        return Rect(track.Left, track.Top + offset, track.Right, track.Top + offset + thumb);
    return Rect(track.Left + offset, track.Top, track.Left + offset + thumb, track.Bottom);
}

TScrollBarPart TScrollBarGeometry::HitTest(TPoint p) const
{
    if (!bounds.Contains(p))
        return spNone;
    if (ArrowRect(true).Contains(p))
        return spLineUp;
    if (ArrowRect(false).Contains(p))
        return spLineDown;
    TRect thumb = ThumbRect();
    // Without a thumb there is no before or after, so a press on the track does nothing while the
    // arrows still respond.
    if (thumb.IsEmpty())
        return spNone;
    if (thumb.Contains(p))
        return spThumb;
    bool before = Vertical(*this) ? p.Y < thumb.Top : p.X < thumb.Left;
    return before ? spPageUp : spPageDown;
}

// Inverse of the offset computed in ThumbRect. With 84 pixels of room and range 0..100, offset 42
// gives (4200 + 42) / 84 = 50. Where the thumb cannot move, the present position comes back, which
// also avoids a division by zero.
int TScrollBarGeometry::PositionAt(int offset) const
{
    TRect track = TrackRect(), thumb = ThumbRect();
    int room = Vertical(*this) ? track.Height() - thumb.Height() : track.Width() - thumb.Width();
    if (room <= 0 || thumb.IsEmpty())
        return position;
    offset = std::clamp(offset, 0, room);
    // Rounded to the nearest position so a dragged thumb lands where it is let go.
    int64_t range = max - min;
    return min + static_cast<int>((static_cast<int64_t>(offset) * range + room / 2) / room);
}

void TScrollBarGeometry::Paint(TCanvas& canvas, TScrollBarPart pressed, bool enabled) const
{
    if (bounds.IsEmpty())
        return;
    TRect track = TrackRect();
    FillChecker(canvas, track);
    for (bool first : {true, false}) {
        TRect r = ArrowRect(first);
        if (r.IsEmpty())
            continue;
        bool down = pressed == (first ? spLineUp : spLineDown);
        TRect face = DrawButtonFrame(canvas, r, down, false);
        // A pressed button's arrow moves one pixel down and right along with its face.
        if (down)
            face = Rect(face.Left + 1, face.Top + 1, face.Right + 1, face.Bottom + 1);
        // An empty range greys the arrows even on an enabled bar. The highlight copy, one pixel
        // down and right, must be drawn before the shadow copy to look embossed.
        bool active = enabled && max > min;
        if (!active)
            DrawArrowHead(canvas, Rect(face.Left + 1, face.Top + 1, face.Right + 1, face.Bottom + 1),
                          Vertical(*this), first, clBtnHighlight);
        DrawArrowHead(canvas, face, Vertical(*this), first, active ? clBtnText : clBtnShadow);
    }
    TRect thumb = ThumbRect();
    if (enabled && !thumb.IsEmpty())
        DrawButtonFrame(canvas, thumb, false, false);
}

// TScrollBar --------------------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
    SetTabStop(true);
    // Without csClickEvents a mouse release on the bar raises no OnClick; scrolling is reported
    // through OnScroll and OnChange.
    SetControlStyle(ControlStyle() & ~csClickEvents);
}

// While loading, width and height are not swapped, so bounds read for a vertical bar stay as they
// were stored.
void TScrollBar::SetKind(TScrollBarKind k)
{
    if (k == kind_)
        return;
    kind_ = k;
    // The bar keeps its place and turns about it, as the designer does.
    if (!Loading())
        SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TScrollBar::SetParams(int position, int min, int max)
{
    // Checked before any field is touched, so a refused call leaves the bar as it was. Moving
    // 0..100 to 200..300 with the single setters needs SetMax first, as SetMin(200) against a
    // maximum of 100 raises.
    if (max < min)
        throw EInvalidOperation("Scroll bar property out of range");
    position = std::clamp(position, min, max);
    // Compared after clamping, so narrowing the range can also report a change: position 80 with a
    // new maximum of 50 becomes 50 and calls Change.
    bool changed = position != position_;
    min_ = min;
    max_ = max;
    position_ = position;
    Invalidate();
    // Change comes last, so a handler that reads the bar or sets it again finds the new range and
    // position in place.
    if (changed)
        Change();
}

void TScrollBar::SetPageSize(int v)
{
    // The page affects only the thumb's length here; the position can still reach max.
    pageSize_ = std::max(0, v);
    Invalidate();
}

void TScrollBar::Change()
{
    if (OnChange)
        OnChange(this);
}

void TScrollBar::Scroll(TScrollCode code, int& pos)
{
    if (OnScroll)
        OnScroll(this, code, pos);
}

TScrollBarGeometry TScrollBar::Geometry() const
{
    TScrollBarGeometry g;
    g.kind = kind_;
    g.bounds = ClientRect();
    g.min = min_;
    g.max = max_;
    g.position = position_;
    g.page = pageSize_;
    return g;
}

void TScrollBar::Step(TScrollCode code)
{
    int pos = position_;
    switch (code) {
    case scLineUp:
        pos -= smallChange_;
        break;
    case scLineDown:
        pos += smallChange_;
        break;
    case scPageUp:
        pos -= largeChange_;
        break;
    case scPageDown:
        pos += largeChange_;
        break;
    case scTop:
        pos = min_;
        break;
    case scBottom:
        pos = max_;
        break;
    default:
        break;
    }
    // Clamped before Scroll so that the handler is offered a reachable position; SetPosition
    // clamps again in case the handler wrote one outside the range. At the end of the range
    // OnScroll still fires, but OnChange does not.
    pos = std::clamp(pos, min_, max_);
    Scroll(code, pos);
    SetPosition(pos);
}

void TScrollBar::Paint()
{
    Geometry().Paint(*Canvas(), pressed_, Enabled());
    if (Focused()) {
        TRect thumb = Geometry().ThumbRect();
        if (!thumb.IsEmpty())
            Canvas()->DrawFocusRect(Rect(thumb.Left + 2, thumb.Top + 2, thumb.Right - 2, thumb.Bottom - 2));
    }
}

void TScrollBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled())
        return;
    TScrollBarGeometry g = Geometry();
    // Stored before the step, so a repaint during the handlers already shows the arrow pressed.
    pressed_ = g.HitTest(Point(x, y));
    switch (pressed_) {
    case spLineUp:
        Step(scLineUp);
        break;
    case spLineDown:
        Step(scLineDown);
        break;
    case spPageUp:
        Step(scPageUp);
        break;
    case spPageDown:
        Step(scPageDown);
        break;
    case spThumb: {
        TRect thumb = g.ThumbRect();
        // Where in the thumb the mouse took hold. With the thumb starting at y 58, a press at 63
        // gives 5, and the thumb keeps that distance from the mouse during the drag.
        dragOffset_ = kind_ == sbVertical ? y - thumb.Top : x - thumb.Left;
        break;
    }
    default:
        break;
    }
    Repaint();
}

void TScrollBar::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (pressed_ != spThumb)
        return;
    TScrollBarGeometry g = Geometry();
    TRect track = g.TrackRect();
    // Continuing that drag to y 73 with the track starting at 16 gives 73 - 5 - 16 = 52, which
    // PositionAt turns into 62.
    int offset = kind_ == sbVertical ? y - dragOffset_ - track.Top : x - dragOffset_ - track.Left;
    int pos = g.PositionAt(offset);
    // Several pixels can map to one position; movement among them raises no event.
    if (pos == position_)
        return;
    Scroll(scTrack, pos);
    SetPosition(pos);
    Repaint();
}

void TScrollBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || pressed_ == spNone)
        return;
    // Letting go of the thumb sends scPosition first, and the handler may still adjust the
    // position. The scEndScroll that follows ends any press, and a value written to its pos is
    // dropped.
    if (pressed_ == spThumb) {
        int pos = position_;
        Scroll(scPosition, pos);
        SetPosition(pos);
    }
    pressed_ = spNone;
    int pos = position_;
    Scroll(scEndScroll, pos);
    Invalidate();
}

void TScrollBar::KeyDown(Word& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // Up and Left step back and Down and Right step forward whatever the bar's kind. If the
    // inherited handler has set key to 0, the default case leaves without a step.
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        Step(scLineUp);
        break;
    case VK_DOWN:
    case VK_RIGHT:
        Step(scLineDown);
        break;
    case VK_PRIOR:
        Step(scPageUp);
        break;
    case VK_NEXT:
        Step(scPageDown);
        break;
    case VK_HOME:
        Step(scTop);
        break;
    case VK_END:
        Step(scBottom);
        break;
    default:
        return;
    }
    // Zero marks the key as used; keys not listed above return earlier and keep their value.
    key = 0;
}

// Ties property names to the setters, so values set by name get the same checks and clamping as
// those set in code.
void RegisterScrollBar()
{
    auto& info = TClassRegistry::Register<TScrollBar, TCustomControl>("TScrollBar");
    PropEnum(info, "Kind", &TScrollBar::SetKind,
             {{"sbHorizontal", sbHorizontal}, {"sbVertical", sbVertical}});
    PropInt(info, "Min", &TScrollBar::SetMin);
    PropInt(info, "Max", &TScrollBar::SetMax);
    PropInt(info, "Position", &TScrollBar::SetPosition);
    PropInt(info, "SmallChange", &TScrollBar::SetSmallChange);
    PropInt(info, "LargeChange", &TScrollBar::SetLargeChange);
    PropInt(info, "PageSize", &TScrollBar::SetPageSize);
    PropEvent(info, "OnChange", &TScrollBar::OnChange);
    PropEvent(info, "OnScroll", &TScrollBar::OnScroll);
}
