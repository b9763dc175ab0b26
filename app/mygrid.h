#pragma once
// The thumbnail grid: the platform's owner-drawn grid, answering the dialog-code query so that it
// gets the arrow keys and every typed character whatever its options.
#include "platform/ui/grids.h"

class TMyGrid : public TDrawGrid {
public:
    explicit TMyGrid(TComponent* owner) : TDrawGrid(owner) {}

    static constexpr LRESULT DialogCode = DLGC_WANTARROWS | DLGC_WANTCHARS; // 0x0081

protected:
    LRESULT GetDialogCode() override;
    // Never scrolls sideways. The grid's client area comes out a pixel narrower than its five
    // columns, so the last one counts as partly visible; scrolling it into view would hide the
    // first column with no horizontal bar to bring it back. The last column may lose a pixel.
    int MaxLeftCol() const override { return FixedCols(); }
};
