#pragma once
// A PNG image of the plain kind nearly every icon holds (not interlaced, its chunks in the usual
// order, nothing damaged, its image data within a few megabytes), inflated in one call and
// unfiltered a row at a time into the words the decoders want. Anything else is left to libpng,
// which gives such an image the same pixels, or the same failure, at several times the cost.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include "platform/graphics/byte_reader.h"

namespace pngrows {

// The words that bytes R, G, B, A make in memory.
static_assert(std::endian::native == std::endian::little, "pixel words are little-endian ARGB32");
inline uint32_t Word(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return (a << 24) | (b << 16) | (g << 8) | r;
}

// A 16-bit sample of a row or a chunk, most significant byte first.
inline uint32_t Sample16(const uint8_t* p)
{
    bytes::U16BE v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A 16-bit sample (big-endian at p) to 8 bits as the 32-bit conversion of Qt's 16-bit formats
// rounds, which the pixels of PNG entries have always followed: nearest, halves up.
inline uint32_t To8(const uint8_t* p)
{
    const uint32_t v = Sample16(p);
    return (v + 128 - ((v + 128) >> 8)) >> 8;
}

// The colour types an image header names: 1 in them marks a palette, 2 colour, 4 alpha.
enum ColorType : uint8_t { ctGrey = 0, ctRgb = 2, ctPalette = 3, ctGreyAlpha = 4, ctRgba = 6 };

// The filter byte each row of the image data begins with.
enum FilterType : uint8_t { ftNone, ftSub, ftUp, ftAverage, ftPaeth };

// The largest image data (filter bytes included) inflated whole; beyond it libpng streams the
// rows, so that a large image never costs its full size.
inline constexpr size_t MaxWholeBytes = size_t{4} << 20;

class WholeImage {
public:
    // nullptr where the data is not such an image; nothing has been allocated for it then
    // beyond the header's figures.
    static std::unique_ptr<WholeImage> Open(const uint8_t* data, size_t size);
    ~WholeImage();
    WholeImage(const WholeImage&) = delete;
    WholeImage& operator=(const WholeImage&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Row y in the words pngrows::Rows gives, valid until the next call; y is never below the
    // row asked for before. Rows passed over are unfiltered and dropped.
    const uint32_t* Row(int y);

private:
    WholeImage() = default;
    void Convert(const uint8_t* raw, uint32_t* out) const;

    int width_ = 0;
    int height_ = 0;
    int depth_ = 8;
    ColorType colorType_ = ctRgba;
    int bpp_ = 4; // bytes a pixel in the filter's sense: at least 1
    size_t rowBytes_ = 0;
    int next_ = 0;
    std::unique_ptr<uint8_t[]> filtered_; // every row's filter byte and bytes, as inflated
    // The row just unfiltered and the one before it, in the file's format.
    std::vector<uint32_t> cur_, prev_;
    std::vector<uint32_t> row_;     // the row as words, where the file's format is not already that
    bool hasKey_ = false;           // a tRNS colour for a grey or RGB image
    uint16_t key_[3] = {0, 0, 0};   // grey, or red, green, blue
    std::vector<uint32_t> palette_; // a palette image's 256 words, alpha included
};

} // namespace pngrows
