#include "app/loadahead.h"
#include "platform/dos/cores.h"
#include <algorithm>
#include <atomic>
#include <system_error>

namespace {
std::atomic<int> g_running{0};
constexpr unsigned MaxWorkers = 16;
} // namespace

TLoadAhead::TLoadAhead(Loader load, unsigned workers, size_t window) : load_(std::move(load))
{
    if (workers == 0) {
        const unsigned cores = UsableCores();
        workers = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, MaxWorkers);
    }
    // Enough files ahead that the other workers go on while one is slow with its file (or not
    // given a core for a while) and the user-interface thread waits for it, few enough that
    // what waits in the queue stays small (a few megabytes of icons).
    window_ = window ? window : std::max<size_t>(16, 32 * size_t(workers));
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) {
        ++g_running;
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            --g_running;
            break;
        }
    }
}

TLoadAhead::~TLoadAhead()
{
    Stop();
}

int TLoadAhead::RunningWorkers()
{
    return g_running.load();
}

size_t TLoadAhead::Room() const
{
    std::lock_guard<std::mutex> l(lock_);
    return jobs_.size() >= window_ ? 0 : window_ - jobs_.size();
}

bool TLoadAhead::Pending() const
{
    std::lock_guard<std::mutex> l(lock_);
    return !jobs_.empty();
}

void TLoadAhead::Give(std::vector<std::string> hostPaths)
{
    {
        std::lock_guard<std::mutex> l(lock_);
        if (stopping_)
            return;
        for (std::string& path : hostPaths)
            jobs_.push_back(Job{std::move(path), nullptr, false, false});
    }
    // One worker is woken here, and each worker that claims a job wakes the next while jobs are
    // left: waking them all at once would leave the user-interface thread paying for every
    // wake-up of every batch.
    jobGiven_.notify_one();
}

std::unique_ptr<TGraphic> TLoadAhead::loadQuietly(const std::string& path) const
{
    try {
        return load_(path);
    } catch (...) {
        return nullptr;
    }
}

void TLoadAhead::work()
{
    std::unique_lock<std::mutex> l(lock_);
    for (;;) {
        jobGiven_.wait(l, [this] { return stopping_ || unclaimed_ < jobs_.size(); });
        if (stopping_)
            break;
        Job* job = &jobs_[unclaimed_++];
        job->Claimed = true;
        const std::string path = job->Path;
        const bool more = unclaimed_ < jobs_.size();
        l.unlock();
        if (more)
            jobGiven_.notify_one();
        std::unique_ptr<TGraphic> image = loadQuietly(path);
        l.lock();
        if (stopping_)
            break;
        // Only Take removes jobs, and never one that is claimed and not done, so the pointer
        // still holds: a deque keeps its elements in place when others come and go at its ends.
        job->Result = std::move(image);
        job->Done = true;
        jobDone_.notify_all();
    }
    l.unlock();
    --g_running;
}

std::unique_ptr<TGraphic> TLoadAhead::Take()
{
    std::unique_lock<std::mutex> l(lock_);
    if (jobs_.empty() || stopping_)
        return nullptr;
    Job& front = jobs_.front();
    if (!front.Claimed) {
        // No worker has got to it (or there are none): rather than wait, load it here.
        front.Claimed = true;
        unclaimed_ = 1;
        const std::string path = front.Path;
        l.unlock();
        std::unique_ptr<TGraphic> image = loadQuietly(path);
        l.lock();
        front.Result = std::move(image);
        front.Done = true;
    }
    jobDone_.wait(l, [&] { return front.Done; });
    std::unique_ptr<TGraphic> image = std::move(front.Result);
    jobs_.pop_front();
    --unclaimed_;
    return image;
}

void TLoadAhead::Stop()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        stopping_ = true;
    }
    jobGiven_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    jobs_.clear();
}
