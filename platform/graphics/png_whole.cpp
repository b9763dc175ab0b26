// The whole-image PNG reader. It takes an image only where libpng, fed the same stream as
// pngrows::Rows feeds it, would read it without complaint and with the same pixels, and declines
// everything else before it has inflated anything: every chunk libpng would read is whole and
// its CRC right, the chunks come in the one order libpng accepts without a warning, the deflate
// stream yields exactly the image's bytes and ends with its checksum where the image data ends,
// and every row's filter is one of the five. Lengths are checked against the bytes left before
// they are used, and the image data's size is capped before anything is allocated for it.
#include "platform/graphics/png_whole.h"

#include "platform/graphics/bmp_dib.h"

// zlib's declarations with a const input pointer.
#define ZLIB_CONST
#include <zlib.h>
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pngrows {

namespace {

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t MaxChunkLength = 0x7FFFFFFFu;

// A chunk's length and type, before its data and CRC.
struct ChunkHead {
    bytes::U32BE Length;
    uint8_t Type[4];
};
static_assert(sizeof(ChunkHead) == 8);

struct ImageHeader {
    bytes::U32BE Width;
    bytes::U32BE Height;
    uint8_t Depth;
    uint8_t Type;
    uint8_t Compression;
    uint8_t Filter;
    uint8_t Interlace;
};
static_assert(sizeof(ImageHeader) == 13);

struct PaletteEntry {
    uint8_t Red, Green, Blue;
};
static_assert(sizeof(PaletteEntry) == 3);

// The two bytes that open a zlib stream.
struct ZlibHeader {
    uint8_t Method;
    uint8_t Flags;
};
static_assert(sizeof(ZlibHeader) == 2);

bool Is(const uint8_t* type, const char (&name)[5])
{
    return std::memcmp(type, name, 4) == 0;
}

struct Chunk {
    const uint8_t* Type = nullptr;
    const uint8_t* Data = nullptr;
    uint32_t Length = 0;
    bytes::TReader Body() const { return {Data, Length}; }
};

// The chunks libpng is handed: the critical ones and tRNS; the rest are passed over unread, as
// pngrows::Rows passes them over.
class Chunks {
public:
    // The data begins with the signature.
    Chunks(const uint8_t* data, size_t size) : reader_(data, size) { reader_.Skip(sizeof Signature); }

    // The next chunk handed on, whole and with its CRC right; false at the end of the data or
    // where the next chunk is not so.
    bool Next(Chunk& c)
    {
        for (;;) {
            const std::optional<ChunkHead> head = reader_.Peek<ChunkHead>();
            if (!head || !reader_.Has(12))
                return false;
            const uint32_t length = head->Length;
            if (length > MaxChunkLength)
                return false;
            std::optional<bytes::TReader> whole = reader_.Take(uint64_t{length} + 12);
            if (!whole)
                return false;
            const uint8_t* type = whole->Data() + 4;
            if ((type[0] & 0x20) != 0 && !Is(type, "tRNS"))
                continue;
            whole->Skip(sizeof(ChunkHead) + length);
            if (crc32_z(0, type, size_t{length} + 4) != whole->Read<bytes::U32BE>()->Get())
                return false;
            c = {type, type + 4, length};
            return true;
        }
    }

private:
    bytes::TReader reader_;
};

// One inflater a thread, kept and reset for each image. zlib inflates: it is what libpng
// inflates with, and other inflaters (libdeflate's) take symbols zlib refuses (the fixed code's length
// symbols 286 and 287 and distance symbols 30 and 31), where libpng fails the image.
class Inflater {
public:
    Inflater() { ready_ = inflateInit(&z_) == Z_OK; }
    ~Inflater()
    {
        if (ready_)
            inflateEnd(&z_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates the zlib stream in to exactly n bytes at out; true only where the stream ends
    // with the last input byte and has yielded n bytes. Like libpng, it leaves the Adler-32
    // checksum unchecked.
    bool Whole(const uint8_t* in, size_t inSize, uint8_t* out, size_t n)
    {
        if (!ready_ || inflateReset(&z_) != Z_OK || inflateValidate(&z_, 0) != Z_OK)
            return false;
        z_.next_in = in;
        z_.avail_in = static_cast<uInt>(inSize);
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(n);
        return inflate(&z_, Z_FINISH) == Z_STREAM_END && z_.avail_in == 0 && z_.avail_out == 0;
    }

private:
    z_stream z_{};
    bool ready_ = false;
};

// Unfiltering. Paeth, Average and Sub depend on the pixel to the left, so a row is a chain of
// pixels; with SSE2 each link is one pixel's bytes at once.

inline uint8_t PaethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

void UnfilterScalar(FilterType filter, const uint8_t* in, const uint8_t* prev, uint8_t* out, size_t n,
                    size_t bpp)
{
    const size_t lead = std::min(bpp, n);
    switch (filter) {
    case ftNone:
        std::memcpy(out, in, n);
        break;
    case ftSub:
        std::memcpy(out, in, lead);
        for (size_t i = bpp; i < n; ++i)
            out[i] = static_cast<uint8_t>(in[i] + out[i - bpp]);
        break;
    case ftUp:
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>(in[i] + prev[i]);
        break;
    case ftAverage:
        for (size_t i = 0; i < lead; ++i)
            out[i] = static_cast<uint8_t>(in[i] + (prev[i] >> 1));
        for (size_t i = bpp; i < n; ++i)
            out[i] = static_cast<uint8_t>(in[i] + ((out[i - bpp] + prev[i]) >> 1));
        break;
    case ftPaeth:
        for (size_t i = 0; i < lead; ++i)
            out[i] = static_cast<uint8_t>(in[i] + prev[i]);
        for (size_t i = bpp; i < n; ++i)
            out[i] = static_cast<uint8_t>(in[i] + PaethPredictor(out[i - bpp], prev[i], prev[i - bpp]));
        break;
    }
}

#if defined(__SSE2__)
template <size_t Bpp> inline __m128i Load(const uint8_t* p)
{
    uint32_t v = 0;
    std::memcpy(&v, p, Bpp);
    return _mm_cvtsi32_si128(static_cast<int>(v));
}

template <size_t Bpp> inline void Store(uint8_t* p, __m128i v)
{
    const auto w = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &w, Bpp);
}

inline __m128i Abs16(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// 8-bit RGB and RGBA rows: n is a whole number of pixels.
template <size_t Bpp>
void UnfilterPixels(FilterType filter, const uint8_t* in, const uint8_t* prev, uint8_t* out, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    switch (filter) {
    case ftSub: {
        __m128i a = zero;
        for (size_t i = 0; i < n; i += Bpp) {
            a = _mm_add_epi8(a, Load<Bpp>(in + i));
            Store<Bpp>(out + i, a);
        }
        break;
    }
    case ftAverage: {
        // The floor of the mean: the rounded-up mean less the odd bit.
        const __m128i one = _mm_set1_epi8(1);
        __m128i a = zero;
        for (size_t i = 0; i < n; i += Bpp) {
            const __m128i b = Load<Bpp>(prev + i);
            const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
            a = _mm_add_epi8(mean, Load<Bpp>(in + i));
            Store<Bpp>(out + i, a);
        }
        break;
    }
    case ftPaeth: {
        // In 16-bit lanes: p - a = b - c, p - b = a - c, p - c = (b - c) + (a - c). The pixel
        // to the left stays in 16-bit lanes, out of the way of the packing for the store.
        const __m128i low = _mm_set1_epi16(0xFF);
        __m128i a = zero, c = zero;
        for (size_t i = 0; i < n; i += Bpp) {
            const __m128i b = _mm_unpacklo_epi8(Load<Bpp>(prev + i), zero);
            const __m128i db = _mm_sub_epi16(b, c);
            const __m128i da = _mm_sub_epi16(a, c);
            const __m128i pa = Abs16(db);
            const __m128i pb = Abs16(da);
            const __m128i pc = Abs16(_mm_add_epi16(db, da));
            const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
            const __m128i takeC = _mm_cmpgt_epi16(pb, pc);
            const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(takeC, b), _mm_and_si128(takeC, c));
            const __m128i predicted = _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
            a = _mm_and_si128(_mm_add_epi16(predicted, _mm_unpacklo_epi8(Load<Bpp>(in + i), zero)), low);
            Store<Bpp>(out + i, _mm_packus_epi16(a, a));
            c = b;
        }
        break;
    }
    default:
        UnfilterScalar(filter, in, prev, out, n, Bpp);
        break;
    }
}
#endif

void Unfilter(FilterType filter, const uint8_t* in, const uint8_t* prev, uint8_t* out, size_t n, size_t bpp)
{
#if defined(__SSE2__)
    if (bpp == 4)
        return UnfilterPixels<4>(filter, in, prev, out, n);
    if (bpp == 3)
        return UnfilterPixels<3>(filter, in, prev, out, n);
#endif
    UnfilterScalar(filter, in, prev, out, n, bpp);
}

int ChannelsOf(ColorType colorType, int depth)
{
    switch (colorType) {
    case ctGrey:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 ? 1 : 0;
    case ctPalette:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 ? 1 : 0;
    case ctRgb:
    case ctGreyAlpha:
    case ctRgba:
        return depth == 8 || depth == 16 ? (colorType == ctRgb ? 3 : colorType == ctGreyAlpha ? 2 : 4) : 0;
    default:
        return 0;
    }
}

// Sample x of a row of samples narrower than a byte, from the most significant bits.
inline uint32_t Packed(const uint8_t* row, size_t x, int depth)
{
    const size_t bit = x * static_cast<size_t>(depth);
    return (uint32_t{row[bit >> 3]} >> (8 - depth - static_cast<int>(bit & 7))) & ((1u << depth) - 1);
}

} // namespace

WholeImage::~WholeImage() = default;

std::unique_ptr<WholeImage> WholeImage::Open(const uint8_t* data, size_t size)
{
    if (!bytes::TReader(data, size).StartsWith(Signature))
        return nullptr;
    Chunks chunks(data, size);
    Chunk c;
    if (!chunks.Next(c) || !Is(c.Type, "IHDR") || c.Length != sizeof(ImageHeader))
        return nullptr;
    const ImageHeader header = *c.Body().Peek<ImageHeader>();
    const uint32_t w = header.Width;
    const uint32_t h = header.Height;
    const int depth = header.Depth;
    const auto type = static_cast<ColorType>(header.Type);
    if (w == 0 || h == 0 || w > dib::MaxSide || h > dib::MaxSide || int64_t{w} * h > dib::MaxPixels)
        return nullptr;
    // Compression and filter method 0; interlaced images are left to libpng.
    if (header.Compression != 0 || header.Filter != 0 || header.Interlace != 0)
        return nullptr;
    const int channels = ChannelsOf(type, depth);
    if (channels == 0)
        return nullptr;
    const uint64_t rowBytes = (uint64_t{w} * static_cast<uint64_t>(channels * depth) + 7) / 8;
    const uint64_t rawBytes = uint64_t{h} * (rowBytes + 1);
    if (rawBytes > MaxWholeBytes)
        return nullptr;

    // Before the image data, a palette and then a tRNS chunk, each at most once and only where
    // the colour type has a use for it.
    const uint8_t* palette = nullptr;
    size_t paletteSize = 0;
    const uint8_t* trns = nullptr;
    size_t trnsLength = 0;
    const uint32_t maxSample = depth == 16 ? 0xFFFFu : (1u << depth) - 1;
    for (;;) {
        if (!chunks.Next(c))
            return nullptr;
        if (Is(c.Type, "IDAT"))
            break;
        if (Is(c.Type, "PLTE")) {
            const size_t entries = c.Length / 3;
            const size_t most = type == ctPalette ? size_t{1} << depth : 256;
            if (palette || trns || (type & 2) == 0 || c.Length % 3 != 0 || entries == 0 || entries > most)
                return nullptr;
            palette = c.Data;
            paletteSize = entries;
        } else if (Is(c.Type, "tRNS")) {
            if (trns)
                return nullptr;
            if (type == ctPalette) {
                if (c.Length == 0 || c.Length > paletteSize)
                    return nullptr;
            } else if (type == ctGrey || type == ctRgb) {
                if (c.Length != (type == ctGrey ? 2u : 6u))
                    return nullptr;
                bytes::TReader samples = c.Body();
                while (const std::optional<bytes::U16BE> sample = samples.Read<bytes::U16BE>())
                    if (sample->Get() > maxSample)
                        return nullptr;
            } else {
                return nullptr;
            }
            trns = c.Data;
            trnsLength = c.Length;
        } else {
            return nullptr;
        }
    }
    if (type == ctPalette && !palette)
        return nullptr;

    // The image data: IDAT chunks one after another, none larger than libpng takes one to be.
    const uint64_t idatMost = std::max<uint64_t>(64 * 1024, rawBytes);
    const uint64_t totalMost = rawBytes + rawBytes / 16 + 1024;
    std::vector<std::pair<const uint8_t*, size_t>> parts;
    size_t total = 0;
    do {
        if (c.Length > idatMost || total + c.Length > totalMost)
            return nullptr;
        if (c.Length > 0)
            parts.emplace_back(c.Data, c.Length);
        total += c.Length;
    } while (chunks.Next(c) && Is(c.Type, "IDAT"));
    // A zlib header without a preset dictionary, and the checksum after the stream (libpng
    // leaves it unchecked, as the chunks' CRCs cover the bytes). The window must be the largest
    // or hold the whole image data (as libpng's writer makes it for small images): with less,
    // zlib, given the output a row at a time, refuses distances a whole-buffer inflate takes.
    if (total < 6)
        return nullptr;
    std::vector<uint8_t> gathered;
    const uint8_t* z = parts.front().first;
    if (parts.size() > 1) {
        gathered.resize(total);
        size_t at = 0;
        for (const auto& [p, n] : parts) {
            std::memcpy(gathered.data() + at, p, n);
            at += n;
        }
        z = gathered.data();
    }
    const ZlibHeader zlib = *bytes::TReader(z, total).Peek<ZlibHeader>();
    const int window = zlib.Method >> 4;
    if ((zlib.Method & 0x0F) != 8 || window > 7 || (window < 7 && (uint64_t{256} << window) < rawBytes) ||
        (zlib.Flags & 0x20) != 0 || ((uint32_t{zlib.Method} << 8) | zlib.Flags) % 31 != 0)
        return nullptr;

    thread_local Inflater inflater;
    std::unique_ptr<WholeImage> image(new WholeImage);
    image->filtered_.reset(new uint8_t[rawBytes]);
    if (!inflater.Whole(z, total, image->filtered_.get(), rawBytes))
        return nullptr;
    const size_t stride = static_cast<size_t>(rowBytes) + 1;
    for (size_t y = 0; y < h; ++y)
        if (image->filtered_[y * stride] > ftPaeth)
            return nullptr;

    image->width_ = static_cast<int>(w);
    image->height_ = static_cast<int>(h);
    image->depth_ = depth;
    image->colorType_ = type;
    image->bpp_ = std::max(1, channels * depth / 8);
    image->rowBytes_ = static_cast<size_t>(rowBytes);
    const size_t words = (image->rowBytes_ + 3) / 4;
    image->cur_.assign(words, 0);
    image->prev_.assign(words, 0);
    if (type != ctRgba || depth != 8)
        image->row_.assign(w, 0);
    if (type == ctPalette) {
        // Indices past the palette are black (libpng's palette has all 256 entries, the unused
        // ones zero), opaque past the alpha table.
        image->palette_.assign(256, Word(0, 0, 0, 255));
        bytes::TReader entries(palette, paletteSize * sizeof(PaletteEntry));
        for (size_t i = 0; i < paletteSize; ++i) {
            const PaletteEntry e = *entries.Read<PaletteEntry>();
            image->palette_[i] = Word(e.Red, e.Green, e.Blue, i < trnsLength ? trns[i] : 255u);
        }
    } else if (trns) {
        image->hasKey_ = true;
        for (size_t i = 0; i < trnsLength / 2; ++i)
            image->key_[i] = static_cast<uint16_t>(Sample16(trns + 2 * i));
    }
    return image;
}

void WholeImage::Convert(const uint8_t* raw, uint32_t* out) const
{
    const auto w = static_cast<size_t>(width_);
    switch (colorType_) {
    case ctGrey:
        // A grey image's transparent grey is 0 altogether, as Qt's reader gave it; 16-bit
        // images keep the grey.
        for (size_t x = 0; x < w; ++x) {
            const uint32_t s = depth_ == 16  ? Sample16(raw + 2 * x)
                               : depth_ == 8 ? raw[x]
                                             : Packed(raw, x, depth_);
            const bool clear = hasKey_ && s == key_[0];
            if (depth_ == 16) {
                const uint32_t v = To8(raw + 2 * x);
                out[x] = Word(v, v, v, clear ? 0 : 255);
            } else {
                const uint32_t v = s * (255 / ((1u << depth_) - 1));
                out[x] = clear ? 0 : Word(v, v, v, 255);
            }
        }
        break;
    case ctRgb:
        if (depth_ == 8) {
            for (size_t x = 0; x < w; ++x, raw += 3) {
                const bool clear = hasKey_ && raw[0] == key_[0] && raw[1] == key_[1] && raw[2] == key_[2];
                out[x] = Word(raw[0], raw[1], raw[2], clear ? 0 : 255);
            }
        } else {
            for (size_t x = 0; x < w; ++x, raw += 6) {
                const bool clear = hasKey_ && Sample16(raw) == key_[0] && Sample16(raw + 2) == key_[1] &&
                                   Sample16(raw + 4) == key_[2];
                out[x] = Word(To8(raw), To8(raw + 2), To8(raw + 4), clear ? 0 : 255);
            }
        }
        break;
    case ctPalette:
        for (size_t x = 0; x < w; ++x)
            out[x] = palette_[depth_ == 8 ? raw[x] : Packed(raw, x, depth_)];
        break;
    case ctGreyAlpha:
        for (size_t x = 0; x < w; ++x) {
            const uint32_t v = depth_ == 8 ? raw[2 * x] : To8(raw + 4 * x);
            out[x] = Word(v, v, v, depth_ == 8 ? raw[2 * x + 1] : To8(raw + 4 * x + 2));
        }
        break;
    case ctRgba: // 16-bit only; 8-bit RGBA rows are the words already
        for (size_t x = 0; x < w; ++x, raw += 8)
            out[x] = Word(To8(raw), To8(raw + 2), To8(raw + 4), To8(raw + 6));
        break;
    }
}

const uint32_t* WholeImage::Row(int y)
{
    const size_t stride = rowBytes_ + 1;
    for (; next_ <= y; ++next_) {
        std::swap(cur_, prev_);
        const uint8_t* f = filtered_.get() + static_cast<size_t>(next_) * stride;
        Unfilter(static_cast<FilterType>(f[0]), f + 1, reinterpret_cast<const uint8_t*>(prev_.data()),
                 reinterpret_cast<uint8_t*>(cur_.data()), rowBytes_, static_cast<size_t>(bpp_));
    }
    if (row_.empty())
        return cur_.data();
    Convert(reinterpret_cast<const uint8_t*>(cur_.data()), row_.data());
    return row_.data();
}

} // namespace pngrows
