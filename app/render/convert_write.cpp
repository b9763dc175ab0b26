#include "app/render/convert_write.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/files.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <unordered_set>
#include <unistd.h>

namespace convert_testing {
int ThreadsAllowed = -1;
bool UnnamedFiles = true;
size_t BatchSize = 0;
size_t StagedAfter = 32;
void (*AtPoint)(const char* point) = nullptr;
} // namespace convert_testing

namespace {

// Our temporary names: the shared writers' prefix, then a mark that only this command uses, so
// that the clean-up never takes a file the main window is saving.
const std::string TempPrefix = std::string(kTempFilePrefix) + "convert-";
constexpr size_t TempRandomChars = 6;
// A directory of one job's temporary names (see stagingDirFor): our prefix, then "dir-" and six
// characters.
const std::string StagePrefix = TempPrefix + "dir-";
// A temporary file untouched this long whose lock nobody holds belongs to a run that is gone.
constexpr time_t StaleSeconds = 10;
// A file sync slower than this waited for a disk. One in memory takes a microsecond or two; one
// that writes its inode to a virtual disk whose host keeps the writes in its memory may take less
// than a tenth of a millisecond, and the batch's other syncs, a few times that each, still want
// helpers.
constexpr std::chrono::microseconds SlowSync{30};
// A batch's size where syncs cost nothing, and the files staged before a sync thread is woken
// for them: waking a thread for every file would cost more than syncing it.
constexpr size_t QuickBatch = 64;
constexpr size_t QuickWake = 16;
// How long the sync thread waits for a batch to fill before it syncs what there is.
constexpr std::chrono::milliseconds GatherTime{20};
// Threads that sync one batch's files together: a sync issued while the journal commit that the
// first one started is under way needs no flush of its own, and flushes asked for at once are
// merged, so many syncs in flight cost a few flushes where one after another cost one each.
constexpr size_t SyncThreads = 64;
// Batches synced at once: the flushes that the syncs of one batch ask for after its journal
// commit are shared with those of the other, and one batch's commit runs while the other's syncs
// wait for the disk.
constexpr size_t SyncBatches = 2;
// Batches taken by the sync threads that the link thread has not taken yet: it may fall behind
// a little without holding up a sync.
constexpr size_t LinksWaiting = 3;
// Replaced files a job lets go of each time it stages one: more than one, so that they never pile up.
constexpr size_t RetiredPerWrite = 8;
// Threads that let go of replaced files besides the jobs, and go on once the jobs are done. Freeing
// a file may wait for the disk (a file system that discards freed blocks at once waits for each
// file's discard), and the disk serves many such waits at once where one after another cost one
// each; without them the frees of the last batches were left to one thread at the end.
constexpr size_t ReleaseThreads = 16;
constexpr size_t RetiredPerRelease = 8;

std::string tempName(const std::string& prefix = TempPrefix)
{
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = prefix;
    for (size_t i = 0; i < TempRandomChars; ++i)
        name += chars[random() % (sizeof chars - 1)];
    return name;
}

bool isTempName(const std::string& name, const std::string& prefix = TempPrefix)
{
    return name.size() == prefix.size() + TempRandomChars && name.compare(0, prefix.size(), prefix) == 0;
}

// Whether a temporary file or staging directory that fd holds open, named name in dir, was left
// by a run that is gone: ours, untouched for a while, locked by nobody (which takes its lock) and
// still what the name stands for.
bool isLeftOver(int dir, const std::string& name, int fd, bool directory, time_t now)
{
    struct stat held {
    }, named{};
    return fstat(fd, &held) == 0 && (directory ? S_ISDIR(held.st_mode) : S_ISREG(held.st_mode)) &&
           held.st_uid == geteuid() && now - held.st_mtime >= StaleSeconds &&
           flock(fd, LOCK_EX | LOCK_NB) == 0 &&
           fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

// A listing of the directory open as dir (which stays open), or null.
DIR* listingOf(int dir)
{
    const int listFd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!d && listFd >= 0)
        close(listFd);
    return d;
}

// Removes the staging directory name of dir, open as fd, with the temporary files in it; one that
// holds anything else is left as it is.
void removeStage(int dir, const std::string& name, int fd)
{
    if (DIR* d = listingOf(fd)) {
        while (const dirent* e = readdir(d))
            if (isTempName(e->d_name))
                unlinkat(fd, e->d_name, 0);
        closedir(d);
    }
    unlinkat(dir, name.c_str(), AT_REMOVEDIR);
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names a directory holds, so that the jobs never look up a missing name: the system looks a
// missing name up under the directory's lock, the one the link thread holds while it names files.
// Removes, on the way, what a killed run left: our temporary names, regular files of our own,
// untouched for a while and locked by nobody (a live run holds the lock of each of its files from
// before the file has a name until it is renamed), and in the same way our staging directories
// with the temporary names in them (a live run holds each one's lock until it removes it).
// Nothing when the directory cannot be read.
std::optional<std::unordered_set<std::string>> namesIn(int dir)
{
    DIR* d = listingOf(dir);
    if (!d)
        return std::nullopt;
    std::unordered_set<std::string> names;
    const time_t now = time(nullptr);
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        names.insert(name);
        const bool stage = isTempName(name, StagePrefix);
        if (!stage && !isTempName(name))
            continue;
        const int fd = openat(dir, name.c_str(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (stage ? O_DIRECTORY : 0));
        if (fd < 0)
            continue;
        if (isLeftOver(dir, name, fd, stage, now)) {
            if (stage)
                removeStage(dir, name, fd);
            else
                unlinkat(dir, name.c_str(), 0);
        }
        close(fd);
    }
    closedir(d);
    return names;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        at += static_cast<size_t>(n);
    }
    return true;
}

// Each batch holds an open file per bitmap; up to eight batches' worth are open at once (two
// filling, three handed to the link thread, one being linked, and one held by each sync thread
// while the link thread is that far behind), and after the links up to about two batches' worth
// until the jobs or release threads close them. Replacing holds the file each bitmap replaces as
// well.
// On the thread that made the writer, before any other starts.
size_t batchSizeForOpenFiles(bool replace)
{
    constexpr size_t Wanted = 1024, Reserve = 256;
    const size_t batches = replace ? (8 + 2) * 2 : 8 + 2;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 16;
    const rlim_t need = Wanted * batches + Reserve;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < need) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? need : std::min(limit.rlim_max, need);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    const size_t openMax = limit.rlim_cur == RLIM_INFINITY ? need : static_cast<size_t>(limit.rlim_cur);
    const size_t size =
        std::clamp<size_t>(openMax > Reserve * 2 ? (openMax - Reserve) / batches : 4, 4, Wanted);
    // Grow the descriptor table now: grown while other threads share it, each doubling waits for
    // an RCU grace period, tens of milliseconds on a busy machine.
    if (const int probe = open("/", O_PATH | O_CLOEXEC); probe >= 0) {
        const int high = fcntl(probe, F_DUPFD_CLOEXEC, static_cast<int>(std::min(openMax, need) - 1));
        if (high >= 0)
            close(high);
        close(probe);
    }
    return size;
}

// The descriptors open in this process below limit.
size_t descriptorsOpen(rlim_t limit)
{
    DIR* d = opendir("/proc/self/fd");
    if (!d)
        return 16;
    size_t open = 0;
    while (const dirent* e = readdir(d)) {
        char* end = nullptr;
        const unsigned long fd = std::strtoul(e->d_name, &end, 10);
        if (end != e->d_name && *end == '\0' && static_cast<int>(fd) != dirfd(d) && fd < limit)
            ++open;
    }
    closedir(d);
    return open;
}

// Closes linked and replaced files: the last reference to a file whose name went frees it, work
// for the file system that the link thread, which all names wait for, is spared.
void closeRetired(std::vector<int>& fds)
{
    for (int fd : fds)
        close(fd);
    fds.clear();
}

} // namespace

void GlyphWriter::atPoint(const char* point)
{
    if (convert_testing::AtPoint)
        convert_testing::AtPoint(point);
}

std::thread StartThread(std::function<void()> body)
{
    if (convert_testing::ThreadsAllowed == 0)
        throw std::system_error(EAGAIN, std::generic_category(), "thread refused");
    if (convert_testing::ThreadsAllowed > 0)
        --convert_testing::ThreadsAllowed;
    return std::thread(std::move(body));
}

GlyphWriter::GlyphWriter(bool replace, WriteDone done)
    : replace_(replace), done_(std::move(done)), unnamed_([] {
          struct stat st {};
          return convert_testing::UnnamedFiles && stat("/proc/self/fd", &st) == 0 && S_ISDIR(st.st_mode);
      }()),
      generation_([] {
          static std::atomic<uint64_t> writers{0};
          return ++writers;
      }())
{
    batchSize_ = convert_testing::BatchSize ? convert_testing::BatchSize : batchSizeForOpenFiles(replace_);
}

GlyphWriter::~GlyphWriter()
{
    finish();
    for (int fd : dirs_)
        if (fd >= 0)
            close(fd);
}

int GlyphWriter::addDirectory(const std::string& path)
{
    int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    dirNames_.push_back(namesIn(fd));
    dirPaths_.push_back(path);
    // Syncing a file in memory does nothing (a power loss takes the file system with it) but
    // costs three calls a file. Anything not known to be in memory is synced.
    struct statfs fs {};
    inMemory_.push_back(fstatfs(fd, &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC));
    // Directories kept open must leave the jobs room for their files under the open-file limit;
    // what they hold is counted only once the directories come near it.
    constexpr size_t Reserve = 64;
    if (!dirsMayKeep_) {
        rlimit limit{};
        if (dirs_.empty() && getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            openLimit_ = static_cast<size_t>(limit.rlim_cur);
        if (openLimit_ != 0 && dirs_.size() + 2 * Reserve >= openLimit_) {
            const size_t used = descriptorsOpen(openLimit_);
            dirsMayKeep_ = used + Reserve < openLimit_ ? openLimit_ - used - Reserve : 0;
        }
    }
    if (dirsMayKeep_ && *dirsMayKeep_ == 0) {
        close(fd);
        fd = -1;
    } else if (dirsMayKeep_) {
        --*dirsMayKeep_;
    }
    dirs_.push_back(fd);
    return static_cast<int>(dirs_.size() - 1);
}

size_t GlyphWriter::fitToOpenFiles(size_t jobs)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return jobs;
    const size_t openMax = static_cast<size_t>(limit.rlim_cur);
    const size_t used = descriptorsOpen(limit.rlim_cur);
    const size_t room = openMax > used ? openMax - used : 0;
    // A job holds the picture it reads, or then its new file and with replacing the file that
    // goes; see batchSizeForOpenFiles for the batches. The reserve is for the libraries below.
    // A directory the writer keeps no descriptor of is opened by the job that writes there.
    const bool reopens = std::find(dirs_.begin(), dirs_.end(), -1) != dirs_.end();
    const size_t perJob = (replace_ ? 2 : 1) + (reopens ? 1 : 0);
    const size_t batches = replace_ ? (8 + 2) * 2 : 8 + 2, Reserve = 64;
    const size_t needed = Reserve + jobs * perJob;
    if (!reopens && room > needed && (room - needed) / batches >= 4) {
        batchSize_ = std::min(batchSize_, (room - needed) / batches);
        return jobs;
    }
    // Each job then holds one file at a time; the libraries keep a couple for themselves where
    // there is room for them beside one job.
    const size_t kept = std::min<size_t>(2, room > perJob ? room - perJob : 0);
    oneAtATime_ = true;
    batchSize_ = 1;
    return std::clamp<size_t>((room - kept) / perJob, 1, jobs);
}

void GlyphWriter::startCommitThread()
{
    if (oneAtATime_)
        return;
    try {
        syncers_.push_back(StartThread([this] { runSyncs(); }));
        linker_ = StartThread([this] { runLinks(); });
        while (syncers_.size() < SyncBatches)
            syncers_.push_back(StartThread([this] { runSyncs(); }));
        while (replace_ && releasers_.size() < ReleaseThreads)
            releasers_.push_back(StartThread([this] { runReleases(); }));
    } catch (const std::system_error&) {
    }
}

bool GlyphWriter::exists(int dir, const std::string& name) const
{
    if (dir < 0)
        return false;
    if (const auto& names = dirNames_[static_cast<size_t>(dir)])
        return names->count(name) != 0;
    struct stat st {};
    return statIn(dir, name, st);
}

bool GlyphWriter::statIn(int dir, const std::string& name, struct stat& st) const
{
    if (keepsDescriptor(dir))
        return fstatat(dirs_[static_cast<size_t>(dir)], name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const int fd = open(dirPaths_[static_cast<size_t>(dir)].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool found = fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    close(fd);
    return found;
}

void GlyphWriter::closeOwnDir(const Staged& s) const
{
    if (!keepsDescriptor(s.Dir) && s.DirFd >= 0)
        close(s.DirFd);
}

std::string WriteErrorText(int err, const std::string& path)
{
    return DosErrorText(err == ENOENT ? dePathNotFound : DosErrorFromErrno(err)) + ": " + path;
}

std::optional<std::pair<dev_t, ino_t>> GlyphWriter::identity(int dir, const std::string& name) const
{
    struct stat st {};
    if (!exists(dir, name) || !statIn(dir, name, st))
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

void GlyphWriter::fail(size_t id, int err, int dir, const std::string& name)
{
    const std::string& dirPath = dirPaths_[static_cast<size_t>(dir)];
    done_(id, WriteResult::Failed,
          WriteErrorText(err,
                         !dirPath.empty() && dirPath.back() == '/' ? dirPath + name : dirPath + "/" + name));
}

// Gives a new file a temporary name at once, for a file system that cannot make unnamed files.
bool GlyphWriter::stageNamed(Staged& s)
{
    const int dir = s.DirFd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        s.TempName = tempName();
        s.Fd = openat(dir, s.TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (s.Fd >= 0) {
            flock(s.Fd, LOCK_EX);
            atPoint("temporary name");
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    s.TempName.clear();
    return false;
}

void GlyphWriter::write(size_t id, int dir, const std::string& path, const std::vector<uint8_t>& bytes)
{
    Staged s{id, dir, baseName(path), -1, {}, 0, -1};
    s.DirFd = keepsDescriptor(dir)
                  ? dirs_[static_cast<size_t>(dir)]
                  : open(dirPaths_[static_cast<size_t>(dir)].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (s.DirFd < 0) {
        fail(id, errno, dir, s.Name);
        return;
    }
    const int dirFd = s.DirFd;
    const bool inMemory = keptInMemory(dir);
    // A replaced regular file keeps its permissions; a link is replaced by a new file.
    struct stat old {};
    bool keepMode = false;
    if (replace_ && exists(dir, s.Name)) {
        // In memory a file is freed at once, and the rename that replaces it may do so: holding
        // it would only cost a lookup and a close that waits on the directory's locks.
        if (!inMemory)
            s.OldFd = openat(dirFd, s.Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        keepMode = s.OldFd >= 0 ? fstat(s.OldFd, &old) == 0
                                : fstatat(dirFd, s.Name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (keepMode && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        if (s.OldFd >= 0)
            close(s.OldFd);
        closeOwnDir(s);
        fail(id, EACCES, dir, s.Name);
        return;
    }
    if (unnamed_) {
        s.Fd = openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (s.Fd >= 0 && replace_)
            flock(s.Fd, LOCK_EX);
    }
    if (s.Fd < 0 && (!unnamed_ || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        stageNamed(s);
    const auto release = [&] {
        if (s.Fd >= 0)
            close(s.Fd);
        if (s.OldFd >= 0)
            close(s.OldFd);
        if (!s.TempName.empty())
            unlinkat(tempDirOf(s), s.TempName.c_str(), 0);
        closeOwnDir(s);
    };
    const auto abandon = [&] {
        const int err = errno;
        release();
        fail(id, err, dir, s.Name);
    };
    if (s.Fd < 0 || (keepMode && S_ISREG(old.st_mode) && fchmod(s.Fd, old.st_mode & 07777) != 0) ||
        !writeAll(s.Fd, bytes)) {
        abandon();
        return;
    }
    // Replacing takes two changes of the directory a file. In memory, where nothing waits for a
    // sync, the jobs make them themselves, sharing the directory's lock, rather than queue them
    // all on the link thread.
    if (replace_ && inMemory) {
        atPoint("commit");
        if (s.TempName.empty() && !oneAtATime_)
            s.TempDir = stagingDirFor(dir);
        const int err = name(s);
        release();
        named(s, err);
        return;
    }
    // Start the write-back now, so that the batch's sync finds the data on its way to the disk.
    if (!inMemory)
        sync_file_range(s.Fd, 0, 0, SYNC_FILE_RANGE_WRITE);

    Batch full;
    std::vector<int> retired;
    // Until the file is in a batch it is this job's: a failure on the way there (no memory for
    // the batch) must not leave it open, or named.
    try {
        retired.reserve(RetiredPerWrite);
        std::unique_lock lock(m_);
        if (!syncers_.empty()) {
            // The committer takes what has gathered each time it is free, so batches grow just
            // as large as the syncs make them; jobs wait only when it falls a batch behind.
            room_.wait(lock, [this] { return filling_.size() < 2 * batchSize_; });
            filling_.push_back(std::move(s));
            // Where syncs wait for a disk the first file starts a sync thread's gathering.
            const size_t wake = syncsWait_.load(std::memory_order_relaxed) ? 1 : QuickWake;
            if (idleSyncers_ != 0 && (filling_.size() == wake || filling_.size() >= batchSize_))
                filled_.notify_one();
        } else {
            filling_.push_back(std::move(s));
            if (filling_.size() >= batchSize_)
                full.swap(filling_);
        }
        while (!retired_.empty() && retired.size() < RetiredPerWrite) {
            retired.push_back(retired_.back());
            retired_.pop_back();
        }
    } catch (...) {
        release();
        throw;
    }
    closeRetired(retired);
    commit(full);
}

void GlyphWriter::runSyncs()
{
    for (;;) {
        Batch batch;
        // A journal commit costs about as much for a few files as for a batch: wait a moment
        // for a batch's worth unless the jobs are done. Where syncs cost nothing (a file
        // system in memory) small batches name files sooner and leave no long tail. The other
        // sync thread may learn which it is while this one waits, so the choice is made again
        // on every wake-up.
        const auto slow = [this] { return syncsWait_.load(std::memory_order_relaxed); };
        bool slowSyncs = false;
        {
            std::unique_lock lock(m_);
            ++idleSyncers_;
            filled_.wait(lock, [this] { return !filling_.empty() || closing_; });
            filled_.wait_for(lock, GatherTime,
                             [&] { return filling_.size() >= batchSize_ || closing_ || !slow(); });
            --idleSyncers_;
            slowSyncs = slow();
            const size_t limit = slowSyncs ? batchSize_ : std::min(batchSize_, QuickBatch);
            if (filling_.empty())
                return;
            if (filling_.size() <= limit) {
                batch.swap(filling_);
            } else {
                const auto cut = filling_.begin() + static_cast<std::ptrdiff_t>(limit);
                batch.assign(std::make_move_iterator(filling_.begin()), std::make_move_iterator(cut));
                filling_.erase(filling_.begin(), cut);
            }
            room_.notify_all();
        }
        if (!linker_.joinable()) {
            makeDurable(batch);
            link(batch);
            continue;
        }
        // Where syncs wait for a disk the link thread takes the batch now and names each file
        // once its own sync is done, so that it names files while the rest of the batch is
        // synced. Where they cost nothing it would only wait for each batch's first file.
        auto synced = std::make_shared<Syncing>(std::move(batch));
        if (!slowSyncs)
            makeDurable(synced->Files, synced->Synced.get());
        {
            std::unique_lock lock(m_);
            linked_.wait(lock, [this] { return durable_.size() < LinksWaiting; });
            durable_.push_back(synced);
            durableReady_.notify_one();
        }
        if (slowSyncs)
            makeDurable(synced->Files, synced->Synced.get());
    }
}

void GlyphWriter::runLinks()
{
    for (;;) {
        std::shared_ptr<Syncing> batch;
        {
            std::unique_lock lock(m_);
            durableReady_.wait(lock, [this] { return !durable_.empty() || syncsDone_; });
            if (durable_.empty())
                return;
            batch = std::move(durable_.front());
            durable_.pop_front();
            linked_.notify_one();
        }
        link(batch->Files, batch->Synced.get());
    }
}

// Closes linked and replaced files as the link thread hands them over, until the last batch is
// linked.
void GlyphWriter::runReleases()
{
    for (;;) {
        int fds[RetiredPerRelease];
        size_t n = 0;
        {
            std::unique_lock lock(m_);
            retiredReady_.wait(lock, [this] { return !retired_.empty() || linksDone_; });
            if (retired_.empty())
                return;
            for (; n < RetiredPerRelease && !retired_.empty(); ++n) {
                fds[n] = retired_.back();
                retired_.pop_back();
            }
        }
        for (size_t i = 0; i < n; ++i)
            close(fds[i]);
    }
}

void GlyphWriter::finish()
{
    Batch left;
    {
        std::unique_lock lock(m_);
        if (closing_ && syncers_.empty() && !linker_.joinable())
            return;
        closing_ = true;
        filled_.notify_all();
        if (syncers_.empty())
            left.swap(filling_);
    }
    for (std::thread& t : syncers_)
        t.join();
    syncers_.clear();
    makeDurable(left);
    link(left);
    {
        std::unique_lock lock(m_);
        syncsDone_ = true;
        durableReady_.notify_one();
    }
    if (linker_.joinable())
        linker_.join();
    {
        std::unique_lock lock(m_);
        linksDone_ = true;
        retiredReady_.notify_all();
    }
    for (std::thread& t : releasers_)
        t.join();
    releasers_.clear();
    std::vector<int> retired;
    {
        std::unique_lock lock(m_);
        retired.swap(retired_);
    }
    closeRetired(retired);
    removeStages();
}

// The staging directory of the calling job in dir, or -1 for dir itself: until the job has
// replaced a few files there (a directory of a few bitmaps is not worth two more changes), and
// where no directory can be made.
int GlyphWriter::stagingDirFor(int dir)
{
    struct JobStages {
        uint64_t Generation = 0;
        std::vector<std::pair<size_t, int>> ReplacedAndFd; // fd -2: none could be made
    };
    thread_local JobStages mine;
    if (mine.Generation != generation_)
        mine = JobStages{generation_, {}};
    if (mine.ReplacedAndFd.size() <= static_cast<size_t>(dir))
        mine.ReplacedAndFd.resize(static_cast<size_t>(dir) + 1, {0, -1});
    auto& [replaced, fd] = mine.ReplacedAndFd[static_cast<size_t>(dir)];
    if (fd != -1 || replaced++ < convert_testing::StagedAfter)
        return fd >= 0 ? fd : -1;
    fd = -2;
    const int dirFd = dirs_[static_cast<size_t>(dir)];
    if (dirFd < 0)
        return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string stageName = tempName(StagePrefix);
        if (mkdirat(dirFd, stageName.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Ours as made, not one that another user of the directory put in its place.
        const int made = openat(dirFd, stageName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        const bool ours =
            made >= 0 && fstat(made, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
        if (!ours || flock(made, LOCK_EX) != 0) {
            if (made >= 0)
                close(made);
            if (ours || made < 0)
                unlinkat(dirFd, stageName.c_str(), AT_REMOVEDIR);
            return -1;
        }
        try {
            std::lock_guard lock(stagesM_);
            stages_.push_back(Stage{dir, made, stageName});
        } catch (const std::bad_alloc&) {
            close(made);
            unlinkat(dirFd, stageName.c_str(), AT_REMOVEDIR);
            return -1;
        }
        fd = made;
        return fd;
    }
    return -1;
}

// Once every file is named: the staging directories go, empty as they are by then.
void GlyphWriter::removeStages()
{
    std::lock_guard lock(stagesM_);
    for (const Stage& st : stages_) {
        unlinkat(dirs_[static_cast<size_t>(st.Dir)], st.Name.c_str(), AT_REMOVEDIR);
        close(st.Fd);
    }
    stages_.clear();
}

void GlyphWriter::commit(Batch& batch)
{
    makeDurable(batch);
    link(batch);
}

// Each file is made durable before it is named: a crash can leave a name without its file's
// newest data only if the file system loses synced data. With synced, each file's flag is set
// once its sync is done (and its Error, if any, set).
void GlyphWriter::makeDurable(Batch& batch, std::atomic<int>* synced)
{
    if (batch.empty())
        return;
    atPoint("commit");
    // Waiting for every file's write-back first puts all of their allocations in the journal
    // before the first sync, so that one journal commit serves the batch.
    for (const Staged& s : batch)
        if (!keptInMemory(s.Dir))
            sync_file_range(s.Fd, 0, 0,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    // After that commit each further file sync still asks the disk to flush its cache; syncs
    // issued together share a flush, so many threads issue them, each for a few files.
    std::atomic<size_t> next{0};
    const auto syncOne = [this, &batch, synced](size_t i) {
        if (!keptInMemory(batch[i].Dir) && fdatasync(batch[i].Fd) != 0 && errno != EINVAL && errno != EROFS)
            batch[i].Error = errno;
        if (synced) {
            synced[i].store(1, std::memory_order_release);
            synced[i].notify_one();
        }
    };
    const auto syncSome = [&] {
        for (size_t i; (i = next.fetch_add(1)) < batch.size();)
            syncOne(i);
    };
    // Where the first sync is done at once (a file system in memory) helpers would only cost.
    const auto start = std::chrono::steady_clock::now();
    syncOne(next++);
    const bool waited = std::chrono::steady_clock::now() - start > SlowSync;
    if (syncsWait_.exchange(waited, std::memory_order_relaxed) && !waited) {
        // A sync thread gathering a batch's worth for a disk stops waiting.
        std::lock_guard lock(m_);
        filled_.notify_all();
    }
    std::vector<std::thread> helpers;
    for (size_t k = 1; waited && k < SyncThreads && k * 16 < batch.size(); ++k) {
        try {
            helpers.push_back(StartThread(syncSome));
        } catch (const std::system_error&) {
            break;
        }
    }
    syncSome();
    for (std::thread& t : helpers)
        t.join();
}

// Gives the unnamed file fd the name in dir; false with errno set. The file itself is linked
// where the system lets its opener do so; else through its /proc name, one more walk through
// the file system for every file.
bool GlyphWriter::linkUnnamed(int fd, int dir, const std::string& name)
{
    if (linkEmptyPath_.load(std::memory_order_relaxed)) {
        if (linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM)
            return false;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    linkEmptyPath_.store(false, std::memory_order_relaxed);
    return true;
}

// Links an unnamed file under a temporary name; 0, or the errno of the failure.
int GlyphWriter::giveTempName(Staged& s)
{
    int err = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        s.TempName = tempName();
        if (linkUnnamed(s.Fd, tempDirOf(s), s.TempName)) {
            atPoint("temporary name");
            return 0;
        }
        err = errno;
        s.TempName.clear();
        if (err != EEXIST)
            break;
    }
    return err;
}

// Gives a staged file its name, unless its sync failed; 0, or the errno of the failure. A
// temporary name is never left behind.
int GlyphWriter::name(Staged& s)
{
    const int dir = s.DirFd;
    int err = s.Error;
    if (err == 0 && !replace_ && s.TempName.empty()) {
        if (!linkUnnamed(s.Fd, dir, s.Name))
            err = errno;
    } else if (err == 0 && !replace_) {
        if (renameat2(dir, s.TempName.c_str(), dir, s.Name.c_str(), RENAME_NOREPLACE) == 0) {
            s.TempName.clear();
        } else {
            err = errno;
            // A file system that cannot rename without replacing still links without it.
            if ((err == EINVAL || err == ENOSYS) &&
                linkat(dir, s.TempName.c_str(), dir, s.Name.c_str(), 0) == 0)
                err = 0;
            else if (err == EINVAL || err == ENOSYS)
                err = errno;
        }
    } else if (err == 0) {
        if (s.TempName.empty())
            err = giveTempName(s);
        if (err == 0 && renameat(tempDirOf(s), s.TempName.c_str(), dir, s.Name.c_str()) == 0)
            s.TempName.clear();
        else if (err == 0)
            err = errno;
    }
    if (!s.TempName.empty()) {
        unlinkat(tempDirOf(s), s.TempName.c_str(), 0);
        s.TempName.clear();
    }
    return err;
}

// Reports a file's outcome once naming it was tried.
void GlyphWriter::named(const Staged& s, int err)
{
    if (err == 0)
        done_(s.Id, WriteResult::Written, "");
    else if (err == EEXIST)
        done_(s.Id, WriteResult::Exists, "");
    else
        fail(s.Id, err, s.Dir, s.Name);
}

// Names the files of a durable batch, one after another: on a disk the only thread that changes
// the output directories while jobs run, so that none of them waits on a directory's lock.
void GlyphWriter::link(Batch& batch, std::atomic<int>* synced)
{
    std::vector<int> retired;
    for (size_t i = 0; i < batch.size(); ++i) {
        if (synced)
            synced[i].wait(0, std::memory_order_acquire);
        Staged& s = batch[i];
        const int err = name(s);
        // Closing is left to the jobs and release threads too: every microsecond this thread
        // spends on a file, all names wait for. One file at a time there is no such thread.
        for (const int fd : {s.Fd, s.OldFd}) {
            if (fd < 0)
                continue;
            if (oneAtATime_) {
                close(fd);
                continue;
            }
            try {
                retired.push_back(fd);
            } catch (const std::bad_alloc&) {
                close(fd);
            }
        }
        closeOwnDir(s);
        named(s, err);
    }
    if (retired.empty())
        return;
    try {
        std::unique_lock lock(m_);
        retired_.insert(retired_.end(), retired.begin(), retired.end());
        retiredReady_.notify_all();
        return;
    } catch (const std::bad_alloc&) {
    }
    closeRetired(retired);
}
