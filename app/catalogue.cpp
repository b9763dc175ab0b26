#include "app/catalogue.h"
#include <algorithm>
#include <cstring>
#include "platform/dos/sysutils.h"
#include "platform/dos/unicase.h"

// The catalogue ----------------------------------------------------------------------------------

namespace {

// The base letter of each accented Latin letter from U+00C0 to U+017F, in lower case ('.' for a
// letter that has none, such as æ or ß, which then sorts after z).
constexpr char BaseLetters[] = "aaaaaa.ceeeeiiii.nooooo.ouuuuy.."
                               "aaaaaa.ceeeeiiii.nooooo.ouuuuy.y"
                               "aaaaaaccccccccdd"
                               "ddeeeeeeeeeegggg"
                               "gggghhhhiiiiiiii"
                               "ii..jjkkklllllll"
                               "lllnnnnnnn..oooo"
                               "oo..rrrrrrssssss"
                               "sssstttttttuuuuu"
                               "uuuuwwyyyzzzzzzs";
static_assert(sizeof BaseLetters == 0x180 - 0xC0 + 1);

// The folded text with every accented Latin letter replaced by its base letter.
std::string WithBaseLetters(const std::string& folded)
{
    std::string out;
    out.reserve(folded.size());
    for (size_t i = 0; i < folded.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(folded[i]);
        // Lead bytes C3 to C5 cover U+00C0 to U+017F, exactly the table's range. For "é", C3 A9
        // gives 0xE9, index 41, which holds 'e'; both bytes are consumed.
        if (b >= 0xC3 && b <= 0xC5 && i + 1 < folded.size()) {
            const unsigned char next = static_cast<unsigned char>(folded[i + 1]);
            if ((next & 0xC0) == 0x80) {
                const unsigned cp = ((b & 0x1Fu) << 6) | (next & 0x3Fu);
                if (cp >= 0xC0 && BaseLetters[cp - 0xC0] != '.') {
                    out += BaseLetters[cp - 0xC0];
                    ++i;
                    continue;
                }
            }
        }
        out += static_cast<char>(b);
    }
    return out;
}

} // namespace

std::string TCatalogue::SortKey(const std::string& name)
{
    // Base letters first, the folded name as the tie-break: a name without accents is its own
    // key, which compares as if it were followed by "\0" and itself.
    std::string folded = FoldCase(name);
    std::string base = WithBaseLetters(folded);
    if (base == folded)
        return folded;
    // "eclair" is a prefix of "eclair\0éclair", so the plain name comes first, yet the two keys
    // stay distinct.
    base += '\0';
    base += folded;
    return base;
}

int TCatalogue::Compare(const std::string& a, const std::string& b)
{
    const int c = SortKey(a).compare(SortKey(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void TCatalogue::settle() const
{
    // Comparing sizes is enough, because insertions only lengthen order_ and Delete settles before
    // it shortens it.
    if (settled_ == order_.size())
        return;
    const auto byKey = [this](uint32_t x, uint32_t y) { return slots_[x].Key < slots_[y].Key; };
    const auto mid = order_.begin() + static_cast<ptrdiff_t>(settled_);
    // With 3 settled of 5, only the last two are sorted, then merged with the first three. Keys
    // are unique, so the unstable sort cannot reorder equals.
    std::sort(mid, order_.end(), byKey);
    std::inplace_merge(order_.begin(), mid, order_.end(), byKey);
    settled_ = order_.size();
}

const TCatalogue::Slot& TCatalogue::slotAt(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    settle();
    return slots_[order_[static_cast<size_t>(index)]];
}

const TCatalogueEntry& TCatalogue::Entry(int index) const
{
    return slotAt(index).Entry;
}

namespace {
// A place holds the slot + 1 in its low half and its key's hash in its high half, so that a
// search compares a key only where the hash agrees, not at every place it passes.
uint64_t HashOf(const std::string& key)
{
    return std::hash<std::string>{}(key);
}
uint64_t PlaceFor(uint32_t slot, uint64_t hash)
{
    return (hash & 0xFFFFFFFF00000000u) | (slot + 1u);
}
uint32_t SlotAt(uint64_t place)
{
    return static_cast<uint32_t>(place);
}
bool SameHash(uint64_t place, uint64_t hash)
{
    return (place >> 32) == (hash >> 32);
}
} // namespace

uint32_t TCatalogue::slotOf(const std::string& key) const
{
    if (byKey_.empty())
        return NoSlot;
    const uint64_t hash = HashOf(key);
    const size_t mask = byKey_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const uint64_t held = byKey_[at];
        if (held == 0)
            return NoSlot;
        if (SlotAt(held) != Vacated && SameHash(held, hash) && slots_[SlotAt(held) - 1].Key == key)
            return SlotAt(held) - 1;
    }
}

void TCatalogue::addKey(uint32_t slot)
{
    // At most half full, vacated places counted: every search then ends soon at a free place.
    if ((byKeyTaken_ + 1) * 2 > byKey_.size()) {
        size_t size = 16;
        while (size < (order_.size() + 1) * 4)
            size *= 2;
        byKey_.assign(size, 0);
        byKeyTaken_ = 0;
        for (uint32_t live : order_)
            if (live != slot)
                addKey(live);
    }
    const uint64_t hash = HashOf(slots_[slot].Key);
    const size_t mask = byKey_.size() - 1;
    size_t at = hash & mask;
    while (byKey_[at] != 0)
        at = (at + 1) & mask;
    byKey_[at] = PlaceFor(slot, hash);
    ++byKeyTaken_;
}

void TCatalogue::removeKey(const std::string& key)
{
    const uint64_t hash = HashOf(key);
    const size_t mask = byKey_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const uint64_t held = byKey_[at];
        if (SlotAt(held) != Vacated && SameHash(held, hash) && slots_[SlotAt(held) - 1].Key == key) {
            byKey_[at] = Vacated;
            return;
        }
    }
}

void TCatalogue::Insert(const std::string& name, const std::string& hostPath, std::unique_ptr<TGraphic> image)
{
    std::string key = SortKey(name);
    if (const uint32_t found = slotOf(key); found != NoSlot) {
        TCatalogueEntry& e = slots_[found].Entry;
        e.Image = std::move(image);
        e.HostPath = hostPath;
        return;
    }
    const auto slot = static_cast<uint32_t>(slots_.size());
    slots_.push_back(Slot{TCatalogueEntry{name, hostPath, std::move(image)}, std::move(key)});
    order_.push_back(slot);
    addKey(slot);
}

void TCatalogue::Delete(int index)
{
    const Slot& s = slotAt(index);
    const uint32_t slot = order_[static_cast<size_t>(index)];
    removeKey(s.Key);
    slots_[slot] = Slot{};
    order_.erase(order_.begin() + index);
    settled_ = order_.size();
}

void TCatalogue::Clear()
{
    // The images, names and index go with the store: a large folder's are many thousands of
    // blocks, which ReleaseStore may give back on its own thread.
    struct Left {
        std::vector<Slot> Slots;
        std::vector<uint32_t> Order;
        std::vector<uint64_t> ByKey;
    };
    auto left = std::make_shared<Left>();
    left->Slots.swap(slots_);
    left->Order.swap(order_);
    left->ByKey.swap(byKey_);
    settled_ = 0;
    byKeyTaken_ = 0;
    ReleaseStore(std::move(store_), std::move(left));
    store_ = std::make_unique<TImageStore>();
}

int TCatalogue::IndexOf(const std::string& name) const
{
    const std::string key = SortKey(name);
    if (slotOf(key) == NoSlot)
        return -1;
    settle();
    const auto at =
        std::lower_bound(order_.begin(), order_.end(), key,
                         [this](uint32_t slot, const std::string& k) { return slots_[slot].Key < k; });
    return static_cast<int>(at - order_.begin());
}
