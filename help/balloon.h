#pragma once
// Balloon hints: a hint window drawn as a speech balloon with a tail and a shadow (TBalloonWindow),
// the settings component (TBalloonBase), the component that makes every hint of the application
// a balloon (TBalloonHint) and the application's balloon hint window (TBalloonHintWindow).
#include <cstdint>
#include <memory>
#include <string>
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/region.h"
#include "platform/ui/forms.h"
#include "platform/ui/winapi.h"

enum TBalloonShape : uint8_t { bsRoundRect = 0, bsRectangle = 1 };
enum TBalloonShadowStyle : uint8_t { ssShaded = 0, ssSolid = 1 };
// 2 x vertical (0 above, 1 below the cursor) + horizontal (0 left, 1 right of it).
enum TBalloonPosition : uint8_t { bpAboveLeft = 0, bpAboveRight = 1, bpBelowLeft = 2, bpBelowRight = 3 };
enum TBalloonOperation : uint8_t { boDefault = 0, boNoShowMouseDown = 1, boUseRegions = 2 };
enum THintStyle : uint8_t { hsDefault = 0, hsCustom = 1, hsSystem = 2 };
// 0 to 16 pixels.
using TShadowDepth = uint8_t;
constexpr TShadowDepth MaxShadowDepth = 16;

struct TBalloonSettings {
    TColor BorderColor = clBlack;
    TColor Color = 0x0080FFFF;
    TFont* Font = nullptr; // owned by the settings component
    int16_t MaxWidth = -4;
    int16_t MaxWidthPixels = 160;
    TBalloonOperation Operation = boDefault;
    TBalloonPosition Position = bpAboveRight;
    TShadowDepth ShadowDepth = 8;
    TBalloonShadowStyle ShadowStyle = ssShaded;
    TBalloonShape Shape = bsRoundRect;
    THintStyle Style = hsDefault;
};

// 8 x 8, black where x + y is even and white elsewhere: the see-through shadow's mask.
extern TBitmap* ShadePattern;
// The balloon window being watched and the message hook watching it; both null while none is.
extern HWND WatchedHintWindow;
extern HHOOK HintWatchHook;

class TBalloonWindow : public THintWindow {
public:
    explicit TBalloonWindow(TComponent* owner);
    ~TBalloonWindow() override;

    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& msg) override;

    // Width and height for the caption, the canvas font and the settings.
    void CalcBalloonSize();
    // Text area, body and tail (tip first) for the client size, the shadow depth and CurPosition.
    void BalloonGeometry(TRect& TextRect, TRect& BodyRect, TPoint Tail[3]) const;
    // Body and tail moved by (Offset, Offset); the caller owns the region (DeleteObject).
    HRGN BalloonRegion(const TRect& BodyRect, const TPoint Tail[3], int Offset) const;
    void PaintBalloonShape(TCanvas& Canvas, const TRect& BodyRect, const TPoint Tail[3], int Offset,
                           TColor Fill, TColor Frame) const;

    // Not owned; a window without settings of its own follows the defaults.
    const TBalloonSettings* Settings = nullptr;
    TBalloonPosition CurPosition = bpAboveRight;
    TColor FillColor = 0x0080FFFF;
    TColor FrameColor = clBlack;

protected:
    void Paint() override;
    const TBalloonSettings& Current() const;
};

// The settings as published properties, with the rules that fit them to the running system.
class TBalloonBase : public TComponent {
public:
    explicit TBalloonBase(TComponent* owner);
    ~TBalloonBase() override;

    TColor BorderColor() const { return settings_.BorderColor; }
    void SetBorderColor(TColor c) { settings_.BorderColor = c; }
    TColor Color() const { return settings_.Color; }
    void SetColor(TColor c) { settings_.Color = c; }
    TFont* Font() const { return font_.get(); }
    void SetFont(const TFont& f) { font_->Assign(f); }
    int16_t MaxWidth() const { return settings_.MaxWidth; }
    // At most the screen width; a negative value is a fraction of it (-4: a quarter).
    void SetMaxWidth(int16_t value);
    int16_t MaxWidthPixels() const { return settings_.MaxWidthPixels; }
    TBalloonOperation Operation() const { return settings_.Operation; }
    void SetOperation(TBalloonOperation value);
    TBalloonPosition Position() const { return settings_.Position; }
    void SetPosition(TBalloonPosition value) { settings_.Position = value; }
    TShadowDepth ShadowDepth() const { return settings_.ShadowDepth; }
    void SetShadowDepth(TShadowDepth value);
    TBalloonShadowStyle ShadowStyle() const { return settings_.ShadowStyle; }
    void SetShadowStyle(TBalloonShadowStyle value) { settings_.ShadowStyle = value; }
    TBalloonShape Shape() const { return settings_.Shape; }
    void SetShape(TBalloonShape value) { settings_.Shape = value; }
    THintStyle Style() const { return settings_.Style; }
    void SetStyle(THintStyle value);

    const TBalloonSettings& Settings() const { return settings_; }

protected:
    TBalloonSettings settings_;

private:
    std::unique_ptr<TFont> font_;
};

// While Active, every hint of the application shows as a balloon with these settings.
class TBalloonHint : public TBalloonBase {
public:
    explicit TBalloonHint(TComponent* owner);
    ~TBalloonHint() override;
    bool Active() const { return active_; }
    void SetActive(bool value);

private:
    bool active_ = false;
};

// The hint window the application creates while a TBalloonHint is active.
class TBalloonHintWindow : public TBalloonWindow {
public:
    explicit TBalloonHintWindow(TComponent* owner);
    void ActivateHint(TRect ProposedRect, const std::string& HintText) override;

    // The window's place for CurPosition with the tail's tip at the cursor pt.
    TRect PlaceAtCursor(TPoint pt) const;
};

// Settings of the existing TBalloonHint, or null when there is none.
extern const TBalloonSettings* CurrentBalloonSettings;
// The first mouse move after a showing has passed.
extern bool MouseMoveSeen;

// The message-retrieval hook that takes a watched balloon away on mouse activity and on repaints
// beneath it.
LRESULT HintWatcher(int Code, WPARAM WParam, LPARAM MsgRef);
