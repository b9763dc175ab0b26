/*
 * Shows hint texts as balloons with a tail that points at the mouse cursor and, if asked, a
 * shadow. A component holds the look as settings and makes the application use the balloon window
 * class for its hints; each window keeps a pointer to those settings and reads them at every
 * activation and paint. Activation picks font and colours, measures the text, places the window
 * and turns it to another side where the screen ends. The window then either gets a region of the
 * balloon's shape, or stays a rectangle painted over a copy of the screen while a message hook
 * cancels the hint once that copy may go stale.
 */
#include "help/balloon.h"

#include <algorithm>
#include "help/balloonsup.h"
#include "platform/ui/formreader.h"

// Borrowed from g_shadePattern, which owns the bitmap; Paint uses it as the brush of the shaded
// shadow.
TBitmap* ShadePattern = nullptr;
// Set together with HintWatchHook when a balloon is shown without a region, and cleared together
// by EndWatch.
HWND WatchedHintWindow = nullptr;
HHOOK HintWatchHook = nullptr;
// Points into the TBalloonHint constructed last and is null once that one is gone. New hint
// windows take the pointer from here.
const TBalloonSettings* CurrentBalloonSettings = nullptr;
bool MouseMoveSeen = false;

namespace {
std::unique_ptr<TBitmap> g_shadePattern;

// Draws an 8 x 8 checkerboard. The index steps by two pixels and odd rows move one to the right: i
// = 10 gives x = 2, y = 1, and so the black pixel (3, 1).
struct StartUp {
    StartUp()
    {
        g_shadePattern = std::make_unique<TBitmap>(8, 8);
        TCanvas* c = g_shadePattern->Canvas();
        c->Brush().SetColor(clWhite);
        c->FillRect(Rect(0, 0, 8, 8));
        for (int i = 0; i <= 64; i += 2) {
            int x = i % 8, y = i / 8;
            if (y % 2 == 1)
                ++x;
            c->SetPixel(x, y, clBlack);
        }
        ShadePattern = g_shadePattern.get();
    }
} g_startUp;

// Default settings for a window whose Settings pointer is null, so that measuring and painting
// need no null check of their own.
const TBalloonSettings& FallbackSettings()
{
    static const TBalloonSettings settings;
    return settings;
}

int ScreenWidth()
{
    return GetSystemMetrics(SM_CXSCREEN);
}
int ScreenHeight()
{
    return GetSystemMetrics(SM_CYSCREEN);
}

// Stops watching: the hook goes and no window is watched any more.
void EndWatch()
{
    WatchedHintWindow = nullptr;
    if (HintWatchHook) {
        UnhookWindowsHookEx(HintWatchHook);
        HintWatchHook = nullptr;
    }
}

// GetKeyState sets the top bit of its 16-bit result while a key is down, which makes the value
// negative.
bool ButtonHeld()
{
    return GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0 || GetKeyState(VK_MBUTTON) < 0;
}

// Frees a region on every way out. A region handed to a window must be released from its pointer
// first, or it would be deleted twice.
struct RegionDeleter {
    void operator()(TRegion* r) const { DeleteObject(r); }
};
using RegionPtr = std::unique_ptr<TRegion, RegionDeleter>;
} // namespace

// TBalloonWindow ----------------------------------------------------------------------------------

TBalloonWindow::TBalloonWindow(TComponent* owner) : THintWindow(owner) {}

TBalloonWindow::~TBalloonWindow()
{
    // A watched window that goes away without being hidden must not leave the hook looking at it.
    if (WatchedHintWindow == this)
        EndWatch();
}

const TBalloonSettings& TBalloonWindow::Current() const
{
    return Settings ? *Settings : FallbackSettings();
}

void TBalloonWindow::CreateParams(TCreateParams& params)
{
    THintWindow::CreateParams(params);
    // Replaces the inherited style instead of adding to it. A disabled window gets no mouse input,
    // so clicks go to what lies beneath.
    params.Style = WS_POPUP | WS_DISABLED;
}

void TBalloonWindow::WndProc(TMessage& msg)
{
    switch (msg.Msg) {
    case WM_ERASEBKGND:
        // Never erased: the window keeps showing the screen that lay under it.
        msg.Result = 1;
        return;
    case CM_TEXTCHANGED:
        THintWindow::WndProc(msg);
        // The base class runs first, so that the measuring sees the new text.
        CalcBalloonSize();
        return;
    case WM_SHOWWINDOW:
        THintWindow::WndProc(msg);
        if (msg.WParam == 0)
            EndWatch();
        return;
    default:
        THintWindow::WndProc(msg);
    }
}

void TBalloonWindow::CalcBalloonSize()
{
    const TBalloonSettings& s = Current();
    // Width that is not text: the shadow, 15 pixels beside the body and a 9 pixel margin on each
    // side. It must agree with BalloonGeometry. With depth 8, m is 41, and a text of 100 x 13
    // gives a window of 141 x 59.
    int m = s.ShadowDepth + 33;
    TPoint cursor;
    GetCursorPos(&cursor);
    // The balloon lies to one side of the cursor, so the wider side bounds it. On a screen of 1024
    // with the cursor at 300 that is 724; a maximum of 256 then wins and leaves 215 for the text
    // at depth 8.
    int avail = std::max(cursor.X, ScreenWidth() - cursor.X);
    int limit = std::min<int>(s.MaxWidthPixels, avail);
    TRect r = Rect(0, 0, limit - m, 0);
    // Only measures: r comes back with the size of the wrapped text. The wrapping and prefix flags
    // must match those in Paint, or the drawn text would not fit the measured size.
    Canvas()->DrawText(Caption(), r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    // The minimum keeps the body under the tail's base, which reaches 41 pixels from the tip. At
    // depth 8 a window 59 wide has its body from 15 to 51 when the tail is on the left, and the
    // base from 21 to 41.
    int width = std::max(r.Width() + m, 59);
    int height = r.Height() + s.ShadowDepth + 38;
    SetBounds(Left(), Top(), width, height);
}

// Works in client coordinates. The body leaves ShadowDepth free at the right and bottom for the
// shadow, and 15 by 19 pixels on the tail's side. For a 141 x 59 window at depth 8 and
// bpAboveRight, the body is (15, 0, 133, 32), the tip (0, 51), the base (21, 31) to (41, 31), and
// the text (24, 9, 124, 23). The base lies one row inside the body, so the two join without a gap.
void TBalloonWindow::BalloonGeometry(TRect& TextRect, TRect& BodyRect, TPoint Tail[3]) const
{
    int w = ClientWidth(), h = ClientHeight(), d = Current().ShadowDepth;
    BodyRect = Rect(0, 0, w - d - 15, h - d - 19);
    TPoint move, tip, p1, p2;
    switch (CurPosition) {
    case bpAboveLeft:
        move = Point(0, 0);
        tip = Point(w - d, h - d);
        p1 = Point(tip.X - 21, tip.Y - 20);
        p2 = Point(tip.X - 41, tip.Y - 20);
        break;
    case bpAboveRight:
        move = Point(15, 0);
        tip = Point(0, h - d);
        p1 = Point(tip.X + 21, tip.Y - 20);
        p2 = Point(tip.X + 41, tip.Y - 20);
        break;
    case bpBelowLeft:
        move = Point(0, 19);
        tip = Point(w - d, 0);
        p1 = Point(tip.X - 21, tip.Y + 19);
        p2 = Point(tip.X - 41, tip.Y + 19);
        break;
    case bpBelowRight:
    default:
        move = Point(15, 19);
        tip = Point(0, 0);
        p1 = Point(21, 19);
        p2 = Point(41, 19);
        break;
    }
    BodyRect = Rect(BodyRect.Left + move.X, BodyRect.Top + move.Y, BodyRect.Right + move.X,
                    BodyRect.Bottom + move.Y);
    Tail[0] = tip;
    Tail[1] = p1;
    Tail[2] = p2;
    TextRect = Rect(BodyRect.Left + 9, BodyRect.Top + 9, BodyRect.Right - 9, BodyRect.Bottom - 9);
}

// Returns a new region that the caller must delete or hand over. Body and tail are united into one
// shape, so a frame drawn around it has no line between them. Offset moves both right and down,
// which gives the shadow's shape.
HRGN TBalloonWindow::BalloonRegion(const TRect& BodyRect, const TPoint Tail[3], int Offset) const
{
    TRect body = BodyRect;
    TPoint tail[3] = {Tail[0], Tail[1], Tail[2]};
    if (Offset > 0) {
        body = Rect(body.Left + Offset, body.Top + Offset, body.Right + Offset, body.Bottom + Offset);
        for (TPoint& p : tail)
            p = Point(p.X + Offset, p.Y + Offset);
    }
    TRegion bodyRegion =
        Current().Shape == bsRoundRect ? TRegion::RoundRect(body, 18, 18) : TRegion::FromRect(body);
    TRegion tailRegion = TRegion::Polygon(tail, 3, ALTERNATE);
    return new TRegion(bodyRegion.Union(tailRegion));
}

void TBalloonWindow::PaintBalloonShape(TCanvas& Canvas, const TRect& BodyRect, const TPoint Tail[3],
                                       int Offset, TColor Fill, TColor Frame) const
{
    RegionPtr r(BalloonRegion(BodyRect, Tail, Offset));
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(Fill);
    // Fill before frame: the frame lies on the inner edge of the region and would be painted over
    // otherwise.
    Canvas.FillRgn(*r);
    Canvas.Brush().SetColor(Frame);
    Canvas.FrameRgn(*r, 1, 1);
}

void TBalloonWindow::Paint()
{
    const TBalloonSettings& s = Current();
    TRect textRect, body;
    TPoint tail[3];
    BalloonGeometry(textRect, body, tail);
    const int w = ClientWidth(), h = ClientHeight();
    const TRect all = Rect(0, 0, w, h);
    // Composed off-screen so that the window changes in one step; the bitmaps go on every path.
    TBitmap a(w, h), b(w, h), c(w, h);
    // The window's own surface still shows the screen beneath because WM_ERASEBKGND is swallowed;
    // this copy is the background around the balloon.
    a.Canvas()->CopyRect(all, *Canvas(), all);
    if (s.ShadowDepth > 0) {
        if (s.ShadowStyle == ssShaded) {
            // The shaded shadow takes three steps. ANDing the checkerboard onto a copy of the
            // screen blackens every other pixel. ORing the mask, white outside and black inside
            // the shapes, turns everything outside white. ANDing the result onto the screen copy
            // leaves the outside as it was, since white changes nothing, and darkens the inside.
            // The mask also covers the balloon itself, which is painted over it next.
            b.Canvas()->CopyRect(all, *a.Canvas(), all);
            b.Canvas()->SetBrushOrigin(Point(0, 0));
            b.Canvas()->Brush().SetBitmap(ShadePattern);
            b.Canvas()->PatBlt(0, 0, w, h, 0x00A000C9);
            b.Canvas()->Brush().SetBitmap(nullptr);
            TCanvas& mask = *c.Canvas();
            mask.Brush().SetStyle(bsSolid);
            mask.Brush().SetColor(clWhite);
            mask.FillRect(all);
            mask.Brush().SetColor(clBlack);
            mask.Pen().SetColor(clBlack);
            PaintBalloonShape(mask, body, tail, 0, clBlack, clBlack);
            PaintBalloonShape(mask, body, tail, s.ShadowDepth, clBlack, clBlack);
            b.Canvas()->BitBlt(0, 0, w, h, c.Canvas(), 0, 0, 0x00EE0086);
            a.Canvas()->BitBlt(0, 0, w, h, b.Canvas(), 0, 0, 0x008800C6);
        } else {
            PaintBalloonShape(*a.Canvas(), body, tail, s.ShadowDepth, clBlack, clBlack);
        }
    }
    // Drawn after the shadow, so that it covers the part of the shadow that lies behind it.
    PaintBalloonShape(*a.Canvas(), body, tail, 0, FillColor, FrameColor);
    TCanvas& out = *a.Canvas();
    // The bitmap's canvas has a font of its own; the text must be drawn in the window's font, with
    // which CalcBalloonSize measured it.
    out.SetFont(Canvas()->Font());
    out.Brush().SetStyle(bsClear);
    out.DrawText(Caption(), textRect, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    Canvas()->Draw(0, 0, a);
}

// TBalloonBase -------------------------------------------------------------------------------------

TBalloonBase::TBalloonBase(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>())
{
    // The settings only point to the font; the component owns it and keeps it as long as the
    // settings.
    settings_.Font = font_.get();
    SetBorderColor(clBlack);
    SetColor(Application ? Application->HintColor() : 0x0080FFFF);
    SetMaxWidth(-4);
    SetOperation(boDefault);
    SetPosition(bpAboveRight);
    SetShadowDepth(8);
    SetShadowStyle(ssShaded);
    SetShape(bsRoundRect);
    SetStyle(hsDefault);
}

TBalloonBase::~TBalloonBase() = default;

// A negative value asks for a fraction of the screen: -4 on a screen 1024 wide gives 256 pixels.
// Positive values are cut to the screen width. The pixel width is worked out here, once, from the
// screen as it is at this call.
void TBalloonBase::SetMaxWidth(int16_t value)
{
    const int screen = ScreenWidth();
    const int stored = value < screen ? value : screen;
    settings_.MaxWidth = static_cast<int16_t>(stored);
    settings_.MaxWidthPixels = static_cast<int16_t>(stored < 0 ? screen / -stored : stored);
}

void TBalloonBase::SetOperation(TBalloonOperation value)
{
    // Without the region function the window cannot be shaped, so the request falls back to the
    // default way with the hook.
    if (value == boUseRegions && !SetWindowRgnEntry)
        value = boDefault;
    settings_.Operation = value;
}

void TBalloonBase::SetShadowDepth(TShadowDepth value)
{
    settings_.ShadowDepth = std::min(value, MaxShadowDepth);
}

void TBalloonBase::SetStyle(THintStyle value)
{
    // Falls back when the registry function is missing, but a form being designed keeps the chosen
    // value.
    if (value == hsSystem && !RegQueryValueExEntry && !Designing())
        value = hsDefault;
    settings_.Style = value;
}

// TBalloonHint -------------------------------------------------------------------------------------

TBalloonHint::TBalloonHint(TComponent* owner) : TBalloonBase(owner)
{
    // Must come before SetActive: a hint window built by the switch takes its settings from this
    // pointer in its constructor.
    CurrentBalloonSettings = &settings_;
    SetActive(true);
}

TBalloonHint::~TBalloonHint()
{
    // A component made later may have put its own settings here, and those must stay.
    if (CurrentBalloonSettings == &settings_)
        CurrentBalloonSettings = nullptr;
    SetActive(false);
}

void TBalloonHint::SetActive(bool value)
{
    active_ = value;
    // The wish is remembered even when the application is left alone.
    if (Designing() || !Application || Application->Destroying())
        return;
    // Switching hints off and on makes the application build its one hint window anew, of the
    // class chosen in between.
    bool showHint = Application->ShowHint();
    Application->SetShowHint(false);
    if (value)
        Application->SetHintWindowClass(HintWindowClassOf<TBalloonHintWindow>());
    else
        Application->SetHintWindowClass(HintWindowClassOf<THintWindow>());
    Application->SetShowHint(showHint);
}

// TBalloonHintWindow -------------------------------------------------------------------------------

TBalloonHintWindow::TBalloonHintWindow(TComponent* owner) : TBalloonWindow(owner)
{
    // Takes the pointer, not the values, so a later change to the component shows at the next
    // activation.
    Settings = CurrentBalloonSettings;
}

// Puts the window's corner at the cursor. For a 141 x 59 window and the cursor at (300, 200),
// bpAboveRight gives (300, 141, 441, 200). bpBelowRight starts one pixel further right and down,
// at (301, 201).
TRect TBalloonHintWindow::PlaceAtCursor(TPoint pt) const
{
    const int w = Width(), h = Height();
    switch (CurPosition) {
    case bpAboveLeft:
        return Rect(pt.X - w, pt.Y - h, pt.X, pt.Y);
    case bpAboveRight:
        return Rect(pt.X, pt.Y - h, pt.X + w, pt.Y);
    case bpBelowLeft:
        return Rect(pt.X - w, pt.Y, pt.X, pt.Y + h);
    case bpBelowRight:
    default:
        return Rect(pt.X + 1, pt.Y + 1, pt.X + 1 + w, pt.Y + 1 + h);
    }
}

// Ignores the rectangle it is given and places itself by the cursor. The order matters: text and
// font come before measuring, measuring before placing, and the final CurPosition before a region
// is built from it.
void TBalloonHintWindow::ActivateHint(TRect, const std::string& HintText)
{
    const TBalloonSettings& s = Current();
    if (s.Operation == boNoShowMouseDown && ButtonHeld()) {
        if (Application)
            Application->CancelHint();
        return;
    }
    SetCaption(HintText);

    TCanvas& canvas = *Canvas();
    switch (s.Style) {
    case hsCustom:
        if (s.Font)
            canvas.SetFont(*s.Font);
        FillColor = s.Color;
        FrameColor = s.BorderColor;
        break;
    case hsSystem: {
        HFONT font = nullptr;
        TColor back = 0, text = 0;
        ReadSystemHintLook(font, static_cast<int16_t>(canvas.Font().PixelsPerInch()), back, text);
        // A null font leaves the canvas font as it was; otherwise the handle is this method's to
        // delete.
        if (font) {
            canvas.Font().SetHandle(font);
            DeleteObject(font);
        }
        canvas.Font().SetColor(text);
        FillColor = back;
        FrameColor = GetSysColor(COLOR_WINDOWFRAME);
        break;
    }
    case hsDefault:
    default:
        if (DefaultHintFont)
            canvas.SetFont(*DefaultHintFont);
        FillColor = Application ? Application->HintColor() : Color();
        FrameColor = GetSysColor(COLOR_WINDOWFRAME);
        break;
    }
    // Measured again because the font may have changed since the caption was set.
    CalcBalloonSize();

    TPoint pt;
    GetCursorPos(&pt);
    CurPosition = s.Position;
    TRect r = PlaceAtCursor(pt);
    const int w = Width(), h = Height();
    // Relies on the enum's order: 0 above left, 1 above right, 2 below left, 3 below right. A
    // balloon wanted below right (3) that passes the bottom edge gets vertical 0, keeps horizontal
    // 1 and becomes 1, above right. Where both edges of a direction are passed, the later test
    // wins: below, or right.
    int vertical = CurPosition / 2, horizontal = CurPosition % 2;
    if (r.Top + h > ScreenHeight())
        vertical = 0;
    if (r.Top < 0)
        vertical = 1;
    if (r.Left + w > ScreenWidth())
        horizontal = 0;
    if (r.Left < 0)
        horizontal = 1;
    CurPosition = static_cast<TBalloonPosition>(2 * vertical + horizontal);
    if (CurPosition != s.Position)
        r = PlaceAtCursor(pt);

    // Keeps the size CalcBalloonSize has set and shows the window without taking the focus from
    // the active one.
    SetWindowPos(this, HWND_TOPMOST, r.Left, r.Top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Invalidate();

    // With a region the screen around the balloon shows through by itself, so nothing has to be
    // watched and no hook is set.
    if (s.Operation == boUseRegions && SetWindowRgnEntry) {
        TRect textRect, body;
        TPoint tail[3];
        BalloonGeometry(textRect, body, tail);
        RegionPtr balloon(BalloonRegion(body, tail, 0));
        if (s.ShadowDepth > 0) {
            RegionPtr shadow(BalloonRegion(body, tail, s.ShadowDepth));
            CombineRgn(balloon.get(), balloon.get(), shadow.get(), RGN_OR);
        }
        // The window takes the region over.
        SetWindowRgnEntry(this, balloon.release(), true);
        return;
    }
    // Takes off a region left from an earlier activation; a null region makes the whole rectangle
    // visible again.
    if (SetWindowRgnEntry)
        SetWindowRgnEntry(this, nullptr, true);
    // Reset for each balloon, so that its first mouse move is let pass and the second cancels it.
    MouseMoveSeen = false;
    WatchedHintWindow = this;
    // A balloon activated again while watched keeps one hook: the old one goes first.
    if (HintWatchHook)
        UnhookWindowsHookEx(HintWatchHook);
    HintWatchHook = SetWindowsHookEx(WH_GETMESSAGE, &HintWatcher, nullptr, 0);
}

// The watcher --------------------------------------------------------------------------------------

LRESULT HintWatcher(int Code, WPARAM WParam, LPARAM MsgRef)
{
    // Cancelling removes the hook and clears the global; the chain goes on from this hook.
    HHOOK self = HintWatchHook;
    const MSG* msg = reinterpret_cast<const MSG*>(MsgRef);
    // A negative code must go straight to the next hook, by the rules of Windows hooks.
    if (Code >= 0 && msg && Application) {
        switch (msg->message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            Application->CancelHint();
            break;
        case WM_MOUSEMOVE:
            if (MouseMoveSeen)
                Application->CancelHint();
            else
                MouseMoveSeen = true;
            break;
        case WM_PAINT:
            // Another window is about to paint. If that touches the balloon's place, the screen
            // copy in the balloon would be out of date.
            if (msg->hwnd && msg->hwnd != WatchedHintWindow && WatchedHintWindow) {
                TRect update, balloon;
                // Reads the area without validating it, so the window still gets its paint. The
                // result is in client coordinates and has to be turned into screen ones to compare
                // with the balloon.
                GetUpdateRect(msg->hwnd, &update, false);
                TPoint topLeft = Point(update.Left, update.Top),
                       bottomRight = Point(update.Right, update.Bottom);
                ClientToScreen(msg->hwnd, &topLeft);
                ClientToScreen(msg->hwnd, &bottomRight);
                GetWindowRect(WatchedHintWindow, &balloon);
                TRect screen = Rect(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y);
                // Strict comparison: areas that only touch do not overlap. An update from 100 to
                // 200 beside a balloon starting at 200 compares 200 < 200 and leaves the hint up.
                if (std::max(screen.Left, balloon.Left) < std::min(screen.Right, balloon.Right) &&
                    std::max(screen.Top, balloon.Top) < std::min(screen.Bottom, balloon.Bottom))
                    Application->CancelHint();
            }
            break;
        default:
            break;
        }
    }
    return CallNextHookEx(self, Code, WParam, MsgRef);
}

// Form reader --------------------------------------------------------------------------------------

void RegisterBalloonClasses()
{
    // Values from a form go through the same setters as those set in code, so their limits and
    // fallbacks hold here too.
    auto& base = TClassRegistry::Register<TBalloonBase, TComponent>("TBalloonBase");
    // Where a non-visual component sat on the designer's form; nothing at run time.
    PropIgnored(base, "Left");
    PropIgnored(base, "Top");
    PropColor(base, "BorderColor", &TBalloonBase::SetBorderColor);
    PropColor(base, "Color", &TBalloonBase::SetColor);
    PropFont(base, "Font", &TBalloonBase::Font);
    Prop<TBalloonBase>(base, "MaxWidth", [](TBalloonBase& b, const TFormValue& v, TReadContext& ctx) {
        b.SetMaxWidth(static_cast<int16_t>(ctx.IntegerIn(v, INT16_MIN, INT16_MAX)));
    });
    PropEnum(
        base, "Operation", &TBalloonBase::SetOperation,
        {{"boDefault", boDefault}, {"boNoShowMouseDown", boNoShowMouseDown}, {"boUseRegions", boUseRegions}});
    PropEnum(base, "Position", &TBalloonBase::SetPosition,
             {{"bpAboveLeft", bpAboveLeft},
              {"bpAboveRight", bpAboveRight},
              {"bpBelowLeft", bpBelowLeft},
              {"bpBelowRight", bpBelowRight}});
    Prop<TBalloonBase>(base, "ShadowDepth", [](TBalloonBase& b, const TFormValue& v, TReadContext& ctx) {
        b.SetShadowDepth(static_cast<TShadowDepth>(ctx.IntegerIn(v, 0, MaxShadowDepth)));
    });
    PropEnum(base, "ShadowStyle", &TBalloonBase::SetShadowStyle,
             {{"ssShaded", ssShaded}, {"ssSolid", ssSolid}});
    PropEnum(base, "Shape", &TBalloonBase::SetShape,
             {{"bsRoundRect", bsRoundRect}, {"bsRectangle", bsRectangle}});
    PropEnum(base, "Style", &TBalloonBase::SetStyle,
             {{"hsDefault", hsDefault}, {"hsCustom", hsCustom}, {"hsSystem", hsSystem}});

    auto& hint = TClassRegistry::Register<TBalloonHint, TBalloonBase>("TBalloonHint");
    PropBool(hint, "Active", &TBalloonHint::SetActive);
}
