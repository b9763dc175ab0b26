#pragma once
// Builds the hostile inputs that reading must survive cheaply: PNG chunks, compressed text that
// inflates to far more than it takes, and the largest images the decoders' caps admit. The
// standard library and zlib only, so tests, benchmarks and seed tools share it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

// One PNG chunk: length, type, data, CRC.
std::vector<uint8_t> PngChunk(const char (&type)[5], const std::vector<uint8_t>& data);

// A PNG file image of straight-alpha 0xAARRGGBB pixels (colour type 6, 8 bits, no filter,
// stored deflate blocks), with extra chunks placed after IHDR.
std::vector<uint8_t> BuildPng(int width, int height, const std::vector<uint32_t>& pixels,
                              const std::vector<std::vector<uint8_t>>& extraChunks = {});

// The image data of such a PNG before compression: each row a filter byte of 0, then R, G, B, A
// a pixel.
std::vector<uint8_t> PngScanlines(int width, int height, const std::vector<uint32_t>& pixels);
// A zlib stream compressed at level 9 that inflates to raw and then `zeros` zero bytes, in about
// a thousandth of the zeros' number of bytes.
std::vector<uint8_t> ZlibThenZeros(const std::vector<uint8_t>& raw, uint64_t zeros);
// A PNG of width x height pixels of BuildPng's format whose image data is the zlib stream given,
// in IDAT chunks of 64 KiB (libpng takes none larger for a small image).
std::vector<uint8_t> PngWithImageData(int width, int height, const std::vector<uint8_t>& zlib);

// A zlib stream that inflates to count copies of byte, in about count / 160 bytes (one fixed
// Huffman block of longest matches).
std::vector<uint8_t> ZlibRepeat(uint8_t byte, size_t count);

// A zTXt chunk whose text inflates to `inflated` bytes.
std::vector<uint8_t> ZtxtBomb(size_t inflated);

// A PNG whose IHDR claims width x height RGBA at bitDepth (8 or 16) bits, with a little image
// data behind it.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height, int bitDepth = 8);

// A one-entry 1-bit icon of width x height: pixels CheckerAt, AND mask MaskAt.
std::vector<uint8_t> LargeMonoIcon(int width, int height);
// A 1-bit BMP of width x height, pixels CheckerAt.
std::vector<uint8_t> LargeMonoBmp(int width, int height);
// The colour of those images' pixel (x, y), 0xFF000000 or 0xFFFFFFFF: a checkerboard of
// 256-pixel squares crossed by one of 8-pixel squares, so that both every pixel and any
// sampling of them tell rows and columns apart.
uint32_t CheckerAt(int x, int y);
// The icon's AND mask bit at (x, y): set in bands 512 pixels wide, every third one.
uint8_t MaskAt(int x, int y);

} // namespace hostile
