/*
 * Reads "key=value;key=value" text into an ordered list of settings, looks them up by name without
 * regard to letter case, and writes them back as text. A second list, parallel to the first, marks
 * the settings that must not appear in messages: a password that is not empty and everything after
 * it. Both lists must change together. Since values may be secret, buffers are reserved ahead and
 * old contents are wiped before they are replaced or freed.
 */
#include "ConnectionString.h"

#include "OleException.h"

#include "SealedText.h"

#include "core/AsciiCase.h"
#include "core/Quoted.h"

#include <algorithm>

namespace ado {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void invalidAttribute()
{
    throw EOleException(ErrorKind::Setting, "Invalid connection string attribute");
}

// The length of the braced value at the start of `text`, "{...}" with "}}" inside
// for '}'; 0 when `text` does not hold a whole one.
std::size_t bracedLength(std::string_view text)
{
    if (text.empty() || text.front() != '{')
        return 0;
    // In "{a}}b}" the pair at 2 and 3 is skipped as one escaped brace, and the brace at 5 ends the
    // value, giving 6.
    for (std::size_t pos = 1; pos < text.size(); ++pos) {
        if (text[pos] != '}')
            continue;
        if (pos + 1 < text.size() && text[pos + 1] == '}') {
            ++pos;
            continue;
        }
        return pos + 1;
    }
    return 0;
}

void skipBlanks(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
}

// After a quoted or braced value only blanks may stand before the ';'.
void requireSegmentEnd(std::string_view text, std::size_t& pos)
{
    skipBlanks(text, pos);
    if (pos < text.size() && text[pos] != ';')
        invalidAttribute();
}

// Reads a value starting at `pos` (just after '=') up to the ';' that ends its
// segment or the end of the text; leaves `pos` on that ';' or at the end.
std::string readValue(std::string_view text, std::size_t& pos)
{
    skipBlanks(text, pos);
    if (pos < text.size() && text[pos] == '{') {
        const std::size_t length = bracedLength(text.substr(pos));
        if (length == 0)
            invalidAttribute(); // no closing brace
        // The braces stay in the value, and unbraced() takes them off for a caller that wants the
        // bare text.
        std::string value(text.substr(pos, length));
        pos += length;
        requireSegmentEnd(text, pos);
        return value;
    }
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
        const char quote = text[pos++];
        std::string value;
        value.reserve(text.size() - pos); // grown in place: no freed copy of a password left behind
        for (;;) {
            if (pos >= text.size())
                invalidAttribute(); // no closing quote
            // A doubled quote stands for one, so "a""b" reads as a"b; a single one ends the value.
            if (text[pos] == quote) {
                if (pos + 1 < text.size() && text[pos + 1] == quote) {
                    value.push_back(quote);
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            value.push_back(text[pos++]);
        }
        requireSegmentEnd(text, pos); // nothing after the closing quote
        return value;
    }
    // A quote or '=' further inside a plain value is ordinary text; the value ends at ';' alone.
    const std::size_t end = std::min(text.find(';', pos), text.size());
    std::string value(trim(text.substr(pos, end - pos)));
    pos = end;
    return value;
}

// Plain values are trimmed and end at ';', so a value with either needs quotes; a
// whole braced value reads back as it stands, and one that only starts with a brace
// needs them too.
bool needsQuotes(std::string_view value)
{
    if (value.empty())
        return false;
    // A value such as "{a}b" would be refused by readValue if written bare, since text follows the
    // closing brace.
    if (value.front() == '{')
        return bracedLength(value) != value.size();
    return value.find(';') != std::string_view::npos || value.front() == '"' || value.front() == '\''
        || isBlank(value.front()) || isBlank(value.back());
}

} // namespace

ConnectionString::~ConnectionString() { wipeAll(); }

ConnectionString& ConnectionString::operator=(const ConnectionString& other)
{
    if (this != &other) {
        // Wiped first, because the assignment may free or reuse the old strings' memory.
        wipeAll();
        settings_ = other.settings_;
        hidden_ = other.hidden_;
    }
    return *this;
}

ConnectionString& ConnectionString::operator=(ConnectionString&& other) noexcept
{
    if (this != &other) {
        wipeAll();
        settings_ = std::move(other.settings_);
        hidden_ = std::move(other.hidden_);
        // Leaves the source with two empty lists, still of equal length.
        other.settings_.clear();
        other.hidden_.clear();
    }
    return *this;
}

void ConnectionString::wipeAll()
{
    for (auto& [key, value] : settings_) {
        wipe(key);
        wipe(value);
    }
}

ConnectionString ConnectionString::parse(std::string_view text)
{
    ConnectionString result;
    // Settings never move once read, so that no freed copy of a password stays behind.
    result.settings_.reserve(std::size_t(std::count(text.begin(), text.end(), ';')) + 1);
    bool afterPassword = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t separator = text.find_first_of("=;", pos);
        // No '=' before the next ';' or the end: a blank segment, as in "A=1;;B=2", is skipped,
        // and one with text in it throws.
        if (separator == std::string_view::npos || text[separator] == ';') {
            const std::size_t end = std::min(separator, text.size());
            if (!trim(text.substr(pos, end - pos)).empty())
                invalidAttribute();
            pos = end + 1; // an empty segment
            continue;
        }
        const std::string_view key = trim(text.substr(pos, separator - pos));
        if (key.empty())
            invalidAttribute();
        pos = separator + 1;
        std::string value = readValue(text, pos);
        // Once set, this stays set for the rest of the text. In "Password=ab;cd=ef" the second
        // setting may be the tail of a password with an unquoted ';', so it is hidden too. An
        // empty password hides nothing.
        afterPassword = afterPassword || (isPasswordKey(key) && !value.empty());
        result.set(std::string(key), std::move(value), afterPassword);
        wipe(value); // what a short value's move left in place
        // At the end of the text this steps one past it, which ends the loop as well.
        ++pos; // past the ';'
    }
    return result;
}

std::optional<std::string> ConnectionString::value(std::string_view key) const
{
    const std::string_view wanted = trim(key);
    // set() keeps one entry per name, so the first match is the only one for parsed text.
    for (const auto& [name, value] : settings_)
        if (core::sameTextAscii(name, wanted))
            return value;
    return std::nullopt;
}

ConnectionString ConnectionString::without(std::string_view key) const
{
    ConnectionString result;
    result.settings_.reserve(settings_.size());
    const std::string_view unwanted = trim(key);
    for (std::size_t i = 0; i < settings_.size(); ++i)
        if (!core::sameTextAscii(settings_[i].first, unwanted)) {
            result.settings_.push_back(settings_[i]);
            // The mark goes along with its setting, so one that followed a password stays hidden
            // even when the password itself is removed.
            result.hidden_.push_back(hidden_[i]);
        }
    return result;
}

ConnectionString ConnectionString::withoutPassword() const
{
    ConnectionString result;
    result.settings_.reserve(settings_.size());
    for (std::size_t i = 0; i < settings_.size(); ++i)
        if (!hidden_[i] && !isPasswordKey(settings_[i].first)) {
            result.settings_.push_back(settings_[i]);
            result.hidden_.push_back(false);
        }
    return result;
}

bool ConnectionString::isHidden(std::string_view key) const
{
    const std::string_view wanted = trim(key);
    for (std::size_t i = 0; i < settings_.size(); ++i)
        if (core::sameTextAscii(settings_[i].first, wanted))
            return hidden_[i];
    return false;
}

std::string ConnectionString::messageAbout(std::string_view key, std::string message) const
{
    if (isHidden(key)) {
        // The message was passed by value and may quote the hidden setting, so this copy is wiped
        // before the fixed text is returned.
        wipe(message);
        return kHiddenSettingMessage;
    }
    return message;
}

bool ConnectionString::isWhollyBraced(std::string_view value)
{
    // The size test keeps out the empty value, whose braced length of 0 would equal its size.
    return value.size() >= 2 && bracedLength(value) == value.size();
}

std::string ConnectionString::unbraced(std::string_view value)
{
    if (!isWhollyBraced(value))
        return std::string(value);
    std::string text;
    text.reserve(value.size());
    // Runs between the outer braces and skips the second of each inner pair: "{a}}b}" gives "a}b".
    // A value not wholly braced comes back unchanged.
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        text.push_back(value[i]);
        if (value[i] == '}')
            ++i;
    }
    return text;
}

bool ConnectionString::isPasswordKey(std::string_view key)
{
    const std::string_view name = trim(key);
    return core::sameTextAscii(name, "Password") || core::sameTextAscii(name, "PWD");
}

// The result parses back to the same settings, but blanks around keys and plain values, empty
// segments and repeated keys of the original text are gone.
std::string ConnectionString::text() const
{
    std::string text;
    for (const auto& [key, value] : settings_) {
        if (!text.empty())
            text.push_back(';');
        text += key;
        text.push_back('=');
        if (!needsQuotes(value)) {
            text += value;
            continue;
        }
        text += core::doubleQuoted(value);
    }
    return text;
}

// For a repeated key the last value and its mark win, while the entry keeps its first place and
// spelling: "A=1;B=2;a=3" becomes A=3, B=2.
void ConnectionString::set(std::string key, std::string value, bool hidden)
{
    for (std::size_t i = 0; i < settings_.size(); ++i)
        if (core::sameTextAscii(settings_[i].first, key)) {
            wipe(settings_[i].second);
            settings_[i].second = std::move(value);
            hidden_[i] = hidden;
            wipe(key);
            return;
        }
    settings_.emplace_back(std::move(key), std::move(value));
    hidden_.push_back(hidden);
}

} // namespace ado
