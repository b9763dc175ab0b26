/*
 * Cuts and counts text by UTF-8 character, a stray byte counting as one. CutText takes its limit
 * as an argument or falls back to 255, and CutPath keeps 79 characters. CheckedPath throws for a
 * path that CutPath would shorten.
 */
#include "platform/dos/shortstr.h"
#include "platform/dos/sysutils.h"

#include <gtest/gtest.h>

TEST(LimitedText, CountsAndCutsCharactersNotBytes)
{
    struct Case {
        std::string text;
        size_t max;
        std::string cut;
        size_t length;
    } cases[] = {
        {"abc", 2, "ab", 3},
        {"abc", 5, "abc", 3},
        {"\xC3\xA4\xC3\xB6\xC3\xBC", 2, "\xC3\xA4\xC3\xB6", 3}, // äöü
        {"a\xE2\x82\xAC"
         "b",
         2, "a\xE2\x82\xAC", 3},                         // a€b
        {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80", 2}, // an emoji, four bytes
        {"\xFF\xC3", 1, "\xFF", 2},                      // stray bytes count one each
        {"\xC3"
         "a",
         1, "\xC3", 2}, // a lead byte without its tail
        {"", 3, "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CutText(c.text, c.max), c.cut) << c.text;
        EXPECT_EQ(TextLength(c.text), c.length) << c.text;
    }
    const std::string hundred(100, 'p');
    EXPECT_EQ(CutPath(hundred), std::string(79, 'p'));
    EXPECT_EQ(CutText(std::string(300, 'x')).size(), 255u);
}

TEST(LimitedText, FileOperationsRefuseAPathThatWouldBeCut)
{
    // Drive, colon and backslash plus 76 letters make 79 characters, the longest path returned
    // unchanged. The letter added below is one character in two bytes, so it goes one over.
    std::string path = "c:\\" + std::string(76, 'a');
    EXPECT_EQ(CheckedPath(path), path);
    path += "\xC3\xA4"; // 80 characters
    try {
        CheckedPath(path);
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 3);
        EXPECT_NE(e.Message().find(path), std::string::npos);
    }
}
