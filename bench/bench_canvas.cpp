// Drawing as the thumbnail grid and the converter do it: a cell (white fill, icon, name) and a
// conversion (silver fill, icon, colour-key copy to the glyph size, glyph copy, BMP encoding),
// plus the block transfers and text on their own.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>

#include "app/render/glyph.h"
#include "platform/graphics/graphics.h"
#include "tests/support/iconfactory.cpp"

namespace {

// A 4-bit icon of diagonal stripes, masked outside a circle.
iconfactory::IconEntry maskedEntry()
{
    iconfactory::IconEntry e;
    e.BitCount = 4;
    for (int i = 0; i < 16; ++i)
        e.Palette.push_back(0xFF000000u | (0x111111u * static_cast<uint32_t>(i)));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            e.Pixels.push_back(static_cast<uint32_t>((x + y) % 16));
            e.Mask.push_back((x - 16) * (x - 16) + (y - 16) * (y - 16) > 200);
        }
    return e;
}

TIcon& maskedIcon()
{
    static TIcon icon = [] {
        TIcon i;
        i.LoadFromBytes(iconfactory::BuildIco({maskedEntry()}));
        return i;
    }();
    return icon;
}

void BM_GridCell(benchmark::State& state)
{
    TBitmap grid(300, 48);
    TCanvas& c = *grid.Canvas();
    c.Font().SetName("Arial");
    c.Font().SetHeight(-11);
    const std::string name = "folder12";
    for (auto _ : state) {
        const TRect cell = Rect(56, 0, 112, 48);
        c.Brush().SetColor(clWhite);
        c.FillRect(cell);
        c.Draw(cell.Left + 8, cell.Top + 2, maskedIcon());
        const int w = c.TextWidth(name);
        // Left + 24 is the middle of the icon, not of the cell: the icon spans x 64 to 96, so the
        // name is centred on 80, while the cell's middle is 84.
        c.TextOut(cell.Left + 24 - w / 2, cell.Top + 34, name);
        benchmark::DoNotOptimize(grid.Bits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GridCell);

void BM_Conversion(benchmark::State& state)
{
    TBitmap render(32, 32), surface(32, 32);
    for (auto _ : state) {
        render.Canvas()->Brush().SetColor(clSilver);
        render.Canvas()->FillRect(Rect(0, 0, 32, 32));
        render.Canvas()->Draw(0, 0, maskedIcon());
        TCanvas& s = *surface.Canvas();
        s.Brush().SetColor(clSilver);
        // The surface outlives the pass, so it is filled whole again to cover the last pass's copy
        // and its white corner pixel.
        s.FillRect(Rect(0, 0, 32, 32));
        s.SetCopyMode(MERGEPAINT);
        s.BrushCopy(Rect(0, 0, 16, 24), render, Rect(0, 0, 32, 32), clWhite);
        TBitmap glyph(16, 24);
        // Bottom-left pixel of the 16 x 24 area copied next, made white before that copy because
        // white is its colour key.
        surface.Canvas()->SetPixel(0, 23, clWhite);
        glyph.Canvas()->BrushCopy(Rect(0, 0, 16, 24), surface, Rect(0, 0, 16, 24), clWhite);
        benchmark::DoNotOptimize(glyph.SaveToBytes());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Conversion);

// What the batch converter does for one icon file once it is read: decode, draw on silver,
// colour-key copy, glyph, BMP bytes (argument 0: a 4-bit masked icon, 1: a 32-bit alpha one,
// 2: a 48 x 48 alpha one, shrunk by area averaging).
void BM_ConvertIcon(benchmark::State& state)
{
    iconfactory::IconEntry e;
    if (state.range(0) == 0) {
        e = maskedEntry();
    } else {
        const int side = state.range(0) == 1 ? 32 : 48;
        e = iconfactory::SolidEntry(side, side, 32, 0);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                e.Pixels[y * side + x] =
                    (static_cast<uint32_t>(x * 5) << 24) | (0x00336699u + static_cast<uint32_t>(y));
    }
    const std::vector<uint8_t> file = iconfactory::BuildIco({e});
    for (auto _ : state) {
        TIcon icon;
        icon.LoadFromBytes(file.data(), file.size());
        benchmark::DoNotOptimize(GlyphFileBytes(RenderIconGlyph(icon, 32, 32)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertIcon)->Arg(0)->Arg(1)->Arg(2);

void BM_BitBlt(benchmark::State& state)
{
    const uint32_t rop = static_cast<uint32_t>(state.range(0));
    TBitmap src(256, 256), dst(256, 256);
    dst.Canvas()->Brush().SetColor(clTeal);
    for (auto _ : state) {
        // dst is not reset between passes, so a raster operation that reads the destination works
        // on the previous result; SRCCOPY ignores both that and the teal brush.
        dst.Canvas()->BitBlt(0, 0, 256, 256, src, 0, 0, rop);
        benchmark::DoNotOptimize(dst.Bits());
    }
    state.SetBytesProcessed(state.iterations() * 256 * 256 * 4);
}
BENCHMARK(BM_BitBlt)->Arg(SRCCOPY)->Arg(0x00A000C9)->Arg(0x00B8074A); // the last is evaluated generally

void BM_Ellipse(benchmark::State& state)
{
    TBitmap b(334, 130);
    for (auto _ : state) {
        b.Canvas()->Ellipse(0, 0, 334, 130);
        benchmark::DoNotOptimize(b.Bits());
    }
}
BENCHMARK(BM_Ellipse);

} // namespace

int main(int argc, char** argv)
{
    // A platform chosen by the caller is kept; the default must be set before QGuiApplication is
    // constructed, which reads the variable.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
