#pragma once
// The image catalogue: the images of the source directory with their names, in name order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "app/catalogue_icon.h"
#include "platform/graphics/bitmap.h"

struct TCatalogueEntry {
    std::string Name;     // the file name before its first ".", as the search spelled it
    std::string HostPath; // the real file, on which file operations act
    std::unique_ptr<TGraphic> Image;
};

// The images of the source directory, in ascending order of their names compared without regard
// to letter case (every letter, not only A to Z); one entry per name. Accented letters sort
// beside their base letters: "eclair", "Éclair", "ecru", "Zebra".
//
// A scan inserts many thousands of names in the order the directory lists them, and reads the
// order only now and then (a paint of the grid) until it ends; so an insertion is kept aside in
// constant time and the order is brought up to date when it is next asked for, with one sort of
// what was kept aside and one merge.
class TCatalogue {
public:
    int Count() const { return static_cast<int>(order_.size()); }
    bool Empty() const { return order_.empty(); }
    const TCatalogueEntry& Entry(int index) const;
    const std::string& Name(int index) const { return Entry(index).Name; }
    TGraphic* Image(int index) const { return Entry(index).Image.get(); }
    // Inserts at the sorted place. A name equal to an entry's keeps that entry's place and name;
    // the entry takes the new image and file, and the old image goes.
    void Insert(const std::string& name, const std::string& hostPath, std::unique_ptr<TGraphic> image);
    void Delete(int index);
    // Empties the list and gives back its images, names and store (ReleaseStore: a large
    // catalogue's on the releasing thread).
    void Clear();
    // Where the images of this catalogue keep their pixels (TCatalogueIcon), until Clear or the
    // catalogue goes; safe to allocate from on any thread.
    TImageStore& Store() const { return *store_; }
    // -1 when there is no entry of that name.
    int IndexOf(const std::string& name) const;

    // The order: negative, zero or positive; zero exactly for names that differ only in letter
    // case.
    static int Compare(const std::string& a, const std::string& b);

private:
    struct Slot {
        TCatalogueEntry Entry;
        std::string Key; // the order's key: SortKey of the name
    };
    // Bytewise order of these keys is the catalogue's order.
    static std::string SortKey(const std::string& name);
    void settle() const;
    const Slot& slotAt(int index) const;

    // Before the slots: the images go first.
    std::unique_ptr<TImageStore> store_ = std::make_unique<TImageStore>();
    std::vector<Slot> slots_; // in order of arrival; a deleted one stays empty
    // The slot of each key, by open addressing: slot + 1 (and the key's hash), 0 for a free
    // place, Vacated for one whose entry was deleted. One array rather than a node a name, so that leaving a
    // large folder frees it at once.
    static constexpr uint32_t Vacated = 0xFFFFFFFFu;
    static constexpr uint32_t NoSlot = 0xFFFFFFFFu;
    std::vector<uint64_t> byKey_;
    size_t byKeyTaken_ = 0; // places holding a slot or vacated
    uint32_t slotOf(const std::string& key) const;
    void addKey(uint32_t slot);
    void removeKey(const std::string& key);
    mutable std::vector<uint32_t> order_; // slots in catalogue order up to settled_,
    mutable size_t settled_ = 0;          // then in order of arrival
};
