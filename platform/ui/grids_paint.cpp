#include "platform/ui/grids.h"

#include <algorithm>
#include "platform/graphics/graphics.h"
#include "platform/ui/ctldraw.h"
#include "platform/ui/winapi_metrics.h"

namespace {
TRect Intersect(const TRect& a, const TRect& b)
{
    TRect r = Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                   std::min(a.Bottom, b.Bottom));
    return r.IsEmpty() ? TRect{} : r;
}

bool Overlaps(int a0, int a1, int b0, int b1)
{
    return a0 < b1 && b0 < a1;
}
} // namespace

// Painting ----------------------------------------------------------------------------------------

void TDrawGrid::Paint()
{
    TCanvas& canvas = *Canvas();
    if (borderSingle_)
        DrawSunkenEdge(canvas, Rect(0, 0, Width(), Height()));
    if (VertBarShown())
        VertBar().Paint(canvas, barPressed_, Enabled());

    const TRect client = ClientRect();
    const TRect paintClip = canvas.ClipRect();
    const TRect clip = Intersect(paintClip, client);
    if (clip.IsEmpty())
        return;
    // Cells are clipped to the client area so that a partly visible cell leaves the border and
    // the scroll bar alone.
    TBitmap* surface = canvas.Surface();
    const TPoint origin = canvas.Origin();
    auto bindTo = [&](const TRect& logical) {
        if (surface)
            canvas.Bind(surface, origin,
                        Rect(logical.Left + origin.X, logical.Top + origin.Y, logical.Right + origin.X,
                             logical.Bottom + origin.Y));
    };
    bindTo(clip);
    FillSolid(canvas, clip, Color());

    // The rows and columns on screen, fixed ones first.
    struct Span {
        int index, start, size;
    };
    auto visible = [&](int fixed, int first, const std::vector<int>& sizes, int start, int limit) {
        std::vector<Span> out;
        int p = start;
        for (int i = 0; i < fixed && p < limit; ++i) {
            out.push_back(Span{i, p, sizes[static_cast<size_t>(i)]});
            p += sizes[static_cast<size_t>(i)] + gridLineWidth_;
        }
        for (int i = first; i < static_cast<int>(sizes.size()) && p < limit; ++i) {
            out.push_back(Span{i, p, sizes[static_cast<size_t>(i)]});
            p += sizes[static_cast<size_t>(i)] + gridLineWidth_;
        }
        return out;
    };
    const std::vector<Span> cols = visible(fixedCols_, topLeft_.X, colWidths_, client.Left, client.Right);
    const std::vector<Span> rows = visible(fixedRows_, topLeft_.Y, rowHeights_, client.Top, client.Bottom);
    if (cols.empty() || rows.empty()) {
        bindTo(paintClip);
        return;
    }
    const int gridRight = cols.back().start + cols.back().size + gridLineWidth_;
    const int gridBottom = rows.back().start + rows.back().size + gridLineWidth_;

    if (gridLineWidth_ > 0) {
        for (const Span& c : cols) {
            bool fixed = c.index < fixedCols_;
            if (options_ & (fixed ? goFixedVertLine : goVertLine))
                FillSolid(canvas,
                          Rect(c.start + c.size, client.Top, c.start + c.size + gridLineWidth_, gridBottom),
                          fixed ? clWindowFrame : clSilver);
        }
        for (const Span& r : rows) {
            bool fixed = r.index < fixedRows_;
            if (options_ & (fixed ? goFixedHorzLine : goHorzLine))
                FillSolid(canvas,
                          Rect(client.Left, r.start + r.size, gridRight, r.start + r.size + gridLineWidth_),
                          fixed ? clWindowFrame : clSilver);
        }
    }

    const bool active = IsActiveControl();
    const TGridRect sel = Selection();
    for (const Span& r : rows) {
        if (!Overlaps(r.start, r.start + r.size, clip.Top, clip.Bottom))
            continue;
        for (const Span& c : cols) {
            if (!Overlaps(c.start, c.start + c.size, clip.Left, clip.Right))
                continue;
            const TRect where = Bounds(c.start, r.start, c.size, r.size);
            const bool fixed = c.index < fixedCols_ || r.index < fixedRows_;
            TGridDrawState state = 0;
            if (fixed) {
                state |= gdFixed;
            } else {
                if (c.index >= sel.Left && c.index <= sel.Right && r.index >= sel.Top &&
                    r.index <= sel.Bottom)
                    state |= gdSelected;
                if (active && c.index == current_.X && r.index == current_.Y)
                    state |= gdFocused;
            }
            canvas.SetFont(*Font());
            canvas.Brush().SetBitmap(nullptr);
            canvas.Brush().SetStyle(bsSolid);
            if (fixed)
                canvas.Brush().SetColor(fixedColor_);
            else if ((state & gdSelected) &&
                     (!(state & gdFocused) || (options_ & (goDrawFocusSelected | goRowSelect)))) {
                canvas.Brush().SetColor(clHighlight);
                canvas.Font().SetColor(clHighlightText);
            } else {
                canvas.Brush().SetColor(Color());
            }
            if (defaultDrawing_)
                canvas.FillRect(where);
            DrawCell(c.index, r.index, where, state);
            if (defaultDrawing_ && fixed && (options_ & (goFixedVertLine | goFixedHorzLine))) {
                TRect edge = where;
                Frame3D(canvas, edge, clBtnHighlight, clBtnShadow, 1);
            }
            if (defaultDrawing_ && (state & gdFocused) && !(options_ & goRowSelect))
                canvas.DrawFocusRect(where);
        }
    }
    bindTo(paintClip);
}

void TDrawGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state)
{
    if (OnDrawCell)
        OnDrawCell(this, col, row, rect, state);
}
