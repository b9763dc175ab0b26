// Resolving DOS names and searching a large directory: the exact spelling costs one lstat per
// component, a name in another letter case costs a listing of its directory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dosfs.h"
#include "platform/dos/drives.h"
#include "platform/dos/findfile.h"

namespace fs = std::filesystem;

namespace {

// A directory of n icon-named files mapped to drive x:, made once per size.
std::string prepare(int n)
{
    const fs::path root = fs::temp_directory_path() / ("pixmorph-bench-dos-" + std::to_string(n));
    if (!fs::exists(root / "icons" / ("Icon" + std::to_string(n - 1) + ".ico"))) {
        fs::create_directories(root / "icons");
        for (int i = 0; i < n; ++i)
            std::ofstream(root / "icons" / ("Icon" + std::to_string(i) + ".ico")) << "x";
    }
    setenv("PIXMORPH_DRIVES", ("x=" + root.string()).c_str(), 1);
    ReloadDriveTable();
    return root.string();
}

void BM_ResolveExactSpelling(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    prepare(n);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DosToHost("x:\\icons\\Icon" + std::to_string(i) + ".ico"));
        i = (i + 1) % n;
    }
}
BENCHMARK(BM_ResolveExactSpelling)->Arg(5000);

void BM_ResolveOtherLetterCase(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    prepare(n);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DosToHost("X:\\ICONS\\ICON" + std::to_string(i) + ".ICO"));
        i = (i + 1) % n;
    }
}
BENCHMARK(BM_ResolveOtherLetterCase)->Arg(5000);

// The tree spells directories in lower case: each file of a scan names its directory so.
void BM_ResolveDirectoryInOtherCase(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    prepare(n);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DosToHost("x:\\ICONS\\Icon" + std::to_string(i) + ".ico"));
        i = (i + 1) % n;
    }
}
BENCHMARK(BM_ResolveDirectoryInOtherCase)->Arg(5000);

void BM_FindAllIcons(benchmark::State& state)
{
    prepare(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TSearchRec sr;
        int count = 0;
        for (int rc = FindFirst("x:\\icons\\*.ico", faAnyFile, sr); rc == 0; rc = FindNext(sr))
            ++count;
        FindClose(sr);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindAllIcons)->Arg(5000);

} // namespace

BENCHMARK_MAIN();
