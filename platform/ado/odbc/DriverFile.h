#pragma once
#include "ado/ConnectionString.h"

#include <string>
#include <string_view>

namespace ado::odbc {

// The file of the ODBC driver that a connection names, found as the driver manager
// finds it: `driver` (Driver=) as a path, or the Driver entry of its section in
// odbcinst.ini; without one, the Driver of the data source `dataSource` (DSN=, or
// the default one) in odbc.ini, a path or a name in turn. Empty when the
// configuration knows none.
std::string driverFile(std::string_view driver, std::string_view dataSource);

// The value of `key` in the section of the data source `dataSource` in odbc.ini;
// empty when it is not set.
std::string dataSourceSetting(std::string_view dataSource, std::string_view key);

// The data source `settings` name (DSN=), without its braces; empty for none.
std::string dataSourceOf(const ConnectionString& settings);
// driverFile() of the driver and data source `settings` name.
std::string driverFileOf(const ConnectionString& settings);
// Whether `file` (a path or a name, as odbcinst.ini gives it) is a library whose
// file name begins with `library` ("libsqlite3odbc", "psqlodbc").
bool isLibrary(std::string_view file, std::string_view library);

} // namespace ado::odbc
