// The gradient fill's painting at the about box's size: through the off-screen bitmap (the
// default) and straight onto the target, for each shape.
#include <benchmark/benchmark.h>
#include "controls/dtmisc.h"
#include "platform/graphics/bitmap.h"

namespace {

void PaintAboutBoxGradient(benchmark::State& state)
{
    const auto style = static_cast<TFountainStyle>(state.range(0));
    const bool direct = state.range(1) != 0;
    TBitmap target(334, 130);
    HPALETTE palette = CreateGradientPalette(clRed, clMaroon, 20);
    for (auto _ : state) {
        PaintGradient(*target.Canvas(), clRed, clMaroon, 20, style, 130, 334, palette, direct);
        benchmark::DoNotOptimize(target.ScanLine(65)[167]);
    }
    DeleteObject(palette);
    state.SetItemsProcessed(state.iterations() * 334 * 130);
}
BENCHMARK(PaintAboutBoxGradient)
    ->ArgNames({"style", "direct"})
    ->Args({fsHorizontal, 0})
    ->Args({fsHorizontal, 1})
    ->Args({fsVertical, 0})
    ->Args({fsCircular, 0})
    ->Args({fsCircular, 1});

} // namespace

BENCHMARK_MAIN();
