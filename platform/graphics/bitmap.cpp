/*
 * Loads, holds, draws and saves bitmaps and icons, and wraps either in a picture that picks the
 * type from the data. A graphic loads by one of three routes: decoded rows of a BMP file, parts of
 * an open file, or all bytes read under a bound for its kind. Loaders decode into fresh storage
 * first and then replace the old image, so a failed decode leaves the graphic as it was. Changes
 * end in Changed(), and a bitmap's canvas reports its drawing the same way. Stored bitmap pixels
 * are kept to their low 24 bits, which the comparisons with the transparent colour count on.
 */
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas_internal.h"
#include "platform/dos/files.h"
#include "platform/dos/streams.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

// ---- reading files ----

namespace {

// Reads parts of an open file for the readers that take a file in parts.
TFileReadAt fileReadAt(TFileStream& in)
{
    // A short read counts as failure. The callable refers to the stream, so the stream must
    // outlive it. ReadAt leaves the position alone, which lets a caller fall back to reading from
    // the start.
    return [&in](uint64_t offset, uint8_t* out, size_t count) {
        return in.ReadAt(out, static_cast<int64_t>(count), static_cast<int64_t>(offset)) ==
               static_cast<int64_t>(count);
    };
}

// Pairs the largest size of a format with the test of its first bytes, so that an oversized or
// wrong file is dropped early.
TReadBound BoundFor(TImageFileKind kind)
{
    switch (kind) {
    case TImageFileKind::Bmp:
        return {MaxBmpFileBytes, PlausibleBmpStart};
    case TImageFileKind::Ico:
        return {MaxIcoFileBytes, PlausibleIcoStart};
    case TImageFileKind::Png:
        return {MaxPngFileBytes, PlausiblePngStart};
    case TImageFileKind::Svg:
        // Text may begin in many ways (a byte order mark, blanks, a comment): only the bound.
        return {MaxSvgFileBytes, nullptr};
    case TImageFileKind::Any:
        break;
    }
    // With the kind unknown, the larger limit applies and either start will do; the decoder chosen
    // later sees the actual format.
    return {std::max(MaxBmpFileBytes, MaxIcoFileBytes), [](const uint8_t* head, size_t size) {
                return PlausibleBmpStart(head, size) || PlausibleIcoStart(head, size);
            }};
}

} // namespace

std::vector<uint8_t> ReadImageFile(const std::string& fileName, TImageFileKind kind)
{
    return ReadFileBytes(fileName, BoundFor(kind));
}

std::vector<uint8_t> ReadImageFile(const HostPath& file, TImageFileKind kind)
{
    return ReadFileBytes(file, BoundFor(kind));
}

// ---- TBmpFile ----

TBmpFile::TBmpFile(const std::string& fileName) : in_(std::make_unique<TFileStream>(fileName, fmOpenRead))
{
    open();
}

TBmpFile::TBmpFile(const HostPath& file) : in_(std::make_unique<TFileStream>(file, fmOpenRead))
{
    open();
}

TBmpFile::~TBmpFile() = default;

void TBmpFile::open()
{
    // Two ways to get rows: with a believable size they are read from the file on demand,
    // otherwise from bytes_, which holds the whole content. The rows are built on in_ or bytes_,
    // so both must stay alive and unchanged as long as rows_ is used.
    const int64_t size = in_->SizeAtOpen();
    if (size <= 0 || static_cast<uint64_t>(size) > MaxBmpFileBytes) {
        // No size to trust (or one past the bound, which the bounded read refuses at once).
        bytes_ = ReadOpenedFileBytes(*in_, BoundFor(TImageFileKind::Bmp));
        rows_ = std::make_unique<TBmpRows>(bytes_.data(), bytes_.size());
        return;
    }
    rows_ = std::make_unique<TBmpRows>(static_cast<uint64_t>(size), fileReadAt(*in_));
}

// ---- TGraphic ----

void TGraphic::LoadFromStream(TStream& stream)
{
    // Takes what lies between the position and the end, not the whole stream. A position past the
    // end or a failed Size() gives a negative count, which becomes an empty block for the decoder
    // to judge.
    const int64_t left = stream.Size() - stream.Position();
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(0, left)));
    if (!bytes.empty())
        stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    LoadFromBytes(bytes.data(), bytes.size());
}

void TGraphic::SaveToStream(TStream& stream) const
{
    // Encoding finishes before the first byte is written, so an encoding failure leaves the stream
    // untouched.
    const std::vector<uint8_t> bytes = SaveToBytes();
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TGraphic::LoadFromFile(const std::string& fileName)
{
    // Graphics that take BMP rows never go through loadFromOpened; the file object has to live
    // until the rows are decoded.
    if (LoadsBmpRows()) {
        const TBmpFile file(fileName);
        LoadFromBmpRows(file.Rows());
        return;
    }
    TFileStream in(fileName, fmOpenRead);
    loadFromOpened(in);
}

void TGraphic::LoadFromFile(const HostPath& file)
{
    if (LoadsBmpRows()) {
        const TBmpFile bmp(file);
        LoadFromBmpRows(bmp.Rows());
        return;
    }
    TFileStream in(file, fmOpenRead);
    loadFromOpened(in);
}

void TGraphic::loadFromOpened(TFileStream& in)
{
    // False means "not handled", and must leave the position at the start: the read below begins
    // at the current position.
    if (LoadFromOpenFile(in))
        return;
    const std::vector<uint8_t> bytes = ReadOpenedFileBytes(in, BoundFor(FileKind()));
    LoadFromBytes(bytes.data(), bytes.size());
}

void TGraphic::SaveToFile(const std::string& fileName) const
{
    WriteFileReplacing(fileName, SaveToBytes());
}

// ---- TBitmap ----

namespace {
constexpr int64_t MaxSide = 32768;
// 67108864 pixels, or 256 MB at four bytes each. A bitmap of 32768 by 2048 just fits; 32768 by
// 32768 passes the side limit but fails this one.
constexpr int64_t MaxPixels = 64ll * 1024 * 1024;
} // namespace

TBitmap::TBitmap() : canvas_(std::make_unique<TCanvas>())
{
    bindCanvas();
}

TBitmap::TBitmap(int width, int height) : TBitmap()
{
    SetSize(width, height);
}

TBitmap::TBitmap(const TBitmap& other) : TBitmap()
{
    *this = other;
}

TBitmap& TBitmap::operator=(const TBitmap& other)
{
    if (this == &other)
        return *this;
    // The pixel copy comes first because it is the step that can run out of memory; the sizes
    // change after it, so they always match the pixels. The canvas is not copied, being bound to
    // its own bitmap.
    try {
        pixels_ = other.pixels_;
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory for a bitmap");
    }
    width_ = other.width_;
    height_ = other.height_;
    monochrome_ = other.monochrome_;
    transparent_ = other.transparent_;
    transparentColor_ = other.transparentColor_;
    Changed();
    return *this;
}

TBitmap::~TBitmap() = default;

void TBitmap::bindCanvas()
{
    // The canvas and its handler hold this bitmap's address, so each bitmap needs a canvas of its
    // own. The other constructors delegate to the default one to get it.
    canvas_->BindWhole(this);
    canvas_->OnChange = [this](const TRect&) { Changed(); };
}

void TBitmap::SetSize(int w, int h)
{
    // Negative sides count as 0. An unchanged size returns early, without a change notice.
    w = std::max(0, w);
    h = std::max(0, h);
    if (w == width_ && h == height_)
        return;
    // The product is taken in 64 bits, where it cannot overflow.
    if (w > MaxSide || h > MaxSide || static_cast<int64_t>(w) * h > MaxPixels)
        throw EOutOfResources("Bitmap too large");
    std::vector<uint32_t> next;
    try {
        // New area is white. The old bitmap stays intact until the swap, so a failed allocation
        // changes nothing.
        next.assign(static_cast<size_t>(w) * h, 0xFFFFFF);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory for a bitmap");
    }
    // The common top left part is kept: going from 10 by 10 to 20 by 5 copies 10 pixels in each of
    // 5 rows. Rows are copied singly because their lengths differ between the two buffers.
    const int cw = std::min(w, width_), ch = std::min(h, height_);
    for (int y = 0; y < ch; ++y)
        std::memcpy(next.data() + static_cast<size_t>(y) * w,
                    pixels_.data() + static_cast<size_t>(y) * width_,
                    sizeof(uint32_t) * static_cast<size_t>(cw));
    pixels_.swap(next);
    width_ = w;
    height_ = h;
    Changed();
}

void TBitmap::SetMonochrome(bool mono)
{
    if (mono == monochrome_)
        return;
    monochrome_ = mono;
    // Turning monochrome on rewrites the pixels for good; turning it off just clears the flag and
    // brings no colours back.
    if (mono)
        for (uint32_t& p : pixels_)
            p = gfx::toMono(p);
    Changed();
}

void TBitmap::SetTransparent(bool t)
{
    if (t != transparent_) {
        transparent_ = t;
        Changed();
    }
}

TColor TBitmap::TransparentColor() const
{
    // An explicitly set colour wins. Otherwise the bottom left pixel decides, so the answer can
    // change as the image is drawn on.
    if (transparentColor_ != clDefault)
        return transparentColor_;
    if (Empty())
        return clDefault;
    return PixelToColor(ScanLine(height_ - 1)[0] & 0xFFFFFF);
}

void TBitmap::Assign(const TGraphic& source)
{
    // Another bitmap is copied with its flags and transparent colour, which drawing it would lose.
    if (const auto* b = dynamic_cast<const TBitmap*>(&source)) {
        *this = *b;
        return;
    }
    // Any other graphic is drawn onto a white bitmap of its size.
    TBitmap tmp(source.Width(), source.Height());
    if (!tmp.Empty())
        source.Draw(*tmp.Canvas(), Rect(0, 0, tmp.Width(), tmp.Height()));
    *this = tmp;
}

void TBitmap::Draw(TCanvas& canvas, const TRect& r) const
{
    if (Empty())
        return;
    if (!transparent_) {
        // As drawn by the class library, a monochrome bitmap shows as stored, black and white.
        const gfx::SourceView v = canvas.view(*this);
        canvas.blit(r, &v, Rect(0, 0, width_, height_), canvas.CopyMode(), false);
        return;
    }
    // Transparent: nearest-neighbour stretch that leaves pixels of the key colour alone.
    TRect clip;
    if (!canvas.Target(clip))
        return;
    // A rectangle with swapped edges is put in order, so this path does not mirror the image.
    const TRect dest = gfx::normalized(r);
    if (dest.IsEmpty())
        return;
    // sd is the full target in surface coordinates and d its visible part. The scaling below must
    // use sd, or clipping would shift and stretch the image.
    const TRect sd = gfx::offsetRect(dest, canvas.Origin());
    const TRect d = gfx::intersect(sd, clip);
    if (d.IsEmpty())
        return;
    const uint32_t key = ColorToPixel(TransparentColor() & 0xFFFFFF);
    TBitmap* surface = canvas.Surface();
    for (int y = d.Top; y < d.Bottom; ++y) {
        // Maps a target row to a source row, rounding down: for a height of 10 stretched to 20,
        // row 7 gives 7 * 10 / 20 = 3. The product is 64-bit because a large stretch could
        // overflow an int.
        const int sy = static_cast<int>(static_cast<int64_t>(y - sd.Top) * height_ / sd.Height());
        const uint32_t* in = ScanLine(sy);
        uint32_t* out = surface->ScanLine(y);
        for (int x = d.Left; x < d.Right; ++x) {
            const uint32_t s = in[static_cast<int64_t>(x - sd.Left) * width_ / sd.Width()] & 0xFFFFFF;
            if (s != key)
                out[x] = s;
        }
    }
    canvas.Changed(d);
}

void TBitmap::LoadFromPixels(const TPixelBuffer& buffer)
{
    // The signs are tested first, since a negative side cast to size_t would become huge and make
    // the product meaningless.
    if (buffer.Width < 0 || buffer.Height < 0 ||
        buffer.Pixels.size() != static_cast<size_t>(buffer.Width) * static_cast<size_t>(buffer.Height))
        throw EInvalidGraphic("Bitmap image is not valid");
    TBitmap tmp;
    tmp.SetSize(buffer.Width, buffer.Height);
    for (size_t i = 0; i < buffer.Pixels.size(); ++i)
        tmp.pixels_[i] = buffer.Pixels[i] & 0xFFFFFF;
    // Swaps the pixels but not the whole object, so this bitmap keeps its canvas, transparency and
    // handlers.
    pixels_.swap(tmp.pixels_);
    width_ = buffer.Width;
    height_ = buffer.Height;
    monochrome_ = false;
    Changed();
}

void TBitmap::LoadFromBytes(const uint8_t* data, size_t size)
{
    LoadFromBmpRows(TBmpRows(data, size));
}

void TBitmap::LoadFromBmpRows(const TBmpRows& rows)
{
    // Decoded straight into the new pixels: the image is held once, and from a file without
    // the file's bytes beside it.
    TBitmap tmp;
    // This must come before decoding: DecodeAll gets a bare pointer and relies on room for width
    // times height pixels.
    tmp.SetSize(rows.Width(), rows.Height());
    rows.DecodeAll(tmp.pixels_.data());
    bool blackAndWhite = rows.BitCount() == 1;
    for (uint32_t& p : tmp.pixels_) {
        p &= 0xFFFFFF;
        // One pixel of another colour settles it: a 1-bit file with a red and white palette loads
        // as a colour bitmap if red is used.
        blackAndWhite = blackAndWhite && (p == 0 || p == 0xFFFFFF);
    }
    pixels_.swap(tmp.pixels_);
    width_ = tmp.width_;
    height_ = tmp.height_;
    // A 1-bit file holding only black and white loads monochrome.
    monochrome_ = blackAndWhite;
    Changed();
}

std::vector<uint8_t> TBitmap::SaveToBytes() const
{
    // The encoder gets pixels and dimensions; the monochrome and transparency settings are not
    // handed to it.
    return EncodeBmp24(pixels_.data(), width_, height_, Stride());
}

// ---- TIcon ----

TIcon& TIcon::operator=(const TIcon& other)
{
    // Copies share one image. That works because the image is const and is replaced as a whole, so
    // changing one icon does not alter the other.
    image_ = other.image_;
    Changed();
    return *this;
}

void TIcon::SetImage(TIconImage image)
{
    // Drawing and saving index both arrays by Size * Size without checking again, so wrong lengths
    // are refused here.
    const size_t n = static_cast<size_t>(TIconImage::Size) * TIconImage::Size;
    if (image.Image.size() != n || image.Mask.size() != n)
        throw EInvalidGraphic("Icon image is not valid");
    image_ = std::make_shared<const TIconImage>(std::move(image));
    Changed();
}

void TIcon::Draw(TCanvas& canvas, const TRect& r) const
{
    if (image_)
        DrawIconPixels(canvas, r, image_->Image.data(), image_->Mask.data(), image_->HasAlpha);
}

void DrawIconPixels(TCanvas& canvas, const TRect& r, const uint32_t* image, const uint8_t* mask, bool alpha)
{
    TRect clip;
    if (!canvas.Target(clip))
        return;
    TBitmap* surface = canvas.Surface();
    // The icon keeps its fixed size; r supplies just its top left corner. The position is relative
    // to the clip's corner, where base points, and may be negative: a left edge at 5 with a clip
    // starting at 10 gives -5.
    const int x = std::min(r.Left, r.Right) + canvas.Origin().X - clip.Left;
    const int y = std::min(r.Top, r.Bottom) + canvas.Origin().Y - clip.Top;
    uint32_t* base = surface->ScanLine(clip.Top) + clip.Left;
    DrawIconImage(image, mask, alpha, base, clip.Width(), clip.Height(), surface->Stride(), x, y);
    // Back to surface coordinates, limited to the pixels that can have been touched. The stride
    // stays that of the whole surface, as base lies inside it.
    const TRect drawn =
        gfx::intersect(Bounds(x + clip.Left, y + clip.Top, TIconImage::Size, TIconImage::Size), clip);
    const int x0 = drawn.Left, x1 = drawn.Right;
    for (int yy = drawn.Top; yy < drawn.Bottom; ++yy) {
        // Clears the top byte, so that the surface holds plain 24-bit pixels again, as the rest of
        // the bitmap code expects.
        uint32_t* row = surface->ScanLine(yy);
        for (int xx = x0; xx < x1; ++xx)
            row[xx] &= 0xFFFFFF;
    }
    canvas.Changed(drawn);
}

void TIcon::Assign(const TGraphic& source)
{
    if (const auto* i = dynamic_cast<const TIcon*>(&source)) {
        *this = *i;
        return;
    }
    throw EInvalidGraphic("Cannot assign this picture to an icon");
}

void TIcon::LoadFromBytes(const uint8_t* data, size_t size)
{
    // Decoding runs before the assignment, so data that cannot be decoded leaves the present image
    // in place.
    image_ = std::make_shared<const TIconImage>(DecodeIco(data, size));
    Changed();
}

bool TIcon::LoadFromOpenFile(TFileStream& in)
{
    const int64_t size = in.SizeAtOpen();
    // Files too small for the head, past the bound or of unreported size are left to the bounded
    // read in loadFromOpened, which settles what error they give.
    if (size <= static_cast<int64_t>(IcoHeadBytes) || static_cast<uint64_t>(size) > MaxIcoFileBytes)
        return false;
    std::optional<TIconImage> image = DecodeIcoInParts(static_cast<uint64_t>(size), fileReadAt(in));
    if (!image)
        return false; // it changed while read (the position is still at the start)
    image_ = std::make_shared<const TIconImage>(std::move(*image));
    Changed();
    return true;
}

std::vector<uint8_t> TIcon::SaveToBytes() const
{
    if (!image_)
        throw EInvalidGraphic("Cannot save an empty icon");
    constexpr int S = TIconImage::Size;
    // Mask rows hold one bit per pixel, padded to 4 bytes: a side of 48 would take (48 + 31) / 32
    // = 2 words, or 8 bytes.
    constexpr uint32_t maskRow = ((S + 31) / 32) * 4;
    // Header, four bytes per pixel, then the mask. This sum goes into the directory and has to
    // match the bytes pushed below.
    constexpr uint32_t bitsSize = 40 + S * S * 4 + maskRow * S;
    std::vector<uint8_t> out;
    out.reserve(6 + 16 + bitsSize);
    // The format is little-endian: 0x0102 is pushed as 02, 01.
    auto u16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u16(0); // icon directory: reserved, type 1, one entry
    u16(1);
    u16(1);
    out.push_back(S);
    out.push_back(S);
    out.push_back(0); // colours
    out.push_back(0);
    u16(1);  // planes
    u16(32); // bit count
    u32(bitsSize);
    // The image starts right after the 6-byte directory header and its one 16-byte entry, at
    // offset 22.
    u32(6 + 16);
    u32(40); // BITMAPINFOHEADER of the XOR image and the mask
    u32(S);
    // In an icon the header's height covers the colour rows and the mask rows together, hence
    // twice the side.
    u32(2 * S);
    u16(1);
    u16(32);
    u32(0);
    u32(S * S * 4 + maskRow * S);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    const TIconImage& img = *image_;
    // Rows are stored bottom up, as in a BMP; the mask below follows the same order.
    for (int y = S - 1; y >= 0; --y)
        for (int x = 0; x < S; ++x) {
            uint32_t p = img.Image[static_cast<size_t>(y) * S + x];
            // Without alpha the mask decides, and the alpha channel must read all zero.
            if (!img.HasAlpha)
                p &= 0xFFFFFF;
            u32(p);
        }
    for (int y = S - 1; y >= 0; --y) {
        for (uint32_t byte = 0; byte < maskRow; ++byte) {
            uint8_t bits = 0;
            for (int b = 0; b < 8; ++b) {
                const int x = static_cast<int>(byte) * 8 + b;
                // The leftmost pixel takes the highest bit: x = 10 is byte 1, bit 0x80 >> 2 =
                // 0x20. Padding bits past the side stay 0.
                if (x < S && img.Mask[static_cast<size_t>(y) * S + x])
                    bits |= static_cast<uint8_t>(0x80 >> b);
            }
            out.push_back(bits);
        }
    }
    return out;
}

// ---- TPicture ----

void TPicture::adopt(std::unique_ptr<TGraphic> g)
{
    graphic_ = std::move(g);
    // The handler is attached after any loading is done, so the picture reports one change for the
    // swap. It captures this picture's address.
    if (graphic_)
        graphic_->OnChange = [this] { changed(); };
    changed();
}

void TPicture::SetGraphic(const TGraphic* graphic)
{
    // The picture owns a clone, so later changes to the caller's graphic do not reach it. Null
    // empties the picture.
    adopt(graphic ? graphic->Clone() : nullptr);
}

bool TPicture::HasBitmap() const
{
    return dynamic_cast<TBitmap*>(graphic_.get()) != nullptr;
}

bool TPicture::HasIcon() const
{
    return dynamic_cast<TIcon*>(graphic_.get()) != nullptr;
}

TBitmap* TPicture::Bitmap()
{
    // Asking for a bitmap replaces whatever else is held, an icon included, with an empty one;
    // call HasBitmap() first to look without changing. The cast below is valid because of this
    // step.
    if (!HasBitmap())
        adopt(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(graphic_.get());
}

TIcon* TPicture::Icon()
{
    // The same rule as Bitmap(): a graphic of another type is dropped.
    if (!HasIcon())
        adopt(std::make_unique<TIcon>());
    return static_cast<TIcon*>(graphic_.get());
}

void TPicture::LoadFromBytes(const uint8_t* data, size_t size)
{
    std::unique_ptr<TGraphic> g;
    // The content decides the type, not the file's name. These are the same two tests that
    // BoundFor applies for the Any kind, so a file cut short there is refused here as well.
    if (PlausibleBmpStart(data, size))
        g = std::make_unique<TBitmap>();
    else if (PlausibleIcoStart(data, size))
        g = std::make_unique<TIcon>();
    else
        throw EInvalidGraphic("Unknown picture file format");
    // Loaded before it is adopted: if decoding throws, the picture keeps its present graphic and
    // sends no change notice.
    g->LoadFromBytes(data, size);
    adopt(std::move(g));
}

void TPicture::LoadFromFile(const std::string& fileName)
{
    const std::vector<uint8_t> bytes = ReadImageFile(fileName, TImageFileKind::Any);
    LoadFromBytes(bytes.data(), bytes.size());
}

void TPicture::LoadFromFile(const HostPath& file)
{
    const std::vector<uint8_t> bytes = ReadImageFile(file, TImageFileKind::Any);
    LoadFromBytes(bytes.data(), bytes.size());
}

void TPicture::SaveToFile(const std::string& fileName) const
{
    if (!graphic_)
        throw EInvalidGraphic("Cannot save an empty picture");
    // The graphic writes its own format, whatever extension the name carries.
    graphic_->SaveToFile(fileName);
}
