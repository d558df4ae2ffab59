/*
 * Splits a parsed connection string into the text the driver receives and the facts the provider
 * keeps for itself: timeouts, hidden texts and the names used in messages. driverSettings writes
 * the driver's text in the clear once, seals it and wipes the plain copy. The hidden texts are
 * collected before the error context is filled, because each name in the context passes through
 * them.
 */
#include "DriverSettings.h"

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

using ado::ConnectionString;

// ODBC reads a plain value up to the next ';', so a value holding one, a brace or
// outer blanks goes to the driver in braces. Written straight into `text`, whose
// room is made beforehand, so that no copy of a password is left behind.
void appendDriverValue(std::string& text, std::string_view value)
{
    // An empty value counts as plain; the test for it comes first because front() and back() need
    // a character. The value a;b}c is not plain and is written as {a;b}}c}.
    const bool plain = value.find_first_of(";{}") == std::string_view::npos
        && (value.empty() || (value.front() != ' ' && value.back() != ' '));
    if (plain || ConnectionString::isWhollyBraced(value)) {
        text += value;
        return;
    }
    text.push_back('{');
    for (char c : value) {
        text.push_back(c);
        if (c == '}')
            text.push_back('}');
    }
    text.push_back('}');
}

std::string unbraced(std::string_view value) { return ConnectionString::unbraced(value); }

// Keys are tried in the order given, and one set to nothing counts as absent: with an empty
// Database, a DB setting still supplies the name.
std::string firstOf(const ConnectionString& settings, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys)
        if (const auto value = settings.value(key); value && !value->empty())
            return unbraced(*value);
    return {};
}

} // namespace

// Server=db1, Port=3307 and Database=shop give "db1:3307/shop". The port counts only beside a
// server, and the driver's name serves only when nothing else identifies the database.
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
    std::size_t room = 0;
    // An upper bound, since growing the string later would leave an unwiped buffer behind. For PWD
    // with the value a}b it counts 3 + 6 + 4 = 13, while ;PWD={a}}b} takes 11.
    for (const auto& [key, value] : settings.settings())
        room += key.size() + 2 * value.size() + 4; // '=', ';' and braces, every '}' doubled
    std::string text;
    text.reserve(room);
    for (const auto& [key, value] : settings.settings()) {
        if (isProviderKey(key))
            continue;
        if (!text.empty())
            text.push_back(';');
        text += key;
        text.push_back('=');
        appendDriverValue(text, value);
    }
    result.driverText = SealedText(text);
    wipe(text);
    result.hidden = HiddenTexts(settings);
    ErrorContext& context = result.context;
    const HiddenTexts& hidden = result.hidden;
    context.dataSourceName = hidden.hide(firstOf(settings, {"DSN"}));
    context.driverName = hidden.hide(firstOf(settings, {"Driver"}));
    context.user = hidden.hide(firstOf(settings, {"UID", "User", "User ID"}));
    context.database = hidden.hide(databaseLabel(settings));
    return result;
}

} // namespace ado::odbc
