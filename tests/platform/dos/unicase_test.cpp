#include "platform/dos/unicase.h"

#include <gtest/gtest.h>
#include <string>

TEST(UniCase, MapsEveryScriptThatHasCase)
{
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
        const char* folded;
    } cases[] = {
        {"Icons", "icons", "ICONS", "icons"},
        {"Ärger Öl Übel", "ärger öl übel", "ÄRGER ÖL ÜBEL", "ärger öl übel"},
        {"ÀÉÎÕÜÝÞ", "àéîõüýþ", "ÀÉÎÕÜÝÞ", "àéîõüýþ"},                 // Latin-1 Supplement
        {"ĀĞİŁŒŠŸŽ", "āğiłœšÿž", "ĀĞİŁŒŠŸŽ", "āğİłœšÿž"},             // Latin Extended-A (İ folds to itself)
        {"ƁƉǄǅǆȀȺ", "ɓɖǆǆǆȁⱥ", "ƁƉǄǄǄȀȺ", "ɓɖǆǆǆȁⱥ"},                 // Latin Extended-B
        {"ΣΟΦΊΑ σοφός", "σοφία σοφός", "ΣΟΦΊΑ ΣΟΦΌΣ", "σοφία σοφόσ"}, // Greek, final sigma
        {"ДАЧА Ёж Ђ", "дача ёж ђ", "ДАЧА ЁЖ Ђ", "дача ёж ђ"},         // Cyrillic
        {"ß µ ſ", "ß µ ſ", "ß Μ S", "ß μ s"},                         // no one-to-one upper case for ß
        {"\xC3\x28 \xFF Ä", "\xC3\x28 \xFF ä", "\xC3\x28 \xFF Ä", "\xC3\x28 \xFF ä"}, // not UTF-8
        {"\xC0\x81", "\xC0\x81", "\xC0\x81", "\xC0\x81"}, // an overlong sequence is no letter
        {"Ⅻ Ⓐ 𐐀", "ⅻ ⓐ 𐐨", "Ⅻ Ⓐ 𐐀", "ⅻ ⓐ 𐐨"},             // beyond, to the last plane with case
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiLowerCase(c.text), c.lower) << c.text;
        EXPECT_EQ(AnsiUpperCase(c.text), c.upper) << c.text;
        EXPECT_EQ(FoldCase(c.text), c.folded) << c.text;
    }
    EXPECT_TRUE(SameTextIgnoringCase("ünïcödé", "ÜNÏCÖDÉ"));
    EXPECT_TRUE(SameTextIgnoringCase("Σοφός", "ΣΟΦΌΣ"));
    EXPECT_FALSE(SameTextIgnoringCase("ärger", "arger"));
}
