#pragma once
// Optional system entry points, looked up by module and name at run time as the program finds
// out what the system offers. This platform offers "SetWindowRgn" of "user.exe" and
// "RegQueryValueEx" of "krnl386.exe" (and their usual modules); every other name answers null.
#include <string>

using HMODULE = struct ModuleRecord*;
using FARPROC = void*;
HMODULE LoadLibrary(const std::string& module);
FARPROC GetProcAddress(HMODULE module, const std::string& name);
bool FreeLibrary(HMODULE module);
