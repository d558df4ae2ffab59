/*
 * Parses layout text line by line into a form and its components. readLayout cuts and trims each
 * line, then hands it to a LineScanner; a header line starts a new section, and any other line
 * that is neither blank nor a comment adds a setting to the latest section. The scanner's position
 * only moves forward, and each reading step starts where the one before stopped. The first error
 * throws with its line number, so a caller gets a complete layout or none.
 */
#include "LayoutReader.h"

#include "core/AsciiCase.h"

#include <charconv>
#include <optional>

namespace ui {
namespace {

// Explicit ranges keep names to ASCII whatever the C locale is, and work whether char is signed or
// not; a byte of a multibyte UTF-8 character matches none of them.
bool isIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdentifierChar(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads one line from left to right.
class LineScanner {
public:
    LineScanner(std::string_view text, int line) : text_(text), line_(line) {}

    int line() const { return line_; }
    bool atEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end of the line matches no character the scanner looks for, so callers can
    // compare the result without checking atEnd() first.
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    void skipBlanks() { while (!atEnd() && isBlank(text_[pos_])) ++pos_; }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }

    // Leaves the position where it was when no identifier starts here, so the caller can try
    // something else or report the rest of the line.
    std::optional<std::string> identifier()
    {
        if (!isIdentifierStart(peek()))
            return std::nullopt;
        const std::size_t start = pos_;
        while (!atEnd() && isIdentifierChar(text_[pos_]))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // Identifiers joined by periods: "Font.Height".
    std::optional<std::string> dottedName()
    {
        std::optional<std::string> name = identifier();
        while (name && peek() == '.') {
            ++pos_;
            // A period must be followed by another identifier, so "Font." and "Font..Name" give no
            // name at all rather than a shortened one.
            std::optional<std::string> part = identifier();
            if (!part)
                return std::nullopt;
            *name += '.';
            *name += *part;
        }
        return name;
    }

    // The first character alone decides the kind. A minus sign or a digit commits to a number, so
    // "12ab" is reported as an invalid number and not tried as an identifier.
    LayoutValue value()
    {
        LayoutValue result;
        result.line = line_;
        if (peek() == '"') {
            result.kind = LayoutValue::String;
            result.text = quotedText();
        } else if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
            result.kind = LayoutValue::Integer;
            result.integer = integer();
        } else if (std::optional<std::string> name = identifier()) {
            result.kind = LayoutValue::Identifier;
            result.text = std::move(*name);
        } else {
            throwLayoutError(line_, atEnd() ? "missing value" : "invalid value '" + std::string(rest()) + "'");
        }
        return result;
    }

    std::string_view rest() const { return text_.substr(pos_); }

private:
    std::string quotedText()
    {
        ++pos_; // opening quote
        std::string text;
        while (!atEnd()) {
            const char c = text_[pos_++];
            if (c == '"')
                return text;
            if (c == '\\') {
                // At the end of the line peek() gives '\0', which is neither allowed escape, so a
                // lone trailing backslash is reported as unterminated text. The escaped quote is
                // consumed here and cannot end the text: "a\"b" yields a"b.
                const char escaped = peek();
                if (escaped != '"' && escaped != '\\')
                    throwLayoutError(line_, atEnd() ? "unterminated text" : "unknown escape '\\" + std::string(1, escaped) + "' in text");
                ++pos_;
                text += escaped;
            } else {
                text += c;
            }
        }
        throwLayoutError(line_, "unterminated text");
    }

    std::int64_t integer()
    {
        const std::size_t start = pos_;
        take('-');
        while (!atEnd() && text_[pos_] >= '0' && text_[pos_] <= '9')
            ++pos_;
        const std::string_view digits = text_.substr(start, pos_ - start);
        // Catches "12px" as one bad number instead of leaving "px" to be reported as something
        // after the value, and refuses a minus sign without digits.
        if (isIdentifierChar(peek()) || digits == "-")
            throwLayoutError(line_, "invalid number '" + std::string(text_.substr(start)) + "'");
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The characters are already known to be digits with an optional minus, so what fails here
        // is a number beyond 64 bits, such as 9223372036854775808.
        if (error != std::errc() || end != digits.data() + digits.size())
            throwLayoutError(line_, "number out of range");
        return number;
    }

    // Only a view, so the text of the line must outlive the scanner.
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_;
};

// Removing '\r' as well lets files with CRLF line ends read the same as those with plain line
// feeds.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (isBlank(text.front()) || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Reads all the parts before checking any. A part that is missing leaves the position unchanged,
// so one test at the end covers every malformed header: "[Form1 TForm1]" gives both names but no
// colon.
LayoutObject readSectionHeader(LineScanner& scanner)
{
    LayoutObject object;
    object.line = scanner.line();
    scanner.take('[');
    scanner.skipBlanks();
    std::optional<std::string> name = scanner.identifier();
    scanner.skipBlanks();
    const bool colon = scanner.take(':');
    scanner.skipBlanks();
    std::optional<std::string> className = scanner.identifier();
    scanner.skipBlanks();
    const bool closed = scanner.take(']');
    if (!name || !colon || !className || !closed || !scanner.atEnd())
        throwLayoutError(scanner.line(), "expected '[Name: Class]'");
    object.name = std::move(*name);
    object.className = std::move(*className);
    return object;
}

void readProperty(LineScanner& scanner, LayoutObject& object)
{
    std::optional<std::string> name = scanner.dottedName();
    scanner.skipBlanks();
    if (!name || !scanner.take('='))
        throwLayoutError(scanner.line(), "expected 'Name = value'");
    scanner.skipBlanks();
    LayoutValue value = scanner.value();
    scanner.skipBlanks();
    if (!scanner.atEnd())
        throwLayoutError(scanner.line(), "unexpected '" + std::string(scanner.rest()) + "' after the value");
    // Names are compared exactly here, unlike component names, which are compared without regard
    // to ASCII case.
    if (object.find(*name))
        throwLayoutError(scanner.line(), "'" + object.name + "' sets '" + *name + "' twice");
    object.properties.emplace_back(std::move(*name), std::move(value));
}

} // namespace

void throwLayoutError(int line, const std::string& problem)
{
    throw ELayoutError("Layout line " + std::to_string(line) + ": " + problem);
}

// The result points into `properties`, so it is valid only until that vector changes or the object
// goes away.
const LayoutValue* LayoutObject::find(std::string_view property) const
{
    for (const auto& [name, value] : properties)
        if (name == property)
            return &value;
    return nullptr;
}

Layout readLayout(std::string_view text)
{
    std::vector<LayoutObject> sections;
    int lineNumber = 0;
    // The second condition lets an empty text through once as a blank line. A line feed at the
    // very end starts no further line.
    while (!text.empty() || lineNumber == 0) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;

        // Only a whole line can be a comment; in "Left = 5 # x" the "# x" is reported as
        // unexpected text after the value.
        if (line.empty() || line.front() == '#')
            continue;
        LineScanner scanner(line, lineNumber);
        if (line.front() == '[') {
            LayoutObject section = readSectionHeader(scanner);
            for (const LayoutObject& earlier : sections)
                if (core::sameTextAscii(earlier.name, section.name))
                    throwLayoutError(lineNumber, "duplicate component name '" + section.name + "'");
            sections.push_back(std::move(section));
        } else {
            if (sections.empty())
                throwLayoutError(lineNumber, "setting outside of a section");
            readProperty(scanner, sections.back());
        }
    }
    if (sections.empty())
        throw ELayoutError("Layout is empty: it describes no form");

    Layout layout;
    layout.form = std::move(sections.front());
    // The check above guarantees a first section, so begin() + 1 is valid; with only a form it
    // equals end() and the component list stays empty.
    layout.components.assign(std::make_move_iterator(sections.begin() + 1), std::make_move_iterator(sections.end()));
    return layout;
}

} // namespace ui
