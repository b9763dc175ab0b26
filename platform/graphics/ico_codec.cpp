// Windows icon files: directory, entry choice, DIB and PNG entries, and drawing the chosen image.
#include "platform/graphics/bmp_dib.h"
#include "platform/graphics/png_rows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int Side = TIconImage::Size;
constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t IcoSignature[4] = {0, 0, 1, 0}; // reserved 0, type 1

// ICONDIR, then Count ICONDIRENTRY records; little-endian.
struct DirHeader {
    bytes::U16LE Reserved;
    bytes::U16LE Type; // 1 icon, 2 cursor
    bytes::U16LE Count;
};
static_assert(sizeof(DirHeader) == 6);

struct DirEntry {
    uint8_t Width;
    uint8_t Height;
    uint8_t ColorCount;
    uint8_t Reserved;
    bytes::U16LE Planes;
    bytes::U16LE BitCount;
    bytes::U32LE BytesInRes;
    bytes::U32LE ImageOffset; // from the start of the file
};
static_assert(sizeof(DirEntry) == 16);

// A PNG file's signature and its first chunk, which must be IHDR; big-endian.
struct PngStart {
    uint8_t Signature[8];
    bytes::U32BE Length;
    uint8_t Type[4];
    bytes::U32BE Width;
    bytes::U32BE Height;
};
static_assert(sizeof(PngStart) == 24);

struct Entry {
    bytes::TReader Bytes;
    bool Png = false;
    int Width = 0; // from the image itself; the directory's figures are not trusted
    int Height = 0;
    int BitCount = 0;
    int64_t Area() const { return int64_t{Width} * Height; }
};

size_t MaskRowBytes(int width)
{
    return ((static_cast<size_t>(width) + 31) / 32) * 4;
}

// The DIB header of an entry with every size it implies checked against the entry's bytes.
struct DibLayout {
    dib::Header Header;
    bytes::TReader Table;               // the colour table as declared
    bytes::TReader Xor;                 // the XOR image
    std::optional<bytes::TReader> Mask; // the AND mask, where it follows the XOR image whole
};

DibLayout ParseDibEntry(bytes::TReader entry)
{
    DibLayout l;
    l.Header = dib::ParseHeader(entry, true);
    const dib::Header& h = l.Header;
    if (h.Compression != dib::BI_RGB)
        dib::Fail("Unsupported icon image compression");
    if (h.Width == 0 || h.Height == 0)
        dib::Fail("Icon image is empty");
    const size_t entrySize =
        h.HeaderSize == sizeof(dib::CoreHeader) ? sizeof(dib::RgbTriple) : sizeof(dib::RgbQuad);
    const size_t tableBytes = dib::DeclaredPaletteEntries(h) * entrySize;
    const size_t xorBytes = h.RowBytes() * h.Height;
    const size_t maskBytes = MaskRowBytes(h.Width) * h.Height;
    bytes::TReader in = entry;
    std::optional<bytes::TReader> table;
    std::optional<bytes::TReader> xorImage;
    if (in.Skip(h.HeaderEnd))
        table = in.Take(tableBytes);
    if (table)
        xorImage = in.Take(xorBytes);
    if (!xorImage)
        dib::Fail("Icon image is truncated");
    l.Table = *table;
    l.Xor = *xorImage;
    l.Mask = in.Take(maskBytes);
    // Some writers leave out the mask of an image that carries its own alpha.
    if (!l.Mask && h.BitCount != 32)
        dib::Fail("Icon mask is truncated");
    return l;
}

Entry SurveyEntry(bytes::TReader data)
{
    Entry e;
    e.Bytes = data;
    if (data.StartsWith(PngSignature)) {
        const std::optional<PngStart> png = data.Peek<PngStart>();
        if (!png || std::memcmp(png->Type, "IHDR", 4) != 0)
            dib::Fail("Icon PNG image is truncated");
        const uint32_t w = png->Width;
        const uint32_t h = png->Height;
        if (w == 0 || h == 0)
            dib::Fail("Icon image is empty");
        if (w > dib::MaxSide || h > dib::MaxSide || int64_t{w} * h > dib::MaxPixels)
            dib::Fail("Icon image is too large");
        e.Png = true;
        e.Width = static_cast<int>(w);
        e.Height = static_cast<int>(h);
        e.BitCount = 32;
        return e;
    }
    const DibLayout l = ParseDibEntry(data);
    e.Width = l.Header.Width;
    e.Height = l.Header.Height;
    e.BitCount = l.Header.BitCount;
    return e;
}

// An entry of exactly 32 x 32 (the deepest), else the smallest one larger, else the largest.
const Entry& ChooseEntry(const std::vector<Entry>& entries)
{
    const Entry* exact = nullptr;
    const Entry* larger = nullptr;
    const Entry* largest = nullptr;
    for (const Entry& e : entries) {
        if (e.Width == Side && e.Height == Side) {
            if (!exact || e.BitCount > exact->BitCount)
                exact = &e;
        } else if (e.Width >= Side && e.Height >= Side) {
            if (!larger || e.Area() < larger->Area() ||
                (e.Area() == larger->Area() && e.BitCount > larger->BitCount))
                larger = &e;
        }
        if (!largest || e.Area() > largest->Area() ||
            (e.Area() == largest->Area() && e.BitCount > largest->BitCount))
            largest = &e;
    }
    return exact ? *exact : larger ? *larger : *largest;
}

// The chosen entry at its own size, before it is brought to 32 x 32. Only the rows the
// shrinking asks for are decoded, one at a time: a large DIB entry is never expanded to 32 bits
// whole, and its mask is read bit by bit where it is sampled.
class SourceImage {
public:
    int Width = 0;
    int Height = 0;
    bool HasAlpha = false;
    bool HasMask = false; // a DIB entry's AND mask is in the file (never for alpha images)
    // Rows hold 0xAABBGGRR (a PNG entry's byte order); the sampling and the area averaging
    // treat red and blue alike, so they are swapped once in the 32 x 32 result.
    bool SwappedRB = false;

    // Row y, top row first, as 0xAARRGGBB; valid until the next call.
    const uint32_t* Row(int y)
    {
        if (Png)
            return Png->Row(y);
        if (y != rowAt_) {
            row_.resize(static_cast<size_t>(Width));
            DecodeRowInto(y, row_.data());
            rowAt_ = y;
        }
        return row_.data();
    }
    // A DIB entry's row y decoded straight into out (Width words), sparing the copy.
    bool DecodesRowsInto() const { return !Png; }
    void DecodeRowInto(int y, uint32_t* out) const
    {
        dib::DecodeRow(
            Header, Bits + static_cast<size_t>(Header.TopDown ? y : Height - 1 - y) * Header.RowBytes(), out);
    }

    // The AND mask's row y (top row first), one bit a pixel from the most significant; nullptr
    // where the entry has none.
    const uint8_t* MaskRow(int y) const
    {
        if (!HasMask)
            return nullptr;
        return Mask + static_cast<size_t>(Header.TopDown ? y : Height - 1 - y) * MaskRowBytes(Width);
    }

    // A DIB entry: its header with the palette read, and where its XOR and AND bits lie.
    void SetDib(dib::Header h, const uint8_t* bits, const uint8_t* mask)
    {
        Header = std::move(h);
        Bits = bits;
        Mask = mask;
        Width = Header.Width;
        Height = Header.Height;
    }
    // A PNG entry: its rows come from the decoder as they are asked for.
    void SetPng(std::unique_ptr<pngrows::Rows> rows)
    {
        Png = std::move(rows);
        Width = Png->Width();
        Height = Png->Height();
        HasAlpha = true;
        SwappedRB = true;
    }

private:
    std::unique_ptr<pngrows::Rows> Png;

    dib::Header Header;
    const uint8_t* Bits = nullptr;
    const uint8_t* Mask = nullptr;
    std::vector<uint32_t> row_;
    int rowAt_ = -1;
};

void DecodeDib(const Entry& e, SourceImage& s)
{
    DibLayout l = ParseDibEntry(e.Bytes);
    dib::Header& h = l.Header;
    dib::ReadPalette(h, l.Table, dib::DeclaredPaletteEntries(h));
    const uint8_t* bits = l.Xor.Data();
    const size_t xorBytes = l.Xor.Size();
    if (h.BitCount == 32) {
        h.Alpha.Mask = 0xFF000000u;
        h.Alpha.Shift = 24;
        h.Alpha.Max = 255;
        h.KeepAlpha = true;
        // 32-bit rows have no padding: every fourth byte is an alpha byte.
        for (size_t i = 3; i < xorBytes && !s.HasAlpha; i += 4)
            s.HasAlpha = bits[i] != 0;
    }
    s.SetDib(std::move(h), bits, l.Mask ? l.Mask->Data() : nullptr);
    s.HasMask = !s.HasAlpha && l.Mask;
}

// The decoder streams the rows: neither the file nor the image is copied, and only the rows the
// shrinking or sampling asks for are converted, so a large entry costs a row.
void DecodePng(const Entry& e, SourceImage& s)
{
    auto rows = std::make_unique<pngrows::Rows>(e.Bytes.Data(), e.Bytes.Size());
    if (rows->Width() != e.Width || rows->Height() != e.Height)
        dib::Fail("Icon PNG image cannot be read");
    s.SetPng(std::move(rows));
}

void NearestTo32(SourceImage& s, TIconImage& icon)
{
    int across[Side];
    for (int dx = 0; dx < Side; ++dx)
        across[dx] = static_cast<int>(static_cast<int64_t>(dx) * s.Width / Side);
    for (int dy = 0; dy < Side; ++dy) {
        const int sy = static_cast<int>(static_cast<int64_t>(dy) * s.Height / Side);
        uint32_t* image = icon.Image.data() + dy * Side;
        if (s.Width == Side && s.DecodesRowsInto()) {
            s.DecodeRowInto(sy, image);
        } else {
            const uint32_t* row = s.Row(sy);
            for (int dx = 0; dx < Side; ++dx)
                image[dx] = row[across[dx]];
        }
        if (const uint8_t* mask = s.MaskRow(sy)) {
            uint8_t* out = icon.Mask.data() + dy * Side;
            if (s.Width == Side)
                for (int b = 0; b < Side / 8; ++b) {
                    const unsigned eight = mask[b];
                    for (int k = 0; k < 8; ++k)
                        out[b * 8 + k] = (eight >> (7 - k)) & 1;
                }
            else
                for (int dx = 0; dx < Side; ++dx)
                    out[dx] = (mask[across[dx] >> 3] >> (7 - (across[dx] & 7))) & 1;
        }
    }
}

// One axis of a box filter with exact coverage. Distances are in 1/32 source pixel: destination
// cell d spans [d * size, (d + 1) * size), source cell i spans [32 i, 32 i + 32); a tap is the
// overlap of the two.
struct Tap {
    int Dest;
    int Src;
    uint32_t Weight;
};

std::vector<Tap> Taps(int size)
{
    std::vector<Tap> taps;
    taps.reserve(static_cast<size_t>(size) + 2 * Side);
    for (int d = 0; d < Side; ++d) {
        const int64_t lo = int64_t{d} * size;
        const int64_t hi = lo + size;
        for (int64_t i = lo / Side; i * Side < hi; ++i) {
            const int64_t w = std::min(hi, (i + 1) * Side) - std::max(lo, i * Side);
            taps.push_back({d, static_cast<int>(i), static_cast<uint32_t>(w)});
        }
    }
    return taps;
}

#if defined(__SSE2__)
// Where both sides are multiples of 32, every destination pixel is a block of whole source
// pixels, each of weight 32 * 32: the block's plain sums, taken in 32 bits while a block holds
// at most 65,536 pixels (255 * 255 * 65536 < 2^32), give the weighted sums exactly.
constexpr int64_t MostWholeBlock = 65536;

// Two pixels in the low half of px, weighed and added together: their channels widened to 16
// bits and paired (blue of one beside blue of the other, and so on), then each pair multiplied
// by the two alphas and added in 32 bits (alpha itself by 1).
inline __m128i WeighedPair(__m128i px)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set_epi16(0, 0, -1, -1, -1, -1, -1, -1);
    const __m128i ones = _mm_set_epi16(1, 1, 0, 0, 0, 0, 0, 0);
    const __m128i v = _mm_unpacklo_epi8(px, zero);
    const __m128i paired = _mm_unpacklo_epi16(v, _mm_unpackhi_epi64(v, v));
    const __m128i alphas = _mm_shuffle_epi32(paired, 0xFF);
    return _mm_madd_epi16(paired, _mm_or_si128(_mm_and_si128(alphas, keep), ones));
}

// Adds one source row's pixels to the sums of the 32 destination pixels they fall in, each
// sum blue, green and red times alpha, and alpha itself.
void AddWholeRow(const uint32_t* src, int step, __m128i* sums)
{
    for (int d = 0; d < Side; ++d, src += step) {
        __m128i sum = sums[d];
        int k = 0;
        for (; k + 4 <= step; k += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
            sum = _mm_add_epi32(sum, _mm_add_epi32(WeighedPair(four), WeighedPair(_mm_srli_si128(four, 8))));
        }
        for (; k + 2 <= step; k += 2)
            sum = _mm_add_epi32(sum, WeighedPair(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + k))));
        if (k < step)
            sum = _mm_add_epi32(sum, WeighedPair(_mm_cvtsi32_si128(static_cast<int>(src[k]))));
        sums[d] = sum;
    }
}

// Two taps of one destination pixel weighed and added together, paired as in WeighedPair: each
// channel times alpha times the tap's weight, alpha times the weight alone. Alpha times a
// weight is at most 255 * 32, so the multipliers fit the signed 16-bit lanes.
inline __m128i WeighedTaps(uint32_t p0, uint32_t w0, uint32_t p1, uint32_t w1)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set_epi16(0, 0, -1, -1, -1, -1, -1, -1);
    const __m128i two =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p0)), _mm_cvtsi32_si128(static_cast<int>(p1)));
    const __m128i v = _mm_unpacklo_epi8(two, zero);
    const __m128i paired = _mm_unpacklo_epi16(v, _mm_unpackhi_epi64(v, v));
    const __m128i weights = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(w0 | (w1 << 16))), 0);
    const __m128i alphas = _mm_shuffle_epi32(paired, 0xFF);
    const __m128i mult =
        _mm_or_si128(_mm_and_si128(_mm_mullo_epi16(alphas, weights), keep), _mm_andnot_si128(keep, weights));
    return _mm_madd_epi16(paired, mult);
}

// Sums of a, red * a, green * a and blue * a for each destination pixel, in the order the
// weighted loop keeps them, scaled by the weight of a whole source pixel.
void SumWholeBlocks(SourceImage& s, uint64_t* acc)
{
    const int stepX = s.Width / Side, stepY = s.Height / Side;
    constexpr uint64_t Weight = uint64_t{Side} * Side;
    for (int dy = 0; dy < Side; ++dy) {
        uint64_t* out = acc + static_cast<size_t>(dy) * Side * 4;
        __m128i sums[Side];
        for (__m128i& v : sums)
            v = _mm_setzero_si128();
        for (int k = 0; k < stepY; ++k)
            AddWholeRow(s.Row(dy * stepY + k), stepX, sums);
        for (int d = 0; d < Side; ++d) {
            alignas(16) uint32_t lanes[4]; // blue * a, green * a, red * a, a
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums[d]);
            for (int c = 0; c < 4; ++c)
                out[d * 4 + c] = uint64_t{lanes[3 - c]} * Weight;
        }
    }
}
#endif

// (sum + d / 2) / d, for a quotient of at most 255, from an estimate by the reciprocal that is
// corrected to the exact integer: one division a pixel instead of four.
inline uint32_t RoundedQuotient(uint64_t sum, uint64_t d, double perD)
{
    const uint64_t n = sum + d / 2;
    // The sums stay far below 2^63, so the signed conversions (single instructions) serve.
    auto q = static_cast<uint64_t>(static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(n)) * perD));
    while (q > 0 && q * d > n)
        --q;
    while ((q + 1) * d <= n)
        ++q;
    return static_cast<uint32_t>(q);
}

// Area averaging on premultiplied colour, so that transparent pixels lend no colour to their
// neighbours. Rows are summed across first (32-bit sums suffice: 255 * 255 * 32768 < 2^32),
// then down.
void AreaAverageTo32(SourceImage& s, TIconImage& icon)
{
    std::vector<uint64_t> acc(Side * Side * 4, 0);
#if defined(__SSE2__)
    const bool whole = s.Width % Side == 0 && s.Height % Side == 0 &&
                       int64_t{s.Width / Side} * (s.Height / Side) <= MostWholeBlock;
    if (whole)
        SumWholeBlocks(s, acc.data());
#else
    const bool whole = false;
#endif
    const std::vector<Tap> across = whole ? std::vector<Tap>{} : Taps(s.Width);
    const std::vector<Tap> down = whole ? std::vector<Tap>{} : Taps(s.Height);
    uint32_t row[Side][4];
    for (const Tap& v : down) {
        const uint32_t* src = s.Row(v.Src);
        if (s.Width % Side == 0) {
            // Every tap weighs a whole source pixel: plain contiguous sums, which vectorize.
            const int step = s.Width / Side;
            for (int d = 0; d < Side; ++d) {
                uint32_t sa = 0, sr = 0, sg = 0, sb = 0;
                const uint32_t* run = src + static_cast<size_t>(d) * step;
                for (int k = 0; k < step; ++k) {
                    const uint32_t p = run[k];
                    const uint32_t a = p >> 24;
                    sa += a;
                    sr += ((p >> 16) & 0xFF) * a;
                    sg += ((p >> 8) & 0xFF) * a;
                    sb += (p & 0xFF) * a;
                }
                row[d][0] = sa * Side;
                row[d][1] = sr * Side;
                row[d][2] = sg * Side;
                row[d][3] = sb * Side;
            }
        } else {
            // Taps come grouped by destination; sums stay in registers within a group.
            size_t t = 0;
#if defined(__SSE2__)
            for (int d = 0; d < Side; ++d) {
                size_t end = t;
                while (end < across.size() && across[end].Dest == d)
                    ++end;
                __m128i sum = _mm_setzero_si128();
                for (; t + 2 <= end; t += 2)
                    sum = _mm_add_epi32(sum, WeighedTaps(src[across[t].Src], across[t].Weight,
                                                         src[across[t + 1].Src], across[t + 1].Weight));
                if (t < end) {
                    sum = _mm_add_epi32(sum, WeighedTaps(src[across[t].Src], across[t].Weight, 0, 0));
                    ++t;
                }
                alignas(16) uint32_t lanes[4]; // blue, green, red, alpha
                _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
                row[d][0] = lanes[3];
                row[d][1] = lanes[2];
                row[d][2] = lanes[1];
                row[d][3] = lanes[0];
            }
#else
            for (int d = 0; d < Side; ++d) {
                uint32_t sa = 0, sr = 0, sg = 0, sb = 0;
                for (; t < across.size() && across[t].Dest == d; ++t) {
                    const uint32_t p = src[across[t].Src];
                    const uint32_t aw = (p >> 24) * across[t].Weight;
                    sa += aw;
                    sr += ((p >> 16) & 0xFF) * aw;
                    sg += ((p >> 8) & 0xFF) * aw;
                    sb += (p & 0xFF) * aw;
                }
                row[d][0] = sa;
                row[d][1] = sr;
                row[d][2] = sg;
                row[d][3] = sb;
            }
#endif
        }
        uint64_t* out = acc.data() + static_cast<size_t>(v.Dest) * Side * 4;
        for (int i = 0; i < Side * 4; ++i)
            out[i] += uint64_t{(&row[0][0])[i]} * v.Weight;
    }
    // The weights of one destination pixel add up to the source area; the colour sums carry
    // one alpha factor more than the alpha sum.
    const uint64_t area = static_cast<uint64_t>(s.Width) * s.Height;
    const double perArea = 1.0 / static_cast<double>(area);
    uint32_t* image = icon.Image.data();
    for (int i = 0; i < Side * Side; ++i) {
        const uint64_t* c = acc.data() + static_cast<size_t>(i) * 4;
        const uint64_t sa = c[0];
        if (sa == 0) {
            image[i] = 0;
            continue;
        }
        const double perSa = 1.0 / static_cast<double>(static_cast<int64_t>(sa));
        const auto a = static_cast<uint32_t>(RoundedQuotient(sa, area, perArea));
        image[i] = (a << 24) | (RoundedQuotient(c[1], sa, perSa) << 16) |
                   (RoundedQuotient(c[2], sa, perSa) << 8) | RoundedQuotient(c[3], sa, perSa);
    }
}

// Straight-alpha source over an opaque destination, each channel rounded to nearest:
// (s a + d (255 - a) + 127) / 255, computed for red and blue at once in 16-bit lanes with the
// exact division-free form ((t + 128) + ((t + 128) >> 8)) >> 8.
inline uint32_t Blend(uint32_t d, uint32_t p)
{
    const uint32_t a = p >> 24;
    const uint32_t na = 255 - a;
    uint32_t rb = (p & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * na + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t g = ((p >> 8) & 0xFFu) * a + ((d >> 8) & 0xFFu) * na + 0x80u;
    g = ((g + (g >> 8)) >> 8) & 0xFFu;
    return (d & 0xFF000000u) | rb | (g << 8);
}

#if defined(__SSE2__)
// Blend of four pixels, each channel in a 16-bit lane: s a + d (255 - a) + 128 is at most
// 65,153 and t + (t >> 8) at most 65,407, so nothing overflows the lanes.
inline __m128i Blend4(__m128i d, __m128i p)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const auto half4 = [&](__m128i pp, __m128i dd) {
        // Each pixel's alpha (its fourth lane) spread over its four lanes.
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pp, 0xFF), 0xFF);
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(pp, a), _mm_mullo_epi16(dd, _mm_sub_epi16(full, a)));
        t = _mm_add_epi16(t, half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i lo = half4(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i hi = half4(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(d, zero));
    const __m128i highByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm_or_si128(_mm_and_si128(d, highByte), _mm_andnot_si128(highByte, _mm_packus_epi16(lo, hi)));
}
#endif

// The decoded entry as the icon object keeps it: at 32 x 32, alpha images shrunk by area
// averaging, everything else (and enlarging) by nearest neighbour.
TIconImage BroughtTo32(SourceImage& s)
{
    TIconImage icon;
    icon.HasAlpha = s.HasAlpha;
    icon.Image.assign(Side * Side, 0);
    icon.Mask.assign(Side * Side, 0);
    if (s.HasAlpha && (s.Width > Side || s.Height > Side))
        AreaAverageTo32(s, icon);
    else
        NearestTo32(s, icon); // at 32 x 32 itself, a plain copy
    // Through plain pointers: a byte store to the mask could otherwise stand for the vectors'
    // own pointers and force a reload per pixel.
    uint32_t* image = icon.Image.data();
    uint8_t* mask = icon.Mask.data();
    if (s.SwappedRB)
        for (int i = 0; i < Side * Side; ++i) {
            const uint32_t p = image[i];
            image[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        }
    if (s.HasAlpha)
        for (int i = 0; i < Side * Side; ++i)
            mask[i] = (image[i] >> 24) == 0;
    return icon;
}

} // namespace

bool PlausibleIcoStart(const uint8_t* head, size_t size)
{
    return bytes::TReader(head, size).StartsWith(IcoSignature);
}

namespace {

// The directory's checks and every image's survey. The survey looks at no more of an image than
// its first SurveyBytes: a PNG image's signature and header chunk, a DIB image's header (the
// largest, a V5 header, holds its colour masks).
constexpr size_t SurveyBytes = sizeof(dib::V5Header);
static_assert(SurveyBytes >= sizeof(PngStart) && SurveyBytes >= sizeof(dib::InfoHeader) + 12);

std::vector<Entry> SurveyIco(const uint8_t* data, size_t size)
{
    const bytes::TReader file(data, size);
    bytes::TReader directory = file;
    const DirHeader dir = dib::Read<DirHeader>(directory, "Icon file is truncated");
    if (size > MaxIcoFileBytes)
        dib::Fail("Icon file is too large");
    if (dir.Reserved != 0)
        dib::Fail("Not an icon file");
    if (dir.Type == 2)
        dib::Fail("Cursor files are not icons");
    if (dir.Type != 1)
        dib::Fail("Not an icon file");
    const size_t count = dir.Count;
    if (count == 0)
        dib::Fail("Icon file holds no images");
    if (!directory.HasArray(count, sizeof(DirEntry)))
        dib::Fail("Icon file is truncated");
    const size_t dirEnd = sizeof(DirHeader) + count * sizeof(DirEntry);

    std::vector<Entry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const DirEntry d = dib::Read<DirEntry>(directory, "Icon file is truncated");
        const uint64_t offset = d.ImageOffset;
        const std::optional<bytes::TReader> image = file.Sub(offset, d.BytesInRes);
        if (d.BytesInRes == 0 || offset < dirEnd || !image)
            dib::Fail("Icon image lies outside the file");
        entries.push_back(SurveyEntry(*image));
    }
    return entries;
}

TIconImage DecodeChosen(const Entry& chosen)
{
    SourceImage s;
    if (chosen.Png)
        DecodePng(chosen, s);
    else
        DecodeDib(chosen, s);
    return BroughtTo32(s);
}

// A file read in parts into a buffer of its whole size, which holds zeros wherever nothing was
// read; the ranges read are kept sorted and disjoint.
class FileParts {
public:
    FileParts(uint64_t size, const TFileReadAt& readAt) : bytes_(static_cast<size_t>(size)), readAt_(readAt)
    {
    }

    const uint8_t* Data() const { return bytes_.data(); }
    size_t Size() const { return bytes_.size(); }

    // Reads what is missing of [at, at + n), clipped to the file; false where the file came
    // short. Past a few scattered reads the rest of the file is read at once instead.
    bool Need(uint64_t at, uint64_t n)
    {
        const uint64_t size = bytes_.size();
        if (at >= size || n == 0)
            return true;
        uint64_t end = at + std::min(n, size - at);
        if (reads_ >= MostReads) {
            at = 0;
            end = size;
        }
        return fill(at, end);
    }

private:
    static constexpr int MostReads = 8;

    bool fill(uint64_t at, uint64_t end)
    {
        end = std::min<uint64_t>(end, bytes_.size());
        size_t i = 0;
        while (at < end) {
            while (i < have_.size() && have_[i].second <= at)
                ++i;
            if (i < have_.size() && have_[i].first <= at) {
                at = have_[i].second;
                continue;
            }
            const uint64_t stop = i < have_.size() ? std::min(end, have_[i].first) : end;
            const size_t count = static_cast<size_t>(stop - at);
            ++reads_;
            if (!readAt_(at, bytes_.data() + at, count))
                return false;
            have_.insert(have_.begin() + static_cast<std::ptrdiff_t>(i), {at, stop});
            at = stop;
        }
        return true;
    }

    std::vector<uint8_t> bytes_; // zeros where nothing was read
    const TFileReadAt& readAt_;
    std::vector<std::pair<uint64_t, uint64_t>> have_;
    int reads_ = 0;
};

} // namespace

TIconImage DecodeIco(const uint8_t* data, size_t size)
{
    return DecodeChosen(ChooseEntry(SurveyIco(data, size)));
}

std::optional<TIconImage> DecodeIcoInParts(uint64_t size, const TFileReadAt& readAt, size_t headBytes)
{
    if (size > MaxIcoFileBytes) // refused before anything is read, as DecodeIco refuses it
        dib::Fail("Icon file is too large");
    FileParts file(size, readAt);
    if (!file.Need(0, std::max<size_t>(headBytes, sizeof(IcoSignature))))
        return std::nullopt;
    // Anything else fails on its first bytes, as it does whole.
    if (!PlausibleIcoStart(file.Data(), file.Size()))
        return DecodeIco(file.Data(), file.Size());
    // The directory and the start of every image it names, before anything is checked: the
    // checks and the survey then see the same bytes as in the whole file.
    if (file.Size() >= sizeof(DirHeader)) {
        DirHeader dir{};
        std::memcpy(&dir, file.Data(), sizeof dir);
        const uint64_t count = dir.Count;
        if (!file.Need(sizeof(DirHeader), count * sizeof(DirEntry)))
            return std::nullopt;
        for (uint64_t i = 0; i < count && sizeof(DirHeader) + (i + 1) * sizeof(DirEntry) <= file.Size();
             ++i) {
            DirEntry d{};
            std::memcpy(&d, file.Data() + sizeof(DirHeader) + i * sizeof(DirEntry), sizeof d);
            if (!file.Need(d.ImageOffset, std::min<uint64_t>(d.BytesInRes, SurveyBytes)))
                return std::nullopt;
        }
    }
    const std::vector<Entry> entries = SurveyIco(file.Data(), file.Size());
    const Entry& chosen = ChooseEntry(entries);
    // The image drawn, whole.
    const auto at = static_cast<uint64_t>(chosen.Bytes.Data() - file.Data());
    if (!file.Need(at, chosen.Bytes.Size()))
        return std::nullopt;
    return DecodeChosen(chosen);
}

bool PlausiblePngStart(const uint8_t* head, size_t size)
{
    return bytes::TReader(head, size).StartsWith(PngSignature);
}

TIconImage DecodePngAsIcon(const uint8_t* data, size_t size)
{
    if (!PlausiblePngStart(data, size))
        dib::Fail("Not a PNG file");
    if (size > MaxPngFileBytes)
        dib::Fail("PNG file is too large");
    // The same checks and the same drawing as a PNG entry of an icon file.
    SourceImage s;
    DecodePng(SurveyEntry(bytes::TReader(data, size)), s);
    return BroughtTo32(s);
}

void DrawIconImage(const TIconImage& icon, uint32_t* dest, int width, int height, int stride, int x, int y)
{
    // An empty icon object draws nothing.
    if (icon.Image.size() < Side * Side || icon.Mask.size() < Side * Side)
        return;
    DrawIconImage(icon.Image.data(), icon.Mask.data(), icon.HasAlpha, dest, width, height, stride, x, y);
}

void DrawIconImage(const uint32_t* image, const uint8_t* iconMask, bool alpha, uint32_t* dest, int width,
                   int height, int stride, int x, int y)
{
    const int64_t left = std::max<int64_t>(0, -int64_t{x});
    const int64_t right = std::min<int64_t>(Side, int64_t{width} - x);
    const int64_t top = std::max<int64_t>(0, -int64_t{y});
    const int64_t bottom = std::min<int64_t>(Side, int64_t{height} - y);
    if (left >= right || top >= bottom)
        return;
    for (int64_t iy = top; iy < bottom; ++iy) {
        const uint32_t* img = image + iy * Side;
        const uint8_t* mask = iconMask + iy * Side;
        uint32_t* row = dest + (y + iy) * stride; // indexed by x + ix, never before the row
        int64_t ix = left;
#if defined(__SSE2__)
        // Four pixels at a time, the same arithmetic as the scalar forms below.
        const __m128i highByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        for (; ix + 4 <= right; ix += 4) {
            auto* at = reinterpret_cast<__m128i*>(row + x + ix);
            const __m128i d = _mm_loadu_si128(at);
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(img + ix));
            if (alpha) {
                _mm_storeu_si128(at, Blend4(d, p));
            } else {
                int four;
                std::memcpy(&four, mask + ix, sizeof four);
                const __m128i zero = _mm_setzero_si128();
                const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
                const __m128i keep =
                    _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi32(m, zero), _mm_set1_epi32(-1)), highByte);
                _mm_storeu_si128(at, _mm_xor_si128(_mm_and_si128(d, keep), _mm_andnot_si128(highByte, p)));
            }
        }
#endif
        if (!alpha) {
            // AND keeps the destination where the mask bit is set; the alpha byte stays as it was.
            for (; ix < right; ++ix) {
                const uint32_t keep = mask[ix] ? 0xFFFFFFFFu : 0xFF000000u;
                row[x + ix] = (row[x + ix] & keep) ^ (img[ix] & 0x00FFFFFFu);
            }
            continue;
        }
        for (; ix < right; ++ix)
            row[x + ix] = Blend(row[x + ix], img[ix]);
    }
}
