/*
 * Builds the error sentences that name a database, and picks a quoted name out of a server's
 * message.
 */
#include "ServerMessages.h"

namespace ado {

std::string lostConnectionMessage(const std::string& database)
{
    return "The connection to the database '" + database + "' was lost.";
}

std::string changeRefusedMessage(const std::string& database, std::string_view reason)
{
    return "The database '" + database + "' refused the change: " + std::string(reason) + ".";
}

std::string tableNotFoundMessage(std::string_view table, const std::string& database)
{
    return "Table '" + std::string(table) + "' not found in database '" + database + "'.";
}

std::string columnNotFoundMessage(std::string_view column, const std::string& database)
{
    return "Column '" + std::string(column) + "' not found in database '" + database + "'.";
}

bool firstQuotedName(std::string_view message, std::string_view quotes, std::string_view& name)
{
    const std::size_t open = message.find_first_of(quotes);
    if (open == std::string_view::npos)
        return false;
    // The closing mark must be the same character as the opening one, so another kind of quote may
    // stand inside: with both ' and ` allowed, `a'b` gives a'b. An empty first pair ends the
    // search, and no later pair is tried.
    const std::size_t close = message.find(message[open], open + 1);
    if (close == std::string_view::npos || close == open + 1)
        return false;
    name = message.substr(open + 1, close - open - 1);
    return true;
}

} // namespace ado
