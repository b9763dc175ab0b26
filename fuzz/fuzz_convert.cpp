// The whole conversion of one icon file, as pixmorph-convert makes it: decode, render, encode.
// Any input is either refused with the library's exception or gives a glyph file of the asked
// size (1 to 32 each way, chosen from the input's length) whose bottom-left pixel, the button's
// transparent colour, is white and whose every other pixel is not (white turns silver), and
// which reads back as the very glyph.
#include <cstdint>
#include <cstdlib>

#include "app/render/glyph.h"
#include "platform/graphics/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int w = MinGlyphSide + static_cast<int>(size % MaxGlyphSide);
    const int h = MinGlyphSide + static_cast<int>((size / MaxGlyphSide) % MaxGlyphSide);
    TIcon icon;
    try {
        icon.LoadFromBytes(data, size);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    const TBitmap glyph = RenderIconGlyph(icon, w, h);
    if (glyph.Width() != w || glyph.Height() != h || !ValidGlyphSize(glyph.Width(), glyph.Height()))
        std::abort();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (((glyph.ScanLine(y)[x] & 0xFFFFFF) == 0xFFFFFF) != (x == 0 && y == h - 1))
                std::abort();
    const std::vector<uint8_t> file = GlyphFileBytes(glyph);
    const TPixelBuffer back = DecodeBmp(file.data(), file.size());
    if (back.Width != w || back.Height != h)
        std::abort();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((back.Pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF) != (glyph.ScanLine(y)[x] & 0xFFFFFF))
                std::abort();
    return 0;
}
