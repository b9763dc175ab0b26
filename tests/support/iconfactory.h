#pragma once
// Builds icon (.ico) and bitmap (.bmp) file bytes in code, for tests, seed corpora and
// benchmarks. Standard library only: a PNG entry takes its PNG bytes from the caller.
//
// Colours are 0xAARRGGBB words, as in the codecs' pixel buffers; pixels are listed top row
// first whatever order the file stores them in.
#include <cstdint>
#include <vector>

namespace iconfactory {

struct IconEntry {
    int Width = 32;
    int Height = 32;
    int BitCount = 4;              // 1, 4, 8, 16, 24 or 32
    std::vector<uint32_t> Palette; // up to 8 bits: written in full (2^BitCount entries, black after)
    std::vector<uint32_t> Pixels;  // Width * Height palette indices (up to 8 bits) or colours
    std::vector<uint8_t> Mask;     // Width * Height, 1 where the AND bit is set; empty: all 0
    bool WriteMask = true;         // false leaves the AND mask out
    std::vector<uint8_t> Png;      // non-empty: the entry's image is these bytes
    // What the directory entry claims; -1 writes the truth (256 as 0). BitCount 0 for PNG.
    int DirWidth = -1;
    int DirHeight = -1;
    int DirBitCount = -1;
};

// An entry of one colour all over (index 1 of a two-colour palette up to 8 bits), no mask set.
IconEntry SolidEntry(int width, int height, int bitCount, uint32_t colour);

// A PNG entry of the given size; the directory says 32 bits.
IconEntry PngEntry(int width, int height, std::vector<uint8_t> pngBytes);

// The entry's image as stored in the file: BITMAPINFOHEADER (height doubled), colour table, XOR
// bits, AND bits; or the PNG bytes.
std::vector<uint8_t> BuildIconImage(const IconEntry& entry);

// A whole icon file; type 1 is an icon, 2 a cursor.
std::vector<uint8_t> BuildIco(const std::vector<IconEntry>& entries, uint16_t type = 1);

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;

struct BmpImage {
    int Width = 0;
    int Height = 0;
    int BitCount = 24; // 1, 4, 8, 16, 24 or 32
    uint32_t Compression = BI_RGB;
    uint32_t HeaderSize = 40; // 12 core, 40 info, 108 V4, 124 V5
    bool TopDown = false;
    // Up to 8 bits. A table shorter than 2^BitCount is declared by biClrUsed, or for a core
    // header only by where the pixel data begins.
    std::vector<uint32_t> Palette;
    std::vector<uint32_t> Pixels; // Width * Height palette indices or colours
    // Bit fields (BI_BITFIELDS): 0 for all three gives 5-6-5 at 16 bits, 8-8-8 at 32.
    uint32_t RedMask = 0;
    uint32_t GreenMask = 0;
    uint32_t BlueMask = 0;
    uint32_t AlphaMask = 0;       // V4 and V5 only
    std::vector<uint8_t> RawBits; // non-empty: written as the pixel data instead of Pixels
};

// A whole bitmap file. BI_RLE8/BI_RLE4 pixels are run-length encoded (runs, absolute runs,
// end of line, end of bitmap).
std::vector<uint8_t> BuildBmp(const BmpImage& image);

} // namespace iconfactory
