#pragma once
// Decoders and encoders of the Windows picture formats, on plain pixel buffers. TBitmap and
// TIcon wrap these; the batch converter and the fuzz targets call them directly. Every function
// here is free of shared state and safe to call from several threads at once.
//
// Pixels are 32-bit words 0xAARRGGBB in memory order of QImage::Format_ARGB32 (the alpha byte
// is ignored where a buffer is opaque), rows top-down, no padding between rows.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/graphics/types.h"

struct TPixelBuffer {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels; // Width * Height words, row-major, top row first
};

// Reads a Windows BMP file image (file header first). Raises EInvalidGraphic for anything that is
// not a well-formed bitmap this reader supports. Pixels come out opaque (alpha 0xFF) unless the
// file has bit fields with an alpha mask; palette indices past a short colour table and pixels
// that run-length data skips are black. A header of zero width or height gives an empty buffer,
// so that an empty bitmap saved by EncodeBmp24 reads back.
TPixelBuffer DecodeBmp(const uint8_t* data, size_t size);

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

// Reads a PNG file image and brings it to 32 x 32 exactly as an icon's PNG entry is: alpha
// kept, a larger picture shrunk by area averaging, a smaller one enlarged by nearest neighbour.
// Raises EInvalidGraphic for anything that is not a PNG file within the decoders' limits.
TIconImage DecodePngAsIcon(const uint8_t* data, size_t size);

// Readies RenderSvgAsIcon for text in pictures where the process has no application object (the
// batch converter): call it once on the main thread before any rendering.
void PrepareSvgRendering();
// Renders an SVG document at 32 x 32 (its view box scaled to fill the square) into an alpha
// image, transparent where the picture leaves the ground bare. Raises EInvalidGraphic for a
// document that cannot be read.
TIconImage RenderSvgAsIcon(const uint8_t* data, size_t size);

// Draws an icon image with its top-left corner at (x, y) of an opaque buffer, the way the
// windowing system draws icons: AND mask, then XOR image; or alpha blending when HasAlpha.
// Alpha blending rounds to nearest. The destination's alpha byte is left as it was. Pixels
// outside the buffer are clipped. stride is the distance between rows in pixels.
void DrawIconImage(const TIconImage& icon, uint32_t* dest, int width, int height, int stride, int x, int y);
