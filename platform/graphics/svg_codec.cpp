// SVG pictures for the batch converter, rendered straight at the icon size, so that lines one
// pixel wide stay one pixel wide rather than being averaged away from a larger rendering.
#include "platform/graphics/bmp_dib.h"
#include "platform/graphics/svg_worker.h"

TIconImage RenderSvgAsIcon(const uint8_t* data, size_t size)
{
    constexpr int Side = TIconImage::Size;
    static_assert(Side == TSvgWorker::Side);
    if (size > MaxSvgFileBytes)
        dib::Fail("SVG picture is too large");
    // Each thread keeps its own renderer, ended with the thread.
    thread_local TSvgWorker worker;
    const TSvgWorker::TPixels pixels = worker.Render(data, size);
    TIconImage icon;
    icon.HasAlpha = true;
    icon.Image.assign(pixels.begin(), pixels.end());
    icon.Mask.resize(Side * Side);
    for (int i = 0; i < Side * Side; ++i)
        icon.Mask[i] = (pixels[i] >> 24) == 0;
    return icon;
}
