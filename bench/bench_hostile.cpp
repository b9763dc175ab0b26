// Hostile files as the program meets them, one per run, so that /usr/bin/time can take each
// one's time and peak memory (bench/hostile.sh runs them all):
//   bench_hostile make DIR         writes the hostile files into DIR
//   bench_hostile icon FILE        loads FILE as the scan and the converter load an icon, renders
//                                  its glyph
//   bench_hostile catalogue FILE   loads FILE as bitmap mode catalogues a bitmap, draws it
//                                  as the grid and the render bitmap do
//   bench_hostile bitmap FILE      loads FILE whole as a bitmap
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/catalogue_bitmap.h"
#include "app/render/glyph.h"
#include "platform/dos/streams.h"
#include "platform/graphics/bitmap.h"
// The benchmarks build without the test helper library, so the file builders come in as source.
#include "tests/support/hostilefiles.cpp"
#include "tests/support/iconfactory.cpp"

namespace {

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> ZtxtIcon()
{
    std::vector<uint32_t> px(32 * 32);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    std::vector<std::vector<uint8_t>> chunks;
    const std::vector<uint8_t> bomb = hostile::ZtxtBomb(7900000);
    chunks.assign(60, bomb);
    return iconfactory::BuildIco({iconfactory::PngEntry(32, 32, hostile::BuildPng(32, 32, px, chunks))});
}

// A 32 x 32 PNG whose image data goes on past the rows with zeros that inflate to `zeros` bytes.
std::vector<uint8_t> PngPastItsRows(uint64_t zeros)
{
    std::vector<uint32_t> px(32 * 32);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    return hostile::PngWithImageData(32, 32,
                                     hostile::ZlibThenZeros(hostile::PngScanlines(32, 32, px), zeros));
}

// The largest bitmap the caps admit: 8192 x 8192 at 32 bits, a 256 MiB file, written a row at a
// time.
void WriteLarge32BitBmp(const std::string& path)
{
    constexpr uint32_t side = 8192;
    constexpr uint32_t bits = side * side * 4;
    std::vector<uint8_t> head{'B', 'M'};
    const auto le32 = [&head](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            head.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    le32(14 + 40 + bits);
    le32(0);
    le32(14 + 40);
    le32(40);
    le32(side);
    le32(side);
    le32(1 | (32 << 16)); // planes, bit count
    le32(0);              // BI_RGB
    le32(bits);
    for (int i = 0; i < 4; ++i)
        le32(0);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    std::vector<uint32_t> row(side);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x)
            row[x] = (x * 2654435761u) ^ (y * 40503u);
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size() * 4));
    }
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// The largest PNG entry the caps admit: in a palette, which the decoder holds at a byte a
// pixel, or as 32-bit RGBA.
std::vector<uint8_t> LargePngIcon(int side, bool rgba)
{
    QImage image(side, side, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 0), qRgba(255, 0, 0, 128), qRgb(0, 0, 255), qRgba(0, 0, 0, 0)});
    for (int y = 0; y < side; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < side; ++x)
            row[x] = static_cast<uchar>(((x >> 5) + (y >> 6)) & 3);
    }
    if (rgba)
        image = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return iconfactory::BuildIco(
        {iconfactory::PngEntry(side, side, std::vector<uint8_t>(bytes.begin(), bytes.end()))});
}

int Make(const std::string& dir)
{
    for (const char* sub : {"pagemap", "sparse", "ztxt", "mono", "monobmp", "bmp32", "pngpal", "pngrgba",
                            "pngtail", "pngtail5"})
        std::filesystem::create_directories(dir + "/" + sub);
    std::filesystem::remove(dir + "/pagemap/p.ico");
    std::filesystem::create_symlink("/proc/self/pagemap", dir + "/pagemap/p.ico");
    // A valid icon at the start of a 2 GB file that is mostly a hole.
    Write(dir + "/sparse/s.ico", iconfactory::BuildIco({iconfactory::SolidEntry(32, 32, 4, 0xFF0000FFu)}));
    if (truncate((dir + "/sparse/s.ico").c_str(), 2ll << 30) != 0)
        throw std::runtime_error("cannot extend the sparse file");
    Write(dir + "/ztxt/z.ico", ZtxtIcon());
    Write(dir + "/mono/m.ico", hostile::LargeMonoIcon(8192, 8192));
    Write(dir + "/monobmp/m.bmp", hostile::LargeMonoBmp(8192, 8192));
    WriteLarge32BitBmp(dir + "/bmp32/b.bmp");
    Write(dir + "/pngpal/p.ico", LargePngIcon(8192, false));
    Write(dir + "/pngrgba/p.ico", LargePngIcon(8192, true));
    Write(dir + "/pngtail/p.png", PngPastItsRows(uint64_t{1} << 30));
    Write(dir + "/pngtail5/p.png", PngPastItsRows(uint64_t{5} << 30));
    return 0;
}

int Icon(const std::string& file)
{
    TIcon icon;
    icon.LoadFromFile(HostPath{file});
    const TBitmap glyph = RenderIconGlyph(icon, 32, 32);
    std::printf("glyph %d x %d, bottom-left %06x\n", glyph.Width(), glyph.Height(),
                static_cast<unsigned>(glyph.ScanLine(glyph.Height() - 1)[0] & 0xFFFFFF));
    return 0;
}

int CatalogueOne(const std::string& file)
{
    TCatalogueBitmap b;
    b.LoadFromFile(HostPath{file});
    TBitmap render;
    RenderOnSilver(render, b);
    TBitmap cell(TCatalogueBitmap::ThumbWidth, TCatalogueBitmap::ThumbHeight);
    cell.Canvas()->StretchDraw(Rect(0, 0, cell.Width(), cell.Height()), b);
    TBitmap other(20, 20);
    other.Canvas()->StretchDraw(Rect(0, 0, 20, 20), b);
    std::printf("bitmap %d x %d, render %06x, cell %06x\n", b.Width(), b.Height(),
                static_cast<unsigned>(render.ScanLine(0)[0] & 0xFFFFFF),
                static_cast<unsigned>(cell.ScanLine(0)[0] & 0xFFFFFF));
    return 0;
}

int WholeBitmap(const std::string& file)
{
    TBitmap b;
    b.LoadFromFile(HostPath{file});
    std::printf("bitmap %d x %d%s\n", b.Width(), b.Height(), b.Monochrome() ? ", monochrome" : "");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_hostile make DIR | icon FILE | catalogue FILE | bitmap FILE\n");
        return 2;
    }
    const std::string mode = argv[1];
    try {
        if (mode == "make")
            return Make(argv[2]);
        if (mode == "icon")
            return Icon(argv[2]);
        if (mode == "catalogue")
            return CatalogueOne(argv[2]);
        if (mode == "bitmap")
            return WholeBitmap(argv[2]);
    } catch (const Exception& e) {
        std::printf("refused: %s\n", e.Message().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
