#pragma once
// Where the class library meets the graphics layer: the back buffers the controls paint into.
// Private to platform/ui.
#include <QImage>
#include "platform/graphics/graphics.h"
#include "platform/ui/ctldraw.h"

// The buffer's pixels as a QImage without copying (valid until the buffer changes size).
inline QImage BufferImage(TBitmap& b)
{
    return QImage(reinterpret_cast<uchar*>(b.Bits()), b.Width(), b.Height(), b.Stride() * 4,
                  QImage::Format_RGB32);
}

// Copies an image (any format) into the buffer at (x, y).
void CopyImageToBuffer(const QImage& image, TBitmap& b, int x, int y);

// Fills part of the buffer with one colour; its canvas's brush stays as it was.
inline void FillBuffer(TBitmap& b, const TRect& r, TColor color)
{
    TCanvas* c = b.Canvas();
    TBrush old = c->Brush();
    FillSolid(*c, r, color);
    c->SetBrush(old);
}
