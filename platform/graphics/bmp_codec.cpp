// Windows BMP files: the reader takes every common variant, the writer makes 24-bit files only.
#include "platform/graphics/bmp_dib.h"

#include <algorithm>
#include <memory>
#include <limits>
#include <optional>

namespace {

constexpr size_t FileHeaderSize = sizeof(dib::FileHeader);

} // namespace

bool PlausibleBmpStart(const uint8_t* head, size_t size)
{
    return bytes::TReader(head, size).StartsWith(dib::BmpSignature);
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

    // head holds the file's first bytes: its headers, and its colour table where the
    // file has one (all bytes before the pixel data, or the whole of a shorter file).
    void Parse(bytes::TReader head, uint64_t fileSize)
    {
        // A file shorter than the file header is all in head, so the read tells it.
        const dib::FileHeader file = dib::Read<dib::FileHeader>(head, "Bitmap file is truncated");
        if (fileSize > MaxBmpFileBytes)
            dib::Fail("Bitmap file is too large");
        if (file.Type[0] != 'B' || file.Type[1] != 'M')
            dib::Fail("Not a bitmap file");
        const uint32_t offBits = file.BitsOffset;
        dib::Header& h = Header;
        h = dib::ParseHeader(head, false);
        const size_t tableStart = FileHeaderSize + h.HeaderEnd;
        if (offBits < tableStart)
            dib::Fail("Bitmap pixel data overlaps the header");
        // The table ends where the pixels begin; writers that leave the count at zero often store
        // fewer entries than the bit count allows.
        const std::optional<bytes::TReader> table = head.Sub(h.HeaderEnd, offBits - tableStart);
        if (offBits > fileSize || !table)
            dib::Fail("Bitmap pixel data lies past the end of the file");
        dib::ReadPalette(h, *table, dib::DeclaredPaletteEntries(h));

        BitsOffset = offBits;
        BitsSize = static_cast<size_t>(fileSize - offBits);
        Rle = h.Compression == dib::BI_RLE4 || h.Compression == dib::BI_RLE8;
        if (!Rle &&
            !bytes::FitsArray(BitsSize, static_cast<size_t>(h.Height), std::max<size_t>(h.RowBytes(), 1)))
            dib::Fail("Bitmap pixel data is truncated");
        if (Rle && h.SizeImage != 0 && h.SizeImage < BitsSize)
            BitsSize = h.SizeImage;
    }
};

TBmpRows::TBmpRows(const uint8_t* data, size_t size) : impl_(std::make_unique<Impl>())
{
    impl_->Parse(bytes::TReader(data, size), size);
    impl_->Bits = data + impl_->BitsOffset;
}

TBmpRows::TBmpRows(uint64_t fileSize, TReadAt readAt) : impl_(std::make_unique<Impl>())
{
    // The headers and the colour table come first, at most a few kilobytes but for what a
    // writer puts before the pixels, within the file's own size.
    constexpr size_t Headers = FileHeaderSize + sizeof(dib::V5Header) + sizeof(dib::RgbMasks);
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(fileSize, Headers)));
    if (!readAt(0, head.data(), head.size()))
        dib::Fail("Bitmap file is truncated");
    const std::optional<dib::FileHeader> file = bytes::TReader(head).Peek<dib::FileHeader>();
    if (file && file->Type[0] == 'B' && file->Type[1] == 'M') {
        const uint64_t offBits = file->BitsOffset;
        if (offBits > head.size() && offBits <= fileSize && fileSize <= MaxBmpFileBytes) {
            const size_t had = head.size();
            head.resize(static_cast<size_t>(offBits));
            if (!readAt(had, head.data() + had, head.size() - had))
                dib::Fail("Bitmap file is truncated");
        }
    }
    impl_->Parse(bytes::TReader(head), fileSize);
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
        dib::DecodeRle(h, bytes::TReader(impl_->Bits, impl_->BitsSize), out);
    } else {
        dib::DecodePixels(h, bytes::TReader(impl_->Bits, impl_->BitsSize), out);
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
    const size_t headers = sizeof(dib::FileHeader) + sizeof(dib::InfoHeader);
    if (imageSize > std::numeric_limits<uint32_t>::max() - headers)
        throw EInvalidGraphic("Bitmap is too large to save");

    dib::FileHeader file{};
    file.Type[0] = 'B';
    file.Type[1] = 'M';
    file.FileSize.Set(static_cast<uint32_t>(headers + imageSize));
    file.BitsOffset.Set(static_cast<uint32_t>(headers));
    // Compression, resolution and colour counts stay 0: the bytes depend on the pixels only.
    dib::InfoHeader info{};
    info.Size.Set(sizeof info);
    info.Width.Set(width);
    info.Height.Set(height);
    info.Planes.Set(1);
    info.BitCount.Set(24);
    info.SizeImage.Set(static_cast<uint32_t>(imageSize));

    std::vector<uint8_t> out(headers + imageSize, 0);
    std::memcpy(out.data(), &file, sizeof file);
    std::memcpy(out.data() + sizeof file, &info, sizeof info);

    uint8_t* row = out.data() + headers;
    for (int y = height - 1; y >= 0; --y, row += rowBytes) {
        const uint32_t* src = pixels + static_cast<ptrdiff_t>(y) * stride;
        // Each pixel read once: a byte store could otherwise stand for the pixel and force a
        // reload for every byte. Four pixels make three little-endian words.
        uint8_t* to = row;
        int x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            for (; x + 4 <= width; x += 4, to += 12) {
                const uint32_t p0 = src[x], p1 = src[x + 1], p2 = src[x + 2], p3 = src[x + 3];
                const uint32_t w0 = (p0 & 0xFFFFFFu) | (p1 << 24);
                const uint32_t w1 = ((p1 >> 8) & 0xFFFFu) | (p2 << 16);
                const uint32_t w2 = ((p2 >> 16) & 0xFFu) | (p3 << 8);
                std::memcpy(to, &w0, 4);
                std::memcpy(to + 4, &w1, 4);
                std::memcpy(to + 8, &w2, 4);
            }
        }
        for (; x < width; ++x, to += 3) {
            const uint32_t p = src[x];
            to[0] = static_cast<uint8_t>(p);
            to[1] = static_cast<uint8_t>(p >> 8);
            to[2] = static_cast<uint8_t>(p >> 16);
        }
    }
    return out;
}
