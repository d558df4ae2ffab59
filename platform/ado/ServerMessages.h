#pragma once
#include <string>
#include <string_view>

namespace ado {

// The sentences the server providers say alike, each naming the database as the
// provider's messages name it ("host:port/name", a data source, ...).

// "The connection to the database '…' was lost.", for a connection that broke,
// went silent or that the server ended.
std::string lostConnectionMessage(const std::string& database);

// "The database '…' refused the change: <reason>.", for a change the data refused;
// `reason` as it is shown, without its closing stop.
std::string changeRefusedMessage(const std::string& database, std::string_view reason);

// "Table '…' not found in database '…'." and the same of a column.
std::string tableNotFoundMessage(std::string_view table, const std::string& database);
std::string columnNotFoundMessage(std::string_view column, const std::string& database);

// The first name `message` quotes, between two of the same of `quotes`: with "'",
// Unknown column 'x' in 'field list' -> x. False where none is quoted, or the first
// is empty.
bool firstQuotedName(std::string_view message, std::string_view quotes, std::string_view& name);

} // namespace ado
