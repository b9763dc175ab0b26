// The utility module's path and name routines and the settings path rule.
#include <gtest/gtest.h>
#include "app/utils.h"
#include "platform/dos/dosfs.h"
#include "tests/app/app_support.h"

namespace {

TEST(Utils, JoinPathAndStripExtension)
{
    const std::pair<const char*, const char*> joins[] = {
        {"", ""}, {"c:", "c:"}, {"c:\\", "c:\\"}, {"a/", "a/"}, {"c:\\icons", "c:\\icons\\"}, {"x", "x\\"}};
    for (auto [in, out] : joins)
        EXPECT_EQ(JoinPath(in), out) << in;
    const std::pair<const char*, const char*> strips[] = {
        {"logo.ico", "logo"}, {"logo.v2.ico", "logo"}, {"plain", "plain"}, {".hidden.ico", ""}, {"", ""}};
    for (auto [in, out] : strips)
        EXPECT_EQ(StripExtension(in), out) << in;
    EXPECT_EQ(JoinPath(std::string(300, 'a')).size(), 255u);
}

TEST(Utils, SettingsPathReplacesTheLastExtensionOfTheName)
{
    EXPECT_EQ(SettingsPathFor("/opt/pm/pixmorph"), "/opt/pm/pixmorph.ini");
    EXPECT_EQ(SettingsPathFor("/opt/pm/pix.morph.exe"), "/opt/pm/pix.morph.ini");
    EXPECT_EQ(SettingsPathFor("/opt/p.m/pixmorph"), "/opt/p.m/pixmorph.ini");
    // The running executable itself, links resolved.
    const std::string own = SettingsPath();
    EXPECT_EQ(own.rfind(".ini"), own.size() - 4);
    EXPECT_EQ(own.find("/proc/"), std::string::npos);
}

// The file beside the executable wins whenever it exists; otherwise the user's file is named even
// when it does not exist (the reader then gives every default).
TEST(Utils, SettingsBesideTheExecutableFirstThenTheUsersConfigDirectory)
{
    testutil::TempDir tmp;
    tmp.mkdir("bin");
    const std::string exe = tmp / "bin/pixmorph";
    struct Case {
        bool beside;
        std::string xdg, expected;
    };
    const Case cases[] = {
        {true, tmp / "xdg", tmp / "bin/pixmorph.ini"},
        {false, tmp / "xdg", tmp / "xdg/pixmorph/pixmorph.ini"},
        {false, "", tmp / "home/.config/pixmorph/pixmorph.ini"},
        {false, "relative/config", tmp / "home/.config/pixmorph/pixmorph.ini"},
    };
    testutil::ScopedEnv home("HOME", tmp / "home");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg + (c.beside ? " with a file beside" : " without a file beside"));
        unlink((tmp / "bin/pixmorph.ini").c_str());
        if (c.beside)
            tmp.write("bin/pixmorph.ini", "[General]\n");
        testutil::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(SettingsFileFor(exe), c.expected);
    }
}

TEST_F(MainFormFixture, DirExistsRestoresDriveAndDirectory)
{
    tmp.mkdir("c/icons/sub");
    tmp.mkdir("d/dest");
    testutil::ScopedEnv drives("PIXMORPH_DRIVES", "c=" + (tmp / "c") + ";d=" + (tmp / "d"));
    ReloadDriveTable();
    ChDir("c:\\icons");
    EXPECT_FALSE(DirExists(""));
    EXPECT_TRUE(DirExists("sub"));
    EXPECT_FALSE(DirExists("c:\\nowhere"));
    EXPECT_TRUE(DirExists("d:\\dest"));
    EXPECT_TRUE(SameText(GetDir(0), "C:\\icons"));
    // The other drive keeps the directory it was sent to.
    EXPECT_TRUE(SameText(GetDir(4), "D:\\dest"));
}

} // namespace
