#pragma once
// The tab set: a strip of text tabs in the classic look, hanging from a line along its top
// edge, with one selected tab.
#include <functional>
#include <memory>
#include <vector>
#include "platform/ui/classes.h"
#include "platform/ui/controls.h"

using TTabChangeEvent = std::function<void(TObject* Sender, int NewTab, bool& AllowChange)>;

// Each tab is a line of Tabs() with its attached object. A change of TabIndex (by the program, a
// mouse press on a tab, or the arrow keys) first asks OnChange, which may refuse it, and then
// runs Click(): the click handling that subclasses replace, raising OnClick here. An index
// outside -1 .. tab count - 1 raises EListError "List index out of bounds".
class TTabSet : public TCustomControl {
public:
    explicit TTabSet(TComponent* owner);
    ~TTabSet() override;

    TStrings* Tabs() const { return tabs_.get(); }
    void SetTabs(const TStrings& tabs) { tabs_->Assign(tabs); }
    int TabIndex() const { return tabIndex_; }
    void SetTabIndex(int index);
    // The tab under a point in client coordinates, or -1.
    int ItemAtPos(TPoint p) const;
    // The tab's rectangle in the strip; empty for a tab that does not fit.
    TRect ItemRect(int index) const;

    TColor SelectedColor() const { return selectedColor_; }
    void SetSelectedColor(TColor c);
    TColor UnselectedColor() const { return unselectedColor_; }
    void SetUnselectedColor(TColor c);
    TColor BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(TColor c);
    int StartMargin() const { return startMargin_; }
    void SetStartMargin(int v);
    int EndMargin() const { return endMargin_; }
    void SetEndMargin(int v) { endMargin_ = v; }
    int TabHeight() const { return tabHeight_; }
    void SetTabHeight(int v);

    TTabChangeEvent OnChange;

    void CreateWnd() override;

protected:
    void Paint() override;
    // Asks OnChange whether the selection may move to newTab.
    virtual bool CanChange(int newTab);
    void Click() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(Word& key, TShiftState shift) override;
    LRESULT GetDialogCode() override { return DLGC_WANTARROWS; }
    void DoEnter() override { Invalidate(); TCustomControl::DoEnter(); }
    void DoExit() override { Invalidate(); TCustomControl::DoExit(); }

private:
    void TabsChanged();
    std::vector<TRect> Layout() const;
    std::unique_ptr<TStringList> tabs_;
    int tabIndex_ = -1;
    TColor selectedColor_;
    TColor unselectedColor_;
    TColor backgroundColor_;
    int startMargin_ = 5;
    int endMargin_ = 15;
    int tabHeight_ = 20;
};
