#pragma once
// Stretch handles: a see-through control laid over another control that lets the user move and
// resize it at run time with the mouse (eight squares at the corners and side midpoints) and the
// arrow keys. During a drag only an exclusive-or outline moves on the screen; the control gets
// its new bounds once, at the release.
#include <cstdint>
#include "platform/graphics/colors.h"
#include "platform/ui/controls.h"

// Attach was given a control that cannot take handles.
class EBadChild : public Exception {
public:
    using Exception::Exception;
};

// Snapping steps in pixels, 1 to 100; 1 means no snapping.
using GridValues = uint8_t;

// Left, top, width, height of a handle, in its parent's coordinates.
struct TOutlineRect {
    int16_t Left = 0;
    int16_t Top = 0;
    int16_t Width = 0;
    int16_t Height = 0;
    bool IsZero() const { return Left == 0 && Top == 0 && Width == 0 && Height == 0; }
    friend bool operator==(const TOutlineRect&, const TOutlineRect&) = default;
};

class TStretchHandle : public TCustomControl {
public:
    explicit TStretchHandle(TComponent* owner);
    ~TStretchHandle() override;

    // Lays the handle over `control` (its parent becomes the control's parent), shows, enables
    // and focuses it; null detaches. A form raises EBadChild.
    void Attach(TControl* control);
    // Hides, disables and unparents the handle and clears Locked.
    void Detach();
    bool Attached() const { return Child != nullptr; }

    // Moves the handle and, two pixels in on the left and top and three on the right and bottom,
    // the attached control. A locked handle ignores it.
    void SetBounds(int left, int top, int width, int height) override;
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& msg) override;
    void Notification(TComponent* c, TOperation op) override;

    // The squares' colour while this is the only attached handle of its parent.
    TColor Color() const { return color_; }
    void SetColor(TColor c) { color_ = c; }
    // The squares' colour while other attached handles share the parent.
    TColor SecondaryColor() const { return secondaryColor_; }
    void SetSecondaryColor(TColor c) { secondaryColor_ = c; }
    bool Locked() const { return locked_; }
    void SetLocked(bool v) { locked_ = v; }
    GridValues GridX() const { return gridX_; }
    void SetGridX(int v);
    GridValues GridY() const { return gridY_; }
    void SetGridY(int v);
    // True when either grid step is above 1; true sets both to 8, false both to 1.
    bool SnapToGrid() const { return gridX_ > 1 || gridY_ > 1; }
    void SetSnapToGrid(bool v);

    TControl* AttachedControl() const { return Child; }
    TColor CurrentColor() const { return currentColor_; }
    bool Dragging() const { return dragging_; }
    // The handle bounds whose outline is on the screen now; all zero when none is drawn.
    const TOutlineRect& OutlineRect() const { return outlineRect_; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(Word& key, TShiftState shift) override;
    // The arrow keys move the handle rather than the focus.
    LRESULT GetDialogCode() override { return DLGC_WANTARROWS; }

private:
    // What the pointer holds: the handle's body or one of its eight squares.
    enum Part : uint8_t {
        ptBody,
        ptTopLeft,
        ptTopRight,
        ptBottomLeft,
        ptBottomRight,
        ptTopMiddle,
        ptLeftMiddle,
        ptBottomMiddle,
        ptRightMiddle,
    };

    void Snap(int& x, int& y) const;
    void Clamp(int& x, int& y) const;
    // The handle's bounds for the pointer at (x, y) with the part that was grabbed.
    TOutlineRect ComputeDragBounds(int x, int y) const;
    void DrawOutline(const TOutlineRect& nb);
    bool OtherHandlePresent() const;
    void MoveOtherHandles(int dx, int dy);

    TPoint dragStart_;
    Part dragPart_ = ptBody;
    bool dragging_ = false;
    TOutlineRect outlineRect_;
    bool locked_ = false;
    TColor currentColor_ = 0;
    TColor color_ = clBlack;
    TColor secondaryColor_ = clGray;
    GridValues gridX_ = 1;
    GridValues gridY_ = 1;
    TControl* Child = nullptr; // not owned
};
