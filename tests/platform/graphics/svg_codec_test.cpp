// SVG documents drawn at 32 x 32 by the renderer process: each picture is worked out here from its
// geometry, on whole pixels so that no edge is blended. A filter that moves the shape, a view box
// of another aspect than the square (centred, or aligned as preserveAspectRatio says), a document
// with no view box, and a stroke along a rectangle.
#include "platform/graphics/codecs.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// Each case pairs an SVG string with a function that gives the colour expected at a pixel. The
// test hands the string to RenderSvgAsIcon and compares the returned image and mask with that
// function, pixel by pixel. Colours are 0xAARRGGBB, so the top byte is the alpha: 0 for Clear,
// 0xFF for the four opaque ones.
constexpr uint32_t Clear = 0, Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, Navy = 0xFF000080u;

std::string Svg(const std::string& attributes, const std::string& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + body + "</svg>";
}

bool In(int v, int from, int to) // from <= v < to
{
    return v >= from && v < to;
}

TEST(SvgCodec, DrawsFiltersViewBoxesAndStrokesWherePlaced)
{
    // It fills a 20 x 10 view box exactly, so the blue shows where the box lands. Fitted whole,
    // the scale is min(32/20, 32/10) = 1.6: 32 x 16 pixels, with 8 clear rows above and below.
    // With preserveAspectRatio "none" the axes scale apart, by 1.6 and 3.2, and no pixel stays
    // clear.
    const std::string blueField = "<rect width=\"20\" height=\"10\" fill=\"#0000ff\"/>";
    struct Case {
        const char* name;
        std::string svg;
        // In the filter case the rectangle at 4..12 moves by (10, 6) to columns 14..22 and rows
        // 10..18; SourceGraphic itself is not merged, so nothing stays at the old place.
        std::function<uint32_t(int x, int y)> expected;
    } cases[] = {
        {"flood beside the shape, offset 10 right and 6 down",
         Svg("viewBox=\"0 0 32 32\"",
             "<filter id=\"f\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"32\" height=\"32\">"
             "<feFlood x=\"0\" y=\"0\" width=\"4\" height=\"32\" flood-color=\"#00ff00\" result=\"band\"/>"
             "<feOffset in=\"SourceGraphic\" dx=\"10\" dy=\"6\" result=\"moved\"/>"
             "<feMerge><feMergeNode in=\"band\"/><feMergeNode in=\"moved\"/></feMerge></filter>"
             "<rect x=\"4\" y=\"4\" width=\"8\" height=\"8\" fill=\"#ff0000\" filter=\"url(#f)\"/>"),
         [](int x, int y) { return x < 4                            ? Green
                                   : In(x, 14, 22) && In(y, 10, 18) ? Red
                                                                    : Clear; }},
        {"a view box twice as wide as high, centred",
         Svg("width=\"32\" height=\"32\" viewBox=\"0 0 20 10\"", blueField),
         [](int, int y) { return In(y, 8, 24) ? Blue : Clear; }},
        {"a tall view box aligned right",
         Svg("width=\"32\" height=\"32\" viewBox=\"0 0 10 20\" preserveAspectRatio=\"xMaxYMid meet\"",
             "<rect width=\"10\" height=\"20\" fill=\"#0000ff\"/>"),
         [](int x, int) { return x >= 16 ? Blue : Clear; }},
        {"a view box stretched to the square",
         Svg("width=\"32\" height=\"32\" viewBox=\"0 0 20 10\" preserveAspectRatio=\"none\"", blueField),
         [](int, int) { return Blue; }},
        {"no view box: the document's own size, centred",
         Svg("width=\"64\" height=\"32\"",
             "<rect width=\"64\" height=\"16\" fill=\"#0000ff\"/><rect y=\"16\" width=\"64\" height=\"16\" "
             "fill=\"#00ff00\"/>"),
         [](int, int y) { return In(y, 8, 16)    ? Blue
                                 : In(y, 16, 24) ? Green
                                                 : Clear; }},
        {"a stroke two pixels wide along a rectangle",
         Svg("viewBox=\"0 0 32 32\"", "<rect x=\"4\" y=\"4\" width=\"24\" height=\"24\" fill=\"none\" "
                                      "stroke=\"#000080\" stroke-width=\"2\"/>"),
         [](int x, int y) {
             // A stroke lies half on each side of the outline. Two pixels wide on x = 4 it covers
             // columns 3 and 4, and on x = 28 columns 27 and 28.
             const bool side = In(x, 3, 5) || In(x, 27, 29), edge = In(y, 3, 5) || In(y, 27, 29);
             // The 3..29 limits stop the bands at the outer corners. The corner pixel (3, 3)
             // belongs to both bands, so it must be painted.
             return (side && In(y, 3, 29)) || (edge && In(x, 3, 29)) ? Navy : Clear;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TIconImage icon = RenderSvgAsIcon(reinterpret_cast<const uint8_t*>(c.svg.data()), c.svg.size());
        ASSERT_TRUE(icon.HasAlpha);
        // Mismatches are gathered in one string, so a bad picture gives one failure with
        // coordinates. Nothing is added once it holds 400 characters.
        std::string wrong;
        for (int y = 0; y < TIconImage::Size; ++y)
            for (int x = 0; x < TIconImage::Size; ++x) {
                const uint32_t got = icon.Image[y * TIconImage::Size + x], want = c.expected(x, y);
                if (got != want && wrong.size() < 400)
                    wrong += "(" + std::to_string(x) + "," + std::to_string(y) + ") " + std::to_string(got) +
                             " not " + std::to_string(want) + "; ";
                // The shift binds tighter than the comparison: the mask must be set exactly where
                // the expected alpha is 0.
                EXPECT_EQ(icon.Mask[y * TIconImage::Size + x], want >> 24 == 0);
            }
        EXPECT_EQ(wrong, "");
    }
}

} // namespace
