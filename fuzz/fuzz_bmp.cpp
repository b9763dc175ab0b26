// Any input either decodes to a consistent buffer that survives a 24-bit round trip, or raises
// EInvalidGraphic.
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TPixelBuffer image;
    try {
        image = DecodeBmp(data, size);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    // Signs are tested first, as a negative size would turn huge in the cast to size_t.
    if (image.Width < 0 || image.Height < 0 ||
        image.Pixels.size() != size_t(image.Width) * size_t(image.Height))
        std::abort();
    if (image.Pixels.size() > (1u << 20))
        return 0;
    const std::vector<uint8_t> bmp = EncodeBmp24(image.Pixels.data(), image.Width, image.Height, image.Width);
    // Decoding stands outside the try, so a refusal of the encoder's own output escapes and fails
    // the run.
    const TPixelBuffer back = DecodeBmp(bmp.data(), bmp.size());
    if (back.Width != image.Width || back.Height != image.Height)
        std::abort();
    // A 24-bit file carries no alpha: 0x80123456 must return as 0xFF123456.
    for (size_t i = 0; i < back.Pixels.size(); ++i)
        if (back.Pixels[i] != (0xFF000000u | (image.Pixels[i] & 0xFFFFFFu)))
            std::abort();
    return 0;
}
