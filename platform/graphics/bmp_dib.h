#pragma once
// Device-independent bitmap parsing shared by the BMP and ICO readers. Private to the codecs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "platform/graphics/byte_reader.h"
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

// The struct at the cursor, which moves past it; `whenShort` is the error where it does not fit.
template <bytes::FileStruct T> T Read(bytes::TReader& in, const char* whenShort)
{
    const std::optional<T> value = in.Read<T>();
    if (!value)
        Fail(whenShort);
    return *value;
}

// Pixel words of a row whose length was checked as a whole.
inline uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint8_t BmpSignature[2] = {'B', 'M'};

// The headers as they lie in the file, all fields little-endian.
struct FileHeader {
    uint8_t Type[2]; // "BM"
    bytes::U32LE FileSize;
    bytes::U16LE Reserved1;
    bytes::U16LE Reserved2;
    bytes::U32LE BitsOffset; // from the start of the file
};
static_assert(sizeof(FileHeader) == 14);

// BITMAPCOREHEADER
struct CoreHeader {
    bytes::U32LE Size;
    bytes::U16LE Width;
    bytes::U16LE Height;
    bytes::U16LE Planes;
    bytes::U16LE BitCount;
};
static_assert(sizeof(CoreHeader) == 12);

// BITMAPINFOHEADER
struct InfoHeader {
    bytes::U32LE Size;
    bytes::I32LE Width;
    bytes::I32LE Height; // negative for rows stored top row first
    bytes::U16LE Planes;
    bytes::U16LE BitCount;
    bytes::U32LE Compression;
    bytes::U32LE SizeImage;
    bytes::I32LE XPelsPerMeter;
    bytes::I32LE YPelsPerMeter;
    bytes::U32LE ColorsUsed;
    bytes::U32LE ColorsImportant;
};
static_assert(sizeof(InfoHeader) == 40);

// The bit-field masks: after an info header where its compression says bit fields, inside the
// larger headers.
struct RgbMasks {
    bytes::U32LE Red;
    bytes::U32LE Green;
    bytes::U32LE Blue;
};
static_assert(sizeof(RgbMasks) == 12);

// BITMAPV4HEADER
struct V4Header {
    InfoHeader Info;
    RgbMasks Masks;
    bytes::U32LE AlphaMask;
    bytes::U32LE ColorSpaceType;
    uint8_t Endpoints[36];
    bytes::U32LE Gamma[3];
};
static_assert(sizeof(V4Header) == 108);

// BITMAPV5HEADER
struct V5Header {
    V4Header V4;
    bytes::U32LE Intent;
    bytes::U32LE ProfileData;
    bytes::U32LE ProfileSize;
    bytes::U32LE Reserved;
};
static_assert(sizeof(V5Header) == 124);

// Colour table entries: RGBTRIPLE after a core header, RGBQUAD after the others.
struct RgbTriple {
    uint8_t Blue;
    uint8_t Green;
    uint8_t Red;
};
static_assert(sizeof(RgbTriple) == 3);
struct RgbQuad {
    uint8_t Blue;
    uint8_t Green;
    uint8_t Red;
    uint8_t Reserved;
};
static_assert(sizeof(RgbQuad) == 4);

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
    size_t HeaderEnd = 0;             // offset just past the header and its bit-field masks, from its start
    size_t RowBytes() const
    {
        return ((static_cast<size_t>(Width) * static_cast<size_t>(BitCount) + 31) / 32) * 4;
    }
};

// Reads the info header at the cursor (BITMAPCOREHEADER, BITMAPINFOHEADER, V4 or V5; `in` holds
// it and whatever follows), checks it and sets the bit fields. halfHeight: an icon's header
// counts the XOR image and the mask. The colour table is not read here.
Header ParseHeader(bytes::TReader in, bool halfHeight);

// Reads up to `entries` colour table entries from `table`; fewer when the table is cut short.
// Entries are 3 bytes for a core header, else 4.
void ReadPalette(Header& h, bytes::TReader table, size_t entries);

// Number of colour table entries the header declares (0 above 8 bits).
size_t DeclaredPaletteEntries(const Header& h);

// Decodes one stored row of uncompressed or bit-field pixels (RowBytes() bytes) into Width words.
void DecodeRow(const Header& h, const uint8_t* src, uint32_t* dst);

// Decodes uncompressed or bit-field pixels; bits must hold RowBytes() * Height bytes (checked).
void DecodePixels(const Header& h, bytes::TReader bits, uint32_t* out);

// Decodes a run-length-compressed image into out (pre-filled by the caller).
void DecodeRle(const Header& h, bytes::TReader bits, uint32_t* out);

} // namespace dib
