#include "platform/components/outline_p.h"
#include <algorithm>
#include "platform/components/bevel.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/ctldraw.h"
#include "platform/ui/winapi_metrics.h"

// Painting ---------------------------------------------------------------------------------------

void TMyCustomOutline::Paint()
{
    TCanvas& c = *Canvas();
    ClampTopRow();
    leftPos_ = std::min(leftPos_, MaxLeftPos());
    const TRect client = ClientRect();
    const TRect content = ContentRect();
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(Color());
    c.FillRect(content);
    const int h = ItemHeight();
    const int rows = RowCount();
    for (int row = topRow_; row < rows; ++row) {
        const int top = content.Top + (row - topRow_) * h;
        if (top >= content.Bottom)
            break;
        PaintRow(row, Rect(content.Left - leftPos_, top, content.Right, top + h));
    }
    // Rows wider than the view were drawn into the bars' places; the bars cover them.
    const ScrollBars bars = ShownScrollBars();
    if (bars.vertical)
        PaintScrollBar();
    if (bars.horizontal)
        PaintHorzScrollBar();
    if (bars.vertical && bars.horizontal) {
        c.Brush().SetColor(clBtnFace);
        c.FillRect(Rect(content.Right, content.Bottom, content.Right + GetSystemMetrics(SM_CXVSCROLL),
                        content.Bottom + GetSystemMetrics(SM_CYHSCROLL)));
    }
    if (borderStyle_ == bsSingle) {
        c.Brush().SetColor(clWindowFrame);
        c.FrameRect(client);
    }
}

void TMyCustomOutline::PaintRow(int row, const TRect& r)
{
    TCanvas& c = *Canvas();
    const TOutlineNode* n = Rows()[static_cast<size_t>(row)];
    const int ind = Indent();
    const int depth = DepthOf(n);
    const int x0 = r.Left + 1;
    const int cy = r.Top + r.Height() / 2;
    auto column = [&](int k) { return x0 + k * ind + ind / 2; };
    auto hasNext = [](const TOutlineNode* m) { return m->parent_ && m->parent_->children_.back() != m; };

    if (HasTree(style_) && depth > 0) {
        const TColor line = clGray;
        const int cx = column(depth - 1);
        components::Line(c, cx, r.Top, cx, hasNext(n) ? r.Bottom - 1 : cy, line);
        components::Line(c, cx, cy, x0 + depth * ind, cy, line);
        int k = depth - 1;
        for (const TOutlineNode* a = n->parent_; a && k > 0; a = a->parent_, --k)
            if (hasNext(a))
                components::Line(c, column(k - 1), r.Top, column(k - 1), r.Bottom - 1, line);
    }

    int x = x0 + depth * ind;
    auto drawPicture = [&](const TBitmap& bmp) {
        if (bmp.Empty())
            return;
        int w = bmp.Width(), ph = bmp.Height();
        if ((options_ & ooStretchBitmaps) && ph != r.Height()) {
            w = w * r.Height() / ph;
            ph = r.Height();
        }
        const int y = r.Top + (r.Height() - ph) / 2;
        c.StretchDraw(Rect(x + 1, y, x + 1 + w, y + ph), bmp);
    };
    if (HasPlusMinus(style_)) {
        if (n->HasItems())
            drawPicture(*pictures_[n->expanded_ ? opMinus : opPlus]);
        x += ind;
    }
    if (HasPicture(style_)) {
        const TBitmap& bmp = *pictures_[NodePicture(n->index_)];
        drawPicture(bmp);
        x += std::max(bmp.Width(), ind - kPictureGap) + kPictureGap;
    }

    TFont font = *Font();
    const bool selected = n == Selected();
    if (selected)
        font.SetColor(clHighlightText);
    c.SetFont(font);
    const TRect text = Rect(x, r.Top, x + c.TextWidth(n->text_) + 4, r.Bottom);
    if (selected) {
        c.Brush().SetColor(clHighlight);
        c.FillRect(text);
    }
    c.SetBackgroundMode(bmTransparent);
    c.TextOut(x + 2, r.Top + (r.Height() - c.TextHeight(n->text_)) / 2, n->text_);
    if (selected && (options_ & ooDrawFocusRect) && Focused())
        c.DrawFocusRect(text);
    c.Brush().SetColor(Color());
}

void TMyCustomOutline::PaintScrollBar()
{
    TCanvas& c = *Canvas();
    const TRect content = ContentRect();
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    const TRect bar = Rect(content.Right, content.Top, content.Right + w, content.Bottom);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(cl3DLight);
    c.FillRect(bar);
    const TRect up = Rect(bar.Left, bar.Top, bar.Right, std::min(bar.Bottom, bar.Top + w));
    const TRect down = Rect(bar.Left, std::max(bar.Top, bar.Bottom - w), bar.Right, bar.Bottom);
    DrawButtonFrame(c, up, false, false);
    components::DrawArrow(c, up, -1, clBtnText);
    DrawButtonFrame(c, down, false, false);
    components::DrawArrow(c, down, 1, clBtnText);
    DrawButtonFrame(c, ScrollThumb(), false, false);
}

void TMyCustomOutline::PaintHorzScrollBar()
{
    TCanvas& c = *Canvas();
    const TRect bar = HorzScrollBarRect();
    const int w = GetSystemMetrics(SM_CYHSCROLL);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(cl3DLight);
    c.FillRect(bar);
    const TRect left = Rect(bar.Left, bar.Top, std::min(bar.Right, bar.Left + w), bar.Bottom);
    const TRect right = Rect(std::max(bar.Left, bar.Right - w), bar.Top, bar.Right, bar.Bottom);
    DrawButtonFrame(c, left, false, false);
    DrawSideArrow(c, left, -1, clBtnText);
    DrawButtonFrame(c, right, false, false);
    DrawSideArrow(c, right, 1, clBtnText);
    DrawButtonFrame(c, HorzScrollThumb(), false, false);
}
