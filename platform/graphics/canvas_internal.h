#pragma once
// What the canvas's drawing files share. Private to platform/graphics.
#include <algorithm>
#include <cstdint>
#include <vector>
#include "platform/graphics/canvas.h"

namespace gfx {

inline int floorMod(int64_t a, int m)
{
    const int64_t r = a % m;
    return static_cast<int>(r < 0 ? r + m : r);
}

inline TRect intersect(const TRect& a, const TRect& b)
{
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (r.IsEmpty())
        return TRect{};
    return r;
}

inline TRect offsetRect(const TRect& r, TPoint d)
{
    return TRect{r.Left + d.X, r.Top + d.Y, r.Right + d.X, r.Bottom + d.Y};
}

inline TRect normalized(const TRect& r)
{
    return TRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                 std::max(r.Top, r.Bottom)};
}

// White from half brightness on.
inline uint32_t toMono(uint32_t px)
{
    const uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    return (r * 30 + g * 59 + b * 11) >= 12800 ? 0xFFFFFF : 0;
}

// A brush as pixels: one colour, or a tile aligned to the brush origin. Surface pixel x takes
// tile column floorMod(x + PhaseX, W).
struct Pattern {
    bool Solid = true;
    uint32_t Color = 0;
    std::vector<uint32_t> Pixels;
    std::vector<uint8_t> Hole; // 1 where a hatch leaves the destination alone
    int W = 1, H = 1;
    int PhaseX = 0, PhaseY = 0;
    bool None = false; // a clear brush: nothing is filled

    const uint32_t* row(int y, const uint8_t** hole) const
    {
        const int py = floorMod(static_cast<int64_t>(y) + PhaseY, H);
        *hole = Hole.empty() ? nullptr : Hole.data() + static_cast<size_t>(py) * W;
        return Pixels.data() + static_cast<size_t>(py) * W;
    }
};

// Pixels a block transfer reads: a surface, its origin and how a monochrome one maps.
struct SourceView {
    const TBitmap* Surface = nullptr;
    const uint32_t* Bits = nullptr;
    int Stride = 0, Width = 0, Height = 0;
    TPoint Origin;
    bool Mono = false;
    uint32_t BackPixel = 0xFFFFFF; // the source canvas's background colour
};

} // namespace gfx
