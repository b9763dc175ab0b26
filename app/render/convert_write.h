#pragma once
// How pixmorph-convert puts its bitmaps on the disk. Each bitmap is written as an unnamed file in
// its output directory and its write-back started at once. Each of two sync threads takes what the
// jobs have staged whenever it is free (at most one batch), waits for the write-back of all of it
// and syncs each file (fdatasync: its own files, never the whole file system); a link thread
// names each file of the batch once that file's own sync is done, while the rest are synced and
// the jobs render on. So no partial or empty bitmap can appear under its final name after a crash
// or power loss, batches grow as large as the disk makes them, the jobs never wait on a
// directory's lock, and a kill at any moment leaves nothing named behind.
//
// Without replacing, a file is linked under its name, which fails when the name exists (a
// dangling symbolic link included): keeping and writing are one step. With replacing, the file is
// linked under a temporary name for the instant before it is renamed over the name, so a symbolic
// link there is replaced itself and never written through. The replaced file is let go of by a
// job or by one of many release threads, never by the link thread: freeing a file may wait for
// the disk, and many frees wait at once; they close the linked files too. A temporary name
// left by a kill in that instant is removed by the next run in that directory; a file system
// without unnamed files takes temporary names throughout, cleaned the same way.
//
// A file system that keeps its files in memory only (tmpfs) has nothing to sync: its files are
// not synced, and with replacing the jobs give them their temporary names and rename them
// themselves, since two changes of the directory a file in one thread cost more there than the
// jobs sharing the directory's lock. Two changes of one directory a file by every job at once
// still queue on that lock, so a job that replaces many files in a directory makes a staging
// directory of its own there (hidden, locked while the run lasts, removed at its end) and gives
// its files their temporary names in it: only the rename changes the output directory. A kill
// leaves the jobs' staging directories, each with at most one temporary name in it, removed
// like temporary names by the next run.
//
// Files are created with mode 0666, less the umask applied by the system; a replaced regular
// file's permissions are kept. Nothing here changes process-wide state once jobs run.
//
// Processes are not threads: beside these, the jobs draw SVG pictures in renderer processes
// (platform/graphics/svg_worker.h), at most one a job, each ended with its job's thread.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

enum class WriteResult { Written, Exists, Failed };
// A file's outcome, with the reason of a failure ("Access denied: PATH").
using WriteDone = std::function<void(size_t id, WriteResult, const std::string& reason)>;

// "Access denied: PATH" and the like, for a host error while writing path.
std::string WriteErrorText(int err, const std::string& path);

// Starts a thread as std::thread does, raising std::system_error when the system refuses it.
std::thread StartThread(std::function<void()> body);

class GlyphWriter {
public:
    // done is called from any thread, never from two at once for one id.
    GlyphWriter(bool replace, WriteDone done);
    ~GlyphWriter();
    GlyphWriter(const GlyphWriter&) = delete;
    GlyphWriter& operator=(const GlyphWriter&) = delete;

    // Before any write: opens an output directory and removes the temporary files earlier runs
    // left there; returns its number for write, or -1 with errno set. The directory stays open
    // while the open-file limit leaves the jobs room beside it; beyond that it is opened again
    // for each file written there, and the files are written one at a time.
    int addDirectory(const std::string& path);
    // Before any write and once every directory is added: fits the batches, and the number of
    // jobs returned, to the files this process may still open (each job holds its picture or its
    // new file and the one that replaces, each batch its files). Where that leaves no room for
    // batches, each job names its own file before it takes the next, down to one file at a time.
    size_t fitToOpenFiles(size_t jobs);
    // Before any write, on the thread that made the writer: starts the sync and link threads, and
    // with replacing the release threads. When the system refuses them, one sync thread links
    // too, or the jobs commit themselves; replaced files are then let go of by the jobs alone.
    void startCommitThread();

    // True when name existed in dir (as anything, a dangling link included) when it was added.
    bool exists(int dir, const std::string& name) const;
    // The device and inode of the directory entry name in dir (a link itself, not what it points
    // to), if any.
    std::optional<std::pair<dev_t, ino_t>> identity(int dir, const std::string& name) const;
    // Stages bytes as the file at path (named in dir, a directory from addDirectory); the outcome comes
    // through done, at once for a failure, else when the file's batch is committed.
    void write(size_t id, int dir, const std::string& name, const std::vector<uint8_t>& bytes);
    // Commits what is staged and stops the commit thread; every outcome has come when it returns.
    void finish();

    // Calls the test seam's function at a named point.
    static void atPoint(const char* point);

private:
    struct Staged {
        size_t Id;
        int Dir;
        std::string Name;
        int Fd;
        std::string TempName; // set when the file already has a temporary name
        int Error;            // errno of a failed sync
        // With replacing, what the name stood for when the file was staged, held open so that
        // its last reference, and with it the freeing of a replaced file, goes to a job.
        int OldFd;
        // The directory that holds TempName when it is not Dir: the job's staging directory.
        int TempDir = -1;
        // Dir's descriptor; the file's own while it is staged where the writer keeps none.
        int DirFd = -1;
    };
    using Batch = std::vector<Staged>;
    // A batch as the sync and link threads share it: the link thread names each file once the
    // sync thread has set its flag.
    struct Syncing {
        explicit Syncing(Batch files)
            : Files(std::move(files)), Synced(std::make_unique<std::atomic<int>[]>(Files.size()))
        {
        }
        Batch Files;
        std::unique_ptr<std::atomic<int>[]> Synced;
    };

    void commit(Batch& batch);
    void makeDurable(Batch& batch, std::atomic<int>* synced = nullptr);
    void link(Batch& batch, std::atomic<int>* synced = nullptr);
    void fail(size_t id, int err, int dir, const std::string& name);
    int giveTempName(Staged& s);
    int stagingDirFor(int dir);
    void removeStages();
    int name(Staged& s);
    bool keptInMemory(int dir) const { return inMemory_[static_cast<size_t>(dir)] != 0; }
    // The directory that holds a staged file's temporary name.
    int tempDirOf(const Staged& s) const { return s.TempDir >= 0 ? s.TempDir : s.DirFd; }
    bool keepsDescriptor(int dir) const { return dirs_[static_cast<size_t>(dir)] >= 0; }
    bool statIn(int dir, const std::string& name, struct stat& st) const;
    void closeOwnDir(const Staged& s) const;
    void named(const Staged& s, int err);
    bool linkUnnamed(int fd, int dir, const std::string& name);
    bool stageNamed(Staged& s);
    void runSyncs();
    void runLinks();
    void runReleases();

    const bool replace_;
    const WriteDone done_;
    const bool unnamed_; // unnamed files can be made and linked through /proc
    size_t batchSize_ = 1024;
    bool oneAtATime_ = false; // too few files may be open for batches (fitToOpenFiles)
    // The directories' descriptors, -1 for one beyond those the open-file limit leaves room to
    // keep: that one is opened for each file written there, one file at a time.
    std::vector<int> dirs_;
    size_t openLimit_ = 0;              // RLIMIT_NOFILE when the first directory came, 0: none
    std::optional<size_t> dirsMayKeep_; // unset while the limit is far off
    std::vector<std::string> dirPaths_;
    // The directory's file system keeps its files in memory only: there is nothing to sync.
    std::vector<char> inMemory_;
    // The names each directory held when it was added, while the run is the only writer there.
    std::vector<std::optional<std::unordered_set<std::string>>> dirNames_;

    std::mutex m_;
    std::condition_variable filled_;        // for the sync threads: files staged, or the end
    std::condition_variable room_;          // for the jobs: a sync thread took a batch
    std::condition_variable durableReady_;  // for the link thread: a batch taken to sync, or the end
    std::condition_variable linked_;        // for the sync threads: the link thread took a batch
    Batch filling_;                         // staged files no committer has taken yet
    std::condition_variable retiredReady_;  // for the release threads: replaced files, or the end
    std::vector<int> retired_;              // linked and replaced files, for jobs to close
    size_t idleSyncers_ = 0;                // sync threads waiting for files
    bool closing_ = false;                  // no more files come
    bool syncsDone_ = false;                // no more batches come for the link thread
    bool linksDone_ = false;                // no more replaced files come
    std::atomic<bool> linkEmptyPath_{true}; // the system links an unnamed file by its descriptor
    std::atomic<bool> syncsWait_{false};    // the last batch's first sync waited for a disk
    // Batches the sync threads took, for the link thread, in the order they were taken.
    std::deque<std::shared_ptr<Syncing>> durable_;
    std::vector<std::thread> syncers_;
    std::thread linker_;
    std::vector<std::thread> releasers_;
    // Tells this writer's staging directories from those a job's thread made for an earlier one.
    const uint64_t generation_;
    struct Stage {
        int Dir;
        int Fd; // open, and locked, until the run's end
        std::string Name;
    };
    std::mutex stagesM_;
    std::vector<Stage> stages_;
};

// Test seams: the number of threads the run may start before the system is taken to refuse
// them (negative: no limit), unnamed files turned off as on a file system without them, a batch
// size (0: the usual), the files a job replaces in a directory in memory before it gives their
// temporary names in a staging directory of its own, and a function called at the named points
// of a conversion ("render", "commit", "temporary name"), where a test may throw or kill the
// process.
namespace convert_testing {
extern int ThreadsAllowed;
extern bool UnnamedFiles;
extern size_t BatchSize;
extern size_t StagedAfter;
extern void (*AtPoint)(const char* point);
} // namespace convert_testing
