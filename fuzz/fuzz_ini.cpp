// Any bytes read as settings without harm; what is read back keeps the reader's rules: text
// values at most 255 characters, integers only from texts that parse as integers, booleans
// consistent with integers.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos/inifiles.h"
#include "platform/dos/shortstr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TIniFile ini = TIniFile::FromText(text);

    // Ask for the program's own keys and for names taken from the input itself.
    const size_t cut = std::min<size_t>(size / 2, 40);
    const std::string fromInput(text.substr(0, cut));
    const std::string sections[] = {"General", "general", fromInput};
    const std::string keys[] = {"SrcDirectory", "Left", "Icons", fromInput,
                                std::string(text.substr(cut, 40))};
    for (const std::string& section : sections) {
        for (const std::string& key : keys) {
            const std::string value = ini.ReadString(section, key, "\x01");
            if (TextLength(value) > kMaxTextLength)
                std::abort();
            const int32_t a = ini.ReadInteger(section, key, 50);
            const int32_t b = ini.ReadInteger(section, key, -50);
            int32_t parsed = 0;
            const bool valid = ini.ValueExists(section, key) && ParseIniInteger(value, parsed);
            if (valid ? (a != parsed || b != parsed) : (a != 50 || b != -50))
                std::abort();
            if (ini.ReadBool(section, key, true) != (valid ? parsed != 0 : true))
                std::abort();
            if (ini.ValueExists(section, key) && !ini.SectionExists(section))
                std::abort();
        }
    }
    return 0;
}
