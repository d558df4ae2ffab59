#pragma once
#include <sql.h>

#include <string>
#include <string_view>
#include <vector>

namespace ado::odbc {

// One status record the driver manager or the driver left on a handle.
struct Diagnostic {
    std::string state; // the SQLSTATE, e.g. "42S02"
    int nativeError = 0; // the database's own error number
    std::string message; // UTF-8, without the "[vendor][component]" tags
};

// Every record on `handle` (of kind SQL_HANDLE_ENV, _DBC or _STMT), in the order given.
std::vector<Diagnostic> diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle);

// `message` without the bracketed tags that name the components it passed
// ("[unixODBC][MariaDB][ma-3.1.15]...").
std::string_view withoutComponentTags(std::string_view message);

} // namespace ado::odbc
