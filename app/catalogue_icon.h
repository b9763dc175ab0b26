#pragma once
// The image a catalogue entry holds in icon mode, and the store its pixels live in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include "platform/graphics/bitmap.h"

// Memory for a catalogue's images, taken in large blocks and given back only all at once, when
// the store goes. The scan's loader threads take their images from here: growing their own heaps
// a page at a time, as the allocator does, queues them all on the address space's lock, and a
// folder left would then be freed image by image.
class TImageStore {
public:
    TImageStore();
    ~TImageStore();
    TImageStore(const TImageStore&) = delete;
    TImageStore& operator=(const TImageStore&) = delete;

    // Room for bytes, aligned for any pixel type; safe from any thread. Raises std::bad_alloc.
    void* Allocate(size_t bytes);
    // Bytes of address space the blocks take.
    size_t Reserved() const;

private:
    struct Block {
        void* Base;
        size_t Size;
    };
    const uint64_t id_; // never the same for two stores of the process
    mutable std::mutex lock_;
    std::vector<Block> blocks_;
};

// Gives a store's memory back to the system. A large store goes on a thread of its own, so that
// leaving a large folder does not hold up the window while the system takes back its pages; that
// thread is made on the first such store and lives until the process ends, the only thread the
// program makes beyond the scan's workers. A small store, or one given when no thread can be
// made, goes at once.
// `with` goes first, on the same thread: what else the folder left behind.
void ReleaseStore(std::unique_ptr<TImageStore> store, std::shared_ptr<void> with = nullptr);

// An icon whose image and mask are kept in a store; it draws as a TIcon of the same image. The
// object itself lives in the store too, so deleting it frees nothing and leaving a folder frees
// no icon one by one: the store must outlive it. Copies (Clone) are plain icons of their own.
class TCatalogueIcon : public TGraphic {
public:
    static std::unique_ptr<TGraphic> Make(TImageStore& store, const TIconImage& image)
    {
        return std::unique_ptr<TGraphic>(new (store) TCatalogueIcon(store, image));
    }
    static void* operator new(size_t size, TImageStore& store) { return store.Allocate(size); }
    static void operator delete(void*, TImageStore&) {}
    static void operator delete(void*) {}

    int Width() const override { return TIconImage::Size; }
    int Height() const override { return TIconImage::Size; }
    bool Empty() const override { return false; }
    void Draw(TCanvas& canvas, const TRect& r) const override;
    void Assign(const TGraphic& source) override;
    std::unique_ptr<TGraphic> Clone() const override;
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    using TGraphic::LoadFromBytes;
    std::vector<uint8_t> SaveToBytes() const override;

    // What it holds, as an icon image of its own.
    TIconImage Image() const;

protected:
    TImageFileKind FileKind() const override { return TImageFileKind::Ico; }

private:
    TCatalogueIcon(TImageStore& store, const TIconImage& image);
    void keep(const TIconImage& image);
    static constexpr size_t Pixels = size_t{TIconImage::Size} * TIconImage::Size;
    TImageStore* store_;
    const uint32_t* pixels_ = nullptr; // the image's words, then the mask's bytes
    bool alpha_ = false;
};
