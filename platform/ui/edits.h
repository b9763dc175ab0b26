#pragma once
// TEdit: the one-line edit field in the classic look (sunken border, white field, caret,
// highlighted selection), edited from the keyboard and the mouse.
#include <string>
#include "platform/ui/controls.h"

class TEdit : public TCustomControl {
public:
    explicit TEdit(TComponent* owner);
    ~TEdit() override;

    // The text is the control's Text(); SetText replaces it and raises OnChange when it
    // differs. The caret then goes to the end.
    // At most this many characters may be typed or pasted; 0 for no limit. Text set by the
    // program is kept whole, as the system's edit control does.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    // Selection in bytes of the UTF-8 text; the caret sits at its moving end.
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int pos);
    void SetSelLength(int len);
    std::string SelText() const;
    // Replaces the selection with s (as typed text, within MaxLength).
    void SetSelText(const std::string& s);
    void SelectAll();
    void ClearSelection() { SetSelText(""); }
    int CaretPos() const { return caret_; }
    // The clipboard as the classic keys use it: Ctrl+C or Ctrl+Insert copies the selection,
    // Ctrl+X or Shift+Delete cuts it, Ctrl+V or Shift+Insert pastes the clipboard's first line
    // over it, Ctrl+Z undoes the last change (and a second undo takes the undo back).
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    bool CanUndo() const { return canUndo_; }
    void Undo();
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool v) { autoSelect_ = v; }

    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void TextChanged() override;
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void DblClick() override;
    void DoEnter() override;
    LRESULT GetDialogCode() override;
    virtual void Change();

private:
    int PosFromX(int x);
    int XOfPos(int pos);
    void MoveCaret(int pos, bool extend);
    void ScrollToCaret();
    // s cut to the room MaxLength leaves once the selection is gone.
    std::string Fitting(const std::string& s) const;
    void Replace(int from, int to, const std::string& with, bool typed = false);
    // What Undo brings back: the text and selection before the last change.
    struct TState {
        std::string text;
        int anchor = 0, caret = 0;
    };
    TState undo_;
    bool canUndo_ = false;
    // Characters typed one after another make one change, as in the system's edit control.
    bool typing_ = false;
    int maxLength_ = 0;
    bool readOnly_ = false;
    bool autoSelect_ = true;
    int anchor_ = 0; // the fixed end of the selection
    int caret_ = 0;  // the moving end
    int scroll_ = 0; // pixels of text scrolled out on the left
    bool editing_ = false;
};
