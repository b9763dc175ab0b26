// The main window's scan: a generated directory of 2,000 icons (4-, 8- and 32-bit images, files
// with 16, 32 and 48 pixel entries, a few broken files) loaded into the catalogue with the
// per-file status text and message processing, on the shown window under the offscreen
// platform. Reports files per second and the heap taken per catalogue entry, in icon mode and in
// bitmap mode (a directory of 256 x 256 bitmaps).
//
// BM_FolderSwitches/N: the resident size and the allocator's arenas after N switches between those
// folders in turn (nine, n5000, the bench's own 500 bitmaps in bitmap mode, n20000), against those
// after the first two rounds and halfway: what a long session holds, which should not climb.
//
// BM_LeaveFolder/N: leaving a folder of N icons for one of 9, the scan that does it timed from
// its call to its end, the loading of the folder left untimed. The folders are the ones
// bench/scan_make_icons.py makes, nN and nine under $PIXMORPH_BENCH_FOLDERS (scan_compare.sh -s
// with WORK=DIR makes them in DIR/dirs); without it the benchmark is skipped.
//
//   QT_QPA_PLATFORM=offscreen build-app/bench/bench_scan
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>
#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "app/icomain.h"
#include "app/mygrid.h"
#include "app/registration.h"
#include "app/utils.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/drives.h"
#include "platform/ui/forms.h"

namespace {

// Low byte first, as ICO and BMP files store numbers; bits above the sixteenth are dropped.
void put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// One icon image: BITMAPINFOHEADER (height doubled), palette, XOR bits, AND bits.
std::vector<uint8_t> IconImage(int size, int bits, uint32_t seed)
{
    std::vector<uint8_t> b;
    put32(b, 40);
    put32(b, static_cast<uint32_t>(size));
    put32(b, static_cast<uint32_t>(size * 2));
    put16(b, 1);
    put16(b, static_cast<uint32_t>(bits));
    // The last six 32-bit header fields, compression to important colours, all zero; they complete
    // the 40 bytes announced above.
    for (int i = 0; i < 6; ++i)
        put32(b, 0);
    // Only images of up to 8 bits have a palette: 16 or 256 entries of four bytes, the top one
    // kept zero by the mask.
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i)
            put32(b, (seed * 2654435761u + static_cast<uint32_t>(i) * 40503u) & 0xFFFFFF);
    // Rows are padded to whole 32-bit units: 16 pixels at 4 bits take 8 bytes.
    const int xorRow = (size * bits + 31) / 32 * 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < xorRow; ++x)
            b.push_back(static_cast<uint8_t>((x * 7 + y * 13 + seed) & 0xFF));
    // The mask has one bit a pixel with the same padding, so 48 pixels take 8 bytes. Rows are
    // stored bottom up, so the set rows mask the bottom quarter of the picture.
    const int andRow = (size + 31) / 32 * 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < andRow; ++x)
            b.push_back(y < size / 4 ? 0xFF : 0x00);
    return b;
}

std::vector<uint8_t> IconFile(const std::vector<std::pair<int, int>>& entries, uint32_t seed)
{
    std::vector<std::vector<uint8_t>> images;
    for (auto [size, bits] : entries)
        images.push_back(IconImage(size, bits, seed));
    std::vector<uint8_t> f;
    put16(f, 0);
    put16(f, 1);
    put16(f, static_cast<uint32_t>(images.size()));
    // Image data starts after the 6-byte header and a 16-byte record per entry. With three entries
    // the first image is at 54; a 16 x 16 one at 4 bits takes 296 bytes, so the second is at 350.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // Width and height are single bytes, enough for the sizes of 16 to 48 used here.
        f.push_back(static_cast<uint8_t>(entries[i].first));
        f.push_back(static_cast<uint8_t>(entries[i].first));
        f.push_back(0);
        f.push_back(0);
        put16(f, 1);
        put16(f, static_cast<uint32_t>(entries[i].second));
        put32(f, static_cast<uint32_t>(images[i].size()));
        put32(f, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& img : images)
        f.insert(f.end(), img.begin(), img.end());
    return f;
}

std::vector<uint8_t> BmpFile(int w, int h, uint32_t seed)
{
    // Three bytes a pixel, rounded up to a multiple of four; a width of 256 gives 768 with no
    // padding.
    const int row = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> f = {'B', 'M'};
    put32(f, static_cast<uint32_t>(54 + row * h));
    put32(f, 0);
    put32(f, 54);
    put32(f, 40);
    put32(f, static_cast<uint32_t>(w));
    put32(f, static_cast<uint32_t>(h));
    put16(f, 1);
    put16(f, 24);
    for (int i = 0; i < 6; ++i)
        put32(f, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < row; ++x)
            f.push_back(static_cast<uint8_t>((x + y + seed) & 0xFF));
    return f;
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Both the number of files written and the number the files/s rate is based on, broken files
// included.
constexpr int IconCount = 2000;
constexpr int BitmapCount = 500;

struct World {
    std::string root;
    TMainForm* form = nullptr;

    World()
    {
        char tmpl[] = "/tmp/pixmorph-bench-scan-XXXXXX";
        root = mkdtemp(tmpl);
        std::filesystem::create_directories(root + "/icons");
        std::filesystem::create_directories(root + "/bitmaps");
        std::filesystem::create_directories(root + "/empty");
        const std::vector<std::vector<std::pair<int, int>>> kinds = {
            {{32, 4}}, {{16, 4}, {32, 4}, {48, 8}}, {{32, 8}}, {{16, 32}, {32, 32}, {48, 32}}, {{48, 8}},
            {{32, 32}}};
        for (int i = 0; i < IconCount; ++i) {
            const std::string name = root + "/icons/icon" + std::to_string(i) + ".ico";
            if (i % 200 == 7)
                Write(name, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'c', 'o', 'n'});
            else
                Write(name, IconFile(kinds[static_cast<size_t>(i) % kinds.size()], static_cast<uint32_t>(i)));
        }
        for (int i = 0; i < BitmapCount; ++i)
            Write(root + "/bitmaps/pic" + std::to_string(i) + ".bmp",
                  BmpFile(256, 256, static_cast<uint32_t>(i)));
        setenv("PIXMORPH_DRIVES", ("c=" + root).c_str(), 1);
        ReloadDriveTable();
        ChDir("c:\\empty");
        SetSettingsPathOverride(root + "/none.ini");
        form = new TMainForm(Application);
        form->Show();
        QApplication::processEvents();
    }
    ~World()
    {
        form->Close();
        delete form;
        std::filesystem::remove_all(root);
    }
};

World& TheWorld()
{
    // A plain pointer, so no destructor runs by itself at exit; main deletes the object while the
    // application still exists.
    static World* w = new World;
    return *w;
}

size_t HeapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void Scan(benchmark::State& state, bool icons, const char* dir, int files)
{
    World& w = TheWorld();
    w.form->AppState.IcoMode = icons;
    w.form->ScanDirectory("c:\\empty");
    const size_t before = HeapInUse();
    for (auto _ : state)
        w.form->ScanDirectory(dir);
    const size_t after = HeapInUse();
    const int entries = w.form->FileCount;
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["entries"] = entries;
    state.counters["KiB/entry"] =
        entries ? (static_cast<double>(after) - static_cast<double>(before)) / 1024.0 / entries : 0;
    w.form->ScanDirectory("c:\\empty");
    w.form->AppState.IcoMode = true;
}

void BM_ScanIcons(benchmark::State& state)
{
    Scan(state, true, "c:\\icons", IconCount);
}
// The same kinds of icon in directories of 5,000 to 50,000 files, made on first use: the time per
// file should not grow with the directory (compare the files/s of the sizes).
void BM_ScanIconsOfSize(benchmark::State& state)
{
    World& w = TheWorld();
    const int n = static_cast<int>(state.range(0));
    const std::string dir = "n" + std::to_string(n);
    if (!std::filesystem::exists(w.root + "/" + dir)) {
        std::filesystem::create_directories(w.root + "/" + dir);
        for (int i = 0; i < n; ++i) {
            // Scattered names, so that insertions land all over the catalogue.
            const uint32_t key = static_cast<uint32_t>(i) * 2654435761u;
            Write(w.root + "/" + dir + "/i" + std::to_string(key) + ".ico",
                  IconFile({{32, 4 + 4 * (i % 2)}}, static_cast<uint32_t>(i)));
        }
    }
    Scan(state, true, ("c:\\" + dir).c_str(), n);
}
void BM_ScanBitmaps(benchmark::State& state)
{
    Scan(state, false, "c:\\bitmaps", BitmapCount);
}
// With the icons loaded: a click on a cell renders the glyph; a repaint of the whole grid window;
// a repaint after scrolling to another row.
void BM_GridClick(benchmark::State& state)
{
    World& w = TheWorld();
    w.form->ScanDirectory("c:\\icons");
    int i = 0;
    for (auto _ : state) {
        w.form->Grid->SetCol(i % 5); // one coordinate changes: one GridClick
        ++i;
    }
}
void BM_GridRepaint(benchmark::State& state)
{
    World& w = TheWorld();
    w.form->ScanDirectory("c:\\icons");
    w.form->Grid->SetFocus();
    int row = 0;
    const bool scroll = state.range(0) != 0;
    for (auto _ : state) {
        if (scroll) {
            row = (row + 37) % (w.form->Grid->RowCount() - 5);
            w.form->Grid->SetTopRow(row);
        }
        w.form->Grid->Repaint();
    }
}
void BM_LeaveFolder(benchmark::State& state)
{
    const char* folders = std::getenv("PIXMORPH_BENCH_FOLDERS");
    if (!folders) {
        state.SkipWithError("PIXMORPH_BENCH_FOLDERS is not set");
        return;
    }
    World& w = TheWorld();
    const std::string big = "n" + std::to_string(state.range(0));
    for (const std::string& name : {big, std::string("nine")}) {
        std::error_code ec;
        std::filesystem::create_directory_symlink(std::string(folders) + "/" + name, w.root + "/" + name, ec);
    }
    w.form->AppState.IcoMode = true;
    for (auto _ : state) {
        state.PauseTiming();
        w.form->ScanDirectory("c:\\" + big);
        state.ResumeTiming();
        w.form->ScanDirectory("c:\\nine");
    }
    state.counters["left"] = static_cast<double>(state.range(0));
    w.form->ScanDirectory("c:\\empty");
}
BENCHMARK(BM_LeaveFolder)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
// The resident size in MiB.
double ResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The allocator's arenas, as malloc_info lists them.
int Arenas()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    int arenas = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++arenas;
    std::free(text);
    return arenas;
}

void BM_FolderSwitches(benchmark::State& state)
{
    const char* folders = std::getenv("PIXMORPH_BENCH_FOLDERS");
    if (!folders) {
        state.SkipWithError("PIXMORPH_BENCH_FOLDERS is not set");
        return;
    }
    World& w = TheWorld();
    const std::vector<std::string> names = {"nine", "n5000", "bitmaps", "n20000"};
    for (const char* name : {"nine", "n5000", "n20000"}) {
        std::error_code ec;
        std::filesystem::create_directory_symlink(std::string(folders) + "/" + name, w.root + "/" + name, ec);
    }
    const int switches = static_cast<int>(state.range(0));
    double firstRss = 0, midRss = 0, lastRss = 0;
    int firstArenas = 0, lastArenas = 0;
    for (auto _ : state) {
        for (int i = 0; i < switches; ++i) {
            const std::string& name = names[static_cast<size_t>(i) % names.size()];
            w.form->AppState.IcoMode = name != "bitmaps";
            w.form->ScanDirectory("c:\\" + name);
            if (i == static_cast<int>(names.size()) * 2 - 1) {
                firstRss = ResidentMiB();
                firstArenas = Arenas();
            }
            if (i == switches / 2 / static_cast<int>(names.size()) * static_cast<int>(names.size()) - 1)
                midRss = ResidentMiB();
        }
        lastRss = ResidentMiB();
        lastArenas = Arenas();
    }
    w.form->AppState.IcoMode = true;
    w.form->ScanDirectory("c:\\empty");
    state.counters["MiB_first"] = firstRss;
    state.counters["MiB_half"] = midRss;
    state.counters["MiB_last"] = lastRss;
    state.counters["arenas_first"] = firstArenas;
    state.counters["arenas_last"] = lastArenas;
}
BENCHMARK(BM_FolderSwitches)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_GridClick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanIcons)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanBitmaps)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanIconsOfSize)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication app(argc, argv);
    RegisterProgramClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete &TheWorld();
    benchmark::Shutdown();
    return 0;
}
