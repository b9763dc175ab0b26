/*
 * Binds two system entry points that may be absent and makes the default hint font, all once, from
 * a static object's constructor. ReadSystemHintLook depends on the registry entry bound there:
 * while that pointer is null it skips the status font and delivers just the two colours. The
 * results are kept in globals, which have to be set up before they are used.
 */
#include "help/balloonsup.h"

#include <memory>

TFont* DefaultHintFont = nullptr;
RegQueryValueExProc RegQueryValueExEntry = nullptr;
SetWindowRgnProc SetWindowRgnEntry = nullptr;

namespace {
std::unique_ptr<TFont> g_defaultHintFont;
bool g_initialized = false;

FARPROC LookUp(const char* module, const char* name)
{
    HMODULE m = LoadLibrary(module);
    if (!m)
        return nullptr;
    FARPROC entry = GetProcAddress(m, name);
    FreeLibrary(m);
    return entry;
}

// Before the first window, as the program expects its hint look to be ready.
struct StartUp {
    StartUp() { InitBalloonSupport(); }
} g_startUp;
} // namespace

void InitBalloonSupport()
{
    if (g_initialized)
        return;
    // Set before the work, so a repeated call returns at once and DefaultHintFont keeps pointing
    // at the same font.
    g_initialized = true;
    RegQueryValueExEntry = reinterpret_cast<RegQueryValueExProc>(LookUp("krnl386.exe", "RegQueryValueEx"));
    SetWindowRgnEntry = reinterpret_cast<SetWindowRgnProc>(LookUp("user.exe", "SetWindowRgn"));
    g_defaultHintFont = std::make_unique<TFont>();
    g_defaultHintFont->SetName("MS Sans Serif");
    g_defaultHintFont->SetSize(8);
    DefaultHintFont = g_defaultHintFont.get();
}

void ReadSystemHintLook(HFONT& FontHandle, int16_t PixelsPerInch, TColor& InfoBack, TColor& InfoText)
{
    FontHandle = nullptr;
    HKEY key = nullptr;
    if (RegQueryValueExEntry &&
        RegOpenKey(HKEY_CURRENT_USER, "Control Panel\\Desktop\\WindowMetrics", &key) == ERROR_SUCCESS) {
        uint8_t record[TLogFont::RecordSize] = {};
        uint32_t size = sizeof record;
        // A value longer than the record makes the query fail, and FontHandle stays null.
        long result = RegQueryValueExEntry(key, "StatusFont", nullptr, nullptr, record, &size);
        RegCloseKey(key);
        if (result == ERROR_SUCCESS) {
            TLogFont log = TLogFont::FromRecord(record, sizeof record);
            // The stored height is in points; the font wants pixels at the canvas's resolution,
            // worked out in the record's own 16-bit arithmetic.
            auto scaled = static_cast<int16_t>(-log.lfHeight * PixelsPerInch);
            // A stored height of 9 at 96 pixels per inch gives -864, then -12; a negative height
            // selects by character height, not cell height.
            log.lfHeight = static_cast<int16_t>(scaled / 72);
            FontHandle = CreateFontIndirect(log);
        }
    }
    InfoText = GetSysColor(COLOR_INFOTEXT);
    InfoBack = GetSysColor(COLOR_INFOBK);
}
