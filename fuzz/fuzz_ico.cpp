// Any input either decodes to a full 32 x 32 image that draws anywhere, clipped, or raises
// EInvalidGraphic.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/graphics/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TIconImage icon;
    try {
        icon = DecodeIco(data, size);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    constexpr size_t n = TIconImage::Size * TIconImage::Size;
    if (icon.Image.size() != n || icon.Mask.size() != n)
        std::abort();
    std::vector<uint32_t> dest(40 * 40, 0xFFC0C0C0u);
    DrawIconImage(icon, dest.data(), 40, 40, 40, -7, -3);
    DrawIconImage(icon, dest.data(), 40, 40, 40, 20, 25);
    return 0;
}
