// pixmorph-convert: batch conversion of icons into button glyph bitmaps (see convert.h).
#include "app/render/convert.h"
#include "platform/graphics/messages.h"

#include <algorithm>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    // Standard error is for the reports; a decoder's warnings there would read as one.
    SilenceLibraryMessages();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto end = std::find(args.begin(), args.end(), "--");
    if (std::find(args.begin(), end, "--version") != end) {
        std::cout << "pixmorph-convert " << PIXMORPH_VERSION << "\n";
        return 0;
    }
    return RunConvert(args, ConvertStreams{std::cout, std::cerr, isatty(STDERR_FILENO) == 1});
}
