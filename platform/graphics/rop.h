#pragma once
// Ternary raster operations: a code's bits 16..23 are the truth table of the result over
// (pattern, source, destination), bit index = P * 4 + S * 2 + D.
#include <cstdint>

enum : uint32_t {
    BLACKNESS = 0x00000042,
    NOTSRCERASE = 0x001100A6,
    NOTSRCCOPY = 0x00330008,
    SRCERASE = 0x00440328,
    DSTINVERT = 0x00550009,
    PATINVERT = 0x005A0049,
    SRCINVERT = 0x00660046,
    SRCAND = 0x008800C6,
    MERGEPAINT = 0x00BB0226,
    MERGECOPY = 0x00C000CA,
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    PATCOPY = 0x00F00021,
    PATPAINT = 0x00FB0A09,
    WHITENESS = 0x00FF0062,
    // Destination AND pattern.
    DSTANDPAT = 0x00A000C9,
};

constexpr uint8_t RopTable(uint32_t rop)
{
    return static_cast<uint8_t>(rop >> 16);
}
constexpr bool RopUsesSource(uint32_t rop)
{
    return ((RopTable(rop) >> 2) ^ RopTable(rop)) & 0x33;
}
constexpr bool RopUsesPattern(uint32_t rop)
{
    return ((RopTable(rop) >> 4) ^ RopTable(rop)) & 0x0F;
}
constexpr bool RopUsesDest(uint32_t rop)
{
    return ((RopTable(rop) >> 1) ^ RopTable(rop)) & 0x55;
}

// Evaluates the truth table bitwise on three words.
constexpr uint32_t EvalRop3(uint8_t table, uint32_t d, uint32_t s, uint32_t p)
{
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (table & (1u << i)) {
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        }
    }
    return r;
}

// Binary raster operations of a pen (the 16 ways a pen mixes with the destination).
enum TPenMode : uint8_t {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};

constexpr uint32_t MixPen(TPenMode mode, uint32_t d, uint32_t p)
{
    switch (mode) {
    case pmBlack:
        return 0;
    case pmWhite:
        return 0xFFFFFF;
    case pmNop:
        return d;
    case pmNot:
        return ~d & 0xFFFFFF;
    case pmCopy:
        return p;
    case pmNotCopy:
        return ~p & 0xFFFFFF;
    case pmMergePenNot:
        return (p | ~d) & 0xFFFFFF;
    case pmMaskPenNot:
        return p & ~d & 0xFFFFFF;
    case pmMergeNotPen:
        return (~p | d) & 0xFFFFFF;
    case pmMaskNotPen:
        return ~p & d & 0xFFFFFF;
    case pmMerge:
        return p | d;
    case pmNotMerge:
        return ~(p | d) & 0xFFFFFF;
    case pmMask:
        return p & d;
    case pmNotMask:
        return ~(p & d) & 0xFFFFFF;
    case pmXor:
        return p ^ d;
    case pmNotXor:
        return ~(p ^ d) & 0xFFFFFF;
    }
    return p;
}
