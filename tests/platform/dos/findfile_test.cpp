/*
 * Exercises the DOS style file search over a host directory tree: mask matching, attribute
 * filters, the fields of a search record, packed times and error codes. Searches start with
 * FindFirst or one of its two variants without attributes, continue with FindNext until it returns
 * nonzero, and end with FindClose. The helper found runs that loop and returns sorted names, so
 * most tests compare plain lists. Host names that a DOS path cannot express get tests of their
 * own, with DosToHost and the file functions.
 */
#include "dos_fixture.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/findfile.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using FileSearch = DosTree;

namespace {

// Names found for a pattern, sorted (the host's own order is not fixed).
std::vector<std::string> found(const std::string& pattern, int attr)
{
    std::vector<std::string> names;
    TSearchRec sr;
    // A failing FindFirst skips the loop and gives an empty list, so this helper cannot tell
    // "nothing matches" from "no such directory"; tests that care about the code call FindFirst
    // themselves.
    for (int rc = FindFirst(pattern, attr, sr); rc == 0; rc = FindNext(sr))
        names.push_back(sr.Name);
    FindClose(sr);
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

} // namespace

TEST(Wildcards, DosMaskRules)
{
    // Some rows are special to DOS: *.* accepts a name without a dot, and readme.* accepts plain
    // readme. A question mark takes exactly one character, and the two UTF-8 bytes of ä count as
    // one. For abab.ico the star has to give up its first try at "ab" and stretch over it. The
    // last row, with many stars and no final c, would take a matcher that tries all splits a very
    // long time.
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"logo.ico", "*.ico", true},
        {"LOGO.ICO", "*.ico", true},
        {"logo.v2.ico", "*.ico", true},
        {"logo.ico.bak", "*.ico", false},
        {"logoico", "*.ico", false},
        {".ico", "*.ico", true},
        {"noext", "*.*", true},
        {"a.b.c", "*.*", true},
        {"a", "*", true},
        {"abc.bmp", "a?c.bmp", true},
        {"ac.bmp", "a?c.bmp", false},
        {"aXXc.bmp", "a?c.bmp", false},
        {"ähc.bmp", "?hc.bmp", true},
        {"readme", "readme.*", true},
        {"readme.txt", "README.*", true},
        {"readme.txt", "readme", false},
        {"a.ico", "b*.ico", false},
        {"abab.ico", "*ab.ico", true},
        {"x.bmp", "*.ico", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " vs " << c.mask;
}

TEST_F(FileSearch, AttributeMasksAndDotEntries)
{
    tmp.write("c/icons/a.ico", "1234");
    tmp.write("c/icons/B.ICO", "");
    tmp.write("c/icons/.hidden.ico", "");
    tmp.write("c/icons/note.txt", "");
    tmp.mkdir("c/icons/sub.ico");
    tmp.mkdir("c/icons/.git");
    // A named pipe stands for an entry that is neither a plain file nor a directory; it is listed
    // only when faSysFile is part of the mask.
    ASSERT_EQ(mkfifo(host("c/icons/pipe.ico").c_str(), 0644), 0);

    // Attributes add kinds of entries to the plain files, which come even with mask 0. In the
    // sorted lists B.ICO stands before a.ico because capitals have lower byte values.
    EXPECT_EQ(found("c:\\icons\\*.ico", 0), (Names{"B.ICO", "a.ico"}));
    EXPECT_EQ(found("c:\\icons\\*.ico", faDirectory), (Names{"B.ICO", "a.ico", "sub.ico"}));
    // Names beginning with a dot stay out even when hidden files are asked for.
    EXPECT_EQ(found("c:\\icons\\*.ico", faHidden), (Names{"B.ICO", "a.ico"}));
    EXPECT_EQ(found("c:\\icons\\*.ico", faSysFile), (Names{"B.ICO", "a.ico", "pipe.ico"}));
    EXPECT_EQ(found("c:\\icons\\*.ico", faAnyFile), (Names{"B.ICO", "a.ico", "pipe.ico", "sub.ico"}));
    EXPECT_EQ(found("c:\\icons\\*.*", faDirectory | faHidden),
              (Names{".", "..", "B.ICO", "a.ico", "note.txt", "sub.ico"}));
    // Asking for the volume label alone is the exception to that rule: it gives nothing, not even
    // plain files.
    EXPECT_EQ(found("c:\\icons\\*.*", faVolumeID), Names{});
    // The drive root lists neither "." nor "..".
    EXPECT_EQ(found("c:\\*.*", faAnyFile), Names{"icons"});
}

TEST_F(FileSearch, RecordsCarryAttributesSizeAndTheRealHostFile)
{
    tmp.write("c/Icons/logo.v2.ICO", "12345");
    // Taking away the write permission is what makes the record carry faReadOnly.
    ASSERT_EQ(chmod(host("c/Icons/logo.v2.ICO").c_str(), 0444), 0);
    TSearchRec sr;
    ASSERT_EQ(FindFirst("C:\\ICONS\\*.ico", faAnyFile, sr), 0);
    EXPECT_EQ(sr.Name, "logo.v2.ICO");
    EXPECT_EQ(sr.Size, 5);
    EXPECT_EQ(sr.Attr, faReadOnly | faArchive);
    // The pattern says ICONS, but the record gives the directory as the host spells it, so the
    // path can be opened on a case-sensitive file system.
    EXPECT_EQ(sr.HostPath, host("c/Icons/logo.v2.ICO"));
    // The top seven bits hold the years since 1980, so 40 is 2020. The cast matters from 2044 on:
    // 64 << 25 sets the sign bit, and a signed shift would give a negative year.
    EXPECT_GE(static_cast<uint32_t>(sr.Time) >> 25, 40u) << "year 2020 or later";
    // 18 means that there are no more files.
    EXPECT_EQ(FindNext(sr), 18);
    FindClose(sr);
}

TEST(DosTime, PacksLocalTime)
{
    testutil::ScopedEnv tz("TZ", "UTC");
    // The C library has to read the changed zone again, since the expected values below are in
    // UTC.
    tzset();
    // The month starts at bit 21, the day at bit 16, and the lowest bits count pairs of seconds,
    // so 3 seconds are stored as 1. In the next value 44 is 2024 - 1980, and 30 seconds become 15.
    EXPECT_EQ(DosDateTime(315532803), (1 << 21) | (1 << 16) | 1) << "1980-01-01 00:00:03, two-second units";
    // 2024-02-29 13:45:30
    EXPECT_EQ(DosDateTime(1709214330), (44 << 25) | (2 << 21) | (29 << 16) | (13 << 11) | (45 << 5) | 15);
    // Month and day count from 1, so the earliest valid value is not 0 but has both set to 1.
    EXPECT_EQ(DosDateTime(0), (1 << 21) | (1 << 16)) << "before 1980: the first DOS day";
}

TEST_F(FileSearch, RelativePatternsAndFailures)
{
    tmp.write("c/work/one.bmp", "");
    ChDir("c:\\work");
    EXPECT_EQ(found("*.bmp", faAnyFile), Names{"one.bmp"});
    // A drive letter without a backslash means the current directory of that drive, here c:\work,
    // not its root.
    EXPECT_EQ(found("c:*.bmp", faAnyFile), Names{"one.bmp"});
    TSearchRec sr;
    // Three failures are kept apart: 18 when no name matches, 3 when the directory is missing, and
    // 15 when the drive letter is not mapped.
    EXPECT_EQ(FindFirst("*.ico", faAnyFile, sr), 18);
    EXPECT_EQ(FindFirst("c:\\nowhere\\*.ico", faAnyFile, sr), 3);
    EXPECT_EQ(FindFirst("q:\\*.ico", faAnyFile, sr), 15);
    EXPECT_EQ(FindNext(sr), 18) << "a failed search has nothing more";
    FindClose(sr);
}

// A host name with a backslash or a colon, or beginning with a dot, cannot be spelled as a DOS
// path: it is neither listed, nor matched in another letter case, nor reached by a name with a
// colon.
TEST_F(FileSearch, NamesNoDosPathCanSpellAreLeftOut)
{
    tmp.write("c/icons/ok.ico", "");
    // On the host this is one file whose name contains a backslash. It is distinct from inner.ico
    // in the directory sub, created further down.
    tmp.write("c/icons/sub\\inner.ico", "");
    tmp.write("c/icons/a:b.ico", "");
    tmp.mkdir("c/icons/x:y");
    tmp.mkdir("c/icons/back\\slash");
    tmp.write("c/icons/.hidden.ico", "");
    tmp.mkdir("c/icons/.git");
    tmp.write("c/icons/sub/inner.ico", "keep");

    EXPECT_EQ(found("c:\\icons\\*.ico", faAnyFile), Names{"ok.ico"});
    EXPECT_EQ(found("c:\\icons\\*.*", faAnyFile), (Names{".", "..", "ok.ico", "sub"}));
    // The existing .hidden.ico is not matched in another case, so the path comes back with the
    // name as it was typed.
    EXPECT_EQ(DosToHost("c:\\icons\\.HIDDEN.ICO"), host("c/icons/.HIDDEN.ICO"));
    EXPECT_FALSE(FileExists("c:\\icons\\a:b.ico"));
    EXPECT_FALSE(FileExists("c:\\icons\\A:B.ICO"));
    EXPECT_FALSE(DirectoryExists("c:\\icons\\x:y"));
    EXPECT_EQ(errorCodeOf([] { DosToHost("c:\\icons\\a:b.ico"); }), 3);
    // The backslash is a separator: the name reaches the file in the subdirectory, as it should.
    EXPECT_EQ(DosToHost("c:\\icons\\sub\\inner.ico"), host("c/icons/sub/inner.ico"));
    // The deletion has to fail and leave the host file alone, although the string is exactly its
    // name.
    EXPECT_FALSE(DeleteFile("c:\\icons\\a:b.ico"));
    EXPECT_TRUE(testutil::fileExists(host("c/icons/a:b.ico")));
}

// The searches that skip asking for attributes list exactly what the full search lists: every
// kind of entry for the scan's names, only directories (links to them included) for the tree.
TEST_F(FileSearch, SearchesWithoutAttributesListWhatTheFullSearchLists)
{
    tmp.write("c/s/a.ico", "x");
    tmp.write("c/s/.hidden.ico", "x");
    tmp.write("c/s/a:b.ico", "x"); // no DOS path names it
    tmp.mkdir("c/s/dir.ico");
    tmp.mkdir("c/s/.hid.ico");
    ASSERT_EQ(mkfifo((tmp / "c/s/pipe.ico").c_str(), 0600), 0);
    ASSERT_EQ(symlink((tmp / "c/s/dir.ico").c_str(), (tmp / "c/s/todir.ico").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "c/s/a.ico").c_str(), (tmp / "c/s/tofile.ico").c_str()), 0);
    // What a link to nothing is listed as is not spelled out here; the searches only have to agree
    // on it.
    ASSERT_EQ(symlink((tmp / "c/s/none").c_str(), (tmp / "c/s/broken.ico").c_str()), 0);
    // Both variants have the same signature, so one loop serves them through a function pointer,
    // and FindNext continues either kind of search.
    const auto listed = [](int (*first)(const std::string&, TSearchRec&), const std::string& pattern) {
        Names names;
        TSearchRec sr;
        for (int rc = first(pattern, sr); rc == 0; rc = FindNext(sr)) {
            EXPECT_EQ(sr.HostPath.substr(sr.HostPath.size() - sr.Name.size()), sr.Name);
            names.push_back(sr.Name);
        }
        FindClose(sr);
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(listed(FindFirstNames, "c:\\s\\*.ico"), found("c:\\s\\*.ico", faAnyFile));
    Names dirs;
    for (const std::string& name : found("c:\\s\\*.*", faDirectory)) {
        TSearchRec sr;
        // Asking for faDirectory returns plain files too, so each name is looked up again and kept
        // only if its record has the directory bit.
        if (FindFirst("c:\\s\\" + name, faDirectory, sr) == 0 && (sr.Attr & faDirectory))
            dirs.push_back(name);
        FindClose(sr);
    }
    EXPECT_EQ(listed(FindFirstDirectory, "c:\\s\\*.*"), dirs);
    // The literal list keeps the comparison above from passing with two empty lists. It has
    // todir.ico but not tofile.ico, because a link counts as what it points to.
    EXPECT_EQ(dirs, (Names{"dir.ico", "todir.ico"}));
}
