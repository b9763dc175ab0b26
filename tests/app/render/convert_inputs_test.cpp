// pixmorph-convert's inputs beyond icon files (PNG and SVG pictures, directory trees) and its
// outputs beyond one glyph a picture (several sizes, button-state strips, image sheets).
#include "app/render/convert.h"
#include "app/render/convert_write.h"
#include "platform/graphics/codecs.h"
#include "support/iconfactory.h"
#include "support/testutil.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <dirent.h>
#include <functional>
#include <atomic>
#include <gtest/gtest.h>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

// Opaque: a blue lattice on silver with white among it, so that a glyph at any size has figure
// pixels on each of its edges, silver ground and white turned silver.
uint32_t Lattice(int x, int y)
{
    if ((x / 2 + y / 2) % 3 == 0)
        return 0xFF2060A0u;
    return (x / 2 * (y / 2)) % 4 == 1 ? White : Silver;
}

// The disabled state from its rule: the figure (neither silver nor white) grey, over the figure
// moved one pixel right and down in the cream highlight, the rest silver.
std::vector<uint32_t> Disabled(const std::vector<uint32_t>& glyph, int w, int h)
{
    const auto figure = [&](int x, int y) {
        const uint32_t p = glyph[static_cast<size_t>(y * w + x)];
        return p != Silver && p != White;
    };
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(figure(x, y)                             ? 0xFF808080u
                         : x > 0 && y > 0 && figure(x - 1, y - 1) ? 0xFFFFFBF0u
                                                                  : Silver);
    return px;
}

// Bitmaps of one height side by side, rows top-down.
std::vector<uint32_t> SideBySide(const std::vector<std::vector<uint32_t>>& parts, int w, int h)
{
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (const auto& part : parts)
            px.insert(px.end(), part.begin() + y * w, part.begin() + (y + 1) * w);
    return px;
}

std::vector<TSize> SizesOf(const std::string& list)
{
    std::vector<TSize> sizes;
    std::istringstream in(list);
    for (std::string one; std::getline(in, one, ',');)
        sizes.push_back({std::stoi(one), std::stoi(one.substr(one.find('x') + 1))});
    return sizes;
}

std::string Name(TSize s)
{
    return std::to_string(s.cx) + "x" + std::to_string(s.cy);
}

// The hook is called from the writer's threads too, at points of their own.
std::atomic<int> Renderings{0};
void CountRenderings(const char* point)
{
    if (std::string(point) == "render")
        ++Renderings;
}

} // namespace

// Each picture is drawn once and its glyph scaled to every size; with several sizes each size's
// bitmaps go into a subdirectory named after it, and each bitmap is the strip of its states.
TEST(ConvertOutputs, SizesAndStatesGiveTheStripsWorkedOutFromThePicture)
{
    TempDir tmp;
    tmp.write("in/lattice.png", Png(32, 32, Lattice));
    tmp.write("in/sub/ring.png", Png(32, 32, [](int x, int y) { return Lattice(31 - y, x); }));
    const struct Case {
        const char* sizes;
        int states;
    } cases[] = {{"32x32", 4}, {"16x16,24x24,32x32", 4}, {"7x30,1x1", 2}, {"24x24", 3}, {"16x8,5x5", 1}};
    int run = 0;
    for (const Case& c : cases) {
        const std::vector<TSize> sizes = SizesOf(c.sizes);
        const std::string out = tmp / ("out" + std::to_string(run));
        tmp.mkdir("out" + std::to_string(run++));
        std::string err;
        Renderings = 0;
        convert_testing::AtPoint = CountRenderings;
        const int status = ConvertRun({"-r", "--jobs=1", "--size", c.sizes, "--states",
                                       std::to_string(c.states), "--output", out, tmp / "in"},
                                      &err);
        convert_testing::AtPoint = nullptr;
        ASSERT_EQ(status, ExitConverted) << c.sizes << ": " << err;
        EXPECT_EQ(Renderings.load(), 2) << c.sizes << ": each picture is drawn once";
        const std::pair<std::string, Picture> pictures[] = {
            {"lattice.bmp", Lattice}, {"sub/ring.bmp", [](int x, int y) { return Lattice(31 - y, x); }}};
        std::vector<std::string> tree = {"sub"};
        for (const auto& [file, picture] : pictures) {
            for (const TSize s : sizes) {
                // Where the bitmap would go with one size, in a subdirectory named after the size.
                std::string path = file;
                if (sizes.size() > 1) {
                    const size_t slash = file.find('/') + 1;
                    path.insert(slash, Name(s) + "/");
                    tree.push_back(path.substr(0, path.find_last_of('/')));
                }
                tree.push_back(path);
                const std::vector<uint32_t> glyph = Glyph(picture, s.cx, s.cy);
                const std::vector<std::vector<uint32_t>> states = {glyph, Disabled(glyph, s.cx, s.cy), glyph,
                                                                   glyph};
                SCOPED_TRACE(c.sizes + (": " + path));
                EXPECT_EQ(PixelsOf(out + "/" + path, s.cx * c.states, s.cy),
                          SideBySide({states.begin(), states.begin() + c.states}, s.cx, s.cy));
            }
        }
        std::sort(tree.begin(), tree.end());
        EXPECT_EQ(Tree(out), tree) << c.sizes;
    }
}

// A sheet holds each drawn picture's glyph once, in the planned order (the arguments in turn, a
// directory's pictures by name) whatever the states, one sheet a size; a broken picture is left
// out, one whose bitmaps are kept is on it. The list beside it names the pictures in that order.
TEST(ConvertOutputs, SheetHoldsTheRunsGlyphsInOrderWithTheirNames)
{
    TempDir tmp;
    tmp.write("in/b.png", Png(32, 32, Lattice));
    tmp.write("in/a.png", Png(32, 32, Quarters));
    tmp.write("in/broken.png", "not a picture");
    tmp.write("in/d.ico", "not a picture either");
    tmp.write("in/d.png", Png(32, 32, [](int x, int y) { return Lattice(31 - y, x); }));
    tmp.write("lone.ico", iconfactory::BuildIco({iconfactory::SolidEntry(32, 32, 4, 0xFF0000)}));
    tmp.write("elsewhere.txt", "not ours");
    tmp.mkdir("out");
    tmp.mkdir("sheets");
    // The list's name is a link: it is replaced itself, never written through.
    ASSERT_EQ(symlink((tmp / "elsewhere.txt").c_str(), (tmp / "sheets/bar.txt").c_str()), 0);
    const Picture red = [](int, int) { return 0xFFFF0000u; };
    const Picture onSilver = [](int x, int y) { return OnSilver(Quarters(x, y)); };
    const Picture turned = [](int x, int y) { return Lattice(31 - y, x); };
    const std::string list = (tmp / "lone.ico") + "\n" + (tmp / "in/a.png") + "\n" + (tmp / "in/b.png") +
                             "\n" + (tmp / "in/d.png") + "\n";
    // The second run keeps the bitmaps of the first, the third those of the second.
    for (const std::string sizes : {"16x16", "16x16,32x32", "16x16,32x32"}) {
        for (const std::string& name : testutil::listDir(tmp / "sheets"))
            unlink((tmp / ("sheets/" + name)).c_str());
        std::string err;
        EXPECT_EQ(ConvertRun({"--size", sizes, "--states", "2", "--sheet", tmp / "sheets/bar.bmp", "--output",
                              tmp / "out", tmp / "lone.ico", tmp / "in"},
                             &err),
                  ExitIncomplete)
            << err;
        EXPECT_NE(err.find("skipped " + (tmp / "in/broken.png")), std::string::npos) << err;
        const std::vector<TSize> each = SizesOf(sizes);
        std::vector<std::string> files = {"bar.txt"};
        for (const TSize s : each) {
            const std::string sheet = each.size() == 1 ? "bar.bmp" : "bar-" + Name(s) + ".bmp";
            files.push_back(sheet);
            EXPECT_EQ(PixelsOf(tmp / ("sheets/" + sheet), 4 * s.cx, s.cy),
                      SideBySide({Glyph(red, s.cx, s.cy), Glyph(onSilver, s.cx, s.cy),
                                  Glyph(Lattice, s.cx, s.cy), Glyph(turned, s.cx, s.cy)},
                                 s.cx, s.cy))
                << sizes << ": " << sheet;
        }
        std::sort(files.begin(), files.end());
        EXPECT_EQ(testutil::listDir(tmp / "sheets"), files) << sizes;
        const std::vector<uint8_t> written = testutil::readFile(tmp / "sheets/bar.txt");
        EXPECT_EQ(std::string(written.begin(), written.end()), list) << sizes;
    }
    const std::vector<uint8_t> untouched = testutil::readFile(tmp / "elsewhere.txt");
    EXPECT_EQ(std::string(untouched.begin(), untouched.end()), "not ours");
}

TEST(ConvertOutputs, WrongSizesStatesAndSheetsAreUsageErrors)
{
    TempDir tmp;
    tmp.write("in/a.png", Png(32, 32, Lattice));
    tmp.mkdir("out");
    const std::vector<std::vector<std::string>> cases = {
        {"--states", "0"},         {"--states", "5"},
        {"--states", "two"},       {"--size", "16x16,"},
        {"--size", ",16x16"},      {"--size", "16x16,16x16"},
        {"--size", "16x16;24x24"}, {"--sheet", tmp / "toolbar"},
        {"--sheet", tmp / ".bmp"}, {"--sheet", tmp / "out/a.bmp"}, // the run's own bitmap
    };
    for (std::vector<std::string> args : cases) {
        const std::string shown = args[0] + " " + args[1];
        args.insert(args.end(), {"--output", tmp / "out", tmp / "in"});
        std::string err;
        EXPECT_EQ(ConvertRun(args, &err), ExitUsage) << shown;
        EXPECT_NE(err.find("usage: pixmorph-convert"), std::string::npos) << shown << ": " << err;
    }
    EXPECT_EQ(Tree(tmp / "out"), std::vector<std::string>{});
}

// A rerun with --update replaces every size's bitmap of the one picture that changed and keeps
// the others', reporting each kept bitmap in the order of the sizes.
TEST(ConvertOutputs, UpdateWithSeveralSizesReplacesTheBitmapsOfThePictureThatChanged)
{
    TempDir tmp;
    tmp.write("in/a.png", Png(32, 32, Lattice));
    tmp.write("in/b.png", Png(32, 32, Quarters));
    const std::vector<std::string> args = {"-s", "16x16,32x32", "-o", tmp / "out", tmp / "in"};
    ASSERT_EQ(ConvertRun(args), ExitConverted);
    tmp.write("in/b.png", Png(32, 32, [](int x, int y) { return Lattice(31 - y, x); }));
    const timespec later[2] = {{time(nullptr) + 100, 0}, {time(nullptr) + 100, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "in/b.png").c_str(), later, 0), 0);
    std::vector<std::string> update = args;
    update.insert(update.begin(), "-u");
    std::ostringstream out, err;
    EXPECT_EQ(RunConvert(update, ConvertStreams{out, err, false}), ExitConverted) << err.str();
    EXPECT_EQ(out.str(), "1 converted, 0 skipped, 1 kept\n");
    EXPECT_EQ(err.str(), "kept " + (tmp / "out/16x16/a.bmp") + ": not older than " + (tmp / "in/a.png") +
                             "\n" + "kept " + (tmp / "out/32x32/a.bmp") + ": not older than " +
                             (tmp / "in/a.png") + "\n");
    for (const TSize s : {TSize{16, 16}, TSize{32, 32}}) {
        const std::string dir = tmp / ("out/" + Name(s));
        EXPECT_EQ(PixelsOf(dir + "/a.bmp", s.cx, s.cy), Glyph(Lattice, s.cx, s.cy));
        EXPECT_EQ(PixelsOf(dir + "/b.bmp", s.cx, s.cy),
                  Glyph([](int x, int y) { return Lattice(31 - y, x); }, s.cx, s.cy));
    }
}
