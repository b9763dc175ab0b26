// The scan meets files no image could be (links to endless /proc files, sparse files past any
// image's size, pipes) and images no DOS name could name (a name beginning with a dot). Each is
// left out silently, in either mode, and the scan goes on.
#include <sys/stat.h>
#include <unistd.h>
#include "platform/graphics/codecs.h"
#include "tests/app/app_support.h"

namespace {

using HostileScan = MainFormFixture;

TEST_F(HostileScan, FilesNoImageCouldBeAreSkipped)
{
    for (const bool ico : {true, false}) {
        const std::string ext = ico ? ".ico" : ".bmp";
        const std::string dir = "c/icons/";
        tmp.write(dir + "good" + ext, ico ? SolidIcon(0xFFFF0000) : SolidBmp(8, 8, 0xFF00FF00));
        tmp.write(dir + "sparse" + ext, ico ? SolidIcon(0xFFFF0000) : SolidBmp(8, 8, 0xFF00FF00));
        ASSERT_EQ(truncate((tmp / (dir + "sparse" + ext)).c_str(),
                           static_cast<off_t>((ico ? MaxIcoFileBytes : MaxBmpFileBytes) + 1)),
                  0);
        ASSERT_EQ(symlink("/proc/self/pagemap", (tmp / (dir + "pagemap" + ext)).c_str()), 0);
        ASSERT_EQ(mkfifo((tmp / (dir + "pipe" + ext)).c_str(), 0644), 0);
        tmp.write(dir + ".hidden" + ext, ico ? SolidIcon(0xFFFF0000) : SolidBmp(8, 8, 0xFF00FF00));
    }
    Settings("[General]\nSrcDirectory=c:\\icons\n");
    Start();
    EXPECT_EQ(Names(), std::vector<std::string>{"good"});
    EXPECT_EQ(Status(), "  1 ICO files in c:\\icons");
    CloseForm();

    Settings("[General]\nSrcDirectory=c:\\icons\nIcons=0\n");
    Start();
    EXPECT_EQ(Names(), std::vector<std::string>{"good"});
    EXPECT_EQ(Status(), "  1 BMP files in c:\\icons");
}

} // namespace
