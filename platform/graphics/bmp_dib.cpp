/*
 * Turns the header, colour table and pixel data of a Windows bitmap into top-down rows of 32-bit
 * pixels, blue in the low byte and alpha in the top one. ParseHeader comes first and fills a
 * Header with size, bit count and channel masks; ReadPalette then adds the colours for images of 8
 * bits or fewer, and must run before any of those is decoded. DecodePixels and DecodeRow handle
 * plain rows, DecodeRle run-length data, all working from that Header. Malformed input raises
 * EInvalidGraphic, though a short colour table or run-length data that stops between codes is
 * accepted.
 */
#include "platform/graphics/bmp_dib.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dib {

// Never returns. Callers rely on that: they dereference an optional or use a checked value
// straight after the test that calls this.
void Fail(const char* message)
{
    throw EInvalidGraphic(message);
}

namespace {

// The header kinds, told apart by the size each one opens with.
constexpr uint32_t CoreHeaderSize = sizeof(CoreHeader);
constexpr uint32_t InfoHeaderSize = sizeof(InfoHeader);
constexpr uint32_t V4HeaderSize = sizeof(V4Header);
constexpr uint32_t V5HeaderSize = sizeof(V5Header);
constexpr uint32_t Opaque = 0xFF000000u;

// Splits a channel mask into a shift and the largest value the channel can hold: 0x7C00 gives
// Shift 10 and Max 31. A zero mask leaves the field as constructed, since shifting by its 32
// trailing zeros would be undefined. Contiguous bits make Max one less than a power of two, so Max
// & (Max + 1) is 0; mask 0x5000 gives Max 5, and 5 & 6 is 4, so it fails.
BitField MakeField(uint32_t mask)
{
    BitField f;
    if (mask == 0)
        return f;
    f.Mask = mask;
    f.Shift = std::countr_zero(mask);
    f.Max = mask >> f.Shift;
    if ((f.Max & (f.Max + 1ull)) != 0)
        Fail("Bitmap bit-field mask is not contiguous");
    return f;
}

// Scales a channel to 0..255, rounding to nearest. With Max 31, 16 becomes (4080 + 15) / 31 = 132
// and 31 becomes 255. The product is 64-bit because a mask may be wide enough for v * 255 to
// overflow 32 bits. An absent channel yields 0, which also avoids dividing by zero.
inline uint32_t Expand(const BitField& f, uint32_t pixel)
{
    if (f.Max == 0)
        return 0;
    const uint64_t v = (pixel & f.Mask) >> f.Shift;
    return static_cast<uint32_t>((v * 255 + f.Max / 2) / f.Max);
}

void CheckBitCount(const Header& h)
{
    const int b = h.BitCount;
    bool ok = false;
    switch (h.Compression) {
    case BI_RGB:
        ok = b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32;
        break;
    case BI_RLE8:
        ok = b == 8;
        break;
    case BI_RLE4:
        ok = b == 4;
        break;
    case BI_BITFIELDS:
        ok = b == 16 || b == 32;
        break;
    default:
        Fail("Unsupported bitmap compression");
    }
    if (!ok)
        Fail("Unsupported bitmap bit count");
}

// Sets the channel fields for 16 and 32-bit pixels, from the file's masks with BI_BITFIELDS and
// otherwise from fixed layouts, 5 bits a channel for 16-bit. Alpha is kept only when the file
// gives a nonzero alpha mask; in other cases DecodeRow makes pixels opaque.
void SetFields(Header& h, const RgbMasks& masks, uint32_t alphaMask)
{
    if (h.Compression == BI_BITFIELDS) {
        h.Red = MakeField(masks.Red);
        h.Green = MakeField(masks.Green);
        h.Blue = MakeField(masks.Blue);
        h.Alpha = MakeField(alphaMask);
        const uint32_t all[] = {h.Red.Mask, h.Green.Mask, h.Blue.Mask, h.Alpha.Mask};
        uint32_t seen = 0;
        for (uint32_t m : all) {
            if (seen & m)
                Fail("Bitmap bit-field masks overlap");
            seen |= m;
        }
        if (h.BitCount == 16 && (seen >> 16) != 0)
            Fail("Bitmap bit-field mask is wider than the pixel");
        h.KeepAlpha = h.Alpha.Mask != 0;
    } else if (h.BitCount == 16) {
        h.Red = MakeField(0x7C00);
        h.Green = MakeField(0x03E0);
        h.Blue = MakeField(0x001F);
    } else if (h.BitCount == 32) {
        h.Red = MakeField(0x00FF0000);
        h.Green = MakeField(0x0000FF00);
        h.Blue = MakeField(0x000000FF);
    }
}

// Stops quietly when the table runs out, leaving the remaining entries as ReadPalette preset them.
// The caller must keep entries within the palette's size, as nothing here checks it.
template <typename Entry> void ReadTable(Header& h, bytes::TReader table, size_t entries)
{
    for (size_t i = 0; i < entries; ++i) {
        const std::optional<Entry> e = table.Read<Entry>();
        if (!e)
            break;
        h.Palette[i] = Opaque | (uint32_t{e->Red} << 16) | (uint32_t{e->Green} << 8) | e->Blue;
    }
}

// A run-length code: a run of Count pixels of Value, or an escape (Count 0) that Value names.
struct RleCode {
    uint8_t Count;
    uint8_t Value;
};
static_assert(sizeof(RleCode) == 2);

struct RleDelta {
    uint8_t Right;
    uint8_t Up;
};
static_assert(sizeof(RleDelta) == 2);

} // namespace

// The reader is taken by value, so the caller's own position does not move; HeaderEnd tells it how
// many bytes the header took, including masks stored after it.
Header ParseHeader(bytes::TReader in, bool halfHeight)
{
    constexpr const char* Truncated = "Bitmap header is truncated";
    const size_t start = in.Offset();
    // Only peeked at, because the size is itself the first field of each header struct read below.
    const std::optional<bytes::U32LE> headerSize = in.Peek<bytes::U32LE>();
    if (!headerSize)
        Fail(Truncated);
    Header h;
    h.HeaderSize = *headerSize;
    int64_t height = 0;
    if (h.HeaderSize == CoreHeaderSize) {
        const CoreHeader core = Read<CoreHeader>(in, Truncated);
        h.Width = core.Width;
        height = core.Height;
        h.BitCount = core.BitCount;
        // No channel masks are set for this header kind, so 16 and 32-bit pixels could not be
        // decoded.
        if (h.BitCount != 1 && h.BitCount != 4 && h.BitCount != 8 && h.BitCount != 24)
            Fail("Unsupported bitmap bit count");
    } else if (h.HeaderSize == InfoHeaderSize || h.HeaderSize == V4HeaderSize ||
               h.HeaderSize == V5HeaderSize) {
        // Taking the whole header moves in past it whatever is read from the part, so HeaderEnd
        // covers fields that are not looked at.
        std::optional<bytes::TReader> header = in.Take(h.HeaderSize);
        if (!header)
            Fail(Truncated);
        const InfoHeader info = Read<InfoHeader>(*header, Truncated);
        const int32_t width = info.Width;
        if (width < 0)
            Fail("Bitmap width is negative");
        h.Width = width;
        height = info.Height;
        h.BitCount = info.BitCount;
        h.Compression = info.Compression;
        h.SizeImage = info.SizeImage;
        h.ColorsUsed = info.ColorsUsed;
        CheckBitCount(h);
        RgbMasks masks{};
        uint32_t alphaMask = 0;
        if (h.Compression == BI_BITFIELDS) {
            if (h.HeaderSize == InfoHeaderSize) {
                // The three masks follow a plain info header.
                masks = Read<RgbMasks>(in, Truncated);
            } else {
                // The larger headers hold the masks inside themselves, right after the info
                // fields, with the alpha mask fourth.
                masks = Read<RgbMasks>(*header, Truncated);
                alphaMask = Read<bytes::U32LE>(*header, Truncated);
            }
        }
        SetFields(h, masks, alphaMask);
    } else {
        Fail("Unsupported bitmap header");
    }
    h.HeaderEnd = in.Offset() - start;

    // A negative height marks rows stored top first. It is held in 64 bits so that even the lowest
    // 32-bit value can be negated.
    if (height < 0) {
        height = -height;
        h.TopDown = true;
        if (h.Compression == BI_RLE4 || h.Compression == BI_RLE8)
            Fail("Compressed bitmap cannot be top-down");
    }
    if (halfHeight)
        height /= 2;
    if (h.Width > MaxSide || height > MaxSide)
        Fail("Bitmap is too large");
    h.Height = static_cast<int>(height);
    const int64_t pixels = int64_t{h.Width} * h.Height;
    if (pixels > MaxPixels)
        Fail("Bitmap is too large");
    // Run-length data may end early and still decode, so its length puts no limit on the pixel
    // count; this separate cap does.
    if ((h.Compression == BI_RLE4 || h.Compression == BI_RLE8) && pixels > MaxRlePixels)
        Fail("Compressed bitmap is too large");
    return h;
}

// A count of 0 means a full table, 16 entries at 4 bits, and a larger count is cut to that: 300 at
// 8 bits gives 256.
size_t DeclaredPaletteEntries(const Header& h)
{
    if (h.BitCount > 8)
        return 0;
    const size_t full = size_t{1} << h.BitCount;
    if (h.ColorsUsed == 0)
        return full;
    return std::min<size_t>(h.ColorsUsed, full);
}

void ReadPalette(Header& h, bytes::TReader table, size_t entries)
{
    if (h.BitCount > 8)
        return;
    // Indices past a short table draw black; a full-size table spares the per-pixel check.
    h.Palette.assign(size_t{1} << h.BitCount, Opaque);
    entries = std::min(entries, h.Palette.size());
    if (h.HeaderSize == CoreHeaderSize)
        ReadTable<RgbTriple>(h, table, entries);
    else
        ReadTable<RgbQuad>(h, table, entries);
}

// Decodes one stored row into h.Width pixels. There are no bounds checks: src must hold a full row
// and, up to 8 bits, the palette must be filled.
void DecodeRow(const Header& h, const uint8_t* src, uint32_t* dst)
{
    // Everything the loops read from the header is taken into locals first: a store to dst
    // could otherwise stand for a header field (or src's bytes) and force a reload per pixel.
    const int w = h.Width;
    const uint32_t* pal = h.Palette.data();
    switch (h.BitCount) {
    case 1:
        // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 shifted right by 5.
        for (int x = 0; x < w; ++x)
            dst[x] = pal[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4: {
        int x = 0;
        for (; x + 2 <= w; x += 2) {
            const uint8_t two = src[x >> 1];
            dst[x] = pal[two >> 4];
            dst[x + 1] = pal[two & 15];
        }
        // An odd width leaves one pixel, in the high half of the last byte.
        if (x < w)
            dst[x] = pal[src[x >> 1] >> 4];
        break;
    }
    case 8:
        for (int x = 0; x < w; ++x)
            dst[x] = pal[src[x]];
        break;
    case 24:
        for (int x = 0; x < w; ++x, src += 3)
            dst[x] = Opaque | (uint32_t{src[2]} << 16) | (uint32_t{src[1]} << 8) | src[0];
        break;
    case 16:
    case 32: {
        const bool keepAlpha = h.KeepAlpha;
        // These masks already match the output layout, so the pixels need no scaling, only an
        // opaque top byte when alpha is not kept.
        if (h.BitCount == 32 && h.Red.Mask == 0x00FF0000 && h.Green.Mask == 0x0000FF00 &&
            h.Blue.Mask == 0xFF && (!keepAlpha || h.Alpha.Mask == 0xFF000000u)) {
            if (keepAlpha && std::endian::native == std::endian::little) {
                std::memcpy(dst, src, static_cast<size_t>(w) * 4);
            } else {
                const uint32_t fill = keepAlpha ? 0 : Opaque;
                for (int x = 0; x < w; ++x)
                    dst[x] = fill | ReadU32(src + 4 * x);
            }
            break;
        }
        const BitField red = h.Red, green = h.Green, blue = h.Blue, alpha = h.Alpha;
        const bool wide = h.BitCount == 32;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = wide ? ReadU32(src + 4 * x) : ReadU16(src + 2 * x);
            const uint32_t a = keepAlpha ? Expand(alpha, p) : 255;
            dst[x] = (a << 24) | (Expand(red, p) << 16) | (Expand(green, p) << 8) | Expand(blue, p);
        }
        break;
    }
    }
}

// Checks the length of all rows once, since DecodeRow does not. Unless the image is top-down,
// stored row 0 goes to the last output row.
void DecodePixels(const Header& h, bytes::TReader bits, uint32_t* out)
{
    const size_t rowBytes = h.RowBytes();
    if (!bits.HasArray(static_cast<size_t>(h.Height), std::max<size_t>(rowBytes, 1)))
        Fail("Bitmap pixel data is truncated");
    for (int y = 0; y < h.Height; ++y)
        DecodeRow(h, bits.Data() + static_cast<size_t>(y) * rowBytes,
                  out + static_cast<size_t>(h.TopDown ? y : h.Height - 1 - y) * h.Width);
}

// Writes only the pixels the runs cover, so the caller must fill out beforehand. The palette must
// be full size, as indices are not checked.
void DecodeRle(const Header& h, bytes::TReader bits, uint32_t* out)
{
    constexpr const char* Truncated = "Compressed bitmap data is truncated";
    const bool four = h.Compression == BI_RLE4;
    const int64_t w = h.Width;
    const int64_t height = h.Height;
    int64_t x = 0;
    int64_t y = 0; // counted from the bottom row
    // Writes are clipped to the row, so the work is bounded by the image size and the input.
    auto run = [&](int64_t count, auto pixelAt) {
        if (y < height) {
            uint32_t* row = out + (height - 1 - y) * w;
            const int64_t end = std::min(w, x + count);
            for (int64_t i = 0; x + i < end; ++i)
                row[x + i] = h.Palette[pixelAt(i)];
        }
        // x moves on even past the right edge and does not wrap: in a row 10 wide, a run of 5 at x
        // = 8 writes 2 pixels and leaves x at 13, so later runs write nothing until the line ends.
        x += count;
    };
    while (y < height) {
        const std::optional<RleCode> code = bits.Read<RleCode>();
        if (!code)
            break;
        const uint8_t n = code->Count;
        const uint8_t c = code->Value;
        if (n > 0) {
            // Four-bit runs alternate the two halves of the byte, high half first: count 5 with
            // value 0x12 draws 1, 2, 1, 2, 1.
            if (four)
                run(n, [c](int64_t i) { return (i & 1) ? (c & 15) : (c >> 4); });
            else
                run(n, [c](int64_t) { return c; });
            continue;
        }
        switch (c) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return;
        // Moves right and up without drawing. A move past the top row ends the loop.
        case 2: { // delta
            const RleDelta d = Read<RleDelta>(bits, Truncated);
            x += d.Right;
            y += d.Up;
            break;
        }
        default: { // absolute run of c pixels, padded to a 16-bit boundary
            // Four-bit pixels are packed two to a byte: 5 pixels take 3 bytes, and the odd count
            // means one pad byte is skipped below.
            const size_t stored = four ? (c + 1u) / 2 : c;
            const std::optional<bytes::TReader> pixels = bits.Take(stored);
            if (!pixels)
                Fail(Truncated);
            const uint8_t* p = pixels->Data();
            if (four)
                run(c, [p](int64_t i) { return (i & 1) ? (p[i >> 1] & 15) : (p[i >> 1] >> 4); });
            else
                run(c, [p](int64_t i) { return p[i]; });
            // The pad byte may be missing at the very end.
            bits.Skip(stored & 1);
            break;
        }
        }
    }
}

} // namespace dib
