// Feeds arbitrary text to the window definition parser: it must answer with a tree or an
// EReadError, never crash, read out of bounds or run away.
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/ui/formreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        TFormObject obj = ParseFormText(text, "fuzz.frm");
        (void)obj;
    } catch (const EReadError&) {
    }
    return 0;
}
