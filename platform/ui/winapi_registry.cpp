/*
 * Answers a single registry value, StatusFont, from Qt's tooltip font. RegOpenKey allocates a key
 * for the one path it knows, RegQueryValueEx builds the font record afresh on each successful
 * lookup, and RegCloseKey frees the key.
 */
#include "platform/ui/winapi_registry.h"

#include <QFont>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "platform/graphics/font.h"
#include "platform/ui/classes.h"

struct RegKeyRecord {
    std::string path;
};

long RegOpenKey(HKEY root, const std::string& subKey, HKEY* result)
{
    if (!result)
        return ERROR_FILE_NOT_FOUND;
    *result = nullptr;
    if (root != HKEY_CURRENT_USER || !SameText(subKey, "Control Panel\\Desktop\\WindowMetrics"))
        return ERROR_FILE_NOT_FOUND;
    *result = new RegKeyRecord{subKey};
    return ERROR_SUCCESS;
}

long RegCloseKey(HKEY key)
{
    // HKEY_CURRENT_USER is a marker number cast to a pointer, not an allocated record, so it must
    // not reach the delete.
    if (!key || key == HKEY_CURRENT_USER)
        return ERROR_FILE_NOT_FOUND;
    delete key;
    return ERROR_SUCCESS;
}

namespace {
// The desktop's tooltip font as the 50-byte logical-font record the registry keeps, the height
// in points (negative), as the hint look reads it.
std::vector<uint8_t> StatusFontRecord()
{
    QFont f = QToolTip::font();
    // pointSize() is -1 for a font sized in pixels; 12 pixels then give 12 * 72 / 96 = 9 points.
    int points = f.pointSize() > 0 ? f.pointSize()
                                   : std::max(1, static_cast<int>(std::lround(f.pixelSize() * 72.0 / 96)));
    std::vector<uint8_t> rec(TLogFont::RecordSize, 0);
    // Stores the low byte first, negatives in two's complement: -9 becomes F7 FF.
    auto put16 = [&](size_t at, int v) {
        rec[at] = static_cast<uint8_t>(v & 0xFF);
        rec[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    };
    put16(0, -points);
    put16(8, f.bold() ? 700 : 400);
    rec[10] = f.italic() ? 1 : 0;
    rec[11] = f.underline() ? 1 : 0;
    rec[12] = f.strikeOut() ? 1 : 0;
    rec[13] = 0; // ANSI
    std::string face = f.family().toStdString();
    // The name is cut at 31 bytes, so the zero fill leaves a terminator behind it.
    std::memcpy(rec.data() + 18, face.data(), std::min<size_t>(face.size(), 31));
    return rec;
}
} // namespace

long RegQueryValueEx(HKEY key, const std::string& name, uint32_t*, uint32_t* type, uint8_t* data,
                     uint32_t* size)
{
    if (!key || key == HKEY_CURRENT_USER || !SameText(name, "StatusFont"))
        return ERROR_FILE_NOT_FOUND;
    std::vector<uint8_t> rec = StatusFontRecord();
    if (type)
        *type = 3; // REG_BINARY
    if (!size)
        return data ? ERROR_MORE_DATA : ERROR_SUCCESS;
    // A caller offering 20 bytes gets ERROR_MORE_DATA, the full length in *size and its buffer
    // untouched. Null data asks for the length alone.
    uint32_t available = *size;
    *size = static_cast<uint32_t>(rec.size());
    if (!data)
        return ERROR_SUCCESS;
    if (available < rec.size())
        return ERROR_MORE_DATA;
    std::memcpy(data, rec.data(), rec.size());
    return ERROR_SUCCESS;
}
