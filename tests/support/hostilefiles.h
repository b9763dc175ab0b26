#pragma once
// Builds the hostile inputs that reading must survive cheaply: PNG chunks, compressed text that
// inflates to far more than it takes, and the largest images the decoders' caps admit. Standard
// library only, like iconfactory, so tests, benchmarks and seed tools share it.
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

// A zlib stream that inflates to count copies of byte, in about count / 160 bytes (one fixed
// Huffman block of longest matches).
std::vector<uint8_t> ZlibRepeat(uint8_t byte, size_t count);

// A zTXt chunk whose text inflates to `inflated` bytes.
std::vector<uint8_t> ZtxtBomb(size_t inflated);

// A PNG whose IHDR claims width x height, with no image data behind it.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height);

// A one-entry 1-bit icon of side x side, a checkerboard of 8-pixel squares, mask clear.
std::vector<uint8_t> LargeMonoIcon(int side);
// A 1-bit BMP of side x side, the same checkerboard.
std::vector<uint8_t> LargeMonoBmp(int side);
// The colour of LargeMonoIcon's / LargeMonoBmp's pixel (x, y): 0xFF000000 or 0xFFFFFFFF.
uint32_t CheckerAt(int x, int y);

} // namespace hostile
