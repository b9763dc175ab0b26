/*
 * Answers lookups from a fixed set: LoadLibrary maps module names, in any case, to two static
 * records, and GetProcAddress gives out functions of this program by exact name. Nothing is loaded
 * or counted, so FreeLibrary only tells whether the handle is one of the two.
 */
#include "platform/ui/winapi_library.h"

#include "platform/ui/classes.h"
#include "platform/ui/winapi_regions.h"
#include "platform/ui/winapi_registry.h"

struct ModuleRecord {
    std::string name;
};

namespace {
ModuleRecord g_kernel{"krnl386.exe"};
ModuleRecord g_user{"user.exe"};
} // namespace

HMODULE LoadLibrary(const std::string& module)
{
    std::string m = LowerCase(module);
    if (m == "krnl386.exe" || m == "kernel" || m == "advapi32.dll" || m == "advapi32" || m == "kernel32.dll")
        return &g_kernel;
    if (m == "user.exe" || m == "user" || m == "user32.dll" || m == "user32")
        return &g_user;
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const std::string& name)
{
    // The static_cast has the compiler check the function against its pointer type before FARPROC
    // erases it.
    if (module == &g_kernel && (name == "RegQueryValueEx" || name == "RegQueryValueExA"))
        return reinterpret_cast<FARPROC>(static_cast<RegQueryValueExProc>(&RegQueryValueEx));
    if (module == &g_user && name == "SetWindowRgn")
        return reinterpret_cast<FARPROC>(static_cast<SetWindowRgnProc>(&SetWindowRgn));
    return nullptr;
}

bool FreeLibrary(HMODULE module)
{
    return module == &g_kernel || module == &g_user;
}
