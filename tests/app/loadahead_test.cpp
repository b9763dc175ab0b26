// The scan's read-ahead: results in the order the files were given, whatever order the workers
// finish in; failures as no image; a stop that leaves no worker behind.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include <stdexcept>
#include <string>
#include "app/loadahead.h"

namespace {

// A bitmap whose width tells which file it came from.
std::unique_ptr<TGraphic> Numbered(const std::string& path)
{
    if (path.rfind("bad", 0) == 0)
        throw std::runtime_error("not an image");
    if (path.rfind("odd", 0) == 0)
        throw 42; // not even a std::exception
    return std::make_unique<TBitmap>(std::stoi(path), 1);
}

TEST(LoadAhead, HandsOverInTheOrderGivenWhateverFinishesFirst)
{
    for (unsigned workers : {1u, 3u, 0u}) { // 0: one for each core but one
        SCOPED_TRACE(workers);
        // With more than one worker the first file is held back until the last one has been
        // loaded, so the results are ready in another order than given. Whether there is more
        // than one is the loader's own count, not the one asked for: 0 gives a single worker on
        // a machine of one or two cores, and that one must never wait for a file only it can
        // load.
        std::atomic<bool> lastDone{false};
        std::atomic<bool> holdFirst{false};
        TLoadAhead ahead(
            [&](const std::string& path) {
                if (path == "1" && holdFirst)
                    while (!lastDone)
                        std::this_thread::yield();
                auto image = Numbered(path);
                if (path == "6")
                    lastDone = true;
                return image;
            },
            workers, 8);
        holdFirst = ahead.Workers() > 1;
        ahead.Give({"1", "2", "bad", "4"});
        ahead.Give({"odd"});
        ahead.Give({"6"});
        EXPECT_EQ(ahead.Room(), 2u);
        std::vector<int> widths;
        while (ahead.Pending()) {
            std::unique_ptr<TGraphic> g = ahead.Take();
            widths.push_back(g ? g->Width() : -1);
        }
        EXPECT_EQ(widths, (std::vector<int>{1, 2, -1, 4, -1, 6}));
    }
}

TEST(LoadAhead, StopEndsEveryWorkerWithFilesStillQueued)
{
    const int before = TLoadAhead::RunningWorkers();
    {
        TLoadAhead ahead(Numbered, 4, 64);
        EXPECT_EQ(ahead.Workers(), 4);
        EXPECT_EQ(TLoadAhead::RunningWorkers(), before + 4);
        std::vector<std::string> files;
        for (int i = 1; i <= 64; ++i)
            files.push_back(std::to_string(i));
        ahead.Give(files);
        EXPECT_EQ(ahead.Room(), 0u);
        ASSERT_NE(ahead.Take(), nullptr);
        ahead.Stop();
        EXPECT_EQ(TLoadAhead::RunningWorkers(), before);
        EXPECT_EQ(ahead.Take(), nullptr);
    }
    EXPECT_EQ(TLoadAhead::RunningWorkers(), before);
}

} // namespace
