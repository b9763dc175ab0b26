// SVG pictures for the batch converter, rendered straight at the icon size, so that lines one
// pixel wide stay one pixel wide rather than being averaged away from a larger rendering.
#include "platform/graphics/bmp_dib.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

void PrepareSvgRendering()
{
    if (QCoreApplication::instance())
        return;
    // Text in a picture needs Qt's font database, which lives in a GUI application object; the
    // offscreen platform gives one without a display. It stays until the process ends, as the
    // worker threads may render text until then.
    static int argc = 3;
    static char arg0[] = "pixmorph-convert", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    new QGuiApplication(argc, argv);
}

TIconImage RenderSvgAsIcon(const uint8_t* data, size_t size)
{
    constexpr int Side = TIconImage::Size;
    if (size > MaxSvgFileBytes)
        dib::Fail("SVG picture is too large");
    QSvgRenderer renderer(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!renderer.isValid())
        dib::Fail("SVG picture cannot be read");
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, Side, Side));
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    TIconImage icon;
    icon.HasAlpha = true;
    icon.Image.resize(Side * Side);
    icon.Mask.resize(Side * Side);
    for (int y = 0; y < Side; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < Side; ++x) {
            icon.Image[y * Side + x] = row[x];
            icon.Mask[y * Side + x] = (row[x] >> 24) == 0;
        }
    }
    return icon;
}
