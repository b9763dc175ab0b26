/*
 * Exchanges bitmaps and text with the desktop through Qt's clipboard, converting pixels between
 * the class library's buffers and QImage on the way. The clipboard object keeps no data itself:
 * each call asks Qt for the board anew, and without one, writes do nothing and reads come back
 * empty or false.
 */
#include "platform/ui/clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include "platform/ui/gfx_p.h"

namespace {
QClipboard* Board()
{
    return QGuiApplication::clipboard();
}
} // namespace

TClipboard* Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}

void TClipboard::Assign(const TBitmap& bitmap)
{
    QClipboard* board = Board();
    if (!board)
        return;
    // An empty bitmap still replaces the former content, here with a null image.
    if (bitmap.Empty()) {
        board->setImage(QImage());
        return;
    }
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint32_t* in = bitmap.ScanLine(y);
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        // Format_RGB32 expects a top byte of 0xFF: 0x00123456 is stored as 0xFF123456.
        for (int x = 0; x < bitmap.Width(); ++x)
            out[x] = in[x] | 0xFF000000u;
    }
    board->setImage(image);
}

void TClipboard::Assign(const TBitmap* bitmap)
{
    if (bitmap)
        Assign(*bitmap);
    else
        Clear();
}

bool TClipboard::HasFormat(int format) const
{
    QClipboard* board = Board();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!data)
        return false;
    if (format == CF_BITMAP)
        return data->hasImage();
    if (format == CF_TEXT)
        return data->hasText();
    return false;
}

bool TClipboard::GetBitmap(TBitmap& out) const
{
    QClipboard* board = Board();
    if (!board)
        return false;
    QImage image = board->image();
    // Checked before SetSize, so a failed read leaves the caller's bitmap as it was.
    if (image.isNull())
        return false;
    out.SetSize(image.width(), image.height());
    CopyImageToBuffer(image, out, 0, 0);
    out.Modified();
    return true;
}

std::string TClipboard::AsText() const
{
    QClipboard* board = Board();
    return board ? board->text().toStdString() : std::string();
}

void TClipboard::SetAsText(const std::string& text)
{
    if (QClipboard* board = Board())
        board->setText(QString::fromStdString(text));
}

void TClipboard::Clear()
{
    if (QClipboard* board = Board())
        board->clear();
}
