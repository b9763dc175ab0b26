#include "app/catalogue_icon.h"
#include <sys/mman.h>
#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Blocks grow from small (a folder of a few icons) to large, and large ones are aligned to and
// asked for as huge pages where the system gives them: a 100,000-icon folder then takes a few
// hundred page faults rather than a hundred thousand, and is given back as quickly.
constexpr size_t FirstBlock = 256 * 1024;
constexpr size_t LargestBlock = 16 * 1024 * 1024;
constexpr size_t HugePage = 2 * 1024 * 1024;
constexpr size_t Alignment = 64;

void* MapBlock(size_t size)
{
    const size_t slack = size >= HugePage ? HugePage : 0;
    void* raw = mmap(nullptr, size + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    if (slack == 0)
        return raw;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + HugePage - 1) & ~(HugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const size_t after = start + size + slack - (aligned + size); after > 0)
        munmap(reinterpret_cast<void*>(aligned + size), after);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

} // namespace

TImageStore::~TImageStore()
{
    for (const Block& b : blocks_)
        munmap(b.Base, b.Size);
}

void* TImageStore::Allocate(size_t bytes)
{
    bytes = (bytes + Alignment - 1) & ~(Alignment - 1);
    std::lock_guard<std::mutex> l(lock_);
    if (bytes > left_) {
        size_t size = blocks_.empty() ? FirstBlock : std::min(blocks_.back().Size * 2, LargestBlock);
        size = std::max(size, (bytes + HugePage - 1) & ~(HugePage - 1));
        blocks_.reserve(blocks_.size() + 1);
        void* base = MapBlock(size);
        blocks_.push_back(Block{base, size});
        next_ = static_cast<uint8_t*>(base);
        left_ = size;
    }
    void* at = next_;
    next_ += bytes;
    left_ -= bytes;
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
