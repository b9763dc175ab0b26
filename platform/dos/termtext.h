#pragma once
// Text from outside the program (file names, environment values) as a terminal may be given it.
#include <cstddef>
#include <string>
#include <string_view>

// The text as `ls -b` shows a name: backslash escapes for the control characters ("\033",
// "\n"), for the backslash itself, for bytes that are no well-formed UTF-8 and for the C1
// controls (U+0080 to U+009F, which some terminals act on as ESC sequences), so that the text
// cannot drive the terminal. Other characters pass as they are.
//
// When the escaped text is longer than maxBytes, it ends after the last whole character that
// fits, followed by "... (N bytes)" with the length of the whole text.
std::string TerminalText(std::string_view text, size_t maxBytes = std::string_view::npos);
