#pragma once
// Letter case of UTF-8 text by Unicode's simple (one character to one character) mappings, the
// same whatever the process's locale. A byte that does not begin a valid UTF-8 sequence passes
// through unchanged, so host names that are not UTF-8 survive a round trip.
#include <string>
#include <string_view>

// The case-folded text: two names that differ only in letter case fold to the same text
// ("Ärger", "ÄRGER" and "ärger" all give "ärger"; final sigma folds to sigma).
std::string FoldCase(std::string_view utf8);
// Every letter in lower case, or in upper case.
std::string AnsiLowerCase(std::string_view utf8);
std::string AnsiUpperCase(std::string_view utf8);
// True when a and b fold to the same text.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
