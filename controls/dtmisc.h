#pragma once
// The gradient fill control and the drawing routines it paints with: bands from one colour to
// another, as horizontal stripes, vertical stripes or concentric circles.
#include <cstdint>
#include "platform/graphics/canvas.h"
#include "platform/ui/controls.h"

enum TFountainStyle : uint8_t { fsHorizontal, fsVertical, fsCircular };

// Colour of band i of n (n >= 2) between two RGB colours: each channel moves in equal steps,
// rounded, from the first colour at band 0 to the last at band n - 1.
TColor GradientColor(TColor fromColor, TColor toColor, int n, int i);
// A logical palette holding the n band colours, or 0 when n < 2, the colours are equal or no
// palette can be made. The caller deletes it.
HPALETTE CreateGradientPalette(TColor fromColor, TColor toColor, int n);
// Selects the palette into the canvas as a foreground palette and realizes it; returns the one
// selected before, or 0 (doing nothing) for palette 0.
HPALETTE SelectGradientPalette(TCanvas& canvas, HPALETTE palette);
// Paints the bands over (0, 0, width, height) of the canvas. The canvas's pen style, brush
// colour and brush style are left as they were.
void DrawGradient(TCanvas& canvas, TColor fromColor, TColor toColor, int n, TFountainStyle style, int height,
                  int width, HPALETTE palette);
// As DrawGradient, through an off-screen bitmap copied in one step unless `direct`; falls back to
// drawing directly when the off-screen bitmap cannot be had.
void PaintGradient(TCanvas& canvas, TColor fromColor, TColor toColor, int n, TFountainStyle style, int height,
                   int width, HPALETTE palette, bool direct);

class TFountainFill : public TGraphicControl {
public:
    explicit TFountainFill(TComponent* owner);
    ~TFountainFill() override;

    bool DrawOnScreen() const { return drawOnScreen_; }
    void SetDrawOnScreen(bool v);
    TColor FromColor() const { return fromColor_; }
    void SetFromColor(TColor c);
    int Steps() const { return steps_; }
    // Values below 1 become 1, above 255 become 255.
    void SetSteps(int n);
    TFountainStyle Style() const { return style_; }
    void SetStyle(TFountainStyle s);
    TColor ToColor() const { return toColor_; }
    void SetToColor(TColor c);
    bool UsePalette() const { return usePalette_; }
    void SetUsePalette(bool v);
    // The cached palette; 0 until a paint needs one, and again after a change of its inputs.
    HPALETTE Palette() const { return palette_; }

protected:
    void Paint() override;

private:
    void DropPalette();

    bool drawOnScreen_ = false;
    TColor fromColor_ = clAqua;
    int16_t steps_ = 20;
    TFountainStyle style_ = fsHorizontal;
    TColor toColor_ = clBlack;
    bool usePalette_ = true;
    HPALETTE palette_ = nullptr;
};
