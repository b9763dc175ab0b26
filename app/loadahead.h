#pragma once
// Reading and decoding the scan's next files on worker threads while the user-interface thread
// inserts, reports and serves input: files are given in the directory's order, at most a
// window's worth ahead of the one taken next, and taken in that same order.
//
// The workers run only the loader (file reading and image decoding, which touch no window
// object) and never the program's windows or the catalogue.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "platform/graphics/bitmap.h"

class TLoadAhead {
public:
    // Reads and decodes one file; any exception means the file makes no entry.
    using Loader = std::function<std::unique_ptr<TGraphic>(const std::string& hostPath)>;

    // workers 0: as many as the process may run on cores (UsableCores), less the user-interface thread's.
    // When the system refuses threads, the ones it gave do the work; with none, Take loads on the calling
    // thread.
    explicit TLoadAhead(Loader load, unsigned workers = 0, size_t window = 0);
    ~TLoadAhead();
    TLoadAhead(const TLoadAhead&) = delete;
    TLoadAhead& operator=(const TLoadAhead&) = delete;

    // How many more files may be given now: the window less those given and not yet taken.
    // The scan gives files in batches once half the window is free, so that the workers are
    // woken once for many files rather than once for each.
    size_t Room() const;
    bool Pending() const;
    void Give(std::vector<std::string> hostPaths);
    // The image of the oldest file given and not yet taken, waiting for it if need be; nullptr
    // when it could not be loaded.
    std::unique_ptr<TGraphic> Take();
    // The workers take no further file and are gone when this returns (a file being decoded is
    // finished first); nothing more may be given or taken.
    void Stop();

    size_t Window() const { return window_; }
    int Workers() const { return static_cast<int>(threads_.size()); }
    // Worker threads of every loader of the process that have not yet ended.
    static int RunningWorkers();

private:
    struct Job {
        std::string Path;
        std::unique_ptr<TGraphic> Result;
        bool Claimed = false;
        bool Done = false;
    };
    void work();
    std::unique_ptr<TGraphic> loadQuietly(const std::string& path) const;

    Loader load_;
    size_t window_;
    mutable std::mutex lock_;
    std::condition_variable jobGiven_;
    std::condition_variable jobDone_;
    std::deque<Job> jobs_; // given and not yet taken, oldest first
    size_t unclaimed_ = 0; // index in jobs_ of the first job no worker has claimed
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
