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
    // The tab's rectangle in the strip; empty for a tab scrolled out of view.
    TRect ItemRect(int index) const;
    // When the tabs do not all fit, the strip scrolls: FirstIndex is the first tab shown, and two
    // small arrow buttons at the strip's end (ScrollerRect, empty when everything fits) move it
    // by one tab. A change of the selected tab scrolls that tab into view.
    int FirstIndex() const { return firstIndex_; }
    void SetFirstIndex(int index);
    TRect ScrollerRect() const;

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
    void SetBounds(int left, int top, int width, int height) override;

protected:
    void Paint() override;
    // Asks OnChange whether the selection may move to newTab.
    virtual bool CanChange(int newTab);
    void Click() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(Word& key, TShiftState shift) override;
    LRESULT GetDialogCode() override { return DLGC_WANTARROWS; }
    void WndProc(TMessage& msg) override;

private:
    void TabsChanged();
    // Tab widths from the font, measured once for each change of the tabs or the font; the strip
    // scrolls when they need more room than it has.
    const std::vector<int>& TabWidths() const;
    bool Scrolls(const std::vector<int>& widths) const;
    std::vector<TRect> Layout() const;
    void ScrollInView(int index);
    void PaintScroller(TCanvas& canvas);
    std::unique_ptr<TStringList> tabs_;
    int tabIndex_ = -1;
    int firstIndex_ = 0;
    TColor selectedColor_;
    TColor unselectedColor_;
    TColor backgroundColor_;
    int startMargin_ = 5;
    int endMargin_ = 15;
    int tabHeight_ = 20;
    mutable std::vector<int> widths_;
    mutable bool widthsKnown_ = false;
};
