#pragma once
// A read-only settings reader for INI text. It never writes or creates its file; a missing or
// unreadable file reads as empty. Sections and keys are matched without regard to letter case;
// of duplicate keys the first wins, and of sections of one name only the first is read. A value
// in a matching pair of double quotes loses them. Any bytes are read without harm: LF or CR LF
// line ends, no final line end, a UTF-8 byte-order mark, lines of any length, binary garbage.
#include "platform/dos/streams.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TIniFile {
public:
    // fileName is a DOS path; the HostPath form reads a host file as it stands.
    explicit TIniFile(const std::string& fileName);
    explicit TIniFile(const HostPath& file);
    // Reads INI text held in memory.
    static TIniFile FromText(std::string_view text);

    const std::string& FileName() const { return fileName_; }

    // The value, up to 255 characters; def when the key or the section is missing.
    std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const;
    // Decimal, or hexadecimal after "$", "0x" or "0X" (a sign may come first), within 32 bits;
    // def when missing or not such a number.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // ReadInteger with the default 0 or 1; any non-zero value is true.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

private:
    TIniFile() = default;
    void parse(std::string_view text);
    const std::string* find(std::string_view section, std::string_view key) const;

    struct Entry {
        std::string section, key, value;
    };
    std::string fileName_;
    std::vector<Entry> entries_;
    std::unordered_set<std::string> sections_; // upper case
    // Upper-case "section\nkey" to the entry, so that a file of many keys reads in linear time.
    std::unordered_map<std::string, size_t> index_;
};

// The integer rule of the reader: true and the value when text is such a number.
bool ParseIniInteger(std::string_view text, int32_t& value);
