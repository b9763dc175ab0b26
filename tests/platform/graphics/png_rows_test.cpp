// PNG entries are decoded by libpng a row at a time; their pixels must stay what Qt's PNG reader
// and its 32-bit conversion gave them, in every format a PNG file can take. Qt's reader is kept
// here as the oracle.
#include <gtest/gtest.h>

#include <QImage>
#include <png.h>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "support/hostilefiles.h"
#include "support/iconfactory.h"

namespace {

struct PngSpec {
    const char* Name;
    int ColorType;
    int Depth;
    bool Trns = false;
    bool Interlaced = false;
};

void Append(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void Flush(png_structp) {}

uint32_t Hash(uint32_t i)
{
    i ^= i >> 15;
    i *= 0x2C1B3C6Du;
    i ^= i >> 12;
    i *= 0x297A2D39u;
    return i ^ (i >> 15);
}

// A PNG file of the given format whose samples vary from pixel to pixel and channel to channel;
// with Trns, the transparent colour (or, for a palette, the partial alpha table) is one the
// image uses often.
std::vector<uint8_t> MakePng(const PngSpec& s, int w, int h, uint32_t seed = 0,
                             const std::vector<uint16_t>* samples = nullptr)
{
    const int channels = s.ColorType == PNG_COLOR_TYPE_RGB          ? 3
                         : s.ColorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : s.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                    : 1;
    const uint32_t maxSample = (1u << s.Depth) - 1;
    const int paletteSize = s.ColorType == PNG_COLOR_TYPE_PALETTE ? std::min(1 << s.Depth, 200) : 0;
    const size_t rowBytes = (static_cast<size_t>(w) * channels * s.Depth + 7) / 8;
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h), std::vector<uint8_t>(rowBytes, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const size_t i = (static_cast<size_t>(y) * w + x) * channels + c;
                uint32_t v =
                    samples ? (*samples)[i % samples->size()] : Hash(static_cast<uint32_t>(i) + seed);
                v = paletteSize ? v % paletteSize : v & maxSample;
                // Every fifth pixel takes the transparent colour of tRNS (sample 1 in every channel).
                if (s.Trns && !paletteSize && (x + y) % 5 == 0)
                    v = 1;
                uint8_t* row = rows[static_cast<size_t>(y)].data();
                if (s.Depth == 16) {
                    row[2 * i - 2 * (static_cast<size_t>(y) * w * channels)] = static_cast<uint8_t>(v >> 8);
                    row[2 * i - 2 * (static_cast<size_t>(y) * w * channels) + 1] = static_cast<uint8_t>(v);
                } else {
                    const size_t bit = (i - static_cast<size_t>(y) * w * channels) * s.Depth;
                    row[bit / 8] |= static_cast<uint8_t>(v << (8 - s.Depth - bit % 8));
                }
            }

    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), s.Depth, s.ColorType,
                 s.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette(static_cast<size_t>(paletteSize));
    std::vector<png_byte> alphas;
    for (int i = 0; i < paletteSize; ++i) {
        const uint32_t v = Hash(static_cast<uint32_t>(i) + 7777);
        palette[static_cast<size_t>(i)] = {static_cast<png_byte>(v), static_cast<png_byte>(v >> 8),
                                           static_cast<png_byte>(v >> 16)};
    }
    if (paletteSize) {
        png_set_PLTE(png, info, palette.data(), paletteSize);
        if (s.Trns) {
            for (int i = 0; i < paletteSize / 2 + 1; ++i)
                alphas.push_back(static_cast<png_byte>(Hash(static_cast<uint32_t>(i) + 99)));
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        }
    } else if (s.Trns) {
        png_color_16 key{};
        key.gray = key.red = key.green = key.blue = 1;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    png_set_interlace_handling(png);
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// What Qt's reader made of a PNG file: its pixels as 32-bit straight-alpha words.
std::vector<uint32_t> QtPixels(const std::vector<uint8_t>& png, int w, int h)
{
    QImage image;
    EXPECT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
    image = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y) * w + x] = image.pixel(x, y);
    return px;
}

TIconImage DecodeEntry(const std::vector<uint8_t>& png, int w, int h)
{
    const std::vector<uint8_t> file = iconfactory::BuildIco({iconfactory::PngEntry(w, h, png)});
    return DecodeIco(file.data(), file.size());
}

const PngSpec Formats[] = {
    {"grey 1", PNG_COLOR_TYPE_GRAY, 1},
    {"grey 2", PNG_COLOR_TYPE_GRAY, 2},
    {"grey 4", PNG_COLOR_TYPE_GRAY, 4},
    {"grey 8", PNG_COLOR_TYPE_GRAY, 8},
    {"grey 16", PNG_COLOR_TYPE_GRAY, 16},
    {"grey 2 tRNS", PNG_COLOR_TYPE_GRAY, 2, true},
    {"grey 8 tRNS", PNG_COLOR_TYPE_GRAY, 8, true},
    {"grey 16 tRNS", PNG_COLOR_TYPE_GRAY, 16, true},
    {"grey+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
    {"RGB 8", PNG_COLOR_TYPE_RGB, 8},
    {"RGB 16", PNG_COLOR_TYPE_RGB, 16},
    {"RGB 8 tRNS", PNG_COLOR_TYPE_RGB, 8, true},
    {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
    {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
    {"palette 1", PNG_COLOR_TYPE_PALETTE, 1},
    {"palette 4", PNG_COLOR_TYPE_PALETTE, 4},
    {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},
    {"palette 2 tRNS", PNG_COLOR_TYPE_PALETTE, 2, true},
    {"palette 8 tRNS", PNG_COLOR_TYPE_PALETTE, 8, true},
    {"interlaced grey 4", PNG_COLOR_TYPE_GRAY, 4, false, true},
    {"interlaced grey 16 tRNS", PNG_COLOR_TYPE_GRAY, 16, true, true},
    {"interlaced RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true},
    {"interlaced RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, true},
    {"interlaced palette 8 tRNS", PNG_COLOR_TYPE_PALETTE, 8, true, true},
};

// At 32 x 32 an entry is copied, so its pixels are the reader's own.
TEST(PngRows, PixelsAreQtsInEveryFormat)
{
    constexpr int N = TIconImage::Size;
    for (const PngSpec& s : Formats) {
        const std::vector<uint8_t> png = MakePng(s, N, N);
        const TIconImage icon = DecodeEntry(png, N, N);
        EXPECT_EQ(icon.Image, QtPixels(png, N, N)) << s.Name;
        const TIconImage picture = DecodePngAsIcon(png.data(), png.size());
        EXPECT_EQ(picture.Image, icon.Image) << s.Name;
    }
}

// A larger entry, shrunk while its rows are read (or, interlaced, from the whole image), gives
// what the same pixels give as a 32-bit entry; uneven sizes weigh partly covered rows twice.
TEST(PngRows, ShrinksAsTheSamePixelsIn32Bits)
{
    for (const PngSpec& s : Formats)
        for (const auto& [w, h] : {std::pair{77, 45}, std::pair{128, 64}}) {
            const std::vector<uint8_t> png = MakePng(s, w, h, 12345);
            const TIconImage shrunk = DecodeEntry(png, w, h);
            const TIconImage expected = DecodeEntry(hostile::BuildPng(w, h, QtPixels(png, w, h)), w, h);
            EXPECT_EQ(shrunk.Image, expected.Image) << s.Name << " " << w << " x " << h;
            EXPECT_EQ(shrunk.Mask, expected.Mask) << s.Name << " " << w << " x " << h;
        }
}

// Every 16-bit sample value comes down to 8 bits as Qt's conversion rounds it, in colour, grey
// and alpha alike.
TEST(PngRows, SixteenBitSamplesRoundAsQtsInFull)
{
    constexpr int N = TIconImage::Size;
    for (const PngSpec s :
         {PngSpec{"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16}, PngSpec{"grey 16", PNG_COLOR_TYPE_GRAY, 16}}) {
        const int channels = s.ColorType == PNG_COLOR_TYPE_GRAY ? 1 : 4;
        const int perImage = N * N * channels;
        for (int first = 0; first < 65536; first += perImage) {
            std::vector<uint16_t> samples(static_cast<size_t>(perImage));
            for (int i = 0; i < perImage; ++i)
                samples[static_cast<size_t>(i)] = static_cast<uint16_t>(first + i);
            const std::vector<uint8_t> png = MakePng(s, N, N, 0, &samples);
            ASSERT_EQ(DecodeEntry(png, N, N).Image, QtPixels(png, N, N)) << s.Name << " from " << first;
        }
    }
}

// Qt's reader garbled 16-bit colour images with a tRNS colour (it read their rows at the
// wrong width); they now come out as the file says: the key colour transparent, the rest opaque.
TEST(PngRows, SixteenBitColourKeyIsTransparent)
{
    constexpr int N = TIconImage::Size;
    const PngSpec s{"RGB 16 tRNS", PNG_COLOR_TYPE_RGB, 16, true};
    const std::vector<uint16_t> samples = {0xFFFF, 0x0000, 0x8080, 0x1234, 0x5678, 0x9ABC};
    const TIconImage icon = DecodeEntry(MakePng(s, N, N, 0, &samples), N, N);
    // Samples run through the list channel by channel, and every fifth pixel is the key.
    const uint32_t colours[2] = {0xFFFF0080u, 0xFF12569Au};
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const uint32_t expected = (x + y) % 5 == 0 ? 0x00000000u : colours[(y * N + x) % 2];
            ASSERT_EQ(icon.Image[static_cast<size_t>(y) * N + x], expected) << x << ", " << y;
        }
}

} // namespace
