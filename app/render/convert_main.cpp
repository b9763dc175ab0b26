// pixmorph-convert: batch conversion of icons into button glyph bitmaps (see convert.h).
#include "app/render/convert.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunConvert(args, ConvertStreams{std::cout, std::cerr, isatty(STDERR_FILENO) == 1});
}
