// pixmorph-convert meets files no picture could be: each is reported skipped with its reason, and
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

TEST(ConvertHostile, FilesNoPictureCouldBeAreSkippedWithTheirReason)
{
    testutil::TempDir tmp;
    const std::vector<uint8_t> icon =
        iconfactory::BuildIco({iconfactory::SolidEntry(32, 32, 4, 0xFF0000FFu)});
    tmp.write("in/good.ico", icon);
    tmp.mkdir("out");
    struct Case {
        std::string name;
        uint64_t sparseSize; // 0: a link to an endless /proc file
        std::string reason;  // after the path's "skipped NAME: "; empty: any
    } cases[] = {
        {"sparseico.ico", MaxIcoFileBytes + 1, "File is too large to read: " + (tmp / "in/sparseico.ico")},
        {"sparsepng.png", MaxPngFileBytes + 1, "File is too large to read: " + (tmp / "in/sparsepng.png")},
        {"sparsesvg.svg", MaxSvgFileBytes + 1, "File is too large to read: " + (tmp / "in/sparsesvg.svg")},
        {"pagemapico.ico", 0, "Not an icon file"},
        {"pagemappng.png", 0, "Not a PNG file"},
        // Read until the bound, or until the kernel refuses to read that far.
        {"pagemapsvg.svg", 0, ""},
    };
    for (const Case& c : cases) {
        const std::string path = tmp / ("in/" + c.name);
        if (c.sparseSize) {
            tmp.write("in/" + c.name, icon);
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.sparseSize)), 0);
        } else {
            ASSERT_EQ(symlink("/proc/self/pagemap", path.c_str()), 0);
        }
    }
    std::ostringstream out, err;
    const int status =
        RunConvert({"--jobs", "2", "--output", tmp / "out", tmp / "in"}, ConvertStreams{out, err});
    EXPECT_EQ(status, ExitIncomplete);
    const std::string said = err.str();
    for (const Case& c : cases)
        EXPECT_NE(said.find("skipped " + (tmp / ("in/" + c.name)) + ": " + c.reason +
                            (c.reason.empty() ? "" : "\n")),
                  std::string::npos)
            << c.name << " in:\n"
            << said;
    EXPECT_EQ(out.str(), "1 converted, 6 skipped, 0 kept\n");
    EXPECT_TRUE(testutil::fileExists(tmp / "out/good.bmp"));
}

} // namespace
