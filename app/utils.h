#pragma once
// The main window's utility module: path and name routines, the three message boxes, the
// directory test, and where the settings file lives.
#include <string>

// dir unchanged when it is empty or ends in "\", "/" or ":"; otherwise dir followed by "\".
std::string JoinPath(const std::string& dir);
// The text before the first "."; the whole text when it has none; empty when it starts with ".".
std::string StripExtension(const std::string& name);
// Everything up to and including the last "\" or ":" (empty when there is neither).
std::string ExtractFilePath(const std::string& fileName);
// The letters A to Z in lower case, every other byte as it is.
std::string LowerCaseAscii(const std::string& s);

// Modal boxes: "Information" with one OK button, "Confirm" with Yes and No (true for Yes),
// "Error" with one OK button.
void ShowInfo(const std::string& text);
bool AskYesNo(const std::string& text);
void ShowError(const std::string& text);

// False for an empty text; otherwise whether dir can be made the current directory. The drive
// and directory that were current before are current again afterwards.
bool DirExists(const std::string& dir);

// The settings file, a host path: the one beside the running executable (its real path, symbolic
// links resolved) when that exists, otherwise the user's (UserSettingsPath). Both are only read.
std::string SettingsPath();
// The same choice for any executable path.
std::string SettingsFileFor(const std::string& executable);
// The file beside an executable: its path with the extension replaced by ".ini" (appended when
// the name has none).
std::string SettingsPathFor(const std::string& executable);
// $XDG_CONFIG_HOME/pixmorph/pixmorph.ini; ~/.config in place of an unset, empty or relative
// XDG_CONFIG_HOME.
std::string UserSettingsPath();
// Tests point the settings file elsewhere; an empty text returns to the executable's own.
void SetSettingsPathOverride(const std::string& hostPath);

// Copies the bytes of file src (the real host file a catalogue entry keeps) to the file dst (a DOS
// path), replacing a file of that name without a question. A source that cannot be opened is not
// handled here: EInOutError ("Cannot open file " and the name) reaches the caller. Any other
// failure gives false and leaves dst as it was, since the copy replaces it only once complete; a
// copy onto src itself, by whatever path, leaves the file intact and gives true.
struct HostPath;
bool CopyFile(const HostPath& src, const std::string& dst);
