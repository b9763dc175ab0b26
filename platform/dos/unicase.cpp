/*
 * Changes the case of UTF-8 text, or folds it for comparison, one code point at a time. The public
 * functions differ only in the mapping they hand to a shared loop, which decodes a character, maps
 * it and encodes it again. ASCII letters are mapped by arithmetic and other characters by a binary
 * search in a table of runs. Nothing is kept between calls.
 */
#include "platform/dos/unicase.h"
#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

struct CaseRun {
    char32_t first;
    char32_t last;
    int32_t delta;
    uint8_t stride; // 1: every code point of the run; 2: first, first + 2, ...
};

#include "platform/dos/unicase_tables.inc"

template <size_t N> char32_t Map(const CaseRun (&runs)[N], char32_t c)
{
    if (c < 0x80) // ASCII is mapped before, without a search
        return c;
    // Finds the first run that does not end before c, so the runs must be sorted and must not
    // overlap.
    const CaseRun* run = std::lower_bound(std::begin(runs), std::end(runs), c,
                                          [](const CaseRun& r, char32_t v) { return r.last < v; });
    // The run found may still begin after c, or step over it: with first 0x100 and stride 2, 0x101
    // leaves remainder 1 and stays unchanged.
    if (run == std::end(runs) || c < run->first || (c - run->first) % run->stride != 0)
        return c;
    return static_cast<char32_t>(static_cast<int32_t>(c) + run->delta);
}

char32_t MapAscii(char32_t c, char from, char to)
{
    return (c >= static_cast<char32_t>(from) && c < static_cast<char32_t>(from + 26)) ? c - from + to : c;
}

// The code point that starts at s[i] and its length in bytes; 0 bytes when s[i] does not begin
// a valid, shortest-form sequence.
char32_t Decode(std::string_view s, size_t i, size_t& bytes)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    bytes = 0;
    if (b0 < 0x80) {
        bytes = 1;
        return b0;
    }
    size_t n;
    char32_t c;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        c = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    // Each continuation byte adds six bits: C3 A4 gives 3, then (3 << 6) | 0x24 = 0xE4.
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Indexed by sequence length. C0 80 decodes to 0, below the 0x80 that two bytes must reach,
    // and is refused; so are surrogates and values above 0x10FFFF.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return 0;
    bytes = n;
    return c;
}

void Encode(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

template <typename F> std::string Convert(std::string_view s, F map)
{
    std::string out;
    // Only an estimate, as a mapped character may need a different number of bytes.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t bytes;
        const char32_t c = Decode(s, i, bytes);
        // Just one byte is copied before decoding is tried again, so a valid character right after
        // a stray byte is still mapped.
        if (bytes == 0) {
            out += s[i++];
            continue;
        }
        Encode(map(c), out);
        i += bytes;
    }
    return out;
}

} // namespace

std::string FoldCase(std::string_view utf8)
{
    return Convert(utf8, [](char32_t c) { return Map(kFoldRuns, MapAscii(c, 'A', 'a')); });
}

std::string AnsiLowerCase(std::string_view utf8)
{
    return Convert(utf8, [](char32_t c) { return Map(kLowerRuns, MapAscii(c, 'A', 'a')); });
}

std::string AnsiUpperCase(std::string_view utf8)
{
    return Convert(utf8, [](char32_t c) { return Map(kUpperRuns, MapAscii(c, 'a', 'A')); });
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    return FoldCase(a) == FoldCase(b);
}
