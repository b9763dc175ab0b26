#pragma once
// The scroll bar control, and the scroll bar geometry and drawing that scrolling controls (the
// grid) share for the bars they draw themselves.
#include <functional>
#include "platform/ui/controls.h"

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
enum TScrollBarPart { spNone, spLineUp, spLineDown, spPageUp, spPageDown, spThumb };

// A scroll bar in `bounds`: two arrow buttons, the track between them and a thumb for
// `position` within min..max. A page of 0 gives the classic square thumb; otherwise the thumb
// shows page / (range + page) of the track.
struct TScrollBarGeometry {
    TScrollBarKind kind = sbVertical;
    TRect bounds;
    int min = 0;
    int max = 100;
    int position = 0;
    int page = 0;

    int ArrowSize() const;
    TRect ArrowRect(bool first) const;
    TRect TrackRect() const;
    // Empty when the track has no room for it or the range is empty.
    TRect ThumbRect() const;
    TScrollBarPart HitTest(TPoint p) const;
    // The position whose thumb starts `offset` pixels into the track (clamped to the range).
    int PositionAt(int offset) const;
    void Paint(TCanvas& canvas, TScrollBarPart pressed, bool enabled) const;
};

using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// Arrows and track clicks move by SmallChange and LargeChange, the thumb follows the mouse; the
// arrow, Page, Home and End keys work while it has the focus. OnScroll sees each step first and
// may change the new position; OnChange follows every change of Position.
class TScrollBar : public TCustomControl {
public:
    explicit TScrollBar(TComponent* owner);

    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind k);
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    void SetMin(int v) { SetParams(position_, v, max_); }
    void SetMax(int v) { SetParams(position_, min_, v); }
    void SetPosition(int v) { SetParams(v, min_, max_); }
    // Raises EInvalidOperation when max < min.
    void SetParams(int position, int min, int max);
    int SmallChange() const { return smallChange_; }
    void SetSmallChange(int v) { smallChange_ = v; }
    int LargeChange() const { return largeChange_; }
    void SetLargeChange(int v) { largeChange_ = v; }
    int PageSize() const { return pageSize_; }
    void SetPageSize(int v);

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(Word& key, TShiftState shift) override;
    LRESULT GetDialogCode() override { return DLGC_WANTARROWS; }
    virtual void Change();
    virtual void Scroll(TScrollCode code, int& pos);

private:
    TScrollBarGeometry Geometry() const;
    void Step(TScrollCode code);
    TScrollBarKind kind_ = sbHorizontal;
    int min_ = 0, max_ = 100, position_ = 0;
    int smallChange_ = 1, largeChange_ = 1, pageSize_ = 0;
    TScrollBarPart pressed_ = spNone;
    int dragOffset_ = 0;
};
