#pragma once
// Logical palettes. The display is true colour, so selecting a palette changes no pixel; it only
// gives palette-index and palette-relative colours (see colors.h) the entries they refer to.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TPaletteEntry {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

// The logical-palette record: version (0x300) and entries.
struct TLogPalette {
    uint16_t palVersion = 0x300;
    std::vector<TPaletteEntry> palPalEntry;
};

class TPaletteObject;
// A palette handle; 0 (nullptr) is "no palette". The creator deletes it with DeleteObject.
using HPALETTE = TPaletteObject*;

class TPaletteObject {
public:
    explicit TPaletteObject(std::vector<TPaletteEntry> entries) : entries_(std::move(entries)) {}
    const std::vector<TPaletteEntry>& Entries() const { return entries_; }
    // Index of the entry closest to the colour (0x00BBGGRR) by squared RGB distance, the first
    // of equals; -1 for an empty palette.
    int NearestIndex(uint32_t colorRgb) const;

private:
    std::vector<TPaletteEntry> entries_;
};

// Returns 0 for a record without entries, with more than 1024 entries or with another version.
HPALETTE CreatePalette(const TLogPalette& record);
// Reads a logical-palette record in its stored layout (version, count, 4-byte entries).
HPALETTE CreatePaletteFromRecord(const uint8_t* record, size_t size);
bool DeleteObject(HPALETTE palette);
int GetNearestPaletteIndex(HPALETTE palette, uint32_t colorRgb);
// The 20 static colours the system palette always holds; used when no palette is selected.
HPALETTE DefaultPalette();
