#pragma once
// The program's length-limited strings: 255 characters unless said otherwise, 79 for paths.
// Lengths count characters, not bytes: text is UTF-8, and a byte that does not begin a valid
// UTF-8 sequence counts as one character. A cut never splits a character.
#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kMaxTextLength = 255;
constexpr size_t kMaxPathLength = 79;

size_t TextLength(std::string_view text);
// Bytes of the character that starts at text[i] (1 for a byte that does not begin a valid
// UTF-8 sequence).
size_t CharacterBytes(std::string_view text, size_t i);
// The first maxChars characters of text (all of it when it is shorter).
std::string CutText(std::string_view text, size_t maxChars = kMaxTextLength);
inline std::string CutPath(std::string_view path)
{
    return CutText(path, kMaxPathLength);
}
bool FitsIn(std::string_view text, size_t maxChars);

// For a file operation on a path built from parts: the path itself when it fits in 79
// characters; otherwise EInOutError 3 naming the path, so that nothing acts on a cut path.
std::string CheckedPath(std::string_view path);
