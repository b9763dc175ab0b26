// Outline control: reading a directory's children the directory tree's way (binary search for
// the place, then Insert or Add) and painting a window of rows in a large outline.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include "platform/components/outline.h"
#include "platform/ui/forms.h"

namespace {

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

// 7919 shares no factor with 100000, so the names are distinct for n up to 100000 (i = 13 gives
// dir2947); the fixed seed repeats the same order in every run.
std::vector<std::string> Names(int n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back("dir" + std::to_string(i * 7919 % 100000));
    std::shuffle(names.begin(), names.end(), std::mt19937(42));
    return names;
}

// As the directory tree places a new child among sorted siblings.
int InsertSorted(TMyCustomOutline& o, int parent, const std::string& name)
{
    TOutlineNode* p = o.Items(parent);
    if (!p->HasItems())
        return o.AddChild(parent, name);
    int lo = p->GetFirstChild();
    // An equal name goes in front of the first child. With a single child, one of the two end
    // checks always returns, so the search below has at least two.
    if (name <= o.Items(lo)->Text())
        return o.Insert(lo, name);
    int hi = p->GetLastChild();
    if (name >= o.Items(hi)->Text())
        return o.Add(hi, name);
    // Keeps the text at lo below name and the text at hi not below it, until the two are adjacent.
    // Treating every index between them as a sibling holds because these children have no children
    // of their own.
    do {
        int mid = (lo + hi) / 2;
        // Happens only when hi is lo + 1: for 10 and 11, mid is 10 and becomes 11, hi stays 11 and
        // the loop ends.
        if (mid == lo)
            mid = lo + 1;
        if (name > o.Items(mid)->Text())
            lo = mid;
        else
            hi = mid;
    } while (hi - 1 > lo);
    return o.Insert(hi, name);
}

void BM_ReadChildren(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> names = Names(n);
    TMyCustomOutline outline(Form());
    for (auto _ : state) {
        // Clearing and adding the 2,000 other nodes are timed too, though only the n sorted names
        // count as items.
        outline.Clear();
        const int drive = outline.AddChild(0, "c:");
        // Siblings read before, and a long tail after the node being read.
        const int before = outline.AddChild(drive, "a");
        for (int i = 0; i < 1000; ++i)
            outline.AddChild(before, "x" + std::to_string(i));
        // Taken once the children of "a" are all in, so nothing more is added in front of this
        // node while its index is in use.
        const int node = outline.AddChild(drive, "b");
        const int after = outline.AddChild(drive, "c");
        for (int i = 0; i < 1000; ++i)
            outline.AddChild(after, "y" + std::to_string(i));
        for (const std::string& name : names)
            InsertSorted(outline, node, name);
        benchmark::DoNotOptimize(outline.ItemCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadChildren)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_PaintRows(benchmark::State& state)
{
    TForm* form = Form();
    TMyCustomOutline* outline = new TMyCustomOutline(form);
    outline->SetParent(form);
    outline->SetBounds(0, 0, 280, 380);
    const int top = outline->AddChild(0, "c:");
    for (int i = 0; i < 10000; ++i)
        outline->Items(outline->AddChild(top, "directory" + std::to_string(i)))->SetHasSubdirs(i % 3 == 0);
    outline->Items(top)->Expand();
    form->Show();
    QApplication::processEvents();
    int row = 0;
    for (auto _ : state) {
        // The step shares no factor with 9000, so the top row visits all of 0 to 8999 before
        // repeating (8991 is followed by 28), within the 10,001 nodes.
        outline->SetTopRow(row = (row + 37) % 9000);
        outline->Repaint();
    }
    // The form is shared and the library may call this function several times, so each call
    // removes its own outline.
    delete outline;
}
BENCHMARK(BM_PaintRows)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
