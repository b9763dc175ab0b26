/*
 * Builds palettes from a record in memory or in its stored layout and maps colours to entry
 * indices. Both ways of creating end in CreatePalette, which checks version and entry count and
 * returns a heap object for the caller to delete. DefaultPalette instead hands out one shared
 * object, which DeleteObject refuses.
 */
#include "platform/graphics/palette.h"
#include <cstring>
#include <optional>
#include "platform/graphics/byte_reader.h"

int TPaletteObject::NearestIndex(uint32_t rgb) const
{
    const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    int best = -1;
    long bestDist = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const TPaletteEntry& e = entries_[i];
        const long dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
        const long dist = dr * dr + dg * dg + db * db;
        // The first entry is taken whatever its distance, as bestDist means nothing until then. In
        // the stock palette 0x000000F0 (red 240) is 12544 from entry 1 but 225 from entry 13, so
        // 13 wins.
        if (best < 0 || dist < bestDist) {
            best = static_cast<int>(i);
            bestDist = dist;
        }
    }
    return best;
}

HPALETTE CreatePalette(const TLogPalette& record)
{
    if (record.palVersion != 0x300 || record.palPalEntry.empty() || record.palPalEntry.size() > 1024)
        return nullptr;
    return new TPaletteObject(record.palPalEntry);
}

namespace {
// A logical palette as it lies in a file: the version and the count, then the entries.
struct RecordHead {
    bytes::U16LE Version;
    bytes::U16LE Count;
};
// Padding here would shift every entry read after the head.
static_assert(sizeof(RecordHead) == 4);

struct RecordEntry {
    uint8_t Red, Green, Blue, Flags;
};
static_assert(sizeof(RecordEntry) == 4);
} // namespace

HPALETTE CreatePaletteFromRecord(const uint8_t* record, size_t size)
{
    if (!record)
        return nullptr;
    bytes::TReader reader(record, size);
    const std::optional<RecordHead> head = reader.Read<RecordHead>();
    if (!head)
        return nullptr;
    TLogPalette lp;
    lp.palVersion = head->Version;
    const size_t count = head->Count;
    // Count comes from the data, so it is checked before the resize and before the loop
    // dereferences each Read untested: 20 entries need 80 bytes after the head. Bytes beyond them
    // are ignored.
    if (!reader.HasArray(count, sizeof(RecordEntry)))
        return nullptr;
    lp.palPalEntry.resize(count);
    for (TPaletteEntry& entry : lp.palPalEntry) {
        const RecordEntry e = *reader.Read<RecordEntry>();
        entry = TPaletteEntry{e.Red, e.Green, e.Blue, e.Flags};
    }
    return CreatePalette(lp);
}

bool DeleteObject(HPALETTE palette)
{
    // Deleting the stock palette would leave DefaultPalette returning a dangling pointer.
    if (!palette || palette == DefaultPalette())
        return false;
    delete palette;
    return true;
}

int GetNearestPaletteIndex(HPALETTE palette, uint32_t colorRgb)
{
    return palette ? palette->NearestIndex(colorRgb) : -1;
}

HPALETTE DefaultPalette()
{
    // Built once, never changed, never deleted: safe to share between threads.
    static TPaletteObject* const stock = new TPaletteObject({
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
        {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
        {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
        {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    });
    return stock;
}
