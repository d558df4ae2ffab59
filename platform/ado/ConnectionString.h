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
//
// A ';' in an unquoted password ends it early, so whatever follows a password may be
// the rest of it: from the first password that is not empty on, no key or value of the
// string is shown (see isHidden), in any message or shown string.
class ConnectionString {
public:
    // The message for a setting that cannot be used and may not be named.
    static constexpr const char* kHiddenSettingMessage
        = "The connection string has a setting after the password that cannot be used; it is not shown, since it "
          "may be part of the password (a password that holds ';' goes in quotes).";

    ConnectionString() = default;
    // Its texts are wiped when it goes, as they may hold a password.
    ~ConnectionString();
    ConnectionString(const ConnectionString&) = default;
    ConnectionString& operator=(const ConnectionString&);
    ConnectionString(ConnectionString&&) noexcept = default;
    ConnectionString& operator=(ConnectionString&&) noexcept;

    // Throws EOleException("Invalid connection string attribute") on a malformed segment.
    static ConnectionString parse(std::string_view text);

    std::optional<std::string> value(std::string_view key) const;
    // In order of first appearance, each key once, as first spelled.
    const std::vector<std::pair<std::string, std::string>>& settings() const { return settings_; }

    // The same settings without `key`.
    ConnectionString without(std::string_view key) const;
    // The same settings without a password, under any of the keys the providers
    // take one by ("Password", and ODBC's "PWD"), and without every setting given
    // after it: fit to be shown.
    ConnectionString withoutPassword() const;
    // True when `key` names a password.
    static bool isPasswordKey(std::string_view key);
    // True when `key`'s value is a password that is not empty, or was given after one:
    // messages may show neither the key nor its value.
    bool isHidden(std::string_view key) const;
    // `message` about the setting `key`, or kHiddenSettingMessage when the key is hidden.
    std::string messageAbout(std::string_view key, std::string message) const;
    // The text a value in ODBC's braces stands for, {a}}b} -> a}b; any other value as it is.
    static std::string unbraced(std::string_view value);
    static bool isWhollyBraced(std::string_view value);
    // The settings as a connection string again, values quoted where they need it;
    // parse(text()) gives the same settings.
    std::string text() const;

private:
    void set(std::string key, std::string value, bool hidden);
    void wipeAll();

    std::vector<std::pair<std::string, std::string>> settings_;
    std::vector<bool> hidden_; // for each setting

};

} // namespace ado
