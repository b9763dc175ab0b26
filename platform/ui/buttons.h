#pragma once
// Buttons with pictures: the bit button (a push button with a glyph) and the speed button (a
// window-less tool button that can latch down within a group).
#include <memory>
#include "platform/graphics/bitmap.h"
#include "platform/ui/stdctrls_buttons.h"

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// A glyph of up to four images side by side (up, disabled, down, held) and its placement beside
// a caption. The colour of the glyph's bottom-left pixel is transparent: pixels of that colour
// are not drawn, so the button face shows through.
class TButtonGlyph {
public:
    const TBitmap& Glyph() const { return glyph_; }
    // Keeps a copy of the bitmap.
    void SetGlyph(const TBitmap& glyph) { glyph_ = glyph; }
    int NumGlyphs() const { return numGlyphs_; }
    // 1 to 4; other values are brought into that range.
    void SetNumGlyphs(int n) { numGlyphs_ = n < 1 ? 1 : n > 4 ? 4 : n; }
    // Size of one image; 0 x 0 without a glyph.
    TSize ImageSize() const;
    TColor TransparentColor() const;

    struct Placement {
        TPoint glyph; // top-left corner of the image
        TRect text;   // the caption's extent
    };
    // Places image and caption (text size `textSize`, 0 x 0 for none) in `area`. A margin of -1
    // centres the pair; a spacing of -1 spreads the free room evenly.
    Placement Place(const TRect& area, TSize textSize, TButtonLayout layout, int margin, int spacing) const;

    // Draws the image for the state: a missing disabled image is embossed from the up image, a
    // missing down image is the up image, a missing held image the down one.
    void DrawImage(TCanvas& canvas, TPoint at, TButtonState state) const;
    // Draws glyph and caption into area with the canvas's font.
    void Draw(TCanvas& canvas, const TRect& area, const std::string& caption, TButtonLayout layout,
              int margin, int spacing, TButtonState state) const;

private:
    TBitmap glyph_;
    int numGlyphs_ = 1;
};

// A push button with a glyph.
class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* owner);

    TBitmap* Glyph() { return const_cast<TBitmap*>(&glyph_.Glyph()); }
    void SetGlyph(const TBitmap& glyph);
    int NumGlyphs() const { return glyph_.NumGlyphs(); }
    void SetNumGlyphs(int n);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout l);
    int Margin() const { return margin_; }
    void SetMargin(int m);
    int Spacing() const { return spacing_; }
    void SetSpacing(int s);

protected:
    void PaintContent(TCanvas& canvas, const TRect& face) override;

private:
    TButtonGlyph glyph_;
    TButtonLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
};

// A tool button without a window. With a group index other than 0 a click latches it down and
// releases the other buttons of its group on the same parent; a latched button comes up on a
// click only when AllowAllUp.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner);

    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int g);
    bool AllowAllUp() const { return allowAllUp_; }
    // Shared by the whole group.
    void SetAllowAllUp(bool v);
    bool Down() const { return down_; }
    void SetDown(bool v);
    TBitmap* Glyph() { return const_cast<TBitmap*>(&glyph_.Glyph()); }
    void SetGlyph(const TBitmap& glyph);
    int NumGlyphs() const { return glyph_.NumGlyphs(); }
    void SetNumGlyphs(int n);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout l);
    int Margin() const { return margin_; }
    void SetMargin(int m);
    int Spacing() const { return spacing_; }
    void SetSpacing(int s);
    // Drawn pressed in: latched down, or the mouse held on it.
    bool DrawnDown() const { return down_ || (pressing_ && hot_); }

    void Click() override;
    void WndProc(TMessage& msg) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    template <class F> void ForGroup(F f);
    TButtonGlyph glyph_;
    TButtonLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool down_ = false;
    bool pressing_ = false;
    bool hot_ = false;
};
