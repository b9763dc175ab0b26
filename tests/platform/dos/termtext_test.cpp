/*
 * Makes text harmless to print on a terminal: control characters, backslashes and bytes that are
 * not well-formed UTF-8 become C-style escapes, while other characters pass through. A size limit
 * applies to the escaped form, and text over it ends with a note of its original length.
 */
#include "platform/dos/termtext.h"

#include <gtest/gtest.h>

TEST(TerminalText, EscapesWhatCouldDriveTheTerminal)
{
    const std::pair<std::string, std::string> cases[] = {
        {"clear\033[2J", "clear\\033[2J"},
        {"line\nbreak\r", "line\\nbreak\\r"},
        {"tab\tbell\a\x7F", "tab\\tbell\\a\\177"},
        {"back\\slash", "back\\\\slash"},
        {"csi\xC2\x9B"
         "2J",
         "csi\\302\\2332J"},
        {"raw\x9B", "raw\\233"},
        {"\xC3\x84rger \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\x84rger \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
        // No well-formed UTF-8: bad lead bytes, overlong forms, surrogates, past U+10FFFF, cut short.
        {"\xF8\x80\x80", "\\370\\200\\200"},
        {"\xC0\xAF", "\\300\\257"},
        {"\xE0\x80\xAF", "\\340\\200\\257"},
        {"\xED\xA0\x80", "\\355\\240\\200"},
        {"\xF4\x90\x80\x80", "\\364\\220\\200\\200"},
        {"end\xE2\x82", "end\\342\\202"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(TerminalText(text), shown) << shown;
}

TEST(TerminalText, LongTextEndsAfterTheLastWholeCharacterThatFits)
{
    // Each ESC becomes the four bytes \033, so a limit of 10 holds two of them (8 bytes) and a
    // third would need 12. The note comes on top of the limit and counts the 100 source bytes.
    const std::string escapes(100, '\033'); // 400 bytes escaped
    const struct {
        std::string text;
        size_t maxBytes;
        std::string shown;
    } cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcdef... (7 bytes)"},
        {escapes, 10, "\\033\\033... (100 bytes)"},
        {"a\xE2\x82\xAC\xE2\x82\xAC", 5, "a\xE2\x82\xAC... (7 bytes)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalText(c.text, c.maxBytes), c.shown) << c.shown;
}
