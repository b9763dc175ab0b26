/*
 * Measures and cuts text in UTF-8 characters instead of bytes. CharacterBytes sets the step for
 * the other functions; CutText shortens long text, while CheckedPath throws.
 */
#include "platform/dos/shortstr.h"
#include "platform/dos/dosfs.h"

// i must lie inside text. The result is at least 1, so loops always advance: a stray or cut-off
// sequence counts as single bytes. C3 A9 gives 2, a lone C3 gives 1.
size_t CharacterBytes(std::string_view text, size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t n = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    else
        return 1;
    if (i + n > text.size())
        return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

size_t TextLength(std::string_view text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += CharacterBytes(text, i))
        ++count;
    return count;
}

std::string CutText(std::string_view text, size_t maxChars)
{
    size_t i = 0;
    for (size_t count = 0; i < text.size() && count < maxChars; ++count)
        i += CharacterBytes(text, i);
    // i stands on a character boundary, so no valid sequence is split.
    return std::string(text.substr(0, i));
}

bool FitsIn(std::string_view text, size_t maxChars)
{
    return TextLength(text) <= maxChars;
}

std::string CheckedPath(std::string_view path)
{
    if (!FitsIn(path, kMaxPathLength))
        throw EInOutError(dePathNotFound, "Path longer than 79 characters: " + ShownPath(path));
    return std::string(path);
}
