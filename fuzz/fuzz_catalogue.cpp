// A bitmap as bitmap mode catalogues it, and every way the program draws a catalogued bitmap:
// at its own size (the render bitmap's top-left 32 x 32), at the grid's thumbnail size, stretched
// to another size, and saved. Any input is either refused with the library's exception or
// catalogued exactly as from the whole decoded bitmap.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/catalogue_bitmap.h"
#include "app/render/glyph.h"
#include "platform/graphics/codecs.h"

namespace {

// What the program shows of the bitmap, drawn every way it draws one.
std::vector<uint32_t> Shown(const TCatalogueBitmap& b)
{
    std::vector<uint32_t> out;
    const auto take = [&out](const TBitmap& canvas) {
        for (int y = 0; y < canvas.Height(); ++y)
            out.insert(out.end(), canvas.ScanLine(y), canvas.ScanLine(y) + canvas.Width());
    };
    TBitmap render;
    RenderOnSilver(render, b);
    take(render);
    for (const TRect& r : {Rect(3, 2, 3 + TCatalogueBitmap::ThumbWidth, 2 + TCatalogueBitmap::ThumbHeight),
                           Rect(0, 0, 17, 9), Rect(-5, -4, 60, 50), Rect(0, 0, b.Width(), b.Height())}) {
        TBitmap cell(48, 40);
        cell.Canvas()->StretchDraw(r, b);
        take(cell);
    }
    const std::vector<uint8_t> saved = b.SaveToBytes();
    const TPixelBuffer head = DecodeBmp(saved.data(), saved.size());
    if (head.Width != b.HeadWidth() || head.Height != b.HeadHeight())
        std::abort();
    for (uint32_t p : head.Pixels)
        out.push_back(p & 0xFFFFFF);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TCatalogueBitmap b;
    try {
        b.LoadFromBytes(data, size);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    if (b.Width() < 0 || b.Height() < 0 || b.HeadWidth() != std::min(b.Width(), TCatalogueBitmap::HeadSize) ||
        b.HeadHeight() != std::min(b.Height(), TCatalogueBitmap::HeadSize))
        std::abort();
    if (b.Empty())
        return 0;
    const std::vector<uint32_t> shown = Shown(b);
    const std::unique_ptr<TGraphic> copy = b.Clone();
    if (Shown(static_cast<const TCatalogueBitmap&>(*copy)) != shown)
        std::abort();
    // The whole bitmap, where it is small enough to decode whole quickly, gives the same.
    if (int64_t{b.Width()} * b.Height() > (1 << 20))
        return 0;
    TBitmap full;
    full.LoadFromBytes(data, size);
    if (full.Width() != b.Width() || full.Height() != b.Height() || Shown(TCatalogueBitmap(full)) != shown)
        std::abort();
    return 0;
}
