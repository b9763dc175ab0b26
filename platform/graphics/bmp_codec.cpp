// Windows BMP files: the reader takes every common variant, the writer makes 24-bit files only.
#include "platform/graphics/bmp_dib.h"

#include <algorithm>
#include <memory>
#include <limits>

namespace {

constexpr size_t FileHeaderSize = 14;
constexpr size_t InfoHeaderSize = 40;

void PutU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}

} // namespace

bool PlausibleBmpStart(const uint8_t* head, size_t size)
{
    return size >= 2 && head[0] == 'B' && head[1] == 'M';
}

struct TBmpRows::Impl {
    dib::Header Header;
    const uint8_t* Bits = nullptr; // the pixel data in memory; nullptr where rows are read at
    size_t BitsSize = 0;
    uint64_t BitsOffset = 0;
    bool Rle = false;
    TReadAt ReadAt;
    std::vector<uint8_t> Held;     // run-length data read from the file
    std::vector<uint8_t> RowBytes; // one row read from the file
    std::vector<uint32_t> Decoded; // run-length data, decoded on the first row asked for

    // head holds the file's first headSize bytes: its headers, and its colour table where the
    // file has one (all bytes before the pixel data, or the whole of a shorter file).
    void Parse(const uint8_t* head, size_t headSize, uint64_t fileSize)
    {
        if (fileSize < FileHeaderSize || headSize < FileHeaderSize)
            dib::Fail("Bitmap file is truncated");
        if (fileSize > MaxBmpFileBytes)
            dib::Fail("Bitmap file is too large");
        if (head[0] != 'B' || head[1] != 'M')
            dib::Fail("Not a bitmap file");
        const uint32_t offBits = dib::ReadU32(head + 10);
        dib::Header& h = Header;
        h = dib::ParseHeader(head + FileHeaderSize, headSize - FileHeaderSize, false);
        const size_t tableStart = FileHeaderSize + h.HeaderEnd;
        if (offBits < tableStart)
            dib::Fail("Bitmap pixel data overlaps the header");
        if (offBits > fileSize || offBits > headSize)
            dib::Fail("Bitmap pixel data lies past the end of the file");
        // The table ends where the pixels begin; writers that leave the count at zero often store
        // fewer entries than the bit count allows.
        dib::ReadPalette(h, head + tableStart, offBits - tableStart, dib::DeclaredPaletteEntries(h));

        BitsOffset = offBits;
        BitsSize = static_cast<size_t>(fileSize - offBits);
        Rle = h.Compression == dib::BI_RLE4 || h.Compression == dib::BI_RLE8;
        if (!Rle && BitsSize / std::max<size_t>(h.RowBytes(), 1) < static_cast<size_t>(h.Height))
            dib::Fail("Bitmap pixel data is truncated");
        if (Rle && h.SizeImage != 0 && h.SizeImage < BitsSize)
            BitsSize = h.SizeImage;
    }
};

TBmpRows::TBmpRows(const uint8_t* data, size_t size) : impl_(std::make_unique<Impl>())
{
    impl_->Parse(data, size, size);
    impl_->Bits = data + impl_->BitsOffset;
}

TBmpRows::TBmpRows(uint64_t fileSize, TReadAt readAt) : impl_(std::make_unique<Impl>())
{
    // The headers and the colour table come first, at most a few kilobytes but for what a
    // writer puts before the pixels, within the file's own size.
    constexpr size_t Headers = FileHeaderSize + 124 + 12;
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(fileSize, Headers)));
    if (!readAt(0, head.data(), head.size()))
        dib::Fail("Bitmap file is truncated");
    if (head.size() >= FileHeaderSize && head[0] == 'B' && head[1] == 'M') {
        const uint64_t offBits = dib::ReadU32(head.data() + 10);
        if (offBits > head.size() && offBits <= fileSize && fileSize <= MaxBmpFileBytes) {
            const size_t had = head.size();
            head.resize(static_cast<size_t>(offBits));
            if (!readAt(had, head.data() + had, head.size() - had))
                dib::Fail("Bitmap file is truncated");
        }
    }
    impl_->Parse(head.data(), head.size(), fileSize);
    impl_->ReadAt = std::move(readAt);
    if (impl_->Rle) {
        // Runs are read in order from the start: the data is taken whole, which the cap of
        // run-length images keeps to some tens of megabytes in any file a writer makes.
        impl_->Held.resize(impl_->BitsSize);
        if (!impl_->ReadAt(impl_->BitsOffset, impl_->Held.data(), impl_->Held.size()))
            dib::Fail("Bitmap pixel data is truncated");
        impl_->Bits = impl_->Held.data();
    } else {
        impl_->RowBytes.resize(impl_->Header.RowBytes());
    }
}

TBmpRows::~TBmpRows() = default;

int TBmpRows::Width() const
{
    return impl_->Header.Height == 0 ? 0 : impl_->Header.Width;
}

int TBmpRows::Height() const
{
    return impl_->Header.Width == 0 ? 0 : impl_->Header.Height;
}

void TBmpRows::DecodeAll(uint32_t* out) const
{
    const dib::Header& h = impl_->Header;
    if (Width() == 0)
        return;
    if (!impl_->Bits) {
        // Rows in the order they lie in the file, so the reads run forward.
        for (int r = 0; r < h.Height; ++r) {
            const int y = h.TopDown ? r : h.Height - 1 - r;
            ReadRow(y, out + static_cast<size_t>(y) * h.Width);
        }
        return;
    }
    if (impl_->Rle) {
        // Pixels the runs skip stay black.
        std::fill(out, out + static_cast<size_t>(h.Width) * h.Height, 0xFF000000u);
        dib::DecodeRle(h, impl_->Bits, impl_->BitsSize, out);
    } else {
        dib::DecodePixels(h, impl_->Bits, impl_->BitsSize, out);
    }
}

void TBmpRows::ReadRow(int y, uint32_t* out) const
{
    const dib::Header& h = impl_->Header;
    if (impl_->Rle) {
        // Runs cannot be entered in the middle; run-length images are held to 16 M pixels.
        if (impl_->Decoded.empty()) {
            impl_->Decoded.resize(static_cast<size_t>(h.Width) * h.Height);
            DecodeAll(impl_->Decoded.data());
        }
        std::copy_n(impl_->Decoded.data() + static_cast<size_t>(y) * h.Width, h.Width, out);
        return;
    }
    const size_t at = static_cast<size_t>(h.TopDown ? y : h.Height - 1 - y) * h.RowBytes();
    if (impl_->Bits) {
        dib::DecodeRow(h, impl_->Bits + at, out);
        return;
    }
    if (!impl_->ReadAt(impl_->BitsOffset + at, impl_->RowBytes.data(), impl_->RowBytes.size()))
        dib::Fail("Bitmap pixel data is truncated");
    dib::DecodeRow(h, impl_->RowBytes.data(), out);
}

int TBmpRows::BitCount() const
{
    return impl_->Header.BitCount;
}

TPixelBuffer DecodeBmp(const uint8_t* data, size_t size)
{
    const TBmpRows rows(data, size);
    TPixelBuffer out;
    if (rows.Width() == 0)
        return out;
    out.Width = rows.Width();
    out.Height = rows.Height();
    out.Pixels.resize(static_cast<size_t>(out.Width) * out.Height);
    rows.DecodeAll(out.Pixels.data());
    return out;
}

std::vector<uint8_t> EncodeBmp24(const uint32_t* pixels, int width, int height, int stride)
{
    if (width <= 0 || height <= 0)
        width = height = 0;
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    const size_t imageSize = rowBytes * static_cast<size_t>(height);
    const size_t headers = FileHeaderSize + InfoHeaderSize;
    if (imageSize > std::numeric_limits<uint32_t>::max() - headers)
        throw EInvalidGraphic("Bitmap is too large to save");

    std::vector<uint8_t> out(headers + imageSize, 0);
    uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    PutU32(p + 2, static_cast<uint32_t>(out.size()));
    PutU32(p + 10, static_cast<uint32_t>(headers));
    p += FileHeaderSize;
    PutU32(p, InfoHeaderSize);
    PutU32(p + 4, static_cast<uint32_t>(width));
    PutU32(p + 8, static_cast<uint32_t>(height));
    PutU16(p + 12, 1);  // planes
    PutU16(p + 14, 24); // bits per pixel
    PutU32(p + 20, static_cast<uint32_t>(imageSize));
    // Compression, resolution and colour counts stay 0: the bytes depend on the pixels only.

    uint8_t* row = out.data() + headers;
    for (int y = height - 1; y >= 0; --y, row += rowBytes) {
        const uint32_t* src = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(src[x]);
            row[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(src[x] >> 16);
        }
    }
    return out;
}
