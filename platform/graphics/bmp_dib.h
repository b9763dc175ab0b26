#pragma once
// Device-independent bitmap parsing shared by the BMP and ICO readers. Private to the codecs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "platform/graphics/codecs.h"

namespace dib {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;

// Limits on what a header may claim, so that no allocation follows an unchecked field.
constexpr int64_t MaxSide = 32768;
constexpr int64_t MaxPixels = 64ll * 1024 * 1024;
constexpr int64_t MaxRlePixels = 16ll * 1024 * 1024;

[[noreturn]] void Fail(const char* message);

inline uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t ReadI32(const uint8_t* p)
{
    return static_cast<int32_t>(ReadU32(p));
}

struct BitField {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0; // Mask >> Shift
};

struct Header {
    uint32_t HeaderSize = 0;
    int Width = 0;
    int Height = 0; // always positive; TopDown says the row order
    bool TopDown = false;
    int BitCount = 0;
    uint32_t Compression = BI_RGB;
    uint32_t SizeImage = 0;
    uint32_t ColorsUsed = 0;
    BitField Red, Green, Blue, Alpha; // for 16 and 32 bits
    bool KeepAlpha = false;           // take the alpha channel from the pixels
    std::vector<uint32_t> Palette;    // 0xFFRRGGBB, for up to 8 bits
    size_t HeaderEnd = 0;             // offset just past the header and its bit-field masks
    size_t RowBytes() const { return ((static_cast<size_t>(Width) * BitCount + 31) / 32) * 4; }
};

// Reads the info header at data[0..size) (BITMAPCOREHEADER, BITMAPINFOHEADER, V4 or V5), checks
// it and sets the bit fields. halfHeight: an icon's header counts the XOR image and the mask.
// The colour table is not read here.
Header ParseHeader(const uint8_t* data, size_t size, bool halfHeight);

// Reads up to `entries` colour table entries from table[0..size); fewer when the table is cut
// short. Entries are 3 bytes for a core header, else 4.
void ReadPalette(Header& h, const uint8_t* table, size_t size, size_t entries);

// Number of colour table entries the header declares (0 above 8 bits).
size_t DeclaredPaletteEntries(const Header& h);

// Decodes one stored row of uncompressed or bit-field pixels (RowBytes() bytes) into Width words.
void DecodeRow(const Header& h, const uint8_t* src, uint32_t* dst);

// Decodes uncompressed or bit-field pixels; bits must hold RowBytes() * Height bytes (checked).
void DecodePixels(const Header& h, const uint8_t* bits, size_t size, uint32_t* out);

// Decodes a run-length-compressed image from bits[0..size) into out (pre-filled by the caller).
void DecodeRle(const Header& h, const uint8_t* bits, size_t size, uint32_t* out);

} // namespace dib
