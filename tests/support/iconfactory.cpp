#include "iconfactory.h"

#include <algorithm>
#include <stdexcept>

namespace iconfactory {

namespace {

void U16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void U32(std::vector<uint8_t>& out, uint32_t v)
{
    U16(out, v);
    U16(out, v >> 16);
}

size_t RowBytes(int width, int bitCount)
{
    // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits need 15 bytes and take 16.
    return ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
}

// A channel of 8 bits scaled to a mask's width, rounded.
uint32_t Field(uint32_t colour8, uint32_t mask)
{
    // An absent channel contributes nothing; without this test the search below would never find a
    // set bit.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    // The mask's bits must be contiguous for this to be the channel's largest value. For 0x80 in
    // mask 0x7C00, shift is 10 and max 31, so the result is 16 << 10 = 0x4000. The 64-bit type
    // keeps the product from overflowing with wide masks.
    const uint64_t max = mask >> shift;
    return static_cast<uint32_t>(((colour8 * max + 127) / 255) << shift);
}

uint32_t Pack(uint32_t argb, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return Field((argb >> 16) & 0xFF, r) | Field((argb >> 8) & 0xFF, g) | Field(argb & 0xFF, b) |
           Field(argb >> 24, a);
}

// Uncompressed rows, bottom-up unless topDown; `value` gives the word of pixel (x, y).
template <class Value>
void PutRows(std::vector<uint8_t>& out, int width, int height, int bitCount, bool topDown, Value value)
{
    const size_t rowBytes = RowBytes(width, bitCount);
    for (int r = 0; r < height; ++r) {
        // The callback gets y counted from the top in both orders; only the order of the rows in
        // the file changes.
        const int y = topDown ? r : height - 1 - r;
        // Starts at zero because the 1-bit and 4-bit cases OR their pixels in, and the padding
        // bytes are left as they are.
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            switch (bitCount) {
            case 1:
                // The leftmost pixel takes the highest bit; in the 4-bit case below, an even x
                // takes the high half of the byte.
                row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
                break;
            case 4:
                row[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4));
                break;
            case 8:
                row[x] = static_cast<uint8_t>(v);
                break;
            case 16:
                row[2 * x] = static_cast<uint8_t>(v);
                row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                break;
            case 24:
                for (int i = 0; i < 3; ++i)
                    row[3 * x + i] = static_cast<uint8_t>(v >> (8 * i));
                break;
            case 32:
                for (int i = 0; i < 4; ++i)
                    row[4 * x + i] = static_cast<uint8_t>(v >> (8 * i));
                break;
            default:
                throw std::invalid_argument("iconfactory: bit count");
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

void PutPalette(std::vector<uint8_t>& out, const std::vector<uint32_t>& palette, size_t entries, bool core)
{
    for (size_t i = 0; i < entries; ++i) {
        // Entries the caller did not supply become black, which lets a short palette fill a full
        // table.
        const uint32_t c = i < palette.size() ? palette[i] : 0;
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c >> 16));
        // Core bitmaps use 3-byte palette entries; the other headers use a fourth, reserved byte.
        if (!core)
            out.push_back(0);
    }
}

std::vector<uint8_t> EncodeRle(const BmpImage& im)
{
    const bool four = im.Compression == BI_RLE4;
    std::vector<uint8_t> out;
    for (int y = im.Height - 1; y >= 0; --y) {
        const uint32_t* row = im.Pixels.data() + static_cast<size_t>(y) * im.Width;
        int x = 0;
        while (x < im.Width) {
            int run = 1;
            while (x + run < im.Width && run < 255 && row[x + run] == row[x])
                ++run;
            if (run >= 2) {
                out.push_back(static_cast<uint8_t>(run));
                out.push_back(static_cast<uint8_t>(four ? (row[x] << 4 | row[x]) : row[x]));
                x += run;
                continue;
            }
            // Literals up to the next pair of equal pixels.
            int n = 1;
            while (x + n < im.Width && n < 255 && !(x + n + 1 < im.Width && row[x + n] == row[x + n + 1]))
                ++n;
            if (n < 3) {
                for (int i = 0; i < n; ++i) {
                    out.push_back(1);
                    out.push_back(static_cast<uint8_t>(four ? row[x + i] << 4 : row[x + i]));
                }
            } else {
                out.push_back(0);
                out.push_back(static_cast<uint8_t>(n));
                size_t bytes = 0;
                for (int i = 0; i < n; i += four ? 2 : 1, ++bytes) {
                    if (four)
                        out.push_back(
                            static_cast<uint8_t>(row[x + i] << 4 | (i + 1 < n ? row[x + i + 1] : 0)));
                    else
                        out.push_back(static_cast<uint8_t>(row[x + i]));
                }
                if (bytes % 2)
                    out.push_back(0);
            }
            x += n;
        }
        out.push_back(0);
        out.push_back(y == 0 ? 1 : 0);
    }
    return out;
}

} // namespace

IconEntry SolidEntry(int width, int height, int bitCount, uint32_t colour)
{
    IconEntry e;
    e.Width = width;
    e.Height = height;
    e.BitCount = bitCount;
    if (bitCount <= 8) {
        e.Palette = {0, colour};
        e.Pixels.assign(static_cast<size_t>(width) * height, 1);
    } else {
        e.Pixels.assign(static_cast<size_t>(width) * height, colour);
    }
    return e;
}

// The size given here goes only into the directory. pngBytes must not be empty, since
// BuildIconImage recognises a PNG entry by its bytes and would otherwise look for pixels.
IconEntry PngEntry(int width, int height, std::vector<uint8_t> pngBytes)
{
    IconEntry e;
    e.Width = width;
    e.Height = height;
    e.BitCount = 32;
    e.Png = std::move(pngBytes);
    return e;
}

std::vector<uint8_t> BuildIconImage(const IconEntry& e)
{
    if (!e.Png.empty())
        return e.Png;
    if (e.Pixels.size() != static_cast<size_t>(e.Width) * e.Height)
        throw std::invalid_argument("iconfactory: pixel count");
    std::vector<uint8_t> out;
    const size_t xorBytes = RowBytes(e.Width, e.BitCount) * e.Height;
    U32(out, 40);
    U32(out, static_cast<uint32_t>(e.Width));
    U32(out, static_cast<uint32_t>(e.Height * 2));
    U16(out, 1);
    U16(out, static_cast<uint32_t>(e.BitCount));
    U32(out, BI_RGB);
    U32(out, static_cast<uint32_t>(xorBytes + RowBytes(e.Width, 1) * e.Height));
    U32(out, 0);
    U32(out, 0);
    U32(out, 0); // colours used: the full table
    U32(out, 0);
    // The full table is written because the header's colour count of 0 promises 2^BitCount
    // entries.
    if (e.BitCount <= 8)
        PutPalette(out, e.Palette, size_t{1} << e.BitCount, false);
    const auto pixel = [&](int x, int y) {
        const uint32_t p = e.Pixels[static_cast<size_t>(y) * e.Width + x];
        // With BI_RGB, 16-bit pixels are 5-5-5, so opaque red 0xFFFF0000 becomes 0x7C00. Other
        // depths pass unchanged: PutRows drops the alpha byte at 24 bits and keeps it at 32.
        return e.BitCount == 16 ? Pack(p, 0x7C00, 0x03E0, 0x001F, 0) : p;
    };
    PutRows(out, e.Width, e.Height, e.BitCount, false, pixel);
    if (e.WriteMask) {
        PutRows(out, e.Width, e.Height, 1, false, [&](int x, int y) -> uint32_t {
            return e.Mask.empty() ? 0 : e.Mask[static_cast<size_t>(y) * e.Width + x];
        });
    }
    return out;
}

std::vector<uint8_t> BuildIco(const std::vector<IconEntry>& entries, uint16_t type)
{
    std::vector<std::vector<uint8_t>> images;
    for (const IconEntry& e : entries)
        images.push_back(BuildIconImage(e));
    std::vector<uint8_t> out;
    U16(out, 0);
    U16(out, type);
    U16(out, static_cast<uint32_t>(entries.size()));
    // Images follow the 6-byte header and all 16-byte directory entries, so with two entries the
    // first image is at 38.
    size_t offset = 6 + 16 * entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        const IconEntry& e = entries[i];
        // Any claim of 0 or more replaces the real value in the directory only; the image and its
        // recorded length and offset are unaffected.
        const int w = e.DirWidth >= 0 ? e.DirWidth : e.Width;
        const int h = e.DirHeight >= 0 ? e.DirHeight : e.Height;
        const int bits = e.DirBitCount >= 0 ? e.DirBitCount : e.BitCount;
        // The size has one byte, in which 0 stands for 256; larger sizes are written as 0 too.
        out.push_back(static_cast<uint8_t>(w >= 256 ? 0 : w));
        out.push_back(static_cast<uint8_t>(h >= 256 ? 0 : h));
        // 4 bits give 16 colours; from 8 bits up the count does not fit in a byte and is 0.
        out.push_back(static_cast<uint8_t>(bits < 8 ? 1 << bits : 0)); // colour count
        out.push_back(0);
        U16(out, 1); // planes
        U16(out, static_cast<uint32_t>(bits));
        U32(out, static_cast<uint32_t>(images[i].size()));
        U32(out, static_cast<uint32_t>(offset));
        offset += images[i].size();
    }
    for (const auto& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

std::vector<uint8_t> BuildBmp(const BmpImage& im)
{
    const bool core = im.HeaderSize == 12;
    const bool rle = im.Compression == BI_RLE8 || im.Compression == BI_RLE4;
    uint32_t r = im.RedMask, g = im.GreenMask, b = im.BlueMask;
    // Defaults apply only when all three masks are 0. A single zero mask is kept, and Pack then
    // leaves that channel out.
    if (r == 0 && g == 0 && b == 0) {
        if (im.Compression == BI_BITFIELDS && im.BitCount == 16) {
            r = 0xF800, g = 0x07E0, b = 0x001F;
        } else if (im.BitCount == 16) {
            r = 0x7C00, g = 0x03E0, b = 0x001F;
        } else {
            r = 0xFF0000, g = 0xFF00, b = 0xFF;
        }
    }
    // A plain 32-bit pixel keeps whatever alpha byte the caller gave, to show it is ignored.
    const uint32_t a = im.Compression == BI_BITFIELDS ? im.AlphaMask : (im.BitCount == 32 ? 0xFF000000u : 0);

    std::vector<uint8_t> bits = im.RawBits;
    // RawBits bypasses both encoders, so the pixel data can disagree with the rest of the
    // description.
    if (bits.empty() && rle) {
        bits = EncodeRle(im);
    } else if (bits.empty()) {
        PutRows(bits, im.Width, im.Height, im.BitCount, im.TopDown, [&](int x, int y) {
            const uint32_t p = im.Pixels[static_cast<size_t>(y) * im.Width + x];
            return im.BitCount <= 8 ? p : im.BitCount == 24 ? p & 0xFFFFFF : Pack(p, r, g, b, a);
        });
    }

    std::vector<uint8_t> header;
    U32(header, im.HeaderSize);
    // A negative height is how the longer headers mark rows stored from the top.
    const int height = im.TopDown ? -im.Height : im.Height;
    if (core) {
        U16(header, static_cast<uint32_t>(im.Width));
        U16(header, static_cast<uint32_t>(im.Height));
        U16(header, 1);
        U16(header, static_cast<uint32_t>(im.BitCount));
    } else {
        U32(header, static_cast<uint32_t>(im.Width));
        U32(header, static_cast<uint32_t>(height));
        U16(header, 1);
        U16(header, static_cast<uint32_t>(im.BitCount));
        U32(header, im.Compression);
        U32(header, static_cast<uint32_t>(bits.size()));
        U32(header, 2835); // 72 dpi
        U32(header, 2835);
        const size_t full = im.BitCount <= 8 ? size_t{1} << im.BitCount : 0;
        // Only a short table is declared: 5 entries at 4 bits write 5, while 16 or more write 0,
        // meaning the full table.
        U32(header, im.Palette.size() < full ? static_cast<uint32_t>(im.Palette.size()) : 0);
        U32(header, 0);
        // A 40-byte header has no room for masks, so they follow it as 12 extra bytes. Longer
        // headers hold them inside their declared size, with zeros when bit fields are not in use.
        if (im.HeaderSize == 40 && im.Compression == BI_BITFIELDS) {
            U32(header, r);
            U32(header, g);
            U32(header, b);
        } else if (im.HeaderSize > 40) {
            U32(header, im.Compression == BI_BITFIELDS ? r : 0);
            U32(header, im.Compression == BI_BITFIELDS ? g : 0);
            U32(header, im.Compression == BI_BITFIELDS ? b : 0);
            U32(header, im.Compression == BI_BITFIELDS ? im.AlphaMask : 0);
            header.resize(im.HeaderSize, 0); // colour space, end points, gamma, intent, profile
        }
    }
    if (im.BitCount <= 8) {
        // Extra palette entries are cut off, but a short table is not filled up, unlike in an
        // icon.
        const size_t full = size_t{1} << im.BitCount;
        PutPalette(header, im.Palette, std::min(full, im.Palette.size()), core);
    }

    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    U32(out, static_cast<uint32_t>(14 + header.size() + bits.size()));
    U32(out, 0);
    // The pixel offset counts the masks and palette gathered in header: a 40-byte header with two
    // colours gives 14 + 40 + 8 = 62.
    U32(out, static_cast<uint32_t>(14 + header.size()));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

} // namespace iconfactory
