#pragma once
// List controls in the classic look: TListBox (a sunken white list with its own vertical scroll
// bar, keyboard and mouse selection, double click) and TComboBox in the drop-down list style
// (a field showing the chosen item and a button that drops the list below it).
#include <algorithm>
#include <memory>
#include <string>
#include "platform/ui/controls.h"

enum TOwnerDrawStateFlag : unsigned { odSelected = 1, odFocused = 2, odDisabled = 4 };
using TOwnerDrawState = unsigned;
using TDrawItemEvent = std::function<void(TObject* Sender, int Index, TRect Rect, TOwnerDrawState State)>;

class TListBox : public TCustomControl {
public:
    explicit TListBox(TComponent* owner);
    ~TListBox() override;

    TStrings* Items() const { return items_.get(); }
    void SetItems(const TStrings& s) { items_->Assign(s); }
    bool Sorted() const;
    void SetSorted(bool v);
    // The selected item, -1 for none. Setting it selects and scrolls it into view without
    // raising OnClick; a selection by the user raises OnClick.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    int TopIndex() const { return topIndex_; }
    void SetTopIndex(int index);
    // Height of one row; 0 (the default) takes it from the font.
    int ItemHeight() const;
    void SetItemHeight(int h);
    // The row under a client point, or -1.
    int ItemAtPos(int x, int y) const;
    // A row's rectangle in client coordinates (empty width when it is scrolled out).
    TRect ItemRect(int index) const;
    // Rows that fit entirely.
    int VisibleRows() const;
    // Whether the scroll bar is shown (more rows than fit).
    bool ScrollBarShown() const;
    // Draws a row instead of the plain text.
    TDrawItemEvent OnDrawItem;

    void WndProc(TMessage& msg) override;

protected:
    void Paint() override;
    // Draws one row; the default fills it (highlighted when selected) and writes the text.
    virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
    // The user chose an item with the mouse or the keyboard.
    virtual void UserSelect(int index);
    // The items changed (added, deleted, replaced).
    virtual void ItemsChanged();
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Click() override;
    LRESULT GetDialogCode() override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    TRect ListArea() const;

private:
    enum class Hit { None, Up, Down, PageUp, PageDown, Thumb };
    Hit ScrollHit(int x, int y) const;
    TRect ThumbRect() const;
    int MaxTop() const;
    void PaintScrollBar(TCanvas& c);
    std::unique_ptr<TStringList> items_;
    int itemIndex_ = -1;
    int topIndex_ = 0;
    int itemHeight_ = 0;
    Hit pressed_ = Hit::None;
    int dragOffset_ = 0;
    bool selecting_ = false;
    bool suppressClick_ = false;
};

// A combo box of the drop-down list style: only the items can be chosen. Up and Down choose
// the neighbouring item without dropping the list; F4 or Alt+Down drops it, Enter takes the
// highlighted item, Escape closes it unchanged.
class TComboBox : public TCustomControl {
public:
    explicit TComboBox(TComponent* owner);
    ~TComboBox() override;

    TStrings* Items() const { return items_.get(); }
    int ItemIndex() const { return itemIndex_; }
    // Selects without raising OnChange; Text() shows the chosen item.
    void SetItemIndex(int index);
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int n) { dropDownCount_ = std::max(1, n); }
    bool DroppedDown() const;
    void SetDroppedDown(bool v);
    // The list shown while dropped down (tests click its rows).
    TListBox* DropList() const { return list_; }

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;

protected:
    void Paint() override;
    virtual void Change();
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoExit() override;
    LRESULT GetDialogCode() override;
    void Notification(TComponent* c, TOperation op) override;
    // Chosen by the user: selects, then OnChange and OnClick.
    void UserSelect(int index);

private:
    void ItemsChanged();
    std::unique_ptr<TStringList> items_;
    TListBox* list_ = nullptr;
    int itemIndex_ = -1;
    int dropDownCount_ = 8;
};
