#pragma once
#include "ado/ConnectionString.h"

#include <string>
#include <string_view>

namespace ado::odbc {

// PostgreSQL's ODBC driver reads a whole result into its own memory before the
// first fetch returns, unless it reads through a cursor a block of rows at a time
// (UseDeclareFetch=1, Fetch=N rows a block). The provider asks for that, so that a
// load's memory is the cache's and not the result's twice over.
struct StreamingSetting {
    static constexpr std::string_view kKey = "UseDeclareFetch";
    static constexpr std::string_view kBlockKey = "Fetch";
    static constexpr int kBlockRows = 10000;

    // "UseDeclareFetch=1;Fetch=10000" (or without the Fetch the string or its data
    // source sets) for PostgreSQL's driver when neither sets UseDeclareFetch; empty
    // for any other driver.
    static std::string of(const ConnectionString& settings);
    // Whether `file` (a path or a name, as odbcinst.ini gives it) is PostgreSQL's driver.
    static bool isPostgresDriver(std::string_view file);
};

} // namespace ado::odbc
