#pragma once
#include "OleException.h"

#include <string>
#include <string_view>

namespace ado {

// `sql` as a statement to send to a server, which is refused when it holds
// nothing but blanks: the servers accept an empty text, or say no more than
// that it is empty, where the user is owed the same sentence from every provider.
inline std::string nonEmptyStatement(std::string_view sql)
{
    if (sql.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw EOleException(ErrorKind::StatementWrong, "The SQL statement is empty.", std::string(sql));
    return std::string(sql);
}

} // namespace ado
