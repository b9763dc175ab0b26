#include "platform/dos/termtext.h"

namespace {

// Bytes of the well-formed UTF-8 sequence at text[i], 0 when none starts there.
size_t utf8Length(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char c = byte(0);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        high = c == 0xED ? 0x9F : 0xBF; // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;  // no overlong form
        high = c == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    }
    if (length == 0 || i + length > text.size() || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
    return length;
}

// Appends the escaped form of the character at text[i] to out; returns the bytes it took.
size_t appendEscaped(std::string_view text, size_t i, std::string& out)
{
    const auto c = static_cast<unsigned char>(text[i]);
    const auto octal = [&out, c] {
        out += '\\';
        out += static_cast<char>('0' + (c >> 6));
        out += static_cast<char>('0' + ((c >> 3) & 7));
        out += static_cast<char>('0' + (c & 7));
        return size_t{1};
    };
    static constexpr std::string_view named = "abtnvfr"; // 7 to 13
    if (c >= 7 && c <= 13) {
        out += '\\';
        out += named[c - 7];
        return 1;
    }
    if (c < 0x20 || c == 0x7F)
        return octal();
    if (c == '\\') {
        out += "\\\\";
        return 1;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
        return 1;
    }
    const size_t length = utf8Length(text, i);
    // U+0080 to U+009F are C1 controls: each byte is shown escaped.
    if (length == 0 || (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0))
        return octal();
    out.append(text.substr(i, length));
    return length;
}

} // namespace

std::string TerminalText(std::string_view text, size_t maxBytes)
{
    std::string out;
    std::string piece;
    for (size_t i = 0; i < text.size();) {
        piece.clear();
        const size_t taken = appendEscaped(text, i, piece);
        if (out.size() + piece.size() > maxBytes)
            return out + "... (" + std::to_string(text.size()) + " bytes)";
        out += piece;
        i += taken;
    }
    return out;
}
