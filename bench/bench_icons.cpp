// Decoding and drawing icons as the catalogue and the grid do: one file image in, one drawn
// 32 x 32 cell out.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cmath>

#include "platform/graphics/codecs.h"
// The benchmarks build without the test helper library, so the file builder comes in as source.
#include "tests/support/iconfactory.cpp"

namespace {

using namespace iconfactory;

std::vector<uint8_t> MaskedIcon4()
{
    IconEntry e;
    e.BitCount = 4;
    for (int i = 0; i < 16; ++i)
        e.Palette.push_back(0x111111u * static_cast<uint32_t>(i));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            e.Pixels.push_back(static_cast<uint32_t>((x + y) % 16));
            e.Mask.push_back((x - 16) * (x - 16) + (y - 16) * (y - 16) > 200);
        }
    return BuildIco({e});
}

std::vector<uint8_t> AlphaIcon32()
{
    IconEntry e = SolidEntry(32, 32, 32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            e.Pixels[y * 32 + x] = (static_cast<uint32_t>(x * 8) << 24) | 0x00336699u;
    return BuildIco({e});
}

std::vector<uint8_t> PngIcon(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return BuildIco(
        {PngEntry(image.width(), image.height(), std::vector<uint8_t>(bytes.begin(), bytes.end()))});
}

// What large icons look like: a shaded disc with a soft edge on a transparent ground.
std::vector<uint8_t> PngIcon256()
{
    QImage image(256, 256, QImage::Format_ARGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const double d = std::hypot(x - 127.5, y - 127.5);
            const int alpha = d < 100 ? 255 : d < 104 ? static_cast<int>((104 - d) * 63.75) : 0;
            image.setPixel(x, y, alpha ? qRgba(40 + x / 2, 90 + y / 3, 230 - static_cast<int>(d), alpha) : 0);
        }
    return PngIcon(image);
}

// The worst case: pixels that barely compress, so the PNG decoder's inflate and unfiltering
// dominate.
std::vector<uint8_t> PngIcon256Noise()
{
    QImage image(256, 256, QImage::Format_ARGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgba(x, y, (x * y) & 255, (x + y) / 2));
    return PngIcon(image);
}

void DecodeAndDraw(benchmark::State& state, const std::vector<uint8_t>& file)
{
    std::vector<uint32_t> cell(32 * 32);
    for (auto _ : state) {
        std::fill(cell.begin(), cell.end(), 0xFFC0C0C0u);
        const TIconImage icon = DecodeIco(file.data(), file.size());
        DrawIconImage(icon, cell.data(), 32, 32, 32, 0, 0);
        benchmark::DoNotOptimize(cell.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

void BM_MaskedIcon4Bit32(benchmark::State& state)
{
    DecodeAndDraw(state, MaskedIcon4());
}

void BM_AlphaIcon32Bit32(benchmark::State& state)
{
    DecodeAndDraw(state, AlphaIcon32());
}

// Decoding brings the entry to 32 x 32 (area averaging); the draw is included for comparison
// with the other two.
void BM_PngIcon256To32(benchmark::State& state)
{
    DecodeAndDraw(state, PngIcon256());
}

void BM_PngIcon256NoiseTo32(benchmark::State& state)
{
    DecodeAndDraw(state, PngIcon256Noise());
}

// The PNG decoder alone on the typical entry's bytes: the floor under BM_PngIcon256To32.
void BM_QImagePngDecodeOnly(benchmark::State& state)
{
    const std::vector<uint8_t> file = PngIcon256();
    const uint8_t* png = file.data() + 6 + 16;
    const int size = static_cast<int>(file.size() - 6 - 16);
    for (auto _ : state) {
        QImage image;
        image.loadFromData(png, size, "PNG");
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MaskedIcon4Bit32);
BENCHMARK(BM_AlphaIcon32Bit32);
BENCHMARK(BM_PngIcon256To32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngIcon256NoiseTo32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QImagePngDecodeOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
