// pixmorph-convert meets files no icon could be: each is reported skipped with its reason, and
// the icons beside them convert.
#include "app/render/convert.h"
#include "platform/graphics/codecs.h"
#include "support/iconfactory.h"
#include "support/testutil.h"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ConvertHostile, FilesNoIconCouldBeAreSkippedWithTheirReason)
{
    testutil::TempDir tmp;
    const std::vector<uint8_t> icon =
        iconfactory::BuildIco({iconfactory::SolidEntry(32, 32, 4, 0xFF0000FFu)});
    tmp.write("in/good.ico", icon);
    tmp.write("in/sparse.ico", icon);
    ASSERT_EQ(truncate((tmp / "in/sparse.ico").c_str(), static_cast<off_t>(MaxIcoFileBytes + 1)), 0);
    ASSERT_EQ(symlink("/proc/self/pagemap", (tmp / "in/pagemap.ico").c_str()), 0);
    tmp.mkdir("out");
    std::ostringstream out, err;
    const int status =
        RunConvert({"--jobs", "2", "--output", tmp / "out", tmp / "in"}, ConvertStreams{out, err});
    EXPECT_EQ(status, ExitIncomplete);
    const std::string said = err.str();
    EXPECT_NE(said.find("skipped " + (tmp / "in/pagemap.ico") + ": Not an icon file\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find("skipped " + (tmp / "in/sparse.ico") +
                        ": File is too large to read: " + (tmp / "in/sparse.ico") + "\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(out.str(), "1 converted, 2 skipped, 0 kept\n");
    EXPECT_TRUE(testutil::fileExists(tmp / "out/good.bmp"));
}

} // namespace
