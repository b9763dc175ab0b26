// Directory tree: reading one level of a directory with many subdirectories from disk (the
// search, the sorted placement and the one extra search per child for its picture), and going
// to a deep directory through SelectPath on a freshly built tree.
//
// BM_BuildBesideFolders/0 and /1: building the tree on a drive whose root holds the folders that
// bench/scan_make_icons.py made under $PIXMORPH_BENCH_FOLDERS (scan_compare.sh -s with WORK=DIR
// makes them in DIR/dirs), against a drive of as many empty folders: what start-up and every
// change of directory pay for the folders the tree shows, which should be nothing.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include "nav/dirtree.h"
#include "platform/dos/drives.h"
#include "platform/ui/forms.h"

namespace {

// A drive c: on a temporary tree with `wide` subdirectories of the root (every other one
// holding a subdirectory of its own) and a chain 8 levels deep.
struct BenchDrive {
    std::filesystem::path root;
    explicit BenchDrive(int wide)
    {
        char tmpl[] = "/tmp/pixmorph-bench-tree-XXXXXX";
        root = mkdtemp(tmpl);
        std::mt19937 rng(42);
        for (int i = 0; i < wide; ++i) {
            const std::string name = "d" + std::to_string(rng() % 1000000);
            std::filesystem::create_directories(root / name / (i % 2 ? "sub" : ""));
        }
        std::filesystem::create_directories(root / "deep/l1/l2/l3/l4/l5/l6/l7");
        setenv("PIXMORPH_DRIVES", ("c=" + root.string()).c_str(), 1);
        ReloadDriveTable();
    }
    ~BenchDrive() { std::filesystem::remove_all(root); }
};

TForm* Form()
{
    static TForm* form = [] {
        new TApplication();
        auto* f = new TForm(Application);
        f->SetBounds(0, 0, 300, 400);
        return f;
    }();
    return form;
}

void BM_ReadWideDirectory(benchmark::State& state)
{
    const int wide = static_cast<int>(state.range(0));
    BenchDrive drive(wide);
    TDirTree tree(Form());
    tree.SetDrive('c');
    for (auto _ : state) {
        tree.BuildTree();
        tree.Items(1)->Expand();
        benchmark::DoNotOptimize(tree.ItemCount());
    }
    state.SetItemsProcessed(state.iterations() * tree.ItemCount());
}
BENCHMARK(BM_ReadWideDirectory)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_GoToDeepDirectory(benchmark::State& state)
{
    BenchDrive drive(static_cast<int>(state.range(0)));
    TDirTree tree(Form());
    tree.SetDrive('c');
    for (auto _ : state) {
        tree.BuildTree();
        tree.SetDirectory("c:\\deep\\l1\\l2\\l3\\l4\\l5\\l6\\l7");
        tree.SetDirectory("c:\\");
    }
}
BENCHMARK(BM_GoToDeepDirectory)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_BuildBesideFolders(benchmark::State& state)
{
    const char* folders = std::getenv("PIXMORPH_BENCH_FOLDERS");
    if (!folders) {
        state.SkipWithError("PIXMORPH_BENCH_FOLDERS is not set");
        return;
    }
    char tmpl[] = "/tmp/pixmorph-bench-tree-XXXXXX";
    const std::filesystem::path empty = mkdtemp(tmpl);
    for (const auto& entry : std::filesystem::directory_iterator(folders))
        if (entry.is_directory())
            std::filesystem::create_directory(empty / entry.path().filename());
    setenv("PIXMORPH_DRIVES", ("c=" + (state.range(0) ? std::string(folders) : empty.string())).c_str(), 1);
    ReloadDriveTable();
    {
        TDirTree tree(Form());
        tree.SetDrive('c');
        for (auto _ : state) {
            tree.BuildTree();
            tree.Items(1)->Expand();
            benchmark::DoNotOptimize(tree.ItemCount());
        }
    }
    std::filesystem::remove_all(empty);
}
BENCHMARK(BM_BuildBesideFolders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
