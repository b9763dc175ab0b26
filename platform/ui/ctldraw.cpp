/*
 * Draws the shared parts of controls, such as bevels, arrows, disabled text and embossed images,
 * on a canvas the caller supplies. The frames are built from FillSolid strips: Frame3D draws the
 * rings and shrinks the rectangle, and the button and sunken edges stack such rings and return
 * what is left inside. FillSolid and DrawSideArrow leave their brush or pen settings on the
 * canvas, while the frame and checker routines put the caller's brush back.
 */
#include "platform/ui/ctldraw.h"

#include "platform/graphics/bitmap.h"

void FillSolid(TCanvas& canvas, const TRect& r, TColor color)
{
    if (r.IsEmpty())
        return;
    // The pattern bitmap is dropped so that the fill uses the plain colour. An empty rectangle
    // returns earlier and leaves the brush untouched.
    canvas.Brush().SetBitmap(nullptr);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(color);
    canvas.FillRect(r);
}

// Shrinks r by one pixel a side for each ring, so (0, 0, 10, 10) with width 2 comes back as (2, 2,
// 8, 8). It stops early once nothing is left.
void Frame3D(TCanvas& canvas, TRect& r, TColor topColor, TColor bottomColor, int width)
{
    TBrush saved = canvas.Brush();
    for (int i = 0; i < width && !r.IsEmpty(); ++i) {
        // The top and left strips stop one pixel short, which leaves the top-right and bottom-left
        // corners to bottomColor.
        FillSolid(canvas, Rect(r.Left, r.Top, r.Right - 1, r.Top + 1), topColor);
        FillSolid(canvas, Rect(r.Left, r.Top, r.Left + 1, r.Bottom - 1), topColor);
        FillSolid(canvas, Rect(r.Right - 1, r.Top, r.Right, r.Bottom), bottomColor);
        FillSolid(canvas, Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), bottomColor);
        r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
    canvas.SetBrush(saved);
}

void DrawSideArrow(TCanvas& canvas, const TRect& r, int dx, TColor color)
{
    const int cx = (r.Left + r.Right) / 2;
    const int cy = (r.Top + r.Bottom) / 2;
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetMode(pmCopy);
    canvas.Pen().SetColor(color);
    for (int i = 0; i < 4; ++i) {
        // Column i is 2i + 1 pixels tall, so the tip is at i = 0: cx - 2 for a left arrow, cx + 1
        // for a right one.
        const int x = dx < 0 ? cx - 2 + i : cx + 1 - i;
        canvas.MoveTo(x, cy - i);
        canvas.LineTo(x, cy + i);
        canvas.SetPixel(x, cy + i, color); // LineTo leaves out its end point
    }
}

TRect DrawButtonFrame(TCanvas& canvas, const TRect& r, bool pressed, bool isDefault)
{
    TRect face = r;
    if (isDefault)
        Frame3D(canvas, face, clWindowFrame, clWindowFrame, 1);
    TBrush saved = canvas.Brush();
    if (pressed) {
        // A pressed face is drawn flat: one shadow ring, the rest face colour.
        Frame3D(canvas, face, clBtnShadow, clBtnShadow, 1);
        // Both branches take two rings, so the face keeps its size when pressed. A 20 by 20 button
        // leaves (2, 2, 18, 18), or (3, 3, 17, 17) as the default.
        Frame3D(canvas, face, clBtnFace, clBtnFace, 1);
    } else {
        Frame3D(canvas, face, clBtnHighlight, cl3DDkShadow, 1);
        Frame3D(canvas, face, cl3DLight, clBtnShadow, 1);
    }
    FillSolid(canvas, face, clBtnFace);
    canvas.SetBrush(saved);
    return face;
}

TRect DrawSunkenEdge(TCanvas& canvas, const TRect& r)
{
    TRect inner = r;
    Frame3D(canvas, inner, clBtnShadow, clBtnHighlight, 1);
    Frame3D(canvas, inner, cl3DDkShadow, cl3DLight, 1);
    return inner;
}

void DrawDisabledText(TCanvas& canvas, const std::string& text, TRect r, uint32_t flags)
{
    TColor old = canvas.Font().Color();
    // An opaque background in the second pass would wipe out the highlight drawn by the first. The
    // mode stays transparent afterwards; only the font colour is restored.
    canvas.SetBackgroundMode(bmTransparent);
    TRect shifted = Rect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
    canvas.Font().SetColor(clBtnHighlight);
    canvas.DrawText(text, shifted, flags);
    canvas.Font().SetColor(clBtnShadow);
    canvas.DrawText(text, r, flags);
    canvas.Font().SetColor(old);
}

void FillChecker(TCanvas& canvas, const TRect& r)
{
    TBitmap pattern(2, 2);
    pattern.ScanLine(0)[0] = ColorToPixel(ColorToRGB(clBtnHighlight));
    pattern.ScanLine(0)[1] = ColorToPixel(ColorToRGB(clBtnFace));
    pattern.ScanLine(1)[0] = ColorToPixel(ColorToRGB(clBtnFace));
    pattern.ScanLine(1)[1] = ColorToPixel(ColorToRGB(clBtnHighlight));
    TBrush saved = canvas.Brush();
    canvas.Brush().SetBitmap(&pattern);
    canvas.FillRect(r);
    // Restored while pattern, a local, still exists, so the canvas is not left with a brush set
    // from it.
    canvas.SetBrush(saved);
}

void DrawTransparent(TCanvas& canvas, int x, int y, const TBitmap& image, TColor transparent)
{
    // Works on a copy because the transparency settings would otherwise change the caller's image.
    TBitmap copy(image);
    copy.SetTransparentColor(ColorToRGB(transparent));
    copy.SetTransparent(true);
    canvas.Draw(x, y, copy);
}

void DrawEmbossed(TCanvas& canvas, int x, int y, const TBitmap& image, TColor transparent)
{
    const uint32_t key = ColorToPixel(ColorToRGB(transparent));
    auto isInk = [&](int col, int row) {
        uint32_t p = image.ScanLine(row)[col] & 0x00FFFFFF;
        return p != key && p != 0x00FFFFFF;
    };
    // Highlight goes first, one pixel down and right, then shadow on top. Ink at (0, 0) lights (1,
    // 1), but if (1, 1) is ink too, its shadow covers that.
    for (TColor color : {clBtnHighlight, clBtnShadow}) {
        int offset = color == clBtnHighlight ? 1 : 0;
        for (int row = 0; row < image.Height(); ++row)
            for (int col = 0; col < image.Width(); ++col)
                if (isInk(col, row))
                    canvas.SetPixel(x + col + offset, y + row + offset, color);
    }
}

uint32_t AlignmentFlag(TAlignment a)
{
    switch (a) {
    case taRightJustify:
        return DT_RIGHT;
    case taCenter:
        return DT_CENTER;
    // Anything other than right or centre counts as left.
    default:
        return DT_LEFT;
    }
}
