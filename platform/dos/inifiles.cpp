/*
 * Reads INI text into memory once and answers every later query from there. The constructors fetch
 * the bytes and hand them to parse, which appends each accepted key to entries_, records its
 * position in index_ and notes section names in sections_. The Read methods and ValueExists go
 * through find, and numbers then pass through ParseIniInteger. Failures to translate or read the
 * file are not reported: the object is simply empty and queries give their defaults.
 */
#include "platform/dos/inifiles.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/dospath_internal.h"
#include "platform/dos/shortstr.h"

#include <algorithm>

namespace {

// A settings file larger than this is not a settings file; the rest is not read.
constexpr size_t kMaxIniBytes = 4 * 1024 * 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    // The carriage return of a CR LF line end is dropped here, since parse splits at the line feed
    // alone.
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string upperCase(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        c = dosfs_detail::asciiUpper(c);
    return u;
}

// Lines are split at "\n", so no section or key holds one.
std::string indexKey(std::string_view section, std::string_view key)
{
    return upperCase(section) + '\n' + upperCase(key);
}

std::vector<uint8_t> readSettings(const HostPath& file)
{
    try {
        TFileStream in(file, fmOpenRead | fmShareDenyWrite);
        std::vector<uint8_t> bytes;
        uint8_t chunk[16 * 1024];
        while (bytes.size() < kMaxIniBytes) {
            // The request shrinks near the limit, so the total never exceeds kMaxIniBytes.
            const int64_t n =
                in.Read(chunk, static_cast<int64_t>(std::min(sizeof chunk, kMaxIniBytes - bytes.size())));
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        return bytes;
    } catch (const Exception&) {
        // Bytes read before the failure are dropped too: a file is never taken in half because of
        // an error.
        return {};
    }
}

} // namespace

TIniFile::TIniFile(const std::string& fileName) : fileName_(fileName)
{
    std::string host;
    try {
        host = DosToHost(fileName);
    } catch (const Exception&) {
        // A name that cannot be translated leaves the object empty, though FileName still returns
        // it.
        return;
    }
    const std::vector<uint8_t> bytes = readSettings(HostPath{host});
    parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TIniFile::TIniFile(const HostPath& file) : fileName_(file.path)
{
    const std::vector<uint8_t> bytes = readSettings(file);
    parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The entries are copies, so the text need not outlive the call; FileName is empty for such an
// object.
TIniFile TIniFile::FromText(std::string_view text)
{
    TIniFile ini;
    ini.parse(text);
    return ini;
}

void TIniFile::parse(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::string section;
    // Keys are read in the first section of each name only: the classic profile reader stops at
    // the first section it finds of a name, so a second one is never read.
    bool inSection = false;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = trim(text.substr(0, eol));
        // A last line without a line feed consumes all the remaining text, which ends the loop.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            // For "[Icons]" close is 6, so 5 characters from position 1 are taken. Without a "]"
            // the rest of the line is the name.
            const size_t close = line.find(']');
            section =
                std::string(trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)));
            // insert reports false for a name already seen, which switches off the keys of a
            // repeated section. Keys before the first header are skipped as well, as inSection
            // starts false.
            inSection = sections_.insert(upperCase(section)).second;
            continue;
        }
        // The first "=" divides the line: "a=b=c" has the key "a" and the value "b=c".
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos)
            continue;
        const std::string_view key = trim(line.substr(0, eq));
        // The index stored is the place the entry is about to take in entries_. A duplicate key
        // fails to go in and is skipped before the push_back, which keeps the two containers in
        // step.
        if (key.empty() || !index_.emplace(indexKey(section, key), entries_.size()).second)
            continue;
        std::string_view value = trim(line.substr(eq + 1));
        // A value in a matching pair of quotes, double or single, loses them; the blanks inside
        // stay.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        entries_.push_back({section, std::string(key), std::string(value)});
    }
}

// The pointer leads into entries_ and is null only for a missing key. A key with an empty value is
// found, so ReadString returns the empty text and not def.
const std::string* TIniFile::find(std::string_view section, std::string_view key) const
{
    const auto it = index_.find(indexKey(section, key));
    return it == index_.end() ? nullptr : &entries_[it->second].value;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, const std::string& def) const
{
    const std::string* value = find(section, key);
    return value ? CutText(*value, kMaxTextLength) : def;
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const
{
    const std::string* text = find(section, key);
    int32_t value = 0;
    // The number is read from the text as ReadString gives it, cut to 255 characters.
    if (!text || !ParseIniInteger(CutText(*text, kMaxTextLength), value))
        return def;
    return value;
}

// Words are not numbers, so a value such as "yes" or "true" gives def.
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(std::string_view section) const
{
    return sections_.count(upperCase(section)) != 0;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    return find(section, key) != nullptr;
}

// Sign, base prefix and digits are taken in that order, so "-$10" is -16. A bare sign or prefix,
// or any other character among the digits, is refused, and value is then left untouched.
bool ParseIniInteger(std::string_view text, int32_t& value)
{
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    // Decimal must fit a signed 32-bit value; hexadecimal may use all 32 bits ($FFFFFFFF is -1).
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t magnitude = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Checked after each digit, so magnitude stays far below the 64-bit range however long the
        // text is.
        if (magnitude > limit)
            return false;
    }
    // Negation is done in unsigned arithmetic, which also covers -2147483648, whose magnitude has
    // no positive int32_t. For -5 the low 32 bits are 0xFFFFFFFB.
    const auto bits = static_cast<uint32_t>(negative ? (~magnitude + 1) : magnitude);
    value = static_cast<int32_t>(bits);
    return true;
}
