// Both PNG readers, the whole-image one where it takes the image and libpng in any case, make
// the same of any input: the same rows, or a failure. Every chunk's CRC is made right before
// reading, so that changes get past the CRC checks to what lies behind them.
#include <zlib.h>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/graphics/png_rows.h"

namespace {

uint32_t BE32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void FixCrcs(std::vector<uint8_t>& png)
{
    size_t at = 8;
    while (png.size() >= at && png.size() - at >= 12) {
        const uint32_t n = BE32(png.data() + at);
        if (n > png.size() - at - 12)
            return;
        const auto crc = static_cast<uint32_t>(crc32(0, png.data() + at + 4, static_cast<uInt>(n + 4)));
        for (int i = 0; i < 4; ++i)
            png[at + 8 + n + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + size_t{n};
    }
}

bool Read(const std::vector<uint8_t>& png, pngrows::Reader reader, std::vector<uint32_t>& pixels)
{
    try {
        pngrows::Rows rows(png.data(), png.size(), reader);
        for (int y = 0; y < rows.Height(); ++y) {
            const uint32_t* row = rows.Row(y);
            pixels.insert(pixels.end(), row, row + rows.Width());
        }
        return true;
    } catch (const EInvalidGraphic&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> png(data, data + size);
    FixCrcs(png);
    std::vector<uint32_t> fast, libpng;
    const bool fastRead = Read(png, pngrows::Reader::Fastest, fast);
    const bool libpngRead = Read(png, pngrows::Reader::Libpng, libpng);
    if (fastRead != libpngRead || fast != libpng)
        std::abort();
    return 0;
}
