/*
 * Turns a server error's SQLSTATE into an error kind and a message that names the database.
 * errorMessage() tests from the particular to the general, and the first match wins: a lost
 * connection, single states, missing tables and columns, then whatever is left by the kind of
 * request. The server's own text is quoted only in those last answers.
 */
#include "ErrorMessage.h"

#include "ado/ServerMessages.h"

namespace ado::postgres {
namespace {

std::string_view withoutTrailingStop(std::string_view text)
{
    // The messages add their own full stop, so "syntax error.\n" is cut to "syntax error" first.
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

} // namespace

Failure errorMessage(Request request, std::string_view state, std::string_view serverMessage,
                     const std::string& database, std::string_view user)
{
    using enum ErrorKind;
    const std::string named = "The database '" + database + "'";
    // While connecting there is no session to lose, so a state such as 08006 goes on to the
    // Connect answer below and becomes Unreachable.
    if (request != Request::Connect && endsConnection(state))
        return {ConnectionLost, lostConnectionMessage(database)};
    if (state == "28P01")
        return {LoginRefused, named + " refused the login of user '" + std::string(user) + "': the password is wrong."};
    if (state == "28000")
        return {LoginRefused, named + " refused the login of user '" + std::string(user) + "'."};
    if (state == "3D000")
        return {NotFound, named + " does not exist."};
    if (state == "55P03" || state == "40P01")
        return {Locked, named + " is locked by another program."};
    if (state == "25006")
        return {ReadOnly, named + " is read-only; it cannot be changed."};
    if (state == "53300")
        return {Resources, named + " accepts no more connections."};
    if (state == "57P03")
        return {Unreachable, named + " is starting up or shutting down."};
    // When the server's text has no quoted name, both cases fall through to the general answers.
    std::string_view name;
    // The server quotes names in "...": relation "bas_item" does not exist -> bas_item.
    if (state == "42P01" && firstQuotedName(serverMessage, "\"", name))
        return {NotFound, tableNotFoundMessage(name, database)};
    if (state == "42703" && firstQuotedName(serverMessage, "\"", name))
        return {NotFound, columnNotFoundMessage(name, database)};

    const std::string reason(withoutTrailingStop(serverMessage));
    if (request == Request::Connect)
        return {Unreachable, named + " refused the connection: " + reason + "."};
    // Data exceptions and broken constraints: the statement ran, and the data refused it.
    const std::string_view stateClass = state.substr(0, 2);
    // Only a change gets this answer: 23505 has class "23" and gives ChangeRefused, while 22012
    // raised by a query ends as StatementWrong.
    if (request == Request::Change && (stateClass == "22" || stateClass == "23"))
        return {ChangeRefused, changeRefusedMessage(database, reason)};
    return {StatementWrong, named + " cannot run the statement: " + reason + "."};
}

std::string unansweredStatementMessage(const std::string& database)
{
    return "The database '" + database
           + "' did not answer in time: the statement was given up after the Network Timeout.";
}

// 57P03 is left out because errorMessage() answers it as Unreachable for every kind of request.
bool endsConnection(std::string_view state)
{
    // Connection exceptions, and the server shutting down or crashing under the session.
    return state.substr(0, 2) == "08" || state == "57P01" || state == "57P02";
}

} // namespace ado::postgres
