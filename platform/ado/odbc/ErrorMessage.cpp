/*
 * Turns the status records of a failed ODBC call into an error kind and one sentence naming the
 * database. errorMessage picks the deciding record, sends connect failures to connectMessage, and
 * checks for a lost connection before it looks at the statement. Tests run from the specific to
 * the general, by SQLSTATE, by native error number where the server family allows it, and by
 * message text. What none of them recognises keeps the driver's own words, trimmed by reasonOf.
 */
#include "ErrorMessage.h"

#include "ado/ServerMessages.h"

namespace ado::odbc {
namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}
bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Drivers quote names in '...' or "...": relation "x" does not exist -> x.
constexpr std::string_view kNameQuotes = "'\"";

// What a driver's message says, without the parts that repeat how it said it:
// its first line, the server's severity ("ERROR:", "FATAL:"), libpq's "connection
// to server ... failed:" and a closing stop or semicolon.
std::string reasonOf(std::string_view message)
{
    // The order of the cuts matters, as the severity follows libpq's preamble: 'connection to
    // server at "db1", port 5432 failed: FATAL:  role "x" does not exist' loses the first part up
    // to and including " failed: " (9 characters), then "FATAL:", then the blanks.
    message = message.substr(0, message.find('\n'));
    if (const std::size_t failed = message.find(" failed: "); startsWith(message, "connection to server"))
        if (failed != std::string_view::npos)
            message.remove_prefix(failed + 9);
    for (std::string_view severity : {"ERROR:", "FATAL:", "PANIC:"})
        if (startsWith(message, severity))
            message.remove_prefix(severity.size());
    while (!message.empty() && message.front() == ' ')
        message.remove_prefix(1);
    while (!message.empty() && (message.back() == '.' || message.back() == ';' || message.back() == ' '))
        message.remove_suffix(1);
    return std::string(message);
}

bool isMySql(const Diagnostic& record, ServerFamily family, int code)
{
    // Its client and server numbers are taken as the family's even before the server is known,
    // since they come with SQLSTATEs no other family pairs them with.
    return record.nativeError == code && (family == ServerFamily::MySql || family == ServerFamily::Unknown);
}

// SQLite's result codes, which its driver gives as the native error.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;

// SQLite's message without the result code its driver puts after it: "incomplete input (1)".
std::string withoutSqliteCode(std::string message)
{
    // Only a closing group made of digits is cut. The first non-digit after " (" must be the final
    // ')', and open + 3 < size demands at least one digit, so "f (x)" and "f ()" stay whole.
    const std::size_t open = message.rfind(" (");
    if (open != std::string::npos && message.back() == ')' && open + 3 < message.size()
        && message.find_first_not_of("0123456789", open + 2) == message.size() - 1)
        message.erase(open);
    return message;
}

// Unlike the MySQL numbers, 5 and 6 are not accepted while the family is unknown: numbers so small
// do not identify a server.
bool isSqliteLock(const Diagnostic& record, ServerFamily family)
{
    return family == ServerFamily::SQLite && (record.nativeError == kSqliteBusy || record.nativeError == kSqliteLocked);
}

// The name after `prefix` in SQLite's message, without the code its driver adds:
// "no such table: t (1)" -> t.
bool sqliteNameAfter(std::string_view message, std::string_view prefix, std::string_view& name)
{
    if (!startsWith(message, prefix))
        return false;
    name = message.substr(prefix.size());
    // Only the length of the shortened copy is used, so `name` remains a view into the caller's
    // message and is valid as long as that is.
    name = name.substr(0, withoutSqliteCode(std::string(name)).size());
    return !name.empty();
}

// The name the server quotes goes before the configured one, as it is the login the server judged:
// "Access denied for user 'bob'@'db1'" gives bob.
std::string userOf(const Diagnostic& record, const ErrorContext& context)
{
    const std::string reason = reasonOf(record.message);
    std::string_view name;
    if (firstQuotedName(reason, kNameQuotes, name))
        return std::string(name);
    return context.user;
}

std::string loginRefused(const std::string& named, const std::string& user)
{
    return user.empty() ? named + " refused the login" : named + " refused the login of user '" + user + "'";
}

// `named` is the start of the sentence, "The database '...'". Failures to find or load the driver
// are sorted out first, since no server was involved in them; then come the login, the database
// and the network.
Failure connectMessage(const Diagnostic& record, const ErrorContext& context, const std::string& named)
{
    using enum ErrorKind;
    const std::string_view message = record.message;
    const std::string& state = record.state;
    if (state == "IM002") {
        if (!context.dataSourceName.empty())
            return {NotFound, "There is no ODBC data source named '" + context.dataSourceName + "'."};
        return {Setting,
                "The connection string to the database '" + context.database
                    + "' names neither an ODBC data source (DSN) nor a driver (Driver)."};
    }
    // unixODBC reports a library it cannot open with the warning state 01000, so the text has to
    // be tested as well as the state.
    if (contains(message, "Can't open lib") || state == "IM003") {
        const std::string driver
            = context.driverName.empty() ? std::string("of the data source") : "'" + context.driverName + "'";
        if (contains(message, "file not found"))
            return {NotFound,
                    "The ODBC driver " + driver + " for the database '" + context.database + "' is not installed."};
        return {NotFound,
                "The ODBC driver " + driver + " for the database '" + context.database
                    + "' cannot be loaded: " + reasonOf(message) + "."};
    }
    // Must stand before the test for 28000, because MySQL sends 1045 with that very state, and the
    // remark about the password would be lost.
    if (isMySql(record, context.family, 1045) || state == "28P01"
        || contains(message, "password authentication failed")) {
        if (contains(message, "(using password: NO)"))
            return {LoginRefused, named + " needs a password for user '" + userOf(record, context) + "'."};
        return {LoginRefused, loginRefused(named, userOf(record, context)) + ": the password is wrong."};
    }
    if (contains(message, "no password supplied"))
        return {LoginRefused, named + " needs a password for user '" + context.user + "'."};
    if (state == "28000")
        return {LoginRefused, loginRefused(named, userOf(record, context)) + "."};
    if (isMySql(record, context.family, 1049) || state == "3D000"
        || (contains(message, "database \"") && contains(message, "does not exist")))
        return {NotFound, named + " does not exist."};
    // 2013 is MySQL's "lost connection". During a connect no session stood yet, so it means
    // unreachable here, while endsConnection takes it as the end of a session.
    if (isMySql(record, context.family, 2002) || isMySql(record, context.family, 2003)
        || isMySql(record, context.family, 2005) || isMySql(record, context.family, 2013) || state == "HYT00"
        || state == "HYT01" || contains(message, "Connection refused") || contains(message, "No such file or directory")
        || contains(message, "timeout expired") || contains(message, "could not translate host name"))
        return {Unreachable, named + " cannot be reached: no server answers at that address."};
    if (isMySql(record, context.family, 1040) || state == "53300")
        return {Resources, named + " accepts no more connections."};
    return {Unreachable, named + " refused the connection: " + reasonOf(message) + "."};
}

} // namespace

// Warnings (class 01) often precede the error: of 01000 and 42S02 the second decides. With
// warnings alone the first is taken, and null is returned only for an empty list. The pointer
// leads into `records`, which must outlive it.
const Diagnostic* decidingRecord(const std::vector<Diagnostic>& records)
{
    for (const Diagnostic& record : records)
        if (record.state.substr(0, 2) != "01")
            return &record;
    return records.empty() ? nullptr : &records.front();
}

std::string refusedChangeMessage(const std::string& database, std::string_view reason)
{
    return changeRefusedMessage(database, reasonOf(reason));
}

// Looks through the records one by one instead of at the deciding one alone, as the one that tells
// of the broken connection may stand behind another error.
bool endsConnection(const std::vector<Diagnostic>& records, ServerFamily family)
{
    for (const Diagnostic& record : records) {
        const std::string_view state = record.state;
        // Connection exceptions, the server shutting down under the session, a
        // connection timeout, and MySQL's "gone away" and "lost connection".
        if (state.substr(0, 2) == "08" || state == "57P01" || state == "57P02" || state == "HYT01"
            || isMySql(record, family, 2006) || isMySql(record, family, 2013) || isMySql(record, family, 2055))
            return true;
        // PostgreSQL's driver passes the server's farewell on as a general error (HY000).
        if (family != ServerFamily::MySql && contains(record.message, "terminating connection"))
            return true;
    }
    return false;
}

Failure errorMessage(Request request, const std::vector<Diagnostic>& records, const ErrorContext& context)
{
    using enum ErrorKind;
    const std::string named = "The database '" + context.database + "'";
    const Diagnostic* record = decidingRecord(records);
    // A driver can fail without leaving a record; the request alone then chooses the kind and the
    // sentence.
    if (!record) {
        if (request == Request::Connect)
            return {Unreachable, named + " refused the connection."};
        return request == Request::Read ? Failure{StatementWrong, named + " cannot be read."}
                                        : Failure{StatementWrong, named + " cannot run the statement."};
    }
    if (request == Request::Connect)
        return connectMessage(*record, context, named);
    // Comes before the tests on the statement, or a broken connection would be reported as a wrong
    // statement. A failed connect has already returned above, so it is not called lost.
    if (endsConnection(records, context.family))
        return {ConnectionLost, lostConnectionMessage(context.database)};

    const std::string& state = record->state;
    const std::string_view message = record->message;
    const ServerFamily family = context.family;
    // A deadlock (1213, 40P01) counts as locked just as a lock wait that ran out (1205) or was
    // refused (55P03) does.
    if (isMySql(*record, family, 1205) || isMySql(*record, family, 1213) || state == "55P03" || state == "40P01"
        || isSqliteLock(*record, family))
        return {Locked, named + " is locked by another program."};
    if (state == "25006" || isMySql(*record, family, 1290) || isMySql(*record, family, 1792))
        return {ReadOnly, named + " is read-only; it cannot be changed."};
    std::string_view name;
    // Without a quoted name the failure falls through to the general sentences below. MySQL's
    // "Table 'shop.orders' doesn't exist" gives orders; for other families a dotted name stays as
    // quoted.
    if ((state == "42S02" || state == "42P01") && firstQuotedName(message, kNameQuotes, name)) {
        // MySQL names the table with its database in front.
        if (isMySql(*record, family, 1146) && name.find('.') != std::string_view::npos)
            name.remove_prefix(name.rfind('.') + 1);
        return {NotFound, tableNotFoundMessage(name, context.database)};
    }
    if ((state == "42S22" || state == "42703") && firstQuotedName(message, kNameQuotes, name))
        return {NotFound, columnNotFoundMessage(name, context.database)};
    // SQLite writes the name without quotes, so it is found by the message's fixed beginning,
    // whatever the SQLSTATE.
    if (family == ServerFamily::SQLite && sqliteNameAfter(message, "no such table: ", name))
        return {NotFound, tableNotFoundMessage(name, context.database)};
    if (family == ServerFamily::SQLite && sqliteNameAfter(message, "no such column: ", name))
        return {NotFound, columnNotFoundMessage(name, context.database)};

    std::string reason = reasonOf(message);
    if (family == ServerFamily::SQLite)
        reason = withoutSqliteCode(reason);
    // Data exceptions and broken constraints: the statement ran, and the data refused it.
    const std::string_view stateClass = std::string_view(state).substr(0, 2);
    // 01004, a cut value, gets this far only when no record is an error, since decidingRecord
    // passes over warnings otherwise. The same states on a read or another request end in the
    // general sentences.
    if (request == Request::Change && (stateClass == "22" || stateClass == "23" || state == "01004"))
        return {ChangeRefused, refusedChangeMessage(context.database, message)};
    if (request == Request::Read)
        return {StatementWrong, named + " cannot be read: " + reason + "."};
    return {StatementWrong, named + " cannot run the statement: " + reason + "."};
}

} // namespace ado::odbc
