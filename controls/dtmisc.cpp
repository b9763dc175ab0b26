/*
 * Fills a rectangle with bands that step from one colour to another, and wraps that in a control
 * with settable properties. A paint makes the palette if one is wanted and not yet cached, then
 * draws the bands into a bitmap that is copied over, or straight onto the canvas. Palette entries
 * and band colours come from the same interpolation, so they agree. The colours, the step count
 * and the palette switch feed the cached palette, so their setters discard it before asking for a
 * repaint.
 */
#include "controls/dtmisc.h"

#include <cmath>
#include <new>
#include "platform/graphics/bitmap.h"
#include "platform/ui/formreader.h"

namespace {
// Palette-relative: the system maps the colour to the nearest entry of the selected palette.
constexpr TColor PaletteRelative = 0x02000000;

// System colour constants are resolved before the comparison, so two different TColor values that
// show the same colour count as equal.
bool SameRgb(TColor a, TColor b)
{
    return ColorToRGB(a) == ColorToRGB(b);
}
} // namespace

TColor GradientColor(TColor fromColor, TColor toColor, int n, int i)
{
    // MulDiv rounds to the nearest integer and takes negative differences, so a channel can fall
    // as well as rise. From 255 to 0 with n = 20, band 10 gets 255 - 134 = 121. Both callers here
    // turn away n below 2, as n = 1 would make the divisor zero.
    auto channel = [&](int shift) {
        const int from = (fromColor >> shift) & 0xFF;
        const int to = (toColor >> shift) & 0xFF;
        // Only the low byte counts, as when the sum lands in a byte.
        return static_cast<uint32_t>(from + MulDiv(i, to - from, n - 1)) & 0xFF;
    };
    return static_cast<TColor>(channel(0) | channel(8) << 8 | channel(16) << 16);
}

HPALETTE CreateGradientPalette(TColor fromColor, TColor toColor, int n)
{
    if (n < 2 || SameRgb(fromColor, toColor))
        return nullptr;
    // A system colour is an index, not three channels, so it has to be resolved before its bytes
    // are interpolated.
    const TColor from = ColorToRGB(fromColor);
    const TColor to = ColorToRGB(toColor);
    try {
        TLogPalette record;
        record.palVersion = 0x300;
        record.palPalEntry.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const TColor c = GradientColor(from, to, n, i);
            TPaletteEntry& e = record.palPalEntry[static_cast<size_t>(i)];
            e.peRed = static_cast<uint8_t>(GetRValue(c));
            e.peGreen = static_cast<uint8_t>(GetGValue(c));
            e.peBlue = static_cast<uint8_t>(GetBValue(c));
            e.peFlags = 0;
        }
        return CreatePalette(record);
    } catch (const std::bad_alloc&) {
        // Without a palette the bands still draw, in plain colours.
        return nullptr;
    }
}

HPALETTE SelectGradientPalette(TCanvas& canvas, HPALETTE palette)
{
    if (!palette)
        return nullptr;
    HPALETTE old = SelectPalette(canvas, palette, false);
    RealizePalette(canvas);
    return old;
}

void DrawGradient(TCanvas& canvas, TColor fromColor, TColor toColor, int n, TFountainStyle style, int height,
                  int width, HPALETTE palette)
{
    const TPenStyle oldPenStyle = canvas.Pen().Style();
    const TColor oldBrushColor = canvas.Brush().Color();
    const TBrushStyle oldBrushStyle = canvas.Brush().Style();
    auto restore = [&] {
        canvas.Pen().SetStyle(oldPenStyle);
        canvas.Brush().SetColor(oldBrushColor);
        canvas.Brush().SetStyle(oldBrushStyle);
    };
    canvas.Brush().SetStyle(bsSolid);

    if (n < 2 || SameRgb(fromColor, toColor)) {
        canvas.Brush().SetColor(fromColor);
        canvas.FillRect(Rect(0, 0, width, height));
        restore();
        return;
    }
    const TColor from = ColorToRGB(fromColor);
    const TColor to = ColorToRGB(toColor);
    canvas.Pen().SetStyle(psClear);

    int diameter = 0;
    // The outermost circle has to reach the corners, so its diameter is at least the rectangle's
    // diagonal: 50 by 50 gives 70.71 + 0.5, which rounds to 71.
    if (style == fsCircular) {
        // The one floating-point step; an exact half goes to the even integer.
        const double diagonal =
            std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
        diameter = static_cast<int>(std::nearbyint(diagonal + 0.5));
    }

    for (int i = 0; i < n; ++i) {
        TColor c = GradientColor(from, to, n, i);
        if (palette)
            c |= PaletteRelative;
        canvas.Brush().SetColor(c);
        switch (style) {
        case fsHorizontal:
            // Each band ends where the next begins, since both edges come from the same formula,
            // so rounding leaves no gap. With height 50 and 20 bands the first edges are 0, 3, 5
            // and 8.
            canvas.FillRect(Rect(0, MulDiv(i, height, n), width, MulDiv(i + 1, height, n)));
            break;
        case fsVertical:
            canvas.FillRect(Rect(MulDiv(i, width, n), 0, MulDiv(i + 1, width, n), height));
            break;
        case fsCircular: {
            // Circles shrink as i grows and are drawn over the larger ones, so band 0 stays
            // visible only as the outermost ring.
            const int d = MulDiv(n - i, diameter, n);
            const int left = width / 2 - d / 2;
            const int top = height / 2 - d / 2;
            canvas.Ellipse(left, top, left + d, top + d);
            break;
        }
        }
    }
    restore();
}

void PaintGradient(TCanvas& canvas, TColor fromColor, TColor toColor, int n, TFountainStyle style, int height,
                   int width, HPALETTE palette, bool direct)
{
    if (!direct) {
        try {
            TBitmap bitmap;
            bitmap.SetSize(width, height);
            TCanvas& off = *bitmap.Canvas();
            HPALETTE old = SelectGradientPalette(off, palette);
            DrawGradient(off, fromColor, toColor, n, style, height, width, palette);
            SelectGradientPalette(off, old);
            canvas.SetCopyMode(SRCCOPY);
            SelectGradientPalette(canvas, palette);
            canvas.Draw(0, 0, bitmap);
            return;
        } catch (const EOutOfResources&) {
            // No room for the off-screen picture: the same bands, drawn where they are shown.
        }
    }
    SelectGradientPalette(canvas, palette);
    DrawGradient(canvas, fromColor, toColor, n, style, height, width, palette);
}

// The control ------------------------------------------------------------------------------------

TFountainFill::TFountainFill(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(Left(), Top(), 50, 50);
    // Every pixel is painted, so nothing behind needs painting first.
    SetControlStyle(ControlStyle() | csOpaque);
}

TFountainFill::~TFountainFill()
{
    DropPalette();
}

void TFountainFill::DropPalette()
{
    if (palette_) {
        DeleteObject(palette_);
        palette_ = nullptr;
    }
}

void TFountainFill::SetDrawOnScreen(bool v)
{
    // No repaint is asked for, as both ways give the same bands; the next paint uses the new
    // value.
    drawOnScreen_ = v;
}

void TFountainFill::SetFromColor(TColor c)
{
    if (c == fromColor_)
        return;
    fromColor_ = c;
    DropPalette();
    Invalidate();
}

// The value is limited before the comparison, so 300 on a control already at 255 changes nothing.
// One step is allowed and paints a plain fill of the first colour.
void TFountainFill::SetSteps(int n)
{
    if (n < 1)
        n = 1;
    if (n > 255)
        n = 255;
    if (n == steps_)
        return;
    steps_ = static_cast<int16_t>(n);
    DropPalette();
    Invalidate();
}

void TFountainFill::SetStyle(TFountainStyle s)
{
    if (s == style_)
        return;
    style_ = s;
    // The palette holds colours only, so a new shape keeps it.
    Invalidate();
}

void TFountainFill::SetToColor(TColor c)
{
    if (c == toColor_)
        return;
    toColor_ = c;
    DropPalette();
    Invalidate();
}

void TFountainFill::SetUsePalette(bool v)
{
    if (v == usePalette_)
        return;
    usePalette_ = v;
    // Paint hands on palette_ whatever the switch says, so turning the switch off has to remove
    // it.
    DropPalette();
    Invalidate();
}

void TFountainFill::Paint()
{
    // A null result, as for equal colours or one step, is not remembered: this paint goes on
    // without a palette and the next one tries again.
    if (usePalette_ && !palette_)
        palette_ = CreateGradientPalette(fromColor_, toColor_, steps_);
    PaintGradient(*Canvas(), fromColor_, toColor_, steps_, style_, Height(), Width(), palette_,
                  drawOnScreen_);
}

void RegisterFountainFill()
{
    auto& info = TClassRegistry::Register<TFountainFill, TGraphicControl>("TFountainFill");
    PropBool(info, "DrawOnScreen", &TFountainFill::SetDrawOnScreen);
    PropColor(info, "FromColor", &TFountainFill::SetFromColor);
    PropInt(info, "Steps", &TFountainFill::SetSteps);
    PropEnum(info, "Style", &TFountainFill::SetStyle,
             {{"fsHorizontal", fsHorizontal}, {"fsVertical", fsVertical}, {"fsCircular", fsCircular}});
    PropColor(info, "ToColor", &TFountainFill::SetToColor);
    PropBool(info, "UsePalette", &TFountainFill::SetUsePalette);
}
