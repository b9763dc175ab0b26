#pragma once
// pixmorph-convert: the convert button for many icons at once, on the shared glyph pipeline
// (glyph.h). The command's main only hands its arguments and streams to RunConvert.
#include <iosfwd>
#include <string>
#include <vector>

enum : int {
    ExitConverted = 0,  // every picture was converted or its bitmap kept
    ExitIncomplete = 1, // some picture could not be converted or its bitmap not written
    ExitUsage = 2,      // the command line was wrong; nothing was converted
};

// The glyph file name of a picture's file name: the name less its last extension, with the
// letters A to Z in lower case, then ".bmp" ("Logo.V2.ico" -> "logo.v2.bmp"), so that names
// with dots (freedesktop icon names) stay apart. Empty when nothing stands before the extension.
std::string GlyphFileName(const std::string& iconFileName);

struct ConvertStreams {
    std::ostream& Out; // the closing count
    std::ostream& Err; // reports of skipped and kept icons, usage errors, the progress line
    // Err is a terminal: show a one-line progress count there and clear it at the end.
    bool Progress = false;
};

// Runs the command on its arguments (without the program name) and returns the exit status.
int RunConvert(const std::vector<std::string>& args, const ConvertStreams& streams);
