#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ado {

// The settings of a connection string: "Key=Value" segments separated by ';'.
// Keys and values are trimmed; a value may be quoted with "..." or '...' (a
// doubled quote inside stands for one), so that it can hold ';' or '='. A value
// in ODBC's braces, {...} (a doubled '}' inside stands for one), may hold them
// too and is kept as written, braces and all, since the driver reads them. Empty
// segments are ignored; a segment without '=' is an error. Keys compare without
// regard to letter case, and a later duplicate key replaces the earlier value.
class ConnectionString {
public:
    // Throws EOleException("Invalid connection string attribute") on a malformed segment.
    static ConnectionString parse(std::string_view text);

    std::optional<std::string> value(std::string_view key) const;
    // In order of first appearance, each key once, as first spelled.
    const std::vector<std::pair<std::string, std::string>>& settings() const { return settings_; }

    // The same settings without `key`.
    ConnectionString without(std::string_view key) const;
    // The same settings without a password, under any of the keys the providers
    // take one by ("Password", and ODBC's "PWD"): fit to be shown.
    ConnectionString withoutPassword() const;
    // True when `key` names a password.
    static bool isPasswordKey(std::string_view key);
    // The settings as a connection string again, values quoted where they need it;
    // parse(text()) gives the same settings.
    std::string text() const;

private:
    void set(std::string key, std::string value);

    std::vector<std::pair<std::string, std::string>> settings_;
};

} // namespace ado
