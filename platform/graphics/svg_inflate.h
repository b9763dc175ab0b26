#pragma once
// The text of an SVG document as the renderer gets it. A document may come gzip-compressed (the
// content of an .svgz file, under any name); the renderer would inflate that without a bound, so
// it is inflated here instead, to no more than the largest plain document accepted. C++ and zlib
// only: the SVG renderer's process is built from this file too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where data begins with the gzip signature, inflates it (each member in turn) into out and
// returns an empty string, or returns the reason it cannot: a broken stream, a text longer than
// maxBytes, or one that is compressed again. Plain data is left as it is and out stays empty.
std::string InflateCompressedSvg(const uint8_t* data, size_t size, size_t maxBytes,
                                 std::vector<uint8_t>& out);
