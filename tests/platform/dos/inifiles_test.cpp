/*
 * Checks the reading of INI text: numbers, quoted strings, booleans, duplicates, comments, odd
 * bytes and large inputs. Most tests build a TIniFile from a string with FromText and query it by
 * section and key, with a default that reveals when a value was missing or refused. The last test
 * opens files by DOS path and by HostPath and verifies that reading leaves the disk as it was.
 */
#include "dos_fixture.h"
#include "platform/dos/inifiles.h"

#include <sys/stat.h>

TEST(IniValues, ReaderRules)
{
    // Longer than the 255 characters ReadString returns, so the cut is visible in the result.
    const std::string longValue(300, 'v');
    const TIniFile ini = TIniFile::FromText("[General]\n"
                                            "Dec=123\n"
                                            "Dollar=$40\n"
                                            "Hex=0x40\n"
                                            "HexUpper=0X40\n"
                                            "Letters=abc\n"
                                            "Empty=\n"
                                            "Negative=-17\n"
                                            "Spaced =  42  \n"
                                            "Trailing=12abc\n"
                                            "TooBig=2147483648\n"
                                            "AllBits=$FFFFFFFF\n"
                                            "JustDollar=$\n"
                                            "Zero=0\n"
                                            "Quoted=\"c:\\three\"\n"
                                            "QuotedBlanks=  \" a b \"  \n"
                                            "QuotedNumber=\"$40\"\n"
                                            "LoneQuote=\"\n"
                                            "OpenQuote=\"abc\n"
                                            "InnerQuotes=a\"b\"\n"
                                            "SingleQuotes='x'\n"
                                            "SingleNumber='120'\n"
                                            "LoneSingle='\n"
                                            "MixedQuotes='x\"\n"
                                            "Long=" +
                                            longValue + "\n[other]\nDec=9\n");
    // The default passed below is 50, a number no key holds, so an expected 50 means the value was
    // refused or not found. 12abc is refused as a whole, not read as 12. 2147483648 is one more
    // than a signed 32-bit integer holds and is refused, while $FFFFFFFF is taken as a bit pattern
    // and gives -1. Quotes are removed before the number is read, so "$40" gives 64.
    struct Case {
        const char* section;
        const char* key;
        int32_t expected;
    } ints[] = {
        {"General", "Dec", 123},      {"General", "Dollar", 64},       {"General", "Hex", 64},
        {"General", "HexUpper", 64},  {"General", "Letters", 50},      {"General", "Empty", 50},
        {"General", "Negative", -17}, {"General", "Spaced", 42},       {"General", "Trailing", 50},
        {"General", "TooBig", 50},    {"General", "AllBits", -1},      {"General", "JustDollar", 50},
        {"General", "Missing", 50},   {"NoSection", "Dec", 50},        {"GENERAL", "dEC", 123},
        {"other", "Dec", 9},          {"General", "QuotedNumber", 64}, {"General", "SingleNumber", 120},
    };
    for (const Case& c : ints)
        EXPECT_EQ(ini.ReadInteger(c.section, c.key, 50), c.expected) << c.section << "/" << c.key;

    EXPECT_EQ(ini.ReadString("general", "LONG", "").size(), 255u) << "text values are read up to 255";
    EXPECT_EQ(ini.ReadString("General", "Spaced", "d"), "42");
    // A key with nothing after the equals sign counts as present: as text it gives the empty
    // string, not the default, although ReadInteger falls back to 50 for the same key.
    EXPECT_EQ(ini.ReadString("General", "Empty", "d"), "");
    EXPECT_EQ(ini.ReadString("General", "Missing", "d"), "d");
    // Blanks around the value go first, then one pair of equal quotes at both ends; blanks inside
    // that pair stay. A single quote character, an unclosed quote or two different quotes form no
    // pair and are kept.
    const std::pair<const char*, const char*> quoted[] = {
        {"Quoted", "c:\\three"},   {"QuotedBlanks", " a b "}, {"LoneQuote", "\""}, {"OpenQuote", "\"abc"},
        {"InnerQuotes", "a\"b\""}, {"SingleQuotes", "x"},     {"LoneSingle", "'"}, {"MixedQuotes", "'x\""},
    };
    for (const auto& [key, value] : quoted)
        EXPECT_EQ(ini.ReadString("General", key, "d"), value) << key;

    // A boolean is read as a number, where nonzero is true. Text that is not a number gives the
    // default, which is why Letters is asked with both defaults.
    EXPECT_TRUE(ini.ReadBool("General", "Dec", false));
    EXPECT_FALSE(ini.ReadBool("General", "Zero", true));
    EXPECT_TRUE(ini.ReadBool("General", "Missing", true));
    EXPECT_FALSE(ini.ReadBool("General", "Letters", false));
    EXPECT_TRUE(ini.ReadBool("General", "Letters", true));
}

TEST(IniText, LineEndsMarksCommentsAndDuplicates)
{
    // The text starts with a UTF-8 byte order mark, which must not hide the first section header,
    // and mixes both kinds of line ends.
    const TIniFile ini = TIniFile::FromText("\xEF\xBB\xBF[General]\r\n"
                                            "; Left=1\r\n"
                                            "Left=7\r\n"
                                            "left=8\r\n"
                                            "orphan line\r\n"
                                            "[ Second ]\n"
                                            "Key=a=b\n"
                                            "[general]\n"
                                            "Top=3\n"
                                            "[Third]\n"
                                            "Last=no final line end");
    // The commented line is skipped, and of Left=7 and left=8, the same key in two letter cases,
    // the first wins.
    EXPECT_EQ(ini.ReadInteger("General", "Left", 0), 7);
    EXPECT_EQ(ini.ReadInteger("General", "Top", 0), 0) << "a second section of a name is not read";
    // The blanks inside the brackets are not part of the section name, and the value runs from the
    // first equals sign, so later ones belong to it.
    EXPECT_EQ(ini.ReadString("second", "key", ""), "a=b");
    EXPECT_EQ(ini.ReadString("Third", "Last", ""), "no final line end");
    EXPECT_TRUE(ini.SectionExists("SECOND"));
    EXPECT_FALSE(ini.ValueExists("General", "; Left"));

    // A key above the first header belongs to no section, so it cannot be read through the section
    // that follows.
    const TIniFile beforeSection = TIniFile::FromText("Left=1\n[General]\n");
    EXPECT_EQ(beforeSection.ReadInteger("General", "Left", 50), 50);
}

TEST(IniText, BinaryGarbageAndHugeLines)
{
    std::string junk;
    // Because 131 is odd, the sequence goes through all 256 byte values in every 256 steps, so
    // zero bytes, line ends, brackets and equals signs all occur, sixteen times each.
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 131 + 7) & 0xFF);
    // The leading line end closes whatever line the junk left open; without it the header would
    // not begin a line. The line of a million equals signs follows the key, so Left must still be
    // found beside it.
    junk += "\n[General]\nLeft=5\n" + std::string(1 << 20, '=') + "\n";
    // The explicit length of 8 is needed because the text starts with a zero byte, where a plain C
    // string would end.
    junk += std::string("\0[x]\0=\0\n", 8);
    const TIniFile ini = TIniFile::FromText(junk);
    EXPECT_EQ(ini.ReadInteger("General", "Left", 0), 5);
}

TEST(IniText, ManyKeysAndSections)
{
    // Each key and section of a large file is found, and the first of duplicates still wins,
    // however many came before it.
    std::string text = "[General]\n";
    for (int i = 0; i < 100000; ++i)
        text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    for (int i = 0; i < 20000; ++i)
        text += "[s" + std::to_string(i) + "]\n";
    // The repeated section comes after all the others, and nothing in it may be seen: k99999 keeps
    // its first value, and Left, which exists only here, gives the default.
    text += "[GENERAL]\nK99999=-1\nLeft=7\n";
    const TIniFile ini = TIniFile::FromText(text);
    EXPECT_EQ(ini.ReadInteger("general", "K0", -1), 0);
    EXPECT_EQ(ini.ReadInteger("General", "k99999", -1), 99999);
    EXPECT_EQ(ini.ReadInteger("General", "Left", 50), 50);
    EXPECT_TRUE(ini.SectionExists("S19999"));
    EXPECT_FALSE(ini.SectionExists("s20000"));
    // An empty section must not answer with a key of another section.
    EXPECT_FALSE(ini.ValueExists("s0", "k0"));
}

using IniOnDisk = DosTree;

TEST_F(IniOnDisk, ReadsByDosOrHostPathAndNeverWrites)
{
    tmp.write("c/App.ini", "[General]\nSrcDirectory=c:\\icons\n");
    struct stat before {};
    ASSERT_EQ(stat(host("c/App.ini").c_str(), &before), 0);
    {
        // The inner scope destroys both readers before the file is examined again, so a write on
        // destruction would be noticed too.
        const TIniFile byDos("c:\\app.INI");
        EXPECT_EQ(byDos.ReadString("General", "SrcDirectory", ""), "c:\\icons");
        const TIniFile byHost(HostPath{host("c/App.ini")});
        EXPECT_EQ(byHost.ReadString("General", "SrcDirectory", ""), "c:\\icons");
    }
    // A missing file acts like an empty one: reads give their defaults, nothing is thrown, and the
    // file is not created.
    const TIniFile missing(HostPath{host("c/none.ini")});
    EXPECT_EQ(missing.ReadInteger("General", "Left", 50), 50);
    EXPECT_FALSE(testutil::fileExists(host("c/none.ini")));
    // A path on an unmapped drive is treated the same way, so the constructor does not throw.
    const TIniFile badDrive("q:\\x.ini");
    EXPECT_FALSE(badDrive.SectionExists("General"));

    struct stat after {};
    ASSERT_EQ(stat(host("c/App.ini").c_str(), &after), 0);
    // The nanosecond part is compared because a rewrite could fall within the same second as the
    // creation.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_size, before.st_size);
}
