// An SVG document drawn as the converter draws it, through the renderer process: any input gives
// a 32 x 32 alpha image whose mask is set exactly where it is transparent, or the library's
// exception with a reason, within the time budget. The renderer is this thread's and ends with
// the process, so a run leaves none behind. The inflation that stands before the renderer runs in
// this process too, against a small cap: it never gives more than the cap, nor text with a
// failure.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/graphics/codecs.h"
#include "platform/graphics/svg_inflate.h"
#include "platform/graphics/types.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("PIXMORPH_SVG_RENDERER", PIXMORPH_SVG_RENDERER_FOR_FUZZ, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t Cap = 64 * 1024;
    std::vector<uint8_t> text;
    const std::string failure = InflateCompressedSvg(data, size, Cap, text);
    if (text.size() > Cap || (!failure.empty() && !text.empty()))
        std::abort();
    try {
        const TIconImage icon = RenderSvgAsIcon(data, size);
        constexpr size_t Pixels = TIconImage::Size * TIconImage::Size;
        if (!icon.HasAlpha || icon.Image.size() != Pixels || icon.Mask.size() != Pixels)
            std::abort();
        for (size_t i = 0; i < Pixels; ++i)
            if (icon.Mask[i] != (icon.Image[i] >> 24 == 0))
                std::abort();
    } catch (const EInvalidGraphic& e) {
        if (e.Message().empty())
            std::abort();
    }
    return 0;
}
