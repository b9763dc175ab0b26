#include "platform/graphics/colors.h"
#include <cstdint>
#include <limits>

namespace {

// The classic scheme ("Windows Standard"), indexed by COLOR_xxx.
constexpr TColor SysColors[] = {
    0xC0C0C0, // scroll bar
    0x808000, // desktop
    0x800000, // active caption
    0x808080, // inactive caption
    0xC0C0C0, // menu
    0xFFFFFF, // window
    0x000000, // window frame
    0x000000, // menu text
    0x000000, // window text
    0xFFFFFF, // caption text
    0xC0C0C0, // active border
    0xC0C0C0, // inactive border
    0x808080, // application workspace
    0x800000, // highlight
    0xFFFFFF, // highlight text
    0xC0C0C0, // button face
    0x808080, // button shadow
    0x808080, // gray text
    0x000000, // button text
    0xC0C0C0, // inactive caption text
    0xFFFFFF, // button highlight
    0x000000, // 3-D dark shadow
    0xC0C0C0, // 3-D light
    0x000000, // info text
    0xE1FFFF, // info background
    0xC0C0C0, // (unused index 25)
    0x800000, // hot-tracked item
    0xD08410, // gradient of the active caption
    0xB5B5B5, // gradient of the inactive caption
    0x800000, // menu highlight
    0xC0C0C0, // menu bar
};

} // namespace

TColor GetSysColor(int index)
{
    if (index < 0 || index >= static_cast<int>(sizeof(SysColors) / sizeof(SysColors[0])))
        return clBlack;
    return SysColors[index];
}

TColor ColorToRGB(TColor color)
{
    return color < 0 ? GetSysColor(color & 0xFF) : color;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    int64_t n = static_cast<int64_t>(a) * b;
    int64_t d = c;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // Rounding the magnitude sends halves away from zero; an odd divisor has no exact halves.
    const int64_t q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(q);
}
