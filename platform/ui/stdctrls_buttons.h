#pragma once
// Push buttons, check boxes and radio buttons, painted in the classic look.
#include "platform/ui/controls.h"
#include "platform/ui/ctldraw.h"

// A push button. A click sets the parent form's ModalResult to the button's own (when not
// mrNone) before OnClick. The default button takes Enter unless another button has the focus;
// the cancel button takes Escape. Space clicks the focused button.
class TButton : public TCustomControl {
public:
    explicit TButton(TComponent* owner);

    bool Default() const { return default_; }
    void SetDefault(bool v);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r) { modalResult_ = r; }
    // True while the button is drawn pressed in (mouse or space held on it).
    bool Pressed() const { return pressed_ && hot_; }

    void Click() override;
    void WndProc(TMessage& msg) override;

protected:
    void Paint() override;
    // Draws what lies on the face (the caption here); `face` is the area inside the frame,
    // moved one pixel down and right while pressed.
    virtual void PaintContent(TCanvas& canvas, const TRect& face);
    // Draws the button as the default one: when it is, or when it has the focus.
    bool ShowsAsDefault() const;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyUp(Word& key, TShiftState shift) override;
    void DoEnter() override;
    void DoExit() override;

private:
    void SetPressed(bool pressed, bool hot);
    bool default_ = false;
    bool cancel_ = false;
    int modalResult_ = 0;
    bool pressed_ = false; // the mouse or space went down on the button
    bool hot_ = false;     // and is still over it
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// The square box and its caption; a click (mouse or space) moves to the next state, then OnClick.
// Setting Checked or State to a new value runs the click event too, as the class library does.
class TCheckBox : public TCustomControl {
public:
    explicit TCheckBox(TComponent* owner);

    bool Checked() const { return state_ == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState s);
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool v) { allowGrayed_ = v; }
    // taRightJustify (the default): box on the left, caption right of it.
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

protected:
    void Paint() override;
    virtual void Toggle();
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyUp(Word& key, TShiftState shift) override;
    void WndProc(TMessage& msg) override;

private:
    TCheckBoxState state_ = cbUnchecked;
    bool allowGrayed_ = false;
    TAlignment alignment_ = taRightJustify;
    bool toggling_ = false;
};

// A round option button: checking it unchecks the radio buttons of the same parent and runs its
// click event; a click on a checked one does nothing. Arrow keys check the next or previous one
// of the group.
class TRadioButton : public TCustomControl {
public:
    explicit TRadioButton(TComponent* owner);

    bool Checked() const { return checked_; }
    void SetChecked(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

protected:
    void Paint() override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyUp(Word& key, TShiftState shift) override;
    LRESULT GetDialogCode() override { return DLGC_WANTARROWS | DLGC_RADIOBUTTON; }
    void WndProc(TMessage& msg) override;

private:
    bool checked_ = false;
    TAlignment alignment_ = taRightJustify;
};

// Size of the check box square and the radio circle.
constexpr int CheckMarkSize = 13;
