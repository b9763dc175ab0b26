#pragma once
// A PNG image read a row at a time, for the decoders that keep only a 32 x 32 result: a plain
// image of up to a few megabytes is inflated whole (pngrows::WholeImage), anything else is
// streamed through libpng, and a large image is never held whole unless it is interlaced.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pngrows {

struct State;
class WholeImage;

// The fastest reader that takes the image, or libpng in any case (it reads every image the
// other takes, to the same pixels).
enum class Reader { Fastest, Libpng };

class Rows {
public:
    // Reads the header; raises EInvalidGraphic for anything that is not a PNG image within the
    // decoders' limits. data must outlive the object.
    Rows(const uint8_t* data, size_t size, Reader reader = Reader::Fastest);
    ~Rows();
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Row y as bytes R, G, B, A a pixel (straight alpha), that is the words 0xAABBGGRR: red and
    // blue the other way round from the program's pixels, which the caller
    // swaps once in its result rather than in every source pixel. Valid until the next call. Rows are asked
    // for in ascending order (the same row again is free); rows passed over are decoded and
    // dropped. Raises EInvalidGraphic where the data is broken.
    const uint32_t* Row(int y);

private:
    void Convert(const uint8_t* raw, uint32_t* out) const;
    const uint32_t* Finish(int y);

    std::unique_ptr<WholeImage> plain_; // where it reads the image; else libpng
    std::unique_ptr<State> st_;
    int width_ = 0;
    int height_ = 0;
    int next_ = 0; // the next row the decoder gives
    int rowAt_ = -1;
    const uint32_t* at_ = nullptr; // row rowAt_
    std::vector<uint32_t> row_;
    std::vector<uint8_t> raw_;   // one row in the decoder's format, where it is not row_ itself
    std::vector<uint8_t> whole_; // an interlaced image, in the decoder's format
};

} // namespace pngrows
