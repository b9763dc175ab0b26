#pragma once
// Decoders and encoders of the Windows picture formats, on plain pixel buffers. TBitmap and
// TIcon wrap these; the batch converter and the fuzz targets call them directly. Every function
// here is free of shared state and safe to call from several threads at once.
//
// Pixels are 32-bit words 0xAARRGGBB in memory order of QImage::Format_ARGB32 (the alpha byte
// is ignored where a buffer is opaque), rows top-down, no padding between rows.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include "platform/graphics/types.h"

struct TPixelBuffer {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels; // Width * Height words, row-major, top row first
};

// The largest file each reader accepts, derived from the caps on what a header may claim (at
// most 32768 pixels a side, 64 M pixels in all, 16 M for run-length data) so that a file is
// never read further than a decoder could use it:
// - A bitmap: file header (14), the largest info header (124, or 40 and three masks), a full
//   256-entry colour table (1024) and the largest pixel data, uncompressed 32-bit at 64 M pixels
//   (256 MiB; 24 bits with row padding and run-length data at 16 M pixels, at most two bytes a
//   pixel and one end of line a row, come to less), and 1 MiB for what writers put beside the
//   pixels (an embedded colour profile, alignment).
// - An icon: the largest directory (65535 entries of 16 bytes after 6) and one largest image.
//   A 32-bit DIB of 64 M pixels with its mask takes 264 MiB; a PNG image is held to the same
//   256 MiB when decoded, which bounds its raw data, and its framing (filter bytes, chunks,
//   deflate blocks that store more than they save) adds a few per cent: 320 MiB covers both.
//   Only one image is ever decoded, and an icon whose images together exceed the largest one
//   the caps admit is one no writer makes; counting every entry at the largest size (65535
//   times 320 MiB) would bound nothing.
// - A PNG picture: one largest PNG image, as in an icon.
// - An SVG picture: no cap on pixels applies, as it is drawn at 32 x 32 whatever it claims. An
//   icon-sized drawing takes some kilobytes and one with embedded pictures a few megabytes;
//   16 MiB leaves room for those, while what a hostile document costs to read and to parse
//   (the renderer's tree takes a few times the text) stays small.
// The decoders refuse anything larger, so the bound and what they accept are one.
inline constexpr uint64_t MaxBmpFileBytes = 14 + 124 + 12 + 1024 + (256ull << 20) + (1ull << 20);
inline constexpr uint64_t MaxPngFileBytes = 320ull << 20;
inline constexpr uint64_t MaxIcoFileBytes = 6 + 16ull * 65535 + MaxPngFileBytes;
inline constexpr uint64_t MaxSvgFileBytes = 16ull << 20;
// What drawing one SVG document may cost (the budget of any one file): memory beyond what the
// renderer holds when it starts, and time from handing it the document to the picture's return.
inline constexpr uint64_t SvgMemoryBudgetBytes = 256ull << 20;
inline constexpr long SvgTimeBudgetMilliseconds = 1000;

// Any is a bitmap or an icon, as a picture loads them.
enum class TImageFileKind { Bmp, Ico, Png, Svg, Any };

// Whether a file that begins with head could be of the kind at all (a bitmap begins "BM", an
// icon with its directory header), so that reading stops after the first bytes of anything
// else.
bool PlausibleBmpStart(const uint8_t* head, size_t size);
bool PlausibleIcoStart(const uint8_t* head, size_t size);
bool PlausiblePngStart(const uint8_t* head, size_t size);

// Reads a Windows BMP file image (file header first). Raises EInvalidGraphic for anything that is
// not a well-formed bitmap this reader supports. Pixels come out opaque (alpha 0xFF) unless the
// file has bit fields with an alpha mask; palette indices past a short colour table and pixels
// that run-length data skips are black. A header of zero width or height gives an empty buffer,
// so that an empty bitmap saved by EncodeBmp24 reads back.
TPixelBuffer DecodeBmp(const uint8_t* data, size_t size);

// The same reader for a caller that keeps the pixels elsewhere or only some rows of them: the
// file image is validated at construction (as DecodeBmp, raising EInvalidGraphic) and must
// outlive the object. Pixels come out as DecodeBmp gives them.
// Reads count bytes at offset of a file into out; false where the file ends first (or the read
// fails). The readers that take a file in parts take it through one of these.
using TFileReadAt = std::function<bool(uint64_t offset, uint8_t* out, size_t count)>;

class TBmpRows {
public:
    TBmpRows(const uint8_t* data, size_t size);
    using TReadAt = TFileReadAt;
    // The same reader on a file of fileSize bytes that stays on disk: the headers are read at
    // construction, and each row of uncompressed data when it is asked for, so that only the
    // rows a caller keeps are ever in memory. Run-length data is read whole at construction.
    TBmpRows(uint64_t fileSize, TReadAt readAt);
    ~TBmpRows();
    TBmpRows(const TBmpRows&) = delete;
    TBmpRows& operator=(const TBmpRows&) = delete;

    int Width() const; // both 0 for an empty image
    int Height() const;
    int BitCount() const; // as the header gives it
    // Width() * Height() words, top row first.
    void DecodeAll(uint32_t* out) const;
    // Row y (top row first), Width() words. Rows of uncompressed data are decoded alone; a
    // run-length image is decoded whole on the first call and kept.
    void ReadRow(int y, uint32_t* out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes a 24-bit bottom-up Windows BMP file image: file header (bfOffBits 54), BITMAPINFOHEADER
// (biSizeImage set; resolution, compression and colour counts 0, so the bytes depend on the
// pixels only), rows padded to 4 bytes with zeros. The alpha byte is dropped. stride is the
// distance between rows in pixels. A width or height of 0 or less writes a 0 x 0 bitmap.
std::vector<uint8_t> EncodeBmp24(const uint32_t* pixels, int width, int height, int stride);

// The one image of an icon that the program draws, already brought to 32 x 32.
struct TIconImage {
    static constexpr int Size = 32;
    // XOR image, 0xAARRGGBB; the alpha byte counts only when HasAlpha.
    std::vector<uint32_t> Image; // Size * Size words
    // AND mask, one byte a pixel: 1 where the mask bit is set (the destination is kept, then
    // XORed with the image), 0 where the image replaces the destination. For an alpha image it
    // is 1 exactly where the alpha is 0, for callers that want a plain transparency mask.
    std::vector<uint8_t> Mask; // Size * Size bytes
    bool HasAlpha = false;     // blend Image by its alpha and ignore Mask
};

// Reads an icon file image (type 1 only) in full, validates it and keeps the one image that is
// drawn. Raises EInvalidGraphic for a cursor, a malformed file or an unsupported entry.
TIconImage DecodeIco(const uint8_t* data, size_t size);

// DecodeIco of a file of size bytes, reading only what DecodeIco looks at: the first
// IcoHeadBytes, the rest of the directory, the start of every image and the image drawn (the
// 256 x 256 image of a large icon file, say, is never read). The result, or the failure, is
// DecodeIco's of the whole file; nullopt where the file came short of size (it changed while
// read): read it whole then. A smaller head serves tests and fuzzing.
inline constexpr size_t IcoHeadBytes = 16 * 1024;
std::optional<TIconImage> DecodeIcoInParts(uint64_t size, const TFileReadAt& readAt,
                                           size_t headBytes = IcoHeadBytes);

// Reads a PNG file image and brings it to 32 x 32 exactly as an icon's PNG entry is: alpha
// kept, a larger picture shrunk by area averaging, a smaller one enlarged by nearest neighbour.
// Raises EInvalidGraphic for anything that is not a PNG file within the decoders' limits.
TIconImage DecodePngAsIcon(const uint8_t* data, size_t size);

// Renders an SVG document (plain or gzip-compressed) into an alpha image, transparent where the
// picture leaves the ground bare: librsvg draws the whole document into a 32 x 32 viewport, its
// view box fitted with the aspect kept and aligned by its preserveAspectRatio (centred unless it
// says otherwise). The document is drawn from its own bytes alone: no file, device or network
// reference in it is ever opened, only images inlined as data: URLs are drawn. It is drawn in a
// renderer process of the calling thread's (svg_worker.h), held to SvgMemoryBudgetBytes and
// SvgTimeBudgetMilliseconds. Raises EInvalidGraphic with the reason for a document that cannot be
// read or drawn or is over a budget; the renderer is started again for the next one.
TIconImage RenderSvgAsIcon(const uint8_t* data, size_t size);

// Draws an icon image with its top-left corner at (x, y) of an opaque buffer, the way the
// windowing system draws icons: AND mask, then XOR image; or alpha blending when HasAlpha.
// Alpha blending rounds to nearest. The destination's alpha byte is left as it was. Pixels
// outside the buffer are clipped. stride is the distance between rows in pixels.
void DrawIconImage(const TIconImage& icon, uint32_t* dest, int width, int height, int stride, int x, int y);
// The same for an image and mask laid out as TIconImage's (Size * Size of each) but held elsewhere.
void DrawIconImage(const uint32_t* image, const uint8_t* mask, bool alpha, uint32_t* dest, int width,
                   int height, int stride, int x, int y);
