#include "hostilefiles.h"

#include <zlib.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace hostile {

namespace {

void BE32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

void LE16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void LE32(std::vector<uint8_t>& out, uint32_t v)
{
    LE16(out, v & 0xFFFF);
    LE16(out, v >> 16);
}

uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Eight shifts through the reflected CRC-32 polynomial give the effect of one whole
            // byte, so the main loop needs one lookup per input byte.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The inversion here undoes the one on return, so passing an earlier result as crc continues
    // that checksum. The default 0 starts the register at all ones.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Steps through the checksum without allocating the inflated data. Two bytes of 65 give a = 131
// and b = 197, so the result is 0x00C50083; a count of 0 gives 1.
uint32_t Adler32Repeat(uint8_t byte, size_t count)
{
    uint64_t a = 1, b = 0;
    for (size_t i = 0; i < count; ++i) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return static_cast<uint32_t>((b << 16) | a);
}

// Deflate's bit order: values least significant bit first, Huffman codes most significant first.
struct BitWriter {
    std::vector<uint8_t> Out;
    uint32_t Acc = 0;
    int Bits = 0;
    void Put(uint32_t value, int n)
    {
        // Bits fill each byte from its low end. Put(1, 1) followed by Put(1, 2) leaves Acc at
        // binary 011 with Bits at 3.
        for (int i = 0; i < n; ++i) {
            Acc |= ((value >> i) & 1) << Bits;
            if (++Bits == 8) {
                Out.push_back(static_cast<uint8_t>(Acc));
                Acc = 0;
                Bits = 0;
            }
        }
    }
    void Code(uint32_t code, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            Put((code >> i) & 1, 1);
    }
    // Pads the last partial byte with zero bits. It must run before whole bytes such as the Adler
    // checksum are appended to Out, or the pending bits would be missing in front of them.
    void Flush()
    {
        if (Bits)
            Out.push_back(static_cast<uint8_t>(Acc));
        Acc = 0;
        Bits = 0;
    }
};

// Fixed Huffman literal codes 0-143 are 8 bits from 0x30.
void Literal(BitWriter& w, uint8_t byte)
{
    // From 144 on the fixed codes are 9 bits long and start elsewhere, so the formula below would
    // emit a wrong code.
    if (byte > 143)
        throw std::invalid_argument("hostile: literal above 143");
    w.Code(0x30 + byte, 8);
}

std::vector<uint8_t> Stored(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> z{0x78, 0x01};
    size_t at = 0;
    // A block's length field has 16 bits, so 70000 bytes become blocks of 65535 and 4465. Testing
    // at the end lets empty input still produce the one final block a stream needs.
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        // Stored blocks end on a byte boundary, so the 3 header bits and their padding can be
        // written as one byte: 1 for the last block, 0 for the others.
        z.push_back(at + n == raw.size() ? 1 : 0);
        LE16(z, static_cast<uint32_t>(n));
        LE16(z, static_cast<uint32_t>(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(at),
                 raw.begin() + static_cast<ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    // The checksum covers the uncompressed bytes and is big-endian, unlike the block lengths
    // above.
    uint64_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    BE32(z, static_cast<uint32_t>((b << 16) | a));
    return z;
}

std::vector<uint8_t> Ihdr(uint32_t width, uint32_t height, int bitDepth = 8)
{
    std::vector<uint8_t> d;
    BE32(d, width);
    BE32(d, height);
    // RGBA, deflate, the one filter method, no interlace
    d.insert(d.end(), {static_cast<uint8_t>(bitDepth), 6, 0, 0, 0});
    return PngChunk("IHDR", d);
}

const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

template <typename Bit> std::vector<uint8_t> MonoRows(int width, int height, Bit bit)
{
    // Rows are padded to 4 bytes: a width of 33 takes 8 bytes.
    const size_t rowBytes = ((static_cast<size_t>(width) + 31) / 32) * 4;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + static_cast<size_t>(height - 1 - y) * rowBytes; // bottom-up
        // The leftmost pixel is the highest bit, so x = 10 sets 0x20 in row[1].
        for (int x = 0; x < width; ++x)
            if (bit(x, y))
                row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    return rows;
}

std::vector<uint8_t> CheckerRows(int width, int height)
{
    return MonoRows(width, height, [](int x, int y) { return CheckerAt(x, y) == 0xFFFFFFFFu; });
}

// Writes 40 header bytes and two 4-byte palette entries, black then white, so a set bit from
// CheckerRows shows white. LargeMonoBmp counts on the total of 48.
void MonoHeader(std::vector<uint8_t>& out, int width, int height, size_t imageBytes)
{
    LE32(out, 40);
    LE32(out, static_cast<uint32_t>(width));
    LE32(out, static_cast<uint32_t>(height));
    LE16(out, 1);
    LE16(out, 1);
    LE32(out, 0);
    LE32(out, static_cast<uint32_t>(imageBytes));
    LE32(out, 0);
    LE32(out, 0);
    LE32(out, 2);
    LE32(out, 0);
    LE32(out, 0x000000);
    LE32(out, 0xFFFFFF);
}

} // namespace

uint32_t CheckerAt(int x, int y)
{
    // The low bits of the square numbers are combined by XOR: (0, 0) is black, (8, 0) white and
    // (8, 8) black again. The last term inverts the pattern every 4096 rows.
    return ((((x >> 8) ^ (y >> 8)) ^ ((x >> 3) ^ (y >> 3)) ^ (y >> 12)) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
}

uint8_t MaskAt(int x, int y)
{
    return ((x >> 9) + (y >> 9)) % 3 == 0;
}

std::vector<uint8_t> PngChunk(const char (&type)[5], const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> c;
    c.reserve(12 + data.size());
    BE32(c, static_cast<uint32_t>(data.size()));
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence the 4 bytes skipped.
    BE32(c, Crc32(c.data() + 4, c.size() - 4));
    return c;
}

std::vector<uint8_t> PngScanlines(int width, int height, const std::vector<uint32_t>& pixels)
{
    if (pixels.size() != static_cast<size_t>(width) * height)
        throw std::invalid_argument("hostile: pixel count");
    std::vector<uint8_t> raw;
    raw.reserve((static_cast<size_t>(width) * 4 + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            raw.insert(raw.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                   static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)});
        }
    }
    return raw;
}

std::vector<uint8_t> BuildPng(int width, int height, const std::vector<uint32_t>& pixels,
                              const std::vector<std::vector<uint8_t>>& extraChunks)
{
    std::vector<uint8_t> png(Signature, Signature + 8);
    const std::vector<uint8_t> ihdr = Ihdr(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    for (const std::vector<uint8_t>& c : extraChunks)
        png.insert(png.end(), c.begin(), c.end());
    const std::vector<uint8_t> idat = PngChunk("IDAT", Stored(PngScanlines(width, height, pixels)));
    png.insert(png.end(), idat.begin(), idat.end());
    const std::vector<uint8_t> iend = PngChunk("IEND", {});
    png.insert(png.end(), iend.begin(), iend.end());
    return png;
}

std::vector<uint8_t> ZlibThenZeros(const std::vector<uint8_t>& raw, uint64_t zeros)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("hostile: deflateInit2");
    std::vector<uint8_t> out;
    const auto put = [&](const uint8_t* in, size_t n, int flush) {
        std::vector<uint8_t> buffer(deflateBound(&z, n) + 64);
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(n);
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        if (deflate(&z, flush) == Z_STREAM_ERROR || z.avail_in != 0)
            throw std::runtime_error("hostile: deflate");
        const size_t made = buffer.size() - z.avail_out;
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(made));
        return std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(made));
    };
    // After a full flush the compressor refers to nothing before it, so one compressed run of
    // zeros may be repeated as often as wanted.
    put(raw.data(), raw.size(), Z_FULL_FLUSH);
    constexpr size_t Run = size_t{1} << 20;
    const std::vector<uint8_t> none(Run, 0);
    if (zeros >= Run) {
        const std::vector<uint8_t> run = put(none.data(), Run, Z_FULL_FLUSH);
        for (uint64_t left = zeros / Run - 1; left > 0; --left)
            out.insert(out.end(), run.begin(), run.end());
    }
    put(none.data(), static_cast<size_t>(zeros % Run), Z_FINISH);
    deflateEnd(&z);
    // The checksum zlib wrote counts the run once; zeros leave its low half as it is.
    uint64_t a = 1, b = 0;
    for (const uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    b = (b + (zeros % 65521) * a) % 65521;
    out.resize(out.size() - 4);
    BE32(out, static_cast<uint32_t>((b << 16) | a));
    return out;
}

std::vector<uint8_t> PngWithImageData(int width, int height, const std::vector<uint8_t>& zlib)
{
    std::vector<uint8_t> png(Signature, Signature + 8);
    const std::vector<uint8_t> ihdr = Ihdr(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    constexpr size_t MostInChunk = 64 * 1024;
    for (size_t at = 0; at < zlib.size(); at += MostInChunk) {
        const auto from = zlib.begin() + static_cast<ptrdiff_t>(at);
        const std::vector<uint8_t> idat =
            PngChunk("IDAT", std::vector<uint8_t>(from, from + static_cast<ptrdiff_t>(
                                                                   std::min(MostInChunk, zlib.size() - at))));
        png.insert(png.end(), idat.begin(), idat.end());
    }
    const std::vector<uint8_t> iend = PngChunk("IEND", {});
    png.insert(png.end(), iend.begin(), iend.end());
    return png;
}

std::vector<uint8_t> ZlibRepeat(uint8_t byte, size_t count)
{
    BitWriter w;
    w.Out = {0x78, 0x01};
    w.Put(1, 1); // final block
    w.Put(1, 2); // fixed Huffman codes
    size_t done = 0;
    // A match copies earlier output, so one literal must come first. A count of 1000 takes 1
    // literal, 3 matches of 258 and 225 more literals.
    if (count > 0) {
        Literal(w, byte);
        done = 1;
    }
    // Length 258 is code 285 (8 bits, 0xC5, no extra bits); distance 1 is code 0 (5 bits).
    while (count - done >= 258) {
        w.Code(0xC5, 8);
        w.Code(0, 5);
        done += 258;
    }
    while (done < count) {
        Literal(w, byte);
        ++done;
    }
    w.Code(0, 7); // end of block
    w.Flush();
    BE32(w.Out, Adler32Repeat(byte, count));
    return w.Out;
}

std::vector<uint8_t> ZtxtBomb(size_t inflated)
{
    std::vector<uint8_t> d{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const std::vector<uint8_t> z = ZlibRepeat('A', inflated);
    d.insert(d.end(), z.begin(), z.end());
    return PngChunk("zTXt", d);
}

// The image data is 1024 zero bytes whatever size is claimed, while the chunk CRCs stay correct
// for the bytes written.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height, int bitDepth)
{
    std::vector<uint8_t> png(Signature, Signature + 8);
    const std::vector<uint8_t> ihdr = Ihdr(width, height, bitDepth);
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    const std::vector<uint8_t> idat = PngChunk("IDAT", ZlibRepeat(0, 1024));
    png.insert(png.end(), idat.begin(), idat.end());
    const std::vector<uint8_t> iend = PngChunk("IEND", {});
    png.insert(png.end(), iend.begin(), iend.end());
    return png;
}

std::vector<uint8_t> LargeMonoIcon(int width, int height)
{
    const std::vector<uint8_t> rows = CheckerRows(width, height);
    const std::vector<uint8_t> mask = MonoRows(width, height, MaskAt);
    std::vector<uint8_t> image;
    // The height is doubled because the colour rows and the mask rows are stored as one image.
    MonoHeader(image, width, 2 * height, rows.size() + mask.size());
    image.insert(image.end(), rows.begin(), rows.end());
    image.insert(image.end(), mask.begin(), mask.end());
    std::vector<uint8_t> out;
    LE16(out, 0);
    LE16(out, 1);
    LE16(out, 1);
    out.insert(out.end(), {0, 0, 2, 0}); // 256 x 256 as far as the directory can tell
    LE16(out, 1);
    LE16(out, 1);
    LE32(out, static_cast<uint32_t>(image.size()));
    // The image begins after the 6-byte header and the single 16-byte directory entry.
    LE32(out, 22);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

std::vector<uint8_t> LargeMonoBmp(int width, int height)
{
    const std::vector<uint8_t> rows = CheckerRows(width, height);
    std::vector<uint8_t> out{'B', 'M'};
    LE32(out, static_cast<uint32_t>(14 + 48 + rows.size()));
    LE32(out, 0);
    LE32(out, 14 + 48);
    MonoHeader(out, width, height, rows.size());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

} // namespace hostile
