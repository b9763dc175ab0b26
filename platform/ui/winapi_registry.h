#pragma once
// The registry, as far as the program reads it: the hint look under
// "Control Panel\Desktop\WindowMetrics" of the current user, value "StatusFont", a 50-byte
// logical-font record made from the desktop's tooltip font.
#include <cstdint>
#include <string>

using HKEY = struct RegKeyRecord*;
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<intptr_t>(0x80000001));
enum : long { ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_MORE_DATA = 234 };
long RegOpenKey(HKEY root, const std::string& subKey, HKEY* result);
long RegCloseKey(HKEY key);
// Copies the value into data (at most *size bytes) and sets *size to its length; type may be null.
long RegQueryValueEx(HKEY key, const std::string& name, uint32_t* reserved, uint32_t* type, uint8_t* data,
                     uint32_t* size);
using RegQueryValueExProc = long (*)(HKEY, const std::string&, uint32_t*, uint32_t*, uint8_t*, uint32_t*);
