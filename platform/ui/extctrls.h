#pragma once
// Panels and the picture control.
#include <memory>
#include "platform/graphics/bitmap.h"
#include "platform/ui/controls.h"
#include "platform/ui/ctldraw.h"

// A container with an outer and an inner bevel, a border between them and a caption. Aligned
// children share the area inside the bevels and the border.
class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* owner);

    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut v);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut v);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int v);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int v);
    // A single border is a black ring outside the bevels.
    bool BorderSingle() const { return borderSingle_; }
    void SetBorderSingle(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

    void AdjustClientRect(TRect& rect) const override;

protected:
    void Paint() override;

private:
    void Changed();
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    bool borderSingle_ = false;
    TAlignment alignment_ = taCenter;
};

// Shows a picture: at its own size at the top-left corner, centred, or stretched to the control.
// AutoSize makes the control follow the picture's size.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    TPicture* Picture() const { return picture_.get(); }
    void SetPicture(const TPicture& p) { picture_->Assign(p); }
    // The canvas of the picture's bitmap. Asked for while the picture is empty, it first gives
    // the picture a bitmap of the control's current size; resizing the control later leaves that
    // bitmap as it is. A picture that holds an icon has no canvas (EInvalidOperation).
    TCanvas* Canvas();
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v);
    bool Center() const { return center_; }
    void SetCenter(bool v);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);

    // The step after the stored properties have been read; subclasses extend it.
    void Loaded() override;

protected:
    void Paint() override;
    virtual void PictureChanged();
    // Where the picture is drawn, in client coordinates.
    TRect DestRect() const;

private:
    std::unique_ptr<TPicture> picture_;
    bool stretch_ = false;
    bool center_ = false;
    bool autoSize_ = false;
};
