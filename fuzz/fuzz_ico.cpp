// Any input either decodes to a full 32 x 32 image that draws anywhere, clipped, or raises
// EInvalidGraphic; read in parts (from a head of 64 bytes) it decodes or fails the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/codecs.h"

namespace {

void SameInParts(const uint8_t* data, size_t size, const TIconImage* whole, const std::string& failure)
{
    try {
        const std::optional<TIconImage> parts = DecodeIcoInParts(
            size,
            [&](uint64_t at, uint8_t* into, size_t n) {
                std::memcpy(into, data + at, n);
                return true;
            },
            64);
        if (!parts || !whole || parts->Image != whole->Image || parts->Mask != whole->Mask ||
            parts->HasAlpha != whole->HasAlpha)
            std::abort();
    } catch (const EInvalidGraphic& e) {
        if (whole || e.Message() != failure)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TIconImage icon;
    try {
        icon = DecodeIco(data, size);
    } catch (const EInvalidGraphic& e) {
        SameInParts(data, size, nullptr, e.Message());
        return 0;
    }
    SameInParts(data, size, &icon, {});
    constexpr size_t n = TIconImage::Size * TIconImage::Size;
    if (icon.Image.size() != n || icon.Mask.size() != n)
        std::abort();
    std::vector<uint32_t> dest(40 * 40, 0xFFC0C0C0u);
    DrawIconImage(icon, dest.data(), 40, 40, 40, -7, -3);
    DrawIconImage(icon, dest.data(), 40, 40, 40, 20, 25);
    return 0;
}
