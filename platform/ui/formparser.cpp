// The parser of window definitions: the text form of a component tree, read into TFormObject
// values that the form reader then builds components from.
#include "platform/ui/formreader.h"

#include <cctype>
#include <string>
#include <utility>

namespace {
constexpr int MaxDepth = 64;
constexpr size_t MaxItems = 1 << 20;

class Parser {
public:
    Parser(const std::string& text, const std::string& file) : s_(text), file_(file) {}

    TFormObject Object(int depth)
    {
        Skip();
        if (!Keyword("object") && !Keyword("inherited"))
            Fail("'object' expected");
        if (depth > MaxDepth)
            Fail("Objects nested too deeply");
        TFormObject obj;
        obj.line = line_;
        std::string first = Identifier("Component name expected");
        Skip();
        if (Peek() == ':') {
            ++pos_;
            obj.name = first;
            obj.className = Identifier("Class name expected");
        } else {
            obj.className = first;
        }
        for (;;) {
            Skip();
            if (AtEnd())
                Fail("'end' expected");
            size_t save = pos_;
            int saveLine = line_;
            if (Keyword("end"))
                return obj;
            if (Keyword("object") || Keyword("inherited")) {
                pos_ = save;
                line_ = saveLine;
                obj.children.push_back(Object(depth + 1));
                continue;
            }
            TFormProperty p;
            p.line = line_;
            p.name = DottedName();
            Skip();
            if (Peek() != '=')
                Fail("'=' expected after " + p.name);
            ++pos_;
            p.value = Value(depth);
            obj.properties.push_back(std::move(p));
            if (obj.properties.size() > MaxItems)
                Fail("Too many properties");
        }
    }

    void ExpectEndOfText()
    {
        Skip();
        if (!AtEnd())
            Fail("Text after the last 'end'");
    }

    [[noreturn]] void Fail(const std::string& what) const { throw EReadError(file_, line_, what); }

private:
    bool AtEnd() const { return pos_ >= s_.size(); }
    char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }
    static bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    void Skip()
    {
        while (!AtEnd()) {
            char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
                while (!AtEnd() && s_[pos_] != '\n')
                    ++pos_;
            } else if (c == '{') {
                int startLine = line_;
                while (!AtEnd() && s_[pos_] != '}') {
                    if (s_[pos_] == '\n')
                        ++line_;
                    ++pos_;
                }
                if (AtEnd()) {
                    line_ = startLine;
                    Fail("Comment not closed");
                }
                ++pos_;
            } else {
                break;
            }
        }
    }

    bool Keyword(const char* word)
    {
        size_t n = std::char_traits<char>::length(word);
        if (pos_ + n > s_.size())
            return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(s_[pos_ + i])) != word[i])
                return false;
        if (pos_ + n < s_.size() && IdentChar(s_[pos_ + n]))
            return false;
        pos_ += n;
        return true;
    }

    std::string Identifier(const std::string& expected)
    {
        Skip();
        if (!IdentStart(Peek()))
            Fail(expected);
        size_t start = pos_;
        while (!AtEnd() && IdentChar(s_[pos_]))
            ++pos_;
        return s_.substr(start, pos_ - start);
    }

    std::string DottedName()
    {
        std::string name = Identifier("Property name expected");
        while (Peek() == '.') {
            ++pos_;
            name += '.';
            name += Identifier("Property name expected after '.'");
        }
        return name;
    }

    int64_t Number()
    {
        bool negative = false;
        if (Peek() == '-' || Peek() == '+') {
            negative = Peek() == '-';
            ++pos_;
        }
        int base = 10;
        if (Peek() == '$') {
            base = 16;
            ++pos_;
        } else if (Peek() == '0' && pos_ + 1 < s_.size() && (s_[pos_ + 1] == 'x' || s_[pos_ + 1] == 'X')) {
            base = 16;
            pos_ += 2;
        }
        size_t start = pos_;
        uint64_t v = 0;
        while (!AtEnd()) {
            char c = s_[pos_];
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0)
                break;
            v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            if (v > 0xFFFFFFFFull)
                Fail("Number too large");
            ++pos_;
        }
        if (pos_ == start)
            Fail("Number expected");
        if (!AtEnd() && (IdentChar(s_[pos_]) || s_[pos_] == '.'))
            Fail("Invalid number");
        // Hexadecimal values name bit patterns: $80000005 is the 32-bit value it shows.
        int64_t r = base == 16 && v > 0x7FFFFFFF
                        ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v)))
                        : static_cast<int64_t>(v);
        return negative ? -r : r;
    }

    // 'text''s'#13#10'more'
    std::string StringLiteral()
    {
        std::string out;
        bool any = false;
        for (;;) {
            if (Peek() == '\'') {
                any = true;
                ++pos_;
                for (;;) {
                    if (AtEnd() || s_[pos_] == '\n')
                        Fail("String not closed");
                    char c = s_[pos_++];
                    if (c == '\'') {
                        if (Peek() == '\'') {
                            out += '\'';
                            ++pos_;
                            continue;
                        }
                        break;
                    }
                    out += c;
                }
            } else if (Peek() == '#') {
                any = true;
                ++pos_;
                size_t start = pos_;
                unsigned code = 0;
                bool hex = Peek() == '$';
                if (hex)
                    ++pos_, ++start;
                while (!AtEnd() && (hex ? std::isxdigit(static_cast<unsigned char>(s_[pos_])) != 0
                                        : std::isdigit(static_cast<unsigned char>(s_[pos_])) != 0)) {
                    code = code * (hex ? 16 : 10) +
                           static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(s_[pos_]))
                                                     ? s_[pos_] - '0'
                                                     : std::tolower(static_cast<unsigned char>(s_[pos_])) -
                                                           'a' + 10);
                    if (code > 255)
                        Fail("Character code out of range");
                    ++pos_;
                }
                if (pos_ == start)
                    Fail("Character code expected after '#'");
                out += static_cast<char>(code);
            } else {
                break;
            }
        }
        if (!any)
            Fail("String expected");
        return out;
    }

    TFormValue Value(int depth)
    {
        if (depth > MaxDepth)
            Fail("Values nested too deeply");
        Skip();
        TFormValue v;
        v.line = line_;
        char c = Peek();
        if (c == '\'' || c == '#') {
            v.kind = TFormValue::vString;
            v.text = StringLiteral();
            // A long string may continue on the next line after a '+'.
            for (;;) {
                Skip();
                if (Peek() != '+')
                    break;
                ++pos_;
                Skip();
                v.text += StringLiteral();
            }
        } else if (c == '-' || c == '+' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) {
            v.kind = TFormValue::vInteger;
            v.integer = Number();
        } else if (IdentStart(c)) {
            v.kind = TFormValue::vIdent;
            v.text = DottedName();
        } else if (c == '[') {
            v.kind = TFormValue::vSet;
            ++pos_;
            Skip();
            if (Peek() != ']') {
                for (;;) {
                    v.items.push_back(Identifier("Set element expected"));
                    if (v.items.size() > MaxItems)
                        Fail("Set too large");
                    Skip();
                    if (Peek() == ',') {
                        ++pos_;
                        continue;
                    }
                    break;
                }
            }
            Skip();
            if (Peek() != ']')
                Fail("']' expected");
            ++pos_;
        } else if (c == '(') {
            v.kind = TFormValue::vList;
            ++pos_;
            for (;;) {
                Skip();
                if (AtEnd())
                    Fail("')' expected");
                if (Peek() == ')') {
                    ++pos_;
                    break;
                }
                v.list.push_back(Value(depth + 1));
                if (v.list.size() > MaxItems)
                    Fail("List too long");
            }
        } else if (c == '{') {
            Fail("Binary data is not supported; name a picture resource instead");
        } else if (AtEnd()) {
            Fail("Value expected");
        } else {
            Fail(std::string("Unexpected character '") + c + "'");
        }
        return v;
    }

    const std::string& s_;
    std::string file_;
    size_t pos_ = 0;
    int line_ = 1;
};
} // namespace

TFormObject ParseFormText(const std::string& text, const std::string& file)
{
    Parser p(text, file);
    TFormObject obj = p.Object(0);
    p.ExpectEndOfText();
    return obj;
}
