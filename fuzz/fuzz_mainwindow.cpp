// Any bytes as the settings file, through the main window's create and show steps and its close
// under the offscreen platform: the window is made, scans what the settings name and goes away
// without a memory error or undefined behaviour, and what it took from the settings keeps the
// program's rules (directories cut to 79 characters, a window position in 16 bits, the mode
// the "Icons" key gives). Drive c: is a private directory with an icon and a bitmap in it; a
// message box is answered at once, so no run waits for a user.
#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/icomain.h"
#include "app/registration.h"
#include "app/utils.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/drives.h"
#include "platform/dos/inifiles.h"
#include "platform/dos/shortstr.h"
#include "platform/ui/forms.h"

namespace {

std::string g_root;
TApplication* g_app = nullptr;

void WriteFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::fprintf(stderr, "fuzz_mainwindow: cannot write %s\n", path.c_str());
        std::abort();
    }
}

// A 32 x 32 two-colour icon: black and white stripes, the left quarter masked.
std::vector<uint8_t> StripedIcon()
{
    std::vector<uint8_t> f;
    auto u16 = [&](uint32_t v) {
        f.push_back(static_cast<uint8_t>(v));
        f.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const uint32_t rows = 32 * 4, image = 40 + 8 + 2 * rows;
    u16(0), u16(1), u16(1); // icon directory, one entry
    f.push_back(32), f.push_back(32), f.push_back(2), f.push_back(0);
    u16(1), u16(1), u32(image), u32(22);       // planes, bits, size, offset
    u32(40), u32(32), u32(64), u16(1), u16(1); // header: 32 x (2 x 32), 1 bit
    u32(0), u32(2 * rows), u32(0), u32(0), u32(2), u32(0);
    u32(0x000000), u32(0xFFFFFF); // palette
    for (int y = 0; y < 32; ++y)  // image
        for (int b = 0; b < 4; ++b)
            f.push_back(y % 4 < 2 ? 0xFF : 0x00);
    for (int y = 0; y < 32; ++y) // mask
        for (int b = 0; b < 4; ++b)
            f.push_back(b == 0 ? 0xFF : 0x00);
    return f;
}

bool Int16(int v)
{
    return v >= INT16_MIN && v <= INT16_MAX;
}

} // namespace

// Undefined behaviour ends the run as a memory error does, so that the fuzzer reports it.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    char dir[] = "/tmp/pixmorph-fuzz-mainwindow-XXXXXX";
    if (!mkdtemp(dir))
        std::abort();
    g_root = dir;
    std::filesystem::create_directories(g_root + "/c/icons");
    std::filesystem::create_directories(g_root + "/c/out");
    const std::vector<uint8_t> icon = StripedIcon();
    WriteFile(g_root + "/c/icons/stripes.ico", icon.data(), icon.size());
    TBitmap bitmap(40, 20);
    bitmap.Canvas()->Brush().SetColor(clRed);
    bitmap.Canvas()->FillRect(Rect(0, 0, 20, 20));
    const std::vector<uint8_t> bmp = bitmap.SaveToBytes();
    WriteFile(g_root + "/c/icons/half.bmp", bmp.data(), bmp.size());
    setenv("PIXMORPH_DRIVES", ("c=" + g_root + "/c").c_str(), 1);
    ReloadDriveTable();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    });

    // Qt keeps the argument count it is given and may take arguments out: it gets its own.
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    g_app = new TApplication(qtArgc, qtArgv);
    RegisterProgramClasses();
    g_app->SetTitle("ICO to BMP");
    // The general error handler's box (a saved directory that is not there, say) is answered at
    // once instead of waiting in a modal loop.
    g_app->SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return IDOK; });
    SetSettingsPathOverride(g_root + "/pixmorph.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFile(g_root + "/pixmorph.ini", data, size);
    // Every run starts where the program does: c:\ current, and a window of its own state.
    ChDir("C:\\");

    auto* form = new TMainForm(g_app);
    const TIniFile settings(HostPath{g_root + "/pixmorph.ini"});
    if (TextLength(form->SourceDir) > kMaxPathLength || TextLength(form->DestDir) > kMaxPathLength)
        std::abort();
    if (!Int16(form->Left()) || !Int16(form->Top()) ||
        form->Left() != static_cast<int16_t>(settings.ReadInteger("General", "Left", 50)) ||
        form->Top() != static_cast<int16_t>(settings.ReadInteger("General", "Top", 50)))
        std::abort();

    form->Show();
    g_app->ProcessMessages();
    if (form->AppState.IcoMode != settings.ReadBool("General", "Icons", true) || !form->AppState.DirEventsOn)
        std::abort();
    if (form->AppState.Catalogue && form->FileCount != form->AppState.Catalogue->Count())
        std::abort();

    form->Close();
    form->Free();
    g_app->ProcessMessages();
    return 0;
}
