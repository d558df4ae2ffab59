#include "DriverSettings.h"

#include "LockWaitSetting.h"

#include "core/AsciiCase.h"

#include <initializer_list>

namespace ado::odbc {
namespace {

bool isOneOf(std::string_view key, std::initializer_list<std::string_view> names)
{
    for (std::string_view name : names)
        if (core::sameTextAscii(key, name))
            return true;
    return false;
}

// The provider's own keys, which the driver is not given.
bool isProviderKey(std::string_view key)
{
    return isOneOf(key, {"Provider", "Persist Security Info"}) || NetworkTimeouts::isTimeoutKey(key);
}

bool isWhollyBraced(std::string_view value)
{
    if (value.size() < 2 || value.front() != '{' || value.back() != '}')
        return false;
    for (std::size_t i = 1; i + 1 < value.size(); ++i)
        if (value[i] == '}' && value[++i] != '}')
            return false;
    return true;
}

// The text a braced value stands for: {a}}b} -> a}b.
std::string unbraced(std::string_view value)
{
    if (!isWhollyBraced(value))
        return std::string(value);
    std::string text;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        text.push_back(value[i]);
        if (value[i] == '}')
            ++i;
    }
    return text;
}

// ODBC reads a plain value up to the next ';', so a value holding one, a brace or
// outer blanks goes to the driver in braces.
std::string driverValue(std::string_view value)
{
    if (isWhollyBraced(value))
        return std::string(value);
    const bool plain = value.find_first_of(";{}") == std::string_view::npos
        && (value.empty() || (value.front() != ' ' && value.back() != ' '));
    if (plain)
        return std::string(value);
    std::string braced = "{";
    for (char c : value) {
        braced.push_back(c);
        if (c == '}')
            braced.push_back('}');
    }
    return braced + "}";
}

std::string firstOf(const ConnectionString& settings, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys)
        if (const auto value = settings.value(key); value && !value->empty())
            return unbraced(*value);
    return {};
}

} // namespace

std::string databaseLabel(const ConnectionString& settings)
{
    const std::string database = firstOf(settings, {"Database", "DB"});
    const std::string onDatabase = database.empty() ? std::string() : "/" + database;
    if (const std::string server = firstOf(settings, {"Server", "Servername", "Host"}); !server.empty()) {
        const std::string port = firstOf(settings, {"Port"});
        return server + (port.empty() ? std::string() : ":" + port) + onDatabase;
    }
    if (const std::string socket = firstOf(settings, {"Socket"}); !socket.empty())
        return socket + onDatabase;
    if (const std::string source = firstOf(settings, {"DSN"}); !source.empty())
        return source + onDatabase;
    if (!database.empty())
        return database;
    return firstOf(settings, {"Driver"});
}

DriverSettings driverSettings(const ConnectionString& settings)
{
    DriverSettings result;
    result.timeouts = NetworkTimeouts::from(settings);
    for (const auto& [key, value] : settings.settings()) {
        if (isProviderKey(key))
            continue;
        if (!result.driverText.empty())
            result.driverText.push_back(';');
        result.driverText += key + "=" + driverValue(value);
        if (ConnectionString::isPasswordKey(key))
            result.password = unbraced(value);
    }
    if (const std::string lockWait = LockWaitSetting::of(settings); !lockWait.empty())
        result.driverText += (result.driverText.empty() ? "" : ";") + lockWait;
    ErrorContext& context = result.context;
    context.dataSourceName = firstOf(settings, {"DSN"});
    context.driverName = firstOf(settings, {"Driver"});
    context.user = firstOf(settings, {"UID", "User", "User ID"});
    context.database = databaseLabel(settings);
    return result;
}

std::string withoutPassword(std::string message, const std::string& password)
{
    // A password of a character or two would blot out ordinary words.
    if (password.size() < 3)
        return message;
    for (std::size_t at = message.find(password); at != std::string::npos; at = message.find(password, at + 3))
        message.replace(at, password.size(), "***");
    return message;
}

} // namespace ado::odbc
