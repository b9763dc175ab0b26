/*
 * Inflates into a buffer that grows in steps and checks the bound after each one, so a tiny input
 * that expands enormously is stopped early. The signature test serves three times: to decide
 * whether to inflate at all, whether another member follows, and whether the result is itself
 * compressed.
 */
#include "platform/graphics/svg_inflate.h"

#include <algorithm>
#include <zlib.h>

namespace {

bool IsGzip(const uint8_t* data, size_t size)
{
    return size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

} // namespace

std::string InflateCompressedSvg(const uint8_t* data, size_t size, size_t maxBytes, std::vector<uint8_t>& out)
{
    out.clear();
    if (!IsGzip(data, size))
        return {};
    z_stream z{};
    // Adding 16 makes zlib expect a gzip header and trailer, so it checks the trailer's checksum
    // and length as well.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return "compressed SVG picture cannot be inflated";
    // One byte past the bound tells a text that is too long from one that fills it exactly.
    constexpr size_t Chunk = 64 * 1024;
    std::string failure;
    size_t used = 0;
    z.next_in = const_cast<Bytef*>(data);
    for (size_t left = size; failure.empty();) {
        z.avail_in = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        const size_t offered = z.avail_in;
        // Grows only when full: to 64 KiB, then 160, then 304, up to maxBytes + 1. A full buffer
        // of that last size has already failed the bound, so inflate gets at least one byte of
        // room.
        if (out.size() - used < 1)
            out.resize(std::min(out.size() + Chunk + out.size() / 2, maxBytes + 1));
        z.next_out = out.data() + used;
        z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - used, 1u << 30));
        const size_t room = z.avail_out;
        // Input used up is no failure yet, as zlib may still hold output; only a call that then
        // makes no progress means a cut stream.
        const int rc = inflate(&z, Z_NO_FLUSH);
        used += room - z.avail_out;
        left -= offered - z.avail_in;
        if (used > maxBytes)
            failure = "compressed SVG picture inflates past the " + std::to_string(maxBytes >> 20) +
                      " MiB an SVG picture may hold";
        else if (rc == Z_STREAM_END) {
            // Another member may follow, as gzip writes appended files; anything else after the
            // stream is ignored, as gzip does with trailing zeros.
            if (!IsGzip(z.next_in, left))
                break;
            if (inflateReset(&z) != Z_OK)
                failure = "compressed SVG picture cannot be inflated";
        } else if (rc == Z_BUF_ERROR && left == 0)
            failure = "compressed SVG picture is cut short";
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            failure = "compressed SVG picture cannot be inflated";
    }
    inflateEnd(&z);
    out.resize(failure.empty() ? used : 0);
    if (failure.empty() && IsGzip(out.data(), out.size()))
        failure = "SVG picture is compressed twice";
    if (!failure.empty())
        out.clear();
    return failure;
}
