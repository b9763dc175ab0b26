/*
 * Attach lays the handle over a control and takes on that control's parent; from then on, at run
 * time, SetBounds moves both together. While no drag runs, MouseMove keeps noting which part lies
 * under the pointer, and MouseDown fixes the starting point. Later moves only redraw the outline,
 * from the same calculation whose result MouseUp applies through SetBounds. Handles on one parent
 * find each other through its control list, so a body drag or an arrow key moves the other
 * unlocked ones too. outlineRect_ has to match what is on the screen, since drawing it again
 * erases it.
 */
#include "controls/handles.h"

#include <algorithm>
#include <cstdlib>
#include "platform/graphics/canvas.h"
#include "platform/ui/formreader.h"
#include "platform/ui/forms.h"
#include "platform/ui/winapi.h"

namespace {
// The handle reaches this far beyond the attached control: 2 pixels left and top, 3 right and
// bottom.
constexpr int Margin = 2;
constexpr int ExtraSize = 5;
// Smallest handle a drag leaves, so the attached control never gets a negative size.
constexpr int MinSize = 5;
constexpr int SquareSize = 5;

int16_t Narrow(int v)
{
    return static_cast<int16_t>(v);
}
} // namespace

TStretchHandle::TStretchHandle(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(Left(), Top(), 24, 24);
    SetEnabled(false);
    SetVisible(false);
}

TStretchHandle::~TStretchHandle() = default;

void TStretchHandle::SetGridX(int v)
{
    gridX_ = static_cast<GridValues>(std::clamp(v, 1, 100));
}

void TStretchHandle::SetGridY(int v)
{
    gridY_ = static_cast<GridValues>(std::clamp(v, 1, 100));
}

void TStretchHandle::SetSnapToGrid(bool v)
{
    gridX_ = v ? 8 : 1;
    gridY_ = gridX_;
}

void TStretchHandle::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // Windows paints siblings beneath a window of this style first, so the attached control is
    // already there when the squares are drawn.
    params.ExStyle |= WS_EX_TRANSPARENT;
}

void TStretchHandle::WndProc(TMessage& msg)
{
    if (msg.Msg == WM_ERASEBKGND) {
        // Nothing is erased: the attached control shows through between the squares.
        msg.Result = 1;
        return;
    }
    TCustomControl::WndProc(msg);
}

void TStretchHandle::Notification(TComponent* c, TOperation op)
{
    TCustomControl::Notification(c, op);
    // A control that goes away while attached leaves no reference behind.
    if (op == opRemove && c == Child)
        Child = nullptr;
}

// Attaching -------------------------------------------------------------------------------------

void TStretchHandle::Attach(TControl* control)
{
    // A null control passes this cast and only detaches. A form is refused before anything
    // changes, so an earlier attachment survives.
    if (dynamic_cast<TForm*>(control))
        throw EBadChild("Handles can not be attached to this component");
    if (Attached())
        Detach();
    if (!control)
        return;
    Child = control;
    Child->FreeNotification(this);
    SetParent(control->Parent());
    // Child is already set, so SetBounds also places the control, at the bounds it has: a control
    // at (10, 20) sized 100 by 50 gives a handle at (8, 18) sized 105 by 55, and the margins come
    // off again.
    SetBounds(control->Left() - Margin, control->Top() - Margin, control->Width() + ExtraSize,
              control->Height() + ExtraSize);

    // Handles that share a parent paint in their secondary colours, so none looks like the only
    // one.
    currentColor_ = color_;
    if (TWinControl* parent = Parent()) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            auto* other = dynamic_cast<TStretchHandle*>(parent->Controls(i));
            if (other && other != this && other->Attached()) {
                currentColor_ = secondaryColor_;
                other->currentColor_ = other->secondaryColor_;
            }
        }
    }
    // A leftover outline would otherwise be drawn by the next DrawOutline as if it needed erasing.
    outlineRect_ = TOutlineRect{};
    SetEnabled(true);
    SetVisible(true);
    if (!Designing()) {
        BringToFront();
        // Focus needs a shown window; a handle attached before its form is shown gets the focus
        // with the first click.
        if (CanFocus())
            SetFocus();
    }
}

void TStretchHandle::Detach()
{
    Child = nullptr;
    // A handle left locked would ignore the SetBounds call of the next Attach.
    locked_ = false;
    SetEnabled(false);
    SetVisible(false);
    SetParent(nullptr);
    outlineRect_ = TOutlineRect{};
}

// At design time the handle keeps 24 by 24, leaves Child alone and is hidden during the move; the
// last test shows it again only if it was visible on entry.
void TStretchHandle::SetBounds(int left, int top, int width, int height)
{
    const bool wasVisible = Visible();
    if (Designing()) {
        SetVisible(false);
        TCustomControl::SetBounds(left, top, 24, 24);
    } else if (!locked_) {
        if (Child)
            Child->SetBounds(left + Margin, top + Margin, width - ExtraSize, height - ExtraSize);
        TCustomControl::SetBounds(left, top, width, height);
    }
    if (!Visible() && wasVisible)
        SetVisible(wasVisible);
}

// Painting --------------------------------------------------------------------------------------

void TStretchHandle::Paint()
{
    TCanvas& canvas = *Canvas();
    const int r = ClientWidth() - 1;
    const int b = ClientHeight() - 1;
    const int mx = r / 2;
    const int my = b / 2;
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(currentColor_);
    // The last client row and column stay free, as r and b are exclusive edges. A client width of
    // 105 gives squares at 0 to 4, 50 to 54 and 99 to 103.
    const TRect squares[] = {
        Rect(0, 0, SquareSize, SquareSize),         Rect(r - SquareSize, 0, r, SquareSize),
        Rect(r - SquareSize, b - SquareSize, r, b), Rect(0, b - SquareSize, SquareSize, b),
        Rect(mx - 2, 0, mx + 3, SquareSize),        Rect(mx - 2, b - SquareSize, mx + 3, b),
        Rect(0, my - 2, SquareSize, my + 3),        Rect(r - SquareSize, my - 2, r, my + 3),
    };
    for (const TRect& sq : squares)
        canvas.FillRect(sq);
}

// Dragging --------------------------------------------------------------------------------------

void TStretchHandle::Snap(int& x, int& y) const
{
    // The -2 puts the attached control, not the handle, on the grid.
    if (gridX_ > 1)
        x = (x / gridX_) * gridX_ - Margin;
    if (gridY_ > 1)
        y = (y / gridY_) * gridY_ - Margin;
}

// This limits the pointer, not the handle, to the parent's area, so part of a handle can still
// hang over an edge. With Left() at 30, x = -50 becomes -30. Running after Snap, it can leave a
// point off the grid.
void TStretchHandle::Clamp(int& x, int& y) const
{
    const TWinControl* parent = Parent();
    if (!parent)
        return;
    if (Left() + x < 0)
        x = -Left();
    if (Top() + y < 0)
        y = -Top();
    if (Left() + x > parent->Width())
        x = parent->Width() - Left();
    if (Top() + y > parent->Height())
        y = parent->Height() - Top();
}

TOutlineRect TStretchHandle::ComputeDragBounds(int x, int y) const
{
    // The distance counts from the press, not from the last move, and is added to bounds the drag
    // leaves alone until the release, so no error builds up.
    const int dx = x - dragStart_.X;
    const int dy = y - dragStart_.Y;
    int l = Left(), t = Top(), w = Width(), h = Height();
    switch (dragPart_) {
    case ptBody:
        l += dx;
        t += dy;
        break;
    // Dragging a near edge shifts the position and takes the same amount off the size, so the
    // opposite edge stays. With left 50, width 100 and dx 10, left becomes 60 and width 90.
    case ptTopLeft:
        l += dx;
        t += dy;
        w -= dx;
        h -= dy;
        break;
    case ptTopRight:
        t += dy;
        w += dx;
        h -= dy;
        break;
    case ptBottomLeft:
        l += dx;
        w -= dx;
        h += dy;
        break;
    case ptBottomRight:
        w += dx;
        h += dy;
        break;
    case ptTopMiddle:
        t += dy;
        h -= dy;
        break;
    case ptLeftMiddle:
        l += dx;
        w -= dx;
        break;
    case ptBottomMiddle:
        h += dy;
        break;
    case ptRightMiddle:
        w += dx;
        break;
    default:
        break;
    }
    // The far side stops; the near side keeps following the pointer.
    w = std::max(w, MinSize);
    h = std::max(h, MinSize);
    return TOutlineRect{Narrow(l), Narrow(t), Narrow(w), Narrow(h)};
}

void TStretchHandle::DrawOutline(const TOutlineRect& nb)
{
    const TWinControl* parent = Parent();
    HDC dc = GetDC(nullptr);
    TCanvas* screen = ScreenCanvas(dc);
    // The outline shows the bounds the attached control will get.
    auto frame = [&](const TOutlineRect& o) {
        if (!parent || !screen)
            return;
        TPoint a = parent->ClientToScreen(Point(o.Left + Margin, o.Top + Margin));
        // The 3 is ExtraSize less Margin: a handle at 8 with width 105 frames 10 to 110, the
        // control's own edges.
        TPoint z = parent->ClientToScreen(Point(o.Left + o.Width - 3, o.Top + o.Height - 3));
        screen->DrawFocusRect(Rect(a.X, a.Y, z.X, z.Y));
    };
    // Exclusive-or: drawing the old outline again takes it away.
    if (!outlineRect_.IsZero())
        frame(outlineRect_);
    // An all-zero rectangle means no outline, so passing one only erases.
    if (!nb.IsZero())
        frame(nb);
    outlineRect_ = nb;
    ReleaseDC(nullptr, dc);
}

// While this is true MouseMove offers only the body, so handles that share a parent can be moved
// but not resized with the mouse.
bool TStretchHandle::OtherHandlePresent() const
{
    const TWinControl* parent = Parent();
    if (!parent)
        return false;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* other = dynamic_cast<TStretchHandle*>(parent->Controls(i));
        if (other && other != this)
            return true;
    }
    return false;
}

void TStretchHandle::MoveOtherHandles(int dx, int dy)
{
    TWinControl* parent = Parent();
    if (!parent)
        return;
    // Collected first: moving a handle does not reorder the parent's list, but a handler could.
    std::vector<TStretchHandle*> others;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* other = dynamic_cast<TStretchHandle*>(parent->Controls(i));
        if (other && other != this && other->Attached())
            others.push_back(other);
    }
    for (TStretchHandle* other : others) {
        other->Invalidate();
        other->SetBounds(other->Left() + dx, other->Top() + dy, other->Width(), other->Height());
    }
}

void TStretchHandle::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && !locked_) {
        // The start is snapped like the later points, so the margin cancels out and the drag moves
        // in whole steps unless Clamp cuts it short: with a grid of 8, y = 13 gives 6 and y = 29
        // gives 22, a move of 16.
        Snap(x, y);
        dragStart_ = Point(x, y);
        dragging_ = true;
        // dragPart_ comes from the last MouseMove before the press. This first outline has no
        // distance to add yet, so it lies on the current bounds.
        DrawOutline(ComputeDragBounds(x, y));
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TStretchHandle::MouseMove(TShiftState shift, int x, int y)
{
    TCursor cursor = DragCursor();
    Part part = ptBody;
    if (!OtherHandlePresent()) {
        // A zone tested later wins over one tested earlier where they overlap.
        const int w = ClientWidth(), h = ClientHeight();
        // For a width of 105 the left zone ends at 4, the right begins at 101 and the middle
        // covers 50 to 55.
        const bool left = std::abs(x) < 5, right = std::abs(x - w) < 5;
        const bool top = std::abs(y) < 5, bottom = std::abs(y - h) < 5;
        // Exact halves: |x - w / 2| < 3 without rounding w / 2.
        const bool midX = std::abs(2 * x - w) < 6, midY = std::abs(2 * y - h) < 6;
        const struct {
            bool hit;
            Part part;
            TCursor cursor;
        } zones[] = {
            {left && top, ptTopLeft, crSizeNWSE},   {right && bottom, ptBottomRight, crSizeNWSE},
            {right && top, ptTopRight, crSizeNESW}, {left && bottom, ptBottomLeft, crSizeNESW},
            {midX && top, ptTopMiddle, crSizeNS},   {midX && bottom, ptBottomMiddle, crSizeNS},
            {midY && left, ptLeftMiddle, crSizeWE}, {midY && right, ptRightMiddle, crSizeWE},
        };
        for (const auto& z : zones)
            if (z.hit) {
                part = z.part;
                cursor = z.cursor;
            }
    }
    if (dragging_) {
        Snap(x, y);
        Clamp(x, y);
        DrawOutline(ComputeDragBounds(x, y));
    } else {
        // The part is noted only between drags, so crossing another square during one does not
        // change what is held.
        dragPart_ = part;
    }
    if (locked_)
        cursor = crNoDrop;
    if (cursor != Cursor())
        SetCursor(cursor);
    TCustomControl::MouseMove(shift, x, y);
}

void TStretchHandle::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        Snap(x, y);
        Clamp(x, y);
        if (dragging_) {
            const TOutlineRect nb = ComputeDragBounds(x, y);
            // The outline has to go before anything moves, because erasing it relies on the pixels
            // beneath being unchanged.
            DrawOutline(TOutlineRect{});
            if (nb.Left != Left() || nb.Top != Top())
                Invalidate();
            // The others go first: after the SetBounds call below, the differences to Left() and
            // Top() would be zero.
            if (dragPart_ == ptBody)
                MoveOtherHandles(nb.Left - Left(), nb.Top - Top());
            SetBounds(nb.Left, nb.Top, nb.Width, nb.Height);
            dragging_ = false;
            if (CanFocus())
                SetFocus();
        }
        SetMouseCapture(false);
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TStretchHandle::KeyDown(Word& key, TShiftState shift)
{
    int dx = 0, dy = 0;
    switch (key) {
    case VK_UP:
        dy = -1;
        break;
    case VK_DOWN:
        dy = 1;
        break;
    case VK_LEFT:
        dx = -1;
        break;
    case VK_RIGHT:
        dx = 1;
        break;
    default:
        break;
    }
    if (dx != 0 || dy != 0) {
        if (Child)
            Child->Invalidate();
        Invalidate();
        // The grid plays no part here; a locked handle stays while the others still move.
        SetBounds(Left() + dx, Top() + dy, Width(), Height());
        MoveOtherHandles(dx, dy);
    }
    TCustomControl::KeyDown(key, shift);
}

void RegisterStretchHandle()
{
    auto& info = TClassRegistry::Register<TStretchHandle, TCustomControl>("TStretchHandle");
    PropColor(info, "Color", &TStretchHandle::SetColor);
    PropColor(info, "SecondaryColor", &TStretchHandle::SetSecondaryColor);
    PropBool(info, "Locked", &TStretchHandle::SetLocked);
    Prop<TStretchHandle>(info, "GridX", [](TStretchHandle& h, const TFormValue& v, TReadContext& ctx) {
        h.SetGridX(ctx.IntegerIn(v, 1, 100));
    });
    Prop<TStretchHandle>(info, "GridY", [](TStretchHandle& h, const TFormValue& v, TReadContext& ctx) {
        h.SetGridY(ctx.IntegerIn(v, 1, 100));
    });
    // SnapToGrid replaces both steps, so a value read after GridX or GridY wins over them.
    PropBool(info, "SnapToGrid", &TStretchHandle::SetSnapToGrid);
}
