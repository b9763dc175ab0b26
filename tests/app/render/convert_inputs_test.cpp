// pixmorph-convert's inputs beyond icon files: PNG and SVG pictures, and directory trees.
#include "app/render/convert.h"
#include "platform/graphics/codecs.h"
#include "support/iconfactory.h"
#include "support/testutil.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using testutil::TempDir;

namespace {

constexpr uint32_t Silver = 0xFFC0C0C0u, White = 0xFFFFFFFFu;

int ConvertRun(const std::vector<std::string>& args, std::string* err = nullptr)
{
    std::ostringstream out, e;
    const int status = RunConvert(args, ConvertStreams{out, e, false});
    if (err)
        *err = e.str();
    return status;
}

// A picture as 0xAARRGGBB words, rows top-down.
using Picture = std::function<uint32_t(int x, int y)>;

std::vector<uint8_t> Png(int w, int h, const Picture& p)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, p(x, y));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return {bytes.begin(), bytes.end()};
}

// Straight alpha over silver, each channel rounded to nearest.
uint32_t OnSilver(uint32_t p)
{
    const uint32_t a = p >> 24;
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const uint32_t s = (p >> shift) & 0xFF, d = (Silver >> shift) & 0xFF;
        out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// The glyph the convert button makes of a 32 x 32 rendering: nearest neighbour to w x h, white
// turned silver, the bottom-left pixel white.
std::vector<uint32_t> Glyph(const Picture& render, int w, int h)
{
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = render(x * 32 / w, y * 32 / h) | 0xFF000000u;
            px.push_back(x == 0 && y == h - 1 ? White : c == White ? Silver : c);
        }
    return px;
}

std::vector<uint32_t> PixelsOf(const std::string& bmpPath, int w, int h)
{
    const std::vector<uint8_t> bytes = testutil::readFile(bmpPath);
    const TPixelBuffer b = DecodeBmp(bytes.data(), bytes.size());
    EXPECT_EQ(b.Width, w);
    EXPECT_EQ(b.Height, h);
    std::vector<uint32_t> px = b.Pixels;
    for (uint32_t& p : px)
        p |= 0xFF000000u;
    return px;
}

std::vector<std::string> Tree(const std::string& dir, const std::string& prefix = "")
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            names.push_back(prefix + name);
            if (e->d_type == DT_DIR) {
                const auto below = Tree(dir + "/" + name, prefix + name + "/");
                names.insert(names.end(), below.begin(), below.end());
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Opaque red left half; the top-right quarter blue at alpha 0x80; a white square (it turns
// silver); the rest transparent, so silver.
uint32_t Quarters(int x, int y)
{
    if (x >= 4 && x < 8 && y >= 20 && y < 24)
        return White;
    if (x < 16)
        return 0xFFFF0000u;
    if (y < 16)
        return 0x800000FFu;
    return 0x00123456u;
}

} // namespace

// Each picture's glyph, worked out here from its pixels: a PNG of 32 x 32 blends by alpha; one
// of 64 x 64 whose 2 x 2 blocks are uniform shrinks to exactly the blocks, and a block half
// opaque red, half transparent averages to red at alpha 128; an SVG drawn on whole pixels of its
// 64 x 64 view box renders with sharp edges, its line one pixel wide.
TEST(ConvertInputs, PngAndSvgGiveTheGlyphsTheirPixelsMake)
{
    TempDir tmp;
    tmp.write("in/quarters.png", Png(32, 32, Quarters));
    tmp.write("in/big.PNG", Png(64, 64, [](int x, int y) {
                  if (x / 2 == 3 && y / 2 == 5)
                      return x % 2 ? 0x00000000u : 0xFFFF0000u;
                  return Quarters(x / 2, y / 2);
              }));
    tmp.write(
        "in/shape.svg",
        std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="640" viewBox="0 0 64 64">
  <rect x="0" y="0" width="32" height="64" fill="#00ff00"/>
  <rect x="32" y="0" width="32" height="32" fill="#ffffff"/>
  <rect x="40" y="40" width="2" height="20" fill="#000080"/>
</svg>)"));
    const Picture big = [](int x, int y) {
        return x == 3 && y == 5 ? OnSilver(0x80FF0000u) : OnSilver(Quarters(x, y));
    };
    const Picture shape = [](int x, int y) -> uint32_t {
        if (x < 16)
            return 0xFF00FF00u;
        if (y < 16)
            return White;
        return x == 20 && y >= 20 && y < 30 ? 0xFF000080u : Silver;
    };
    struct Case {
        const char* output;
        Picture render;
    };
    const Case cases[] = {
        {"quarters.bmp", [](int x, int y) { return OnSilver(Quarters(x, y)); }},
        {"big.bmp", big},
        {"shape.bmp", shape},
    };
    for (const auto& [w, h] : {std::pair{32, 32}, std::pair{16, 24}}) {
        const std::string out = tmp / ("out" + std::to_string(w));
        tmp.mkdir("out" + std::to_string(w));
        std::string err;
        ASSERT_EQ(
            ConvertRun({"--size", std::to_string(w) + "x" + std::to_string(h), "--output", out, tmp / "in"},
                       &err),
            ExitConverted)
            << err;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.output) + " at " + std::to_string(w) + "x" + std::to_string(h));
            EXPECT_EQ(PixelsOf(out + "/" + c.output, w, h), Glyph(c.render, w, h));
        }
    }
}

TEST(ConvertInputs, BrokenPngAndSvgFilesAreSkipped)
{
    TempDir tmp;
    tmp.write("d/text.png", "not a picture");
    std::vector<uint8_t> cut = Png(8, 8, [](int, int) { return 0xFF00FF00u; });
    cut.resize(30);
    tmp.write("d/cut.png", cut);
    tmp.write("d/junk.svg", "<svg");
    tmp.write("d/good.svg", std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1 1\"/>"));
    std::string err;
    EXPECT_EQ(ConvertRun({tmp / "d"}, &err), ExitIncomplete);
    for (const char* name : {"d/text.png: ", "d/cut.png: ", "d/junk.svg: "})
        EXPECT_NE(err.find("skipped " + (tmp / name)), std::string::npos) << name << " in " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;
    EXPECT_TRUE(testutil::fileExists(tmp / "d/good.bmp"));
}

// A tree with a link back up (a loop) and a link across: --recursive walks the real
// subdirectories only, once each, and writes beside the sources or under the same relative
// paths in --output; without --recursive only the top directory counts.
TEST(ConvertInputs, RecursiveWalkSkipsLinksToDirectories)
{
    TempDir tmp;
    const std::vector<uint8_t> ico = iconfactory::BuildIco({iconfactory::SolidEntry(32, 32, 4, 0xFF0000)});
    const std::vector<uint8_t> png = Png(32, 32, Quarters);
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2 2\"><rect width=\"1\" "
                            "height=\"2\"/></svg>";
    tmp.write("in/a.ico", ico);
    tmp.write("in/sub/b.png", png);
    tmp.write("in/sub/deeper/c.svg", svg);
    tmp.write("in/.hidden/d.ico", ico);
    tmp.write("elsewhere/e.ico", ico);
    ASSERT_EQ(symlink("..", (tmp / "in/sub/loop").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (tmp / "in/across").c_str()), 0);
    tmp.mkdir("out");
    tmp.mkdir("flat");

    std::string err;
    EXPECT_EQ(ConvertRun({"--recursive", "--output", tmp / "out", tmp / "in"}, &err), ExitConverted) << err;
    EXPECT_EQ(Tree(tmp / "out"),
              (std::vector<std::string>{"a.bmp", "sub", "sub/b.bmp", "sub/deeper", "sub/deeper/c.bmp"}));
    EXPECT_EQ(ConvertRun({"--output", tmp / "flat", tmp / "in"}, &err), ExitConverted) << err;
    EXPECT_EQ(Tree(tmp / "flat"), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(ConvertRun({"-r", tmp / "in"}, &err), ExitConverted) << err;
    for (const char* made : {"in/a.bmp", "in/sub/b.bmp", "in/sub/deeper/c.bmp"})
        EXPECT_TRUE(testutil::fileExists(tmp / made)) << made;
    EXPECT_FALSE(testutil::fileExists(tmp / "in/.hidden/d.bmp"));
    EXPECT_FALSE(testutil::fileExists(tmp / "elsewhere/e.bmp"));
    EXPECT_EQ(testutil::readFile(tmp / "in/sub/b.bmp"), testutil::readFile(tmp / "out/sub/b.bmp"));

    // A link where a subdirectory of the output would go is never written through.
    tmp.mkdir("linked");
    tmp.mkdir("target");
    ASSERT_EQ(symlink((tmp / "target").c_str(), (tmp / "linked/sub").c_str()), 0);
    EXPECT_EQ(ConvertRun({"--recursive", "--output", tmp / "linked", tmp / "in"}, &err), ExitIncomplete);
    EXPECT_NE(err.find("skipped " + (tmp / "in/sub/b.png") + ": cannot make " + (tmp / "linked/sub")),
              std::string::npos)
        << err;
    EXPECT_EQ(Tree(tmp / "target"), std::vector<std::string>{});
}
