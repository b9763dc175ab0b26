#pragma once
// The program's command line: --help, --version and the one PATH that takes the place of the
// settings' source directory.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// What the command line asks of the program: an exit status when it is done already (help,
// version, a usage error), otherwise the PATH given, if any.
struct TCommandLine {
    std::optional<int> ExitStatus;
    std::optional<std::string> Path;
};
TCommandLine ParseCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// True for a DOS spelling: a drive letter and colon first, or a backslash anywhere in a path that
// does not begin with "/". Anything else is a host path, as a file manager passes it.
bool IsDosSpelling(const std::string& path);

// The PATH of the command line, kept from the main block to the main window's create step. A
// relative host path is made absolute against the working directory at the time of the call.
void SetStartArgument(const std::optional<std::string>& path);
const std::optional<std::string>& StartArgument();

// Where the main window starts. Directory is a DOS path (empty when the settings' directory stays);
// FileName is the host name of the image file PATH named, whose entry becomes the current cell;
// Icons is set when that file's extension decides the mode; Error is the text of the error box
// for a PATH that cannot be shown.
struct TStartPath {
    std::string Directory;
    std::string FileName;
    std::optional<bool> Icons;
    std::string Error;
};
TStartPath ResolveStartPath(const std::string& path);
