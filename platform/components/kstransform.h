#pragma once
// The caption-bar and frame component: a non-visual component on a form that draws the form's
// caption bar and window frame itself, in a non-client margin around the unchanged client area,
// with up to six numbered buttons on the bar (two slots at its left end, four at its right end)
// and moves the window when the bar is dragged. The form's Left and Top stay the window's outer
// top-left corner.
#include <functional>
#include <memory>
#include <string>
#include "platform/graphics/bitmap.h"
#include "platform/graphics/font.h"
#include "platform/ui/form.h"

enum TFrameButtonStyle { fbsNormal, fbsToggle };
enum TKSFrameStyle { fsWindows95, fsWindows31 };
enum TCaptionHorzPos { chpLeft, chpCenter, chpRight };
enum TKSSizeStyle { szNone, szFrame };

using TButtonClickEvent = std::function<void(int Button)>;

class TKSTransForm;

// One caption-bar button: its look and, for a toggle, the down state the program reads and sets.
class TKSFrameButton {
public:
    explicit TKSFrameButton(TKSTransForm* owner) : owner_(owner) {}
    TFrameButtonStyle Style() const { return style_; }
    void SetStyle(TFrameButtonStyle s);
    // Only a toggle keeps a down state.
    bool Down() const { return down_; }
    void SetDown(bool d);
    // The picture drawn when up, and when down (the up picture when there is none).
    TBitmap* Glyph() const { return glyph_.get(); }
    TBitmap* GlyphDown() const { return glyphDown_.get(); }
    void SetGlyph(const TBitmap& b);
    void SetGlyphDown(const TBitmap& b);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& h) { hint_ = h; }

private:
    TKSTransForm* owner_;
    TFrameButtonStyle style_ = fbsNormal;
    bool down_ = false;
    std::unique_ptr<TBitmap> glyph_ = std::make_unique<TBitmap>();
    std::unique_ptr<TBitmap> glyphDown_ = std::make_unique<TBitmap>();
    std::string hint_;
};

class TKSTransForm : public TComponent, public TNonClientPainter {
public:
    static constexpr int ButtonCount = 6;
    static constexpr int LeftSlots = 2;

    explicit TKSTransForm(TComponent* owner);
    ~TKSTransForm() override;

    bool Active() const { return active_; }
    void SetActive(bool v);
    int BarHeight() const { return barHeight_; }
    void SetBarHeight(int h);
    // How many of the two left slots (buttons 1, 2) and of the four right slots (buttons 3 to 6,
    // from 3 on) are shown.
    int ButtonsLeft() const { return buttonsLeft_; }
    void SetButtonsLeft(int n);
    int ButtonsRight() const { return buttonsRight_; }
    void SetButtonsRight(int n);
    // A gap before the last right button.
    bool ButtonRightGap() const { return buttonRightGap_; }
    void SetButtonRightGap(bool v);
    int ButtonLeftWidth() const { return buttonLeftWidth_; }
    void SetButtonLeftWidth(int w);
    int ButtonRightWidth() const { return buttonRightWidth_; }
    void SetButtonRightWidth(int w);
    // Buttons by number, 1 to 6; null for another number.
    TKSFrameButton* Button(int number) const;
    // Whether button `number` is on the bar.
    bool ButtonShown(int number) const;

    TFont* CaptionFont() const { return captionFont_.get(); }
    TFont* CaptionFontInactive() const { return captionFontInactive_.get(); }
    void SetCaptionFont(const TFont& f);
    void SetCaptionFontInactive(const TFont& f);
    TCaptionHorzPos CaptionHorzPos() const { return captionHorzPos_; }
    void SetCaptionHorzPos(TCaptionHorzPos p);
    int CaptionMargin() const { return captionMargin_; }
    void SetCaptionMargin(int m);

    TKSFrameStyle FrameStyle() const { return frameStyle_; }
    void SetFrameStyle(TKSFrameStyle s);
    int FrameWidth() const { return frameWidth_; }
    void SetFrameWidth(int w);
    bool FrameCorners() const { return frameCorners_; }
    void SetFrameCorners(bool v);
    int FrameCornerSize() const { return frameCornerSize_; }
    void SetFrameCornerSize(int s) { frameCornerSize_ = s; }
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int w) { minWidth_ = w; }
    int MinHeight() const { return minHeight_; }
    void SetMinHeight(int h) { minHeight_ = h; }
    bool SizeControl() const { return sizeControl_; }
    void SetSizeControl(bool v) { sizeControl_ = v; }
    TKSSizeStyle SizeStyle() const { return sizeStyle_; }
    void SetSizeStyle(TKSSizeStyle s) { sizeStyle_ = s; }

    // Called with the button's number after a click on it (a toggle has flipped already).
    TButtonClickEvent OnButtonClick;

    // Geometry in window coordinates (0, 0 is the window's outer top-left corner).
    TRect BarRect() const;
    TRect ButtonRect(int number) const;
    // The number of the shown button at a window point, or 0.
    int ButtonAt(TPoint p) const;

    void Loaded() override;
    void PaintNonClient(TCanvas& canvas, const TRect& windowRect) override;
    bool NonClientMessage(TMessage& msg) override;
    // The caption's colours follow the window's activation.
    void ActivationChanged() override { Changed(); }

    // The buttons and settings changed: the bar is drawn again.
    void Changed();

private:
    void Attach();
    void Detach();
    TForm* Form() const { return form_; }
    void PaintFrame(TCanvas& canvas, const TRect& r);
    void PaintButton(TCanvas& canvas, int number);
    void ButtonClicked(int number);

    TForm* form_ = nullptr;
    bool attached_ = false;
    bool active_ = false;
    int barHeight_ = 20;
    int buttonsLeft_ = 1;
    int buttonsRight_ = 0;
    bool buttonRightGap_ = false;
    int buttonLeftWidth_ = 24;
    int buttonRightWidth_ = 24;
    std::unique_ptr<TKSFrameButton> buttons_[ButtonCount];
    std::unique_ptr<TFont> captionFont_;
    std::unique_ptr<TFont> captionFontInactive_;
    TCaptionHorzPos captionHorzPos_ = chpLeft;
    int captionMargin_ = 6;
    TKSFrameStyle frameStyle_ = fsWindows95;
    int frameWidth_ = 4;
    bool frameCorners_ = false;
    int frameCornerSize_ = 24;
    int minWidth_ = 0;
    int minHeight_ = 0;
    bool sizeControl_ = false;
    TKSSizeStyle sizeStyle_ = szNone;

    // Mouse state: a button pressed (drawn down while the mouse is over it), or the bar dragged.
    int pressed_ = 0;
    bool pressedInside_ = false;
    bool dragging_ = false;
    TPoint dragOffset_;
    bool drawnActive_ = false;
};
