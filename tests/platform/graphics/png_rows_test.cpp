// PNG entries are decoded by libpng a row at a time; their pixels must stay what Qt's PNG reader
// and its 32-bit conversion gave them, in every format a PNG file can take. Qt's reader is kept
// here as the oracle.
#include <gtest/gtest.h>

#include <QImage>
#include <png.h>
#include <zlib.h>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/graphics/png_rows.h"
#include "platform/graphics/png_whole.h"
#include "support/hostilefiles.h"
#include "support/iconfactory.h"

namespace {

struct PngSpec {
    const char* Name;
    int ColorType;
    int Depth;
    bool Trns = false;
    bool Interlaced = false;
    int Filters = 0; // the writer's own choice where 0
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
    if (s.Filters)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, s.Filters);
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

// Plain images are inflated whole and unfiltered by our own code; libpng, which reads every
// image, is its oracle: the same rows, or the same failure, for any input.

// What a reader makes of a PNG file: every row, or nothing where it raises EInvalidGraphic.
struct Outcome {
    bool Read = false;
    std::vector<uint32_t> Pixels;
    bool operator==(const Outcome&) const = default;
};

Outcome ReadRows(const std::vector<uint8_t>& png, pngrows::Reader reader)
{
    Outcome o;
    try {
        pngrows::Rows rows(png.data(), png.size(), reader);
        for (int y = 0; y < rows.Height(); ++y) {
            const uint32_t* row = rows.Row(y);
            o.Pixels.insert(o.Pixels.end(), row, row + rows.Width());
        }
        o.Read = true;
    } catch (const EInvalidGraphic&) {
        o.Pixels.clear();
    }
    return o;
}

bool TakenWhole(const std::vector<uint8_t>& png)
{
    return pngrows::WholeImage::Open(png.data(), png.size()) != nullptr;
}

TEST(PngWhole, EveryFormatFilterAndSizeReadsAsLibpng)
{
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                           PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    for (PngSpec s : Formats)
        for (const int f : filters)
            for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 6}, std::pair{6, 1}, std::pair{3, 5},
                                       std::pair{17, 9}, std::pair{70, 4}}) {
                s.Filters = f;
                const std::vector<uint8_t> png = MakePng(s, w, h, static_cast<uint32_t>(w * 31 + f));
                const std::string what = std::string(s.Name) + " filters " + std::to_string(f) + " at " +
                                         std::to_string(w) + " x " + std::to_string(h);
                // Interlaced images are left to libpng, and read as the same image not interlaced.
                EXPECT_EQ(TakenWhole(png), !s.Interlaced) << what;
                const Outcome fast = ReadRows(png, pngrows::Reader::Fastest);
                EXPECT_TRUE(fast.Read) << what;
                EXPECT_EQ(fast, ReadRows(png, pngrows::Reader::Libpng)) << what;
                if (s.Interlaced) {
                    PngSpec plain = s;
                    plain.Interlaced = false;
                    EXPECT_EQ(fast, ReadRows(MakePng(plain, w, h, static_cast<uint32_t>(w * 31 + f)),
                                             pngrows::Reader::Libpng))
                        << what;
                }
            }
}

std::vector<uint8_t> Be32(uint32_t v)
{
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

std::vector<uint8_t> Ihdr(uint32_t w, uint32_t h, int depth, int type, int compression = 0, int filter = 0,
                          int interlace = 0)
{
    std::vector<uint8_t> d = Be32(w);
    const std::vector<uint8_t> hb = Be32(h);
    d.insert(d.end(), hb.begin(), hb.end());
    for (const int v : {depth, type, compression, filter, interlace})
        d.push_back(static_cast<uint8_t>(v));
    return hostile::PngChunk("IHDR", d);
}

std::vector<uint8_t> Assemble(const std::vector<std::vector<uint8_t>>& chunks)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const auto& c : chunks)
        png.insert(png.end(), c.begin(), c.end());
    return png;
}

// A zlib stream of raw with the given window (2^windowBits bytes).
std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw, int windowBits = 15)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, raw.size()));
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Rows of rowBytes varied bytes, each behind a filter byte that runs through the five.
std::vector<uint8_t> Scanlines(size_t rowBytes, int h, uint32_t seed = 0)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(static_cast<uint8_t>(y % 5));
        for (size_t i = 0; i < rowBytes; ++i)
            raw.push_back(static_cast<uint8_t>(Hash(static_cast<uint32_t>(y * 1000 + i) + seed)));
    }
    return raw;
}

std::vector<uint8_t> Idat(const std::vector<uint8_t>& z)
{
    return hostile::PngChunk("IDAT", z);
}

std::vector<uint8_t> Iend()
{
    return hostile::PngChunk("IEND", {});
}

std::vector<uint8_t> Plte(int entries)
{
    std::vector<uint8_t> d;
    for (int i = 0; i < 3 * entries; ++i)
        d.push_back(static_cast<uint8_t>(Hash(static_cast<uint32_t>(i) + 5)));
    return hostile::PngChunk("PLTE", d);
}

std::vector<uint8_t> Trns(const std::vector<uint8_t>& d)
{
    return hostile::PngChunk("tRNS", d);
}

// Damages the chunk at offset at (its CRC is then wrong).
std::vector<uint8_t> Flipped(std::vector<uint8_t> chunk, size_t at)
{
    chunk[at] ^= 0x10;
    return chunk;
}

TEST(PngWhole, UnusualAndDamagedImagesReadAsLibpngReadsThem)
{
    constexpr int W = 9, H = 6;
    const std::vector<uint8_t> rgbaRaw = Scanlines(4 * W, H);
    const std::vector<uint8_t> rgbaZ = Zlib(rgbaRaw);
    const std::vector<uint8_t> rgba = Ihdr(W, H, 8, 6);
    std::vector<uint8_t> shortRaw = rgbaRaw, longRaw = rgbaRaw, badFilter = rgbaRaw;
    shortRaw.pop_back();
    longRaw.push_back(0);
    badFilter[2 * (4 * W + 1)] = 5;
    std::vector<uint8_t> trailing = rgbaZ, noAdler = rgbaZ, badAdler = rgbaZ, dictionary = rgbaZ;
    trailing.insert(trailing.end(), {1, 2, 3});
    noAdler.resize(noAdler.size() - 4);
    badAdler.back() ^= 1;
    dictionary[1] = static_cast<uint8_t>(dictionary[1] | 0x20);
    dictionary[1] = static_cast<uint8_t>(dictionary[1] - ((dictionary[0] * 256 + dictionary[1]) % 31));
    std::vector<std::vector<uint8_t>> pieces = {rgba, Idat({})};
    for (size_t i = 0; i < rgbaZ.size(); i += 7) {
        pieces.push_back(Idat(
            std::vector<uint8_t>(rgbaZ.begin() + static_cast<ptrdiff_t>(i),
                                 rgbaZ.begin() + static_cast<ptrdiff_t>(std::min(i + 7, rgbaZ.size())))));
        pieces.push_back(hostile::PngChunk("tEXt", {'k', 0, 'v'}));
    }
    pieces.push_back(Iend());
    // The same stream behind empty stored blocks: an image data chunk of several times the
    // image's size.
    std::vector<uint8_t> padded(rgbaZ.begin(), rgbaZ.begin() + 2);
    for (int i = 0; i < 150; ++i)
        padded.insert(padded.end(), {0, 0, 0, 0xFF, 0xFF});
    padded.insert(padded.end(), rgbaZ.begin() + 2, rgbaZ.end());
    const size_t half = rgbaZ.size() / 2;
    const std::vector<uint8_t> firstHalf(rgbaZ.begin(), rgbaZ.begin() + static_cast<ptrdiff_t>(half));
    const std::vector<uint8_t> secondHalf(rgbaZ.begin() + static_cast<ptrdiff_t>(half), rgbaZ.end());

    // Four rows of 257 bytes twice over, compressed with the full window and then declared as
    // compressed with 512 bytes.
    std::vector<uint8_t> twice = Scanlines(4 * 64, 4);
    twice.insert(twice.end(), twice.begin(), twice.end());
    std::vector<uint8_t> narrowed = Zlib(twice);
    narrowed[0] = 0x18;
    narrowed[1] =
        static_cast<uint8_t>((narrowed[1] & 0xC0) + (31 - (0x18 * 256 + (narrowed[1] & 0xC0)) % 31) % 31);
    // libpng refuses it, and so must the fast reader.
    EXPECT_FALSE(
        ReadRows(Assemble({Ihdr(64, 8, 8, 6), Idat(narrowed), Iend()}), pngrows::Reader::Libpng).Read);

    struct Case {
        const char* Name;
        std::vector<uint8_t> Png;
        bool Whole; // read by the fast reader, not passed on to libpng
    };
    const Case cases[] = {
        {"RGBA, every filter", Assemble({rgba, Idat(rgbaZ), Iend()}), true},
        {"RGB, every filter", Assemble({Ihdr(W, H, 8, 2), Idat(Zlib(Scanlines(3 * W, H))), Iend()}), true},
        {"RGB with a colour key",
         Assemble({Ihdr(2, 2, 8, 2), Trns({0, 7, 0, 8, 0, 9}),
                   Idat(Zlib({0, 7, 8, 9, 1, 2, 3, 1, 0, 0, 0, 7, 8, 9})), Iend()}),
         true},
        {"grey 1, odd width", Assemble({Ihdr(13, H, 1, 0), Idat(Zlib(Scanlines(2, H))), Iend()}), true},
        {"grey 16 with a key",
         Assemble({Ihdr(W, H, 16, 0), Trns({0x12, 0x34}), Idat(Zlib(Scanlines(2 * W, H))), Iend()}), true},
        {"grey+alpha 16", Assemble({Ihdr(W, H, 16, 4), Idat(Zlib(Scanlines(4 * W, H))), Iend()}), true},
        {"RGBA 16", Assemble({Ihdr(W, H, 16, 6), Idat(Zlib(Scanlines(8 * W, H))), Iend()}), true},
        {"palette indices past the palette and its alpha",
         Assemble({Ihdr(W, H, 8, 3), Plte(10), Trns({0, 50, 100, 150}), Idat(Zlib(Scanlines(W, H))), Iend()}),
         true},
        {"palette 4 indices past the palette",
         Assemble({Ihdr(W, H, 4, 3), Plte(3), Idat(Zlib(Scanlines((W + 1) / 2, H))), Iend()}), true},
        {"suggested palette in an RGBA image", Assemble({rgba, Plte(4), Idat(rgbaZ), Iend()}), true},
        {"image data in pieces, empty ones and text between", Assemble(pieces), true},
        {"image data padded with empty blocks", Assemble({rgba, Idat(padded), Iend()}), true},
        {"wrong zlib checksum", Assemble({rgba, Idat(badAdler), Iend()}), true},
        {"no IEND, then noise", Assemble({rgba, Idat(rgbaZ), {1, 2, 3, 4, 5}}), true},
        {"damaged chunk after the image data", Assemble({rgba, Idat(rgbaZ), Flipped(Iend(), 5)}), true},
        {"a filter byte of 5", Assemble({rgba, Idat(Zlib(badFilter)), Iend()}), false},
        {"image data a byte short", Assemble({rgba, Idat(Zlib(shortRaw)), Iend()}), false},
        {"image data a byte long", Assemble({rgba, Idat(Zlib(longRaw)), Iend()}), false},
        {"bytes after the zlib stream", Assemble({rgba, Idat(trailing), Iend()}), false},
        {"no zlib checksum", Assemble({rgba, Idat(noAdler), Iend()}), false},
        {"preset dictionary", Assemble({rgba, Idat(dictionary), Iend()}), false},
        {"512-byte window, for all of the image data", Assemble({rgba, Idat(Zlib(rgbaRaw, 9)), Iend()}),
         true},
        {"512-byte window, distances beyond it", Assemble({Ihdr(64, 8, 8, 6), Idat(narrowed), Iend()}),
         false},
        {"image data interrupted by a palette",
         Assemble({rgba, Idat(firstHalf), Plte(4), Idat(secondHalf), Iend()}), false},
        {"damaged image data chunk", Assemble({rgba, Flipped(Idat(rgbaZ), 12), Iend()}), false},
        {"damaged header", Assemble({Flipped(rgba, 9), Idat(rgbaZ), Iend()}), false},
        {"unknown critical chunk", Assemble({rgba, hostile::PngChunk("ABCD", {1}), Idat(rgbaZ), Iend()}),
         false},
        {"no image data", Assemble({rgba, Iend()}), false},
        {"palette in a grey image",
         Assemble({Ihdr(W, H, 8, 0), Plte(4), Idat(Zlib(Scanlines(W, H))), Iend()}), false},
        {"palette image without a palette", Assemble({Ihdr(W, H, 8, 3), Idat(Zlib(Scanlines(W, H))), Iend()}),
         false},
        {"grey key beyond the depth",
         Assemble({Ihdr(W, H, 2, 0), Trns({0, 7}), Idat(Zlib(Scanlines((W + 3) / 4, H))), Iend()}), false},
        {"key in an image with alpha", Assemble({rgba, Trns({0, 1, 0, 2, 0, 3}), Idat(rgbaZ), Iend()}),
         false},
        {"alpha table before the palette",
         Assemble({Ihdr(W, H, 8, 3), Trns({9}), Plte(10), Idat(Zlib(Scanlines(W, H))), Iend()}), false},
        {"alpha table longer than the palette",
         Assemble({Ihdr(W, H, 8, 3), Plte(3), Trns({1, 2, 3, 4}), Idat(Zlib(Scanlines(W, H))), Iend()}),
         false},
        {"two alpha tables",
         Assemble({Ihdr(W, H, 8, 3), Plte(3), Trns({1}), Trns({2}), Idat(Zlib(Scanlines(W, H))), Iend()}),
         false},
        {"damaged alpha table",
         Assemble({Ihdr(W, H, 8, 3), Plte(3), Flipped(Trns({1, 2}), 8), Idat(Zlib(Scanlines(W, H))), Iend()}),
         false},
        {"RGB at 4 bits", Assemble({Ihdr(W, H, 4, 2), Idat(Zlib(Scanlines(2 * W, H))), Iend()}), false},
        {"compression method 1", Assemble({Ihdr(W, H, 8, 6, 1), Idat(rgbaZ), Iend()}), false},
        {"filter method 1", Assemble({Ihdr(W, H, 8, 6, 0, 1), Idat(rgbaZ), Iend()}), false},
        {"interlace method 2", Assemble({Ihdr(W, H, 8, 6, 0, 0, 2), Idat(rgbaZ), Iend()}), false},
        {"zero width", Assemble({Ihdr(0, H, 8, 6), Idat(rgbaZ), Iend()}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TakenWhole(c.Png), c.Whole) << c.Name;
        EXPECT_EQ(ReadRows(c.Png, pngrows::Reader::Fastest), ReadRows(c.Png, pngrows::Reader::Libpng))
            << c.Name;
    }
}

// Deflate bits, first bit lowest; Huffman codes go most significant bit first.
struct BitWriter {
    std::vector<uint8_t> Bytes;
    size_t Bits = 0;
    void Put(uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i, ++Bits) {
            if (Bits % 8 == 0)
                Bytes.push_back(0);
            Bytes.back() = static_cast<uint8_t>(Bytes.back() | (((v >> i) & 1) << (Bits % 8)));
        }
    }
    void Code(uint32_t code, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            Put((code >> i) & 1, 1);
    }
    // A symbol of the fixed literal/length code.
    void Fixed(int s)
    {
        const auto u = static_cast<uint32_t>(s);
        if (s < 144)
            Code(0x30 + u, 8);
        else if (s < 256)
            Code(0x190 + u - 144, 9);
        else if (s < 280)
            Code(u - 256, 7);
        else
            Code(0xC0 + u - 280, 8);
    }
};

// A zlib stream of zeros: a stored block of prefix zeros, then one match of the fixed code's
// length symbol and distance symbol (their extra bits all zero) copying zeros.
std::vector<uint8_t> ZerosWithMatch(uint16_t prefix, int lengthSymbol, int distanceSymbol)
{
    BitWriter b;
    b.Put(0x78, 8);
    b.Put(0x01, 8);
    b.Put(0, 3); // a stored block, not the last
    b.Bits = 8 * b.Bytes.size();
    b.Put(prefix, 16);
    b.Put(static_cast<uint16_t>(~prefix), 16);
    b.Bytes.resize(b.Bytes.size() + prefix, 0);
    b.Bits = 8 * b.Bytes.size();
    b.Put(1, 1); // the last block, fixed codes
    b.Put(1, 2);
    b.Fixed(lengthSymbol);
    if (lengthSymbol >= 265 && lengthSymbol < 285)
        b.Put(0, (lengthSymbol - 261) / 4);
    b.Code(static_cast<uint32_t>(distanceSymbol), 5);
    b.Put(0, distanceSymbol < 4 ? 0 : std::min(13, (distanceSymbol - 2) / 2));
    b.Fixed(256);
    const std::vector<uint8_t> check = Be32(1); // the Adler-32 of nothing; neither reader checks it
    b.Bytes.insert(b.Bytes.end(), check.begin(), check.end());
    return b.Bytes;
}

// Deflate has 286 literal/length and 30 distance symbols, but the fixed code has room for 288
// and 32. zlib, and so libpng, refuses the four extra symbols; libdeflate decodes them as
// lengths and distances, so an image that uses them must not be taken whole.
TEST(PngWhole, DeflateSymbolsZlibRefusesAreRefused)
{
    struct Case {
        const char* Name;
        int LengthSymbol; // 285 is a length of 258, 257 one of 3
        int DistanceSymbol;
        bool Valid;
    };
    const Case cases[] = {
        {"longest length", 285, 0, true},       {"length symbol 286", 286, 0, false},
        {"length symbol 287", 287, 0, false},   {"farthest distance", 257, 29, true},
        {"distance symbol 30", 257, 30, false}, {"distance symbol 31", 257, 31, false},
    };
    // 200 rows of 256 zeros, filter bytes included: far enough for every distance.
    constexpr int W = 255, H = 200;
    for (const Case& c : cases) {
        const int length = c.LengthSymbol == 257 ? 3 : 258;
        const std::vector<uint8_t> png =
            Assemble({Ihdr(W, H, 8, 0),
                      Idat(ZerosWithMatch(static_cast<uint16_t>((W + 1) * H - length), c.LengthSymbol,
                                          c.DistanceSymbol)),
                      Iend()});
        const Outcome libpng = ReadRows(png, pngrows::Reader::Libpng);
        EXPECT_EQ(libpng.Read, c.Valid) << c.Name;
        EXPECT_EQ(TakenWhole(png), c.Valid) << c.Name;
        EXPECT_EQ(ReadRows(png, pngrows::Reader::Fastest), libpng) << c.Name;
    }
}

// Recomputes the CRC of every whole chunk, so that damage reaches the checks behind it.
void FixCrcs(std::vector<uint8_t>& png)
{
    size_t at = 8;
    while (png.size() - at >= 12) {
        const uint32_t n = (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
                           (uint32_t{png[at + 2]} << 8) | png[at + 3];
        if (n > png.size() - at - 12)
            return;
        const std::vector<uint8_t> crc =
            Be32(static_cast<uint32_t>(crc32(0, png.data() + at + 4, static_cast<uInt>(n + 4))));
        std::copy(crc.begin(), crc.end(), png.begin() + static_cast<ptrdiff_t>(at + 8 + n));
        at += 12 + size_t{n};
    }
}

// Every cut and every flipped bit of a few small images, with the CRCs left wrong or made right.
TEST(PngWhole, CutAndDamagedBytesReadAsLibpngReadsThem)
{
    for (const PngSpec& s :
         {PngSpec{"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_ALL_FILTERS},
          PngSpec{"palette 2 tRNS", PNG_COLOR_TYPE_PALETTE, 2, true, false, PNG_FILTER_PAETH},
          PngSpec{"grey 8 tRNS", PNG_COLOR_TYPE_GRAY, 8, true, false, PNG_FILTER_AVG}}) {
        const std::vector<uint8_t> png = MakePng(s, 7, 5, 3);
        ASSERT_TRUE(TakenWhole(png)) << s.Name;
        for (size_t n = 0; n < png.size(); ++n) {
            const std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<ptrdiff_t>(n));
            ASSERT_EQ(ReadRows(cut, pngrows::Reader::Fastest), ReadRows(cut, pngrows::Reader::Libpng))
                << s.Name << " cut to " << n;
        }
        for (size_t i = 8; i < png.size(); ++i)
            for (const bool fix : {false, true}) {
                std::vector<uint8_t> damaged = png;
                damaged[i] ^= static_cast<uint8_t>(1u << (i % 8));
                if (fix)
                    FixCrcs(damaged);
                ASSERT_EQ(ReadRows(damaged, pngrows::Reader::Fastest),
                          ReadRows(damaged, pngrows::Reader::Libpng))
                    << s.Name << " bit flipped at " << i << (fix ? ", CRCs right" : "");
            }
    }
}

// Image data that runs on past the rows, as far as a compressed stream may (a thousand times
// its own size in zeros here, gigabytes in the worst files), is never read: the rows come out
// right, and what lies beyond them, broken or not, changes nothing. Only the chunk in which the
// rows end is checked, as a chunk libpng has begun on.
TEST(PngRows, ImageDataPastTheRowsIsNotRead)
{
    std::vector<uint32_t> px(32 * 32);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = Hash(static_cast<uint32_t>(i));
    std::vector<uint32_t> words; // bytes R, G, B, A as Rows gives them
    for (const uint32_t p : px)
        words.push_back((p & 0xFF00FF00u) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16));
    const std::vector<uint8_t> png = hostile::PngWithImageData(
        32, 32, hostile::ZlibThenZeros(hostile::PngScanlines(32, 32, px), size_t{256} << 20));
    // The rows lie in the first image data chunk, after the header; later chunks hold zeros.
    const size_t firstData = 8 + 25 + 8;
    const size_t firstLength =
        (size_t{png[33]} << 24) | (size_t{png[34]} << 16) | (size_t{png[35]} << 8) | png[36];
    ASSERT_LT(firstData + firstLength + 4 + 1000, png.size() - 12 - 64 * 1024) << "several chunks of zeros";

    std::vector<uint8_t> cut(png.begin(), png.end() - 12 - 1000), laterDamaged = png, firstDamaged = png;
    laterDamaged[png.size() - 12 - 1] ^= 1;
    firstDamaged[firstData + firstLength] ^= 1;
    const struct {
        const char* Name;
        const std::vector<uint8_t>& Png;
        bool Read;
    } cases[] = {
        {"the stream ends after the zeros", png, true},
        {"cut short among the zeros", cut, true},
        {"a chunk of zeros damaged", laterDamaged, true},
        {"the chunk the rows end in damaged", firstDamaged, false},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(TakenWhole(c.Png)) << c.Name;
        for (const pngrows::Reader reader : {pngrows::Reader::Fastest, pngrows::Reader::Libpng}) {
            const Outcome o = ReadRows(c.Png, reader);
            EXPECT_EQ(o.Read, c.Read) << c.Name;
            EXPECT_EQ(o.Pixels, c.Read ? words : std::vector<uint32_t>{}) << c.Name;
        }
    }
}

} // namespace
