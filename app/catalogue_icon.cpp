#include "app/catalogue_icon.h"
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>
#include <cstring>
#include <new>

namespace {

// Each thread takes its images from blocks of its own, which grow from small (a folder of a few
// icons) to large, and whose pages are filled a run at a time, just before they are used:
// threads that fault in the pages of one shared block one at a time queue on its page table's
// lock, and a page fault for every page costs more than one call for a run of them.
constexpr size_t FirstBlock = 64 * 1024;
constexpr size_t LargestBlock = 2 * 1024 * 1024;
constexpr size_t Run = 256 * 1024;
constexpr size_t Alignment = 64;
constexpr size_t Page = 4096;

std::atomic<uint64_t> g_stores{0};

// Where the calling thread takes its next image from, in the store it last took one from.
struct Cursor {
    uint64_t Store = 0;
    uint8_t* Next = nullptr;
    uint8_t* Filled = nullptr; // the pages up to here are in place
    uint8_t* End = nullptr;
    size_t LastBlock = 0;
};
thread_local Cursor t_cursor;

} // namespace

TImageStore::TImageStore() : id_(++g_stores) {}

TImageStore::~TImageStore()
{
    // The pages go first, a run at a time under the address space's shared lock, so that a thread
    // mapping memory in the meantime (the next folder's scan, making its workers) waits for no
    // more than one short call.
    for (const Block& b : blocks_) {
        for (size_t done = 0; done < b.Size; done += Run)
            madvise(static_cast<uint8_t*>(b.Base) + done, std::min(Run, b.Size - done), MADV_DONTNEED);
        munmap(b.Base, b.Size);
    }
}

void* TImageStore::Allocate(size_t bytes)
{
    bytes = (bytes + Alignment - 1) & ~(Alignment - 1);
    Cursor& c = t_cursor;
    if (c.Store != id_)
        c = Cursor{id_, nullptr, nullptr, nullptr, 0};
    if (bytes > static_cast<size_t>(c.End - c.Next)) {
        size_t size = c.LastBlock ? std::min(c.LastBlock * 2, LargestBlock) : FirstBlock;
        size = std::max(size, (bytes + Page - 1) & ~(Page - 1));
        void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            throw std::bad_alloc();
        try {
            std::lock_guard<std::mutex> l(lock_);
            blocks_.push_back(Block{base, size});
        } catch (...) {
            munmap(base, size);
            throw;
        }
        c.Next = c.Filled = static_cast<uint8_t*>(base);
        c.End = c.Next + size;
        c.LastBlock = size;
    }
    if (c.Next + bytes > c.Filled) {
        // A system without the call faults the pages in as they are touched.
        const size_t run = std::min<size_t>(std::max(Run, bytes), static_cast<size_t>(c.End - c.Filled));
#ifdef MADV_POPULATE_WRITE
        madvise(c.Filled, run, MADV_POPULATE_WRITE);
#endif
        c.Filled += run;
    }
    void* at = c.Next;
    c.Next += bytes;
    return at;
}

size_t TImageStore::Reserved() const
{
    std::lock_guard<std::mutex> l(lock_);
    size_t total = 0;
    for (const Block& b : blocks_)
        total += b.Size;
    return total;
}

namespace {

// Below this the system takes the pages back in well under a millisecond.
constexpr size_t ReleasedAtOnce = 16 * 1024 * 1024;

class Releaser {
public:
    ~Releaser()
    {
        {
            std::lock_guard<std::mutex> l(lock_);
            stopping_ = true;
        }
        given_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }
    // False when there is no thread to take it.
    bool Take(std::unique_ptr<TImageStore>& store, std::shared_ptr<void>& with)
    {
        std::lock_guard<std::mutex> l(lock_);
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        stores_.push_back(Left{std::move(with), std::move(store)});
        given_.notify_one();
        return true;
    }

private:
    void run()
    {
        // Giving back memory is never urgent: the next folder's scan comes first.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
        std::unique_lock<std::mutex> l(lock_);
        for (;;) {
            given_.wait(l, [this] { return stopping_ || !stores_.empty(); });
            if (stores_.empty())
                return;
            Left left = std::move(stores_.front());
            stores_.pop_front();
            l.unlock();
            left.With.reset();
            left.Store.reset();
            l.lock();
        }
    }
    std::mutex lock_;
    std::condition_variable given_;
    struct Left {
        std::shared_ptr<void> With;
        std::unique_ptr<TImageStore> Store;
    };
    std::deque<Left> stores_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace

void ReleaseStore(std::unique_ptr<TImageStore> store, std::shared_ptr<void> with)
{
    if (store && store->Reserved() >= ReleasedAtOnce) {
        static Releaser releaser;
        if (releaser.Take(store, with))
            return;
    }
    with.reset();
    store.reset();
}

// ------------------------------------------------------------------------------------------------

TCatalogueIcon::TCatalogueIcon(TImageStore& store, const TIconImage& image) : store_(&store)
{
    keep(image);
}

void TCatalogueIcon::keep(const TIconImage& image)
{
    if (image.Image.size() != Pixels || image.Mask.size() != Pixels)
        throw EInvalidGraphic("Icon image is not valid");
    auto* px = static_cast<uint32_t*>(store_->Allocate(Pixels * sizeof(uint32_t) + Pixels));
    std::memcpy(px, image.Image.data(), Pixels * sizeof(uint32_t));
    std::memcpy(px + Pixels, image.Mask.data(), Pixels);
    pixels_ = px;
    alpha_ = image.HasAlpha;
}

TIconImage TCatalogueIcon::Image() const
{
    TIconImage image;
    image.Image.assign(pixels_, pixels_ + Pixels);
    const auto* mask = reinterpret_cast<const uint8_t*>(pixels_ + Pixels);
    image.Mask.assign(mask, mask + Pixels);
    image.HasAlpha = alpha_;
    return image;
}

void TCatalogueIcon::Draw(TCanvas& canvas, const TRect& r) const
{
    DrawIconPixels(canvas, r, pixels_, reinterpret_cast<const uint8_t*>(pixels_ + Pixels), alpha_);
}

void TCatalogueIcon::Assign(const TGraphic& source)
{
    if (const auto* other = dynamic_cast<const TCatalogueIcon*>(&source))
        keep(other->Image());
    else if (const auto* icon = dynamic_cast<const TIcon*>(&source); icon && icon->Image())
        keep(*icon->Image());
    else
        throw EInvalidGraphic("Cannot assign this picture to an icon");
    Changed();
}

std::unique_ptr<TGraphic> TCatalogueIcon::Clone() const
{
    auto copy = std::make_unique<TIcon>();
    copy->SetImage(Image());
    return copy;
}

void TCatalogueIcon::LoadFromBytes(const uint8_t* data, size_t size)
{
    keep(DecodeIco(data, size));
    Changed();
}

std::vector<uint8_t> TCatalogueIcon::SaveToBytes() const
{
    TIcon icon;
    icon.SetImage(Image());
    return icon.SaveToBytes();
}
