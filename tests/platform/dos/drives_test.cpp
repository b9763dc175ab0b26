/*
 * Checks how DOS drive letters are mapped to host directories: from a text value, from a list of
 * mounts, and from the environment with its fallback. The table tests hand text to ParseDriveTable
 * or DefaultDriveTable and compare the whole result as one string built by describe. The fixture
 * tests install a table with useDrives and then query it through FindDrive, GetDriveType,
 * GetDriveKind and DiskFree. The last test covers the error mode and the Windows flags.
 */
#include "dos_fixture.h"
#include "platform/dos/dosfs.h"

#include <algorithm>
#include <filesystem>

using Drives = DosTree;

namespace {

// Flattens the table in its own order, so one comparison covers order, letters, roots and kinds.
// The kind is printed as its number: 2 removable, 3 fixed, 4 network, 5 cdrom, 6 ramdisk.
std::string describe(const std::vector<DriveEntry>& table)
{
    std::string s;
    for (const DriveEntry& d : table)
        s += std::string(1, d.letter) + "=" + d.hostRoot + ":" + std::to_string(d.kind) + ";";
    return s;
}

bool removableSdb(const std::string& device)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // /dev/sdb1 passes, /dev/sdc1 does not.
    return device.rfind("/dev/sdb", 0) == 0;
}

} // namespace

TEST(DriveTableText, ParsesItemsAndKinds)
{
    // The items are out of order and mix letter cases; the result is sorted under upper-case
    // letters. An item without a kind is fixed (c gives 3), the trailing slash of /net/share/ is
    // dropped, and a final semicolon is allowed.
    const auto table = ParseDriveTable("c=/srv/icons;d=/mnt/cd:cdrom;a=/media/usb:removable;"
                                       "N=/net/share/:network;r=/dev/shm:ramdisk;f=/x:fixed;");
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(describe(*table),
              "A=/media/usb:2;C=/srv/icons:3;D=/mnt/cd:5;F=/x:3;N=/net/share:4;R=/dev/shm:6;");
}

TEST(DriveTableText, RejectsMalformedValues)
{
    // One bad item rejects the whole value: in "c=/x;c=/y" both items are well formed, but the
    // letter repeats. A value of separators alone is refused too, not read as an empty table.
    for (const char* bad :
         {"c", "c=", "cc=/x", "1=/x", "c=relative", "c=/x:floppy", "c=/x;c=/y", "=/x", ";;", "c:/x"})
        EXPECT_FALSE(ParseDriveTable(bad).has_value()) << bad;
}

TEST(DefaultDrives, ComesFromTheMountsWithoutPseudoFileSystems)
{
    testutil::TempDir home;
    MountFacts facts;
    facts.home = home.path();
    // The test supplies its own answer about removable devices, so the result does not depend on
    // the disks of the machine it runs on.
    facts.isRemovableDevice = removableSdb;
    // The mounts file writes a blank as the octal escape \040, which has to come back as a blank
    // in the root. CARD lies under a media directory, but the predicate refuses /dev/sdc1, so it
    // is sorted with the fixed drives and gets G. The share after it skips H, which is taken by
    // the home directory, and gets I.
    facts.mountsText = "proc /proc proc rw 0 0\n"
                       "sysfs /sys sysfs rw 0 0\n"
                       "overlay / overlay rw 0 0\n"
                       "cgroup /mnt/cgroup cgroup rw 0 0\n"
                       "/dev/sdb1 /media/bob/USB\\040STICK vfat rw 0 0\n"
                       "/dev/sr0 /media/bob/DISC iso9660 ro 0 0\n"
                       "/dev/sdc1 /run/media/bob/CARD exfat rw 0 0\n"
                       "/dev/sdb2 /media/bob/AAA ext4 rw 0 0\n"
                       "server:/export /srv/share nfs4 rw 0 0\n"
                       "tmpfs /mnt/ram tmpfs rw 0 0\n"
                       "tmpfs /run/user/1000 tmpfs rw 0 0\n"
                       "/dev/sda2 /mnt/data ext4 rw 0 0\n"
                       "/dev/sda3 /boot ext4 rw 0 0\n"
                       "garbage line\n";
    const std::vector<DriveEntry> table = DefaultDriveTable(facts);
    // Removable media from a:, the rest from d: in order of their mount points; c: and h: fixed.
    EXPECT_EQ(describe(table), "A=/media/bob/AAA:2;B=/media/bob/USB STICK:2;C=/:3;D=/media/bob/DISC:5;"
                               "E=/mnt/data:3;F=/mnt/ram:6;G=/run/media/bob/CARD:3;H=" +
                                   home.path() + ":3;I=/srv/share:4;");
}

TEST(DefaultDrives, HomeOnANetworkMountIsANetworkDrive)
{
    testutil::TempDir home;
    MountFacts facts;
    facts.home = home.path();
    // The home directory is itself the mount point, so h: takes the kind of that mount, 4, and the
    // share gets no second letter.
    facts.mountsText = "/dev/vda / ext4 rw 0 0\nserver:/homes " + home.path() + " nfs rw 0 0\n";
    const std::vector<DriveEntry> table = DefaultDriveTable(facts);
    EXPECT_EQ(describe(table), "C=/:3;H=" + home.path() + ":4;");
}

TEST_F(Drives, MalformedEnvironmentFallsBackOnceWithAMessage)
{
    // A value of this test's own: the same value is reported once for the whole process.
    testing::internal::CaptureStderr();
    useDrives("c=" + host("x") + ":nonsense");
    ReloadDriveTable();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("PIXMORPH_DRIVES"), std::string::npos);
    // The first and last occurrence coincide only if there is a single one. Two failed searches
    // would be equal as well, hence the check before it.
    EXPECT_EQ(err.find("PIXMORPH_DRIVES"), err.rfind("PIXMORPH_DRIVES")) << "reported once: " << err;
    ASSERT_TRUE(FindDrive('c').has_value());
    EXPECT_EQ(FindDrive('c')->hostRoot, "/");

    // The value is the environment's, whatever it holds: on the terminal it is escaped, and a
    // long one is cut short with its length.
    std::string hostile = "c=" + host("x") + "\033]0;title\a\033[2J:bad";
    // These items bring the value to more than 150,000 bytes, far past the 400 allowed for the
    // message.
    for (int i = 0; i < 10000; ++i)
        hostile += ";d=/mnt/item" + std::to_string(i);
    testing::internal::CaptureStderr();
    useDrives(hostile);
    ReloadDriveTable();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown.find_first_of("\033\a"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\\033]0;title\\a\\033[2J"), std::string::npos) << shown;
    EXPECT_LT(shown.size(), 400u) << shown;
    const std::string end = "... (" + std::to_string(hostile.size()) + " bytes)\n";
    // The min keeps the start offset from wrapping below zero when the message is shorter than the
    // expected ending; the comparison then fails normally instead of substr throwing.
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), end.size())), end);
}

TEST_F(Drives, TypesKindsAndFreeSpace)
{
    tmp.mkdir("a");
    tmp.mkdir("cd");
    tmp.mkdir("net");
    tmp.mkdir("ram");
    useDrives("a=" + host("a") + ":removable;c=" + host("c") + ";e=" + host("cd") +
              ":cdrom;n=" + host("net") + ":network;r=" + host("ram") + ":ramdisk;z=" + host("gone"));
    // The number counts from 0 for a:, so 13 is n:, 17 is r: and 26 lies past z:. The type folds a
    // cdrom into network (4) and a ramdisk into fixed (3); only the kind tells them apart as 5 and
    // 6.
    struct Case {
        int n, type, kind;
    } cases[] = {{0, 2, 2}, {1, 0, 0}, {2, 3, 3}, {4, 4, 5}, {13, 4, 4}, {17, 3, 6}, {24, 0, 0}, {26, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetDriveType(c.n), c.type) << c.n;
        EXPECT_EQ(GetDriveKind(c.n), c.kind) << c.n;
    }
    // DiskFree counts from 1 for a:, unlike the two calls above, so 3 is c: here and 26 is z:.
    EXPECT_GT(DiskFree(3), 0);
    // Drive 0 is the current drive, c:. Other programs write to the same disk meanwhile, so the
    // two readings agree only roughly.
    const double current = static_cast<double>(DiskFree(0)), c = static_cast<double>(DiskFree(3));
    EXPECT_GT(current, 0);
    EXPECT_NEAR(current, c, c * 0.01) << "0 is the current drive, c:";
    EXPECT_EQ(DiskFree(2), -1) << "no drive b:";
    EXPECT_EQ(DiskFree(26), -1) << "z: has no directory";

    // The table still holds a: at this point, so the -1 has to come from looking at the directory
    // when asked.
    std::filesystem::remove(host("a"));
    EXPECT_EQ(DiskFree(1), -1) << "a:'s directory was removed";
}

TEST(SystemState, ErrorModeIsKeptAndWindowsFlagsSayNT)
{
    const unsigned old = SetErrorMode(SEM_FAILCRITICALERRORS);
    // Setting a mode returns the one before it, so this call both reads back the flag and restores
    // the old state for later tests.
    EXPECT_EQ(SetErrorMode(old), SEM_FAILCRITICALERRORS);
    EXPECT_TRUE(GetWinFlags() & WF_WINNT);
}
