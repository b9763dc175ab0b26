#pragma once
// Basic graphics types shared by the whole program: colours, points, rectangles and the
// graphics exceptions.
#include <cstdint>
#include "platform/dos/sysutils.h"

// 0x00BBGGRR for a plain colour; a negative value is a system colour, looked up when used
// (ColorToRGB). 0x01nnnnnn and 0x02BBGGRR are palette-index and palette-relative colours.
using TColor = int32_t;

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Left, top, right, bottom; right and bottom are exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int x, int y)
{
    return TPoint{x, y};
}
inline TRect Rect(int left, int top, int right, int bottom)
{
    return TRect{left, top, right, bottom};
}
inline TRect Bounds(int left, int top, int width, int height)
{
    return TRect{left, top, left + width, top + height};
}

// A picture file or stream that is not what it claims to be.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// The drawing system could not provide a resource (an off-screen bitmap, say); drawing code
// raises it and may catch it to fall back to a simpler way.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};
