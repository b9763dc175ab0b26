#include "platform/components/starspinner.h"
#include <algorithm>
#include <cstdlib>
#include "platform/components/bevel.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/ctldraw.h"
#include "platform/ui/formreader.h"

TOvcStarSpinner::TOvcStarSpinner(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(Left(), Top(), 53, 49);
    // The spinner reports its parts through its own click event only.
    SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
    timer_ = std::make_unique<TTimer>(nullptr);
    timer_->SetEnabled(false);
    timer_->OnTimer = [this](TObject*) { Tick(); };
}

TOvcStarSpinner::~TOvcStarSpinner() = default;

void TOvcStarSpinner::SetStarBorder(bool b)
{
    starBorder_ = b;
    Invalidate();
}

namespace {
struct StarGeometry {
    int cx, cy, d;
};
StarGeometry GeometryOf(int w, int h)
{
    // The default 53 by 49 size gives centre (26, 24) and half-width 49 / 6 = 8, a centre square
    // from (18, 16) to (34, 32). The minimum of 1 keeps a centre on tiny controls.
    return {(w - 1) / 2, (h - 1) / 2, std::max(1, std::min(w, h) / 6)};
}
} // namespace

TOvcSpinState TOvcStarSpinner::PartAt(int x, int y) const
{
    const StarGeometry g = GeometryOf(Width(), Height());
    const int dx = x - g.cx, dy = y - g.cy;
    if (std::abs(dx) <= g.d && std::abs(dy) <= g.d)
        return ssCenterBtn;
    // Compares |dy| / height with |dx| / width by cross-multiplying, which avoids fractions. At 53
    // by 49, point (40, 5) has dx 14 and dy -19: 19 * 53 = 1007 beats 14 * 49 = 686, so it is the
    // up arm. Ties go to the vertical arms.
    if (std::abs(dy) * Width() >= std::abs(dx) * Height())
        return dy < 0 ? ssUpBtn : ssDownBtn;
    return dx < 0 ? ssLeftBtn : ssRightBtn;
}

void TOvcStarSpinner::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled())
        return;
    pressed_ = state_ = PartAt(x, y);
    Invalidate();
    if (autoRepeat_) {
        timer_->SetInterval(std::max(1, repeatDelay_));
        timer_->SetEnabled(true);
    }
    // Runs last, so the handler already finds State() set and the repeat timer started.
    Fire();
}

void TOvcStarSpinner::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (pressed_ == ssNoPart)
        return;
    // Leaving the part pauses the repeat until the mouse comes back to it.
    const TOvcSpinState s = PartAt(x, y) == pressed_ ? pressed_ : ssNormal;
    if (s != state_) {
        state_ = s;
        Invalidate();
    }
}

void TOvcStarSpinner::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft)
        StopRepeat();
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TOvcStarSpinner::StopRepeat()
{
    timer_->SetEnabled(false);
    // The idle values differ on purpose: ssNoPart here and ssNormal in state_ can never compare
    // equal, as Tick's firing test requires.
    pressed_ = ssNoPart;
    if (state_ != ssNormal) {
        state_ = ssNormal;
        Invalidate();
    }
}

void TOvcStarSpinner::Tick()
{
    if (pressed_ == ssNoPart) {
        timer_->SetEnabled(false);
        return;
    }
    // The first tick arrives after the delay; from then on the shorter interval applies. With the
    // defaults, clicks come at about 0, 400, 500 and 600 ms.
    if (timer_->Interval() != std::max(1, repeatInterval_))
        timer_->SetInterval(std::max(1, repeatInterval_));
    if (state_ == pressed_)
        Fire();
}

void TOvcStarSpinner::Fire()
{
    // Delta is the same step_ for every part, so the handler must take the direction from State.
    if (OnClick)
        OnClick(this, pressed_, step_, wrap_);
}

void TOvcStarSpinner::Paint()
{
    TCanvas& c = *Canvas();
    const int w = Width(), h = Height();
    const StarGeometry g = GeometryOf(w, h);
    const int l = g.cx - g.d, t = g.cy - g.d, r = g.cx + g.d, b = g.cy + g.d;
    struct Arm {
        TOvcSpinState part;
        std::vector<TPoint> points;
    };
    const Arm arms[] = {
        {ssUpBtn, {Point(l, t), Point(g.cx, 0), Point(r, t)}},
        {ssDownBtn, {Point(l, b), Point(g.cx, h - 1), Point(r, b)}},
        {ssLeftBtn, {Point(l, t), Point(0, g.cy), Point(l, b)}},
        {ssRightBtn, {Point(r, t), Point(w - 1, g.cy), Point(r, b)}},
    };
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(1);
    c.Brush().SetStyle(bsSolid);
    for (const Arm& arm : arms) {
        const TColor face = state_ == arm.part ? clBtnShadow : clBtnFace;
        c.Brush().SetColor(face);
        c.Pen().SetColor(face);
        c.Polygon(arm.points);
        // The lit edge faces up and to the left, as on a raised button.
        const TPoint tip = arm.points[1];
        components::Line(c, arm.points[0].X, arm.points[0].Y, tip.X, tip.Y,
                         state_ == arm.part ? clBtnShadow : clBtnHighlight);
    }
    // Drawn after the arms, on top of their bases; the + 1 includes the right and bottom pixels,
    // since a rectangle's far edges are exclusive.
    DrawButtonFrame(c, Rect(l, t, r + 1, b + 1), state_ == ssCenterBtn, false);
    if (starBorder_) {
        const std::vector<TPoint> star = {Point(g.cx, 0),     Point(r, t), Point(w - 1, g.cy), Point(r, b),
                                          Point(g.cx, h - 1), Point(l, b), Point(0, g.cy),     Point(l, t)};
        c.Pen().SetColor(clWindowFrame);
        // Starting at the last point makes the first segment close the outline.
        c.MoveTo(star.back().X, star.back().Y);
        for (const TPoint& p : star)
            c.LineTo(p.X, p.Y);
    }
}

void RegisterStarSpinner()
{
    auto& info = TClassRegistry::Register<TOvcStarSpinner, TGraphicControl>("TOvcStarSpinner");
    Prop<TOvcStarSpinner>(info, "Step", [](TOvcStarSpinner& s, const TFormValue& v, TReadContext& ctx) {
        s.SetStep(static_cast<double>(ctx.Integer(v)));
    });
    PropBool(info, "Wrap", &TOvcStarSpinner::SetWrap);
    PropBool(info, "StarBorder", &TOvcStarSpinner::SetStarBorder);
    PropBool(info, "AutoRepeat", &TOvcStarSpinner::SetAutoRepeat);
    PropInt(info, "RepeatDelay", &TOvcStarSpinner::SetRepeatDelay);
    PropInt(info, "RepeatInterval", &TOvcStarSpinner::SetRepeatInterval);
    PropEvent(info, "OnClick", &TOvcStarSpinner::OnClick);
}
