// Windows BMP files: the reader takes every common variant, the writer makes 24-bit files only.
#include "platform/graphics/bmp_dib.h"

#include <algorithm>
#include <limits>

namespace {

constexpr size_t FileHeaderSize = 14;
constexpr size_t InfoHeaderSize = 40;

void PutU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}

} // namespace

bool PlausibleBmpStart(const uint8_t* head, size_t size)
{
    return size >= 2 && head[0] == 'B' && head[1] == 'M';
}

TPixelBuffer DecodeBmp(const uint8_t* data, size_t size)
{
    if (size < FileHeaderSize)
        dib::Fail("Bitmap file is truncated");
    if (size > MaxBmpFileBytes)
        dib::Fail("Bitmap file is too large");
    if (data[0] != 'B' || data[1] != 'M')
        dib::Fail("Not a bitmap file");
    const uint32_t offBits = dib::ReadU32(data + 10);
    dib::Header h = dib::ParseHeader(data + FileHeaderSize, size - FileHeaderSize, false);
    const size_t tableStart = FileHeaderSize + h.HeaderEnd;
    if (offBits < tableStart)
        dib::Fail("Bitmap pixel data overlaps the header");
    if (offBits > size)
        dib::Fail("Bitmap pixel data lies past the end of the file");
    // The table ends where the pixels begin; writers that leave the count at zero often store
    // fewer entries than the bit count allows.
    dib::ReadPalette(h, data + tableStart, offBits - tableStart, dib::DeclaredPaletteEntries(h));

    const uint8_t* bits = data + offBits;
    size_t bitsSize = size - offBits;
    const bool rle = h.Compression == dib::BI_RLE4 || h.Compression == dib::BI_RLE8;
    if (!rle && bitsSize / std::max<size_t>(h.RowBytes(), 1) < static_cast<size_t>(h.Height))
        dib::Fail("Bitmap pixel data is truncated");

    TPixelBuffer out;
    if (h.Width == 0 || h.Height == 0)
        return out;
    out.Width = h.Width;
    out.Height = h.Height;
    if (rle) {
        // Pixels the runs skip stay black.
        out.Pixels.assign(static_cast<size_t>(h.Width) * h.Height, 0xFF000000u);
        if (h.SizeImage != 0 && h.SizeImage < bitsSize)
            bitsSize = h.SizeImage;
        dib::DecodeRle(h, bits, bitsSize, out.Pixels.data());
    } else {
        out.Pixels.resize(static_cast<size_t>(h.Width) * h.Height);
        dib::DecodePixels(h, bits, bitsSize, out.Pixels.data());
    }
    return out;
}

std::vector<uint8_t> EncodeBmp24(const uint32_t* pixels, int width, int height, int stride)
{
    if (width <= 0 || height <= 0)
        width = height = 0;
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    const size_t imageSize = rowBytes * static_cast<size_t>(height);
    const size_t headers = FileHeaderSize + InfoHeaderSize;
    if (imageSize > std::numeric_limits<uint32_t>::max() - headers)
        throw EInvalidGraphic("Bitmap is too large to save");

    std::vector<uint8_t> out(headers + imageSize, 0);
    uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    PutU32(p + 2, static_cast<uint32_t>(out.size()));
    PutU32(p + 10, static_cast<uint32_t>(headers));
    p += FileHeaderSize;
    PutU32(p, InfoHeaderSize);
    PutU32(p + 4, static_cast<uint32_t>(width));
    PutU32(p + 8, static_cast<uint32_t>(height));
    PutU16(p + 12, 1);  // planes
    PutU16(p + 14, 24); // bits per pixel
    PutU32(p + 20, static_cast<uint32_t>(imageSize));
    // Compression, resolution and colour counts stay 0: the bytes depend on the pixels only.

    uint8_t* row = out.data() + headers;
    for (int y = height - 1; y >= 0; --y, row += rowBytes) {
        const uint32_t* src = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(src[x]);
            row[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(src[x] >> 16);
        }
    }
    return out;
}
