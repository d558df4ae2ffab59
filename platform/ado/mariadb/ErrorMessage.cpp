/*
 * Turns an error number, SQLSTATE and message from MariaDB into a failure kind and a sentence for
 * the user. errorMessage() gives failures to connect their own table, then looks for a broken
 * connection, then for numbers with a sentence of their own; what remains is a refused change or a
 * statement that cannot run. The order matters, because the same number reads differently by
 * stage: CR_SERVER_LOST is Unreachable while connecting and ConnectionLost afterwards.
 */
#include "ErrorMessage.h"

#include "ado/ServerMessages.h"

#include <errmsg.h>
#include <mysqld_error.h>

namespace ado::mariadb {
namespace {

// Keeps the first line and strips the stops, blanks and semicolons at its end, since the sentences
// built around it add their own full stop: "Bad value. ;" becomes "Bad value". Without a line
// break find() gives npos, and substr() keeps the whole text.
std::string reasonOf(std::string_view message)
{
    message = message.substr(0, message.find('\n'));
    while (!message.empty() && (message.back() == '.' || message.back() == ' ' || message.back() == ';'))
        message.remove_suffix(1);
    return std::string(message);
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

Failure connectMessage(const ServerError& error, const std::string& named, std::string_view user)
{
    using enum ErrorKind;
    switch (error.number) {
    case ER_ACCESS_DENIED_ERROR:
        // The number is the same for a wrong password and for none at all; only the server's
        // wording tells them apart.
        if (contains(error.message, "(using password: NO)"))
            return {LoginRefused, named + " needs a password for user '" + std::string(user) + "'."};
        return {LoginRefused, named + " refused the login of user '" + std::string(user) + "': the password is wrong."};
    case ER_DBACCESS_DENIED_ERROR:
    case ER_ACCESS_DENIED_NO_PASSWORD_ERROR:
        return {LoginRefused, named + " refused the login of user '" + std::string(user) + "'."};
    case ER_BAD_DB_ERROR: return {NotFound, named + " does not exist."};
    case ER_CON_COUNT_ERROR:
    case ER_TOO_MANY_USER_CONNECTIONS: return {Resources, named + " accepts no more connections."};
    case ER_SERVER_SHUTDOWN: return {Unreachable, named + " is starting up or shutting down."};
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_UNKNOWN_HOST:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
        return {Unreachable, named + " cannot be reached: no server answers at that address."};
    case CR_SSL_CONNECTION_ERROR:
        return {Unreachable, named + " cannot be reached over TLS: " + reasonOf(error.message) + "."};
    default: return {Unreachable, named + " refused the connection: " + reasonOf(error.message) + "."};
    }
}

} // namespace

Failure errorMessage(Request request, const ServerError& error, const std::string& database, std::string_view user)
{
    using enum ErrorKind;
    const std::string named = "The database '" + database + "'";
    if (request == Request::Connect)
        return connectMessage(error, named, user);
    if (endsConnection(error.number))
        return {ConnectionLost, lostConnectionMessage(database)};
    std::string_view name;
    switch (error.number) {
    case ER_LOCK_WAIT_TIMEOUT:
    case ER_LOCK_DEADLOCK: return {Locked, named + " is locked by another program."};
    case ER_OPTION_PREVENTS_STATEMENT:
    case ER_CANT_EXECUTE_IN_READ_ONLY_TRANSACTION:
    case ER_OPEN_AS_READONLY: return {ReadOnly, named + " is read-only; it cannot be changed."};
    case ER_NO_SUCH_TABLE:
        // For "Table 'shop.items' doesn't exist" the name is first "shop.items" and then "items".
        // A message without a quoted name leaves the switch and gets the general sentence at the
        // end.
        if (firstQuotedName(error.message, "'", name)) {
            // The server names the table with its database in front.
            if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos)
                name.remove_prefix(dot + 1);
            return {NotFound, tableNotFoundMessage(name, database)};
        }
        break;
    case ER_BAD_FIELD_ERROR:
        if (firstQuotedName(error.message, "'", name))
            return {NotFound, columnNotFoundMessage(name, database)};
        break;
    default: break;
    }
    // Data exceptions and broken constraints: the statement ran, and the data refused it.
    const std::string_view stateClass = error.state.substr(0, 2);
    // Only a change is judged by its class: a duplicate key with state 23000 becomes
    // ChangeRefused, while a query that fails with 22012 stays StatementWrong. An empty state
    // gives an empty class and matches neither.
    if (request == Request::Change && (stateClass == "22" || stateClass == "23"))
        return {ChangeRefused, refusedChangeMessage(database, error.message)};
    return {StatementWrong, named + " cannot run the statement: " + reasonOf(error.message) + "."};
}

std::string refusedChangeMessage(const std::string& database, std::string_view reason)
{
    return changeRefusedMessage(database, reasonOf(reason));
}

// Covers the library's own numbers (CR_) as well as those the server sends (ER_). After
// connecting, a number left out here is reported as a failure of the statement and not as a lost
// connection.
bool endsConnection(unsigned int number)
{
    switch (number) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_ERR_NET_READ:
    case CR_ERR_NET_WRITE:
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
    case ER_NEW_ABORTING_CONNECTION:
    case ER_NET_READ_INTERRUPTED:
    case ER_NET_WRITE_INTERRUPTED: return true;
    default: return false;
    }
}

} // namespace ado::mariadb
