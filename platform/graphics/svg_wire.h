#pragma once
// What the converter and its SVG renderer process (svg_render_main.cpp) say to each other over
// the one socket between them, in the machine's own byte order: the renderer's Ready word once
// it can take documents; then for each document its length (a uint32_t) and its bytes, answered
// by a TSvgReply, followed by the 32 x 32 picture (SvgSide * SvgSide words 0xAARRGGBB, straight
// alpha, rows top-down) when it was drawn or by Detail bytes saying why it was not.
#include <cstdint>

namespace svgwire {

inline constexpr uint32_t Ready = 0x50535652; // "RVSP"
inline constexpr int Side = 32;
inline constexpr uint32_t MaxDetail = 512;

struct TReply {
    uint32_t Drawn = 0;  // 1: the picture follows
    uint32_t Retire = 0; // 1: the renderer ends after this reply (it has grown); start another
    uint32_t Detail = 0; // bytes of the reason that follow when nothing was drawn
};

} // namespace svgwire
