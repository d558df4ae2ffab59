#pragma once
#include "ItemScan.h"

#include "ado/ConnectionString.h"

#include <memory>
#include <string>
#include <string_view>

namespace bench {

// A database given with --connection: the window opens it through ITEMLOAD_CONNECTION,
// and the scan reads it with the client library of its provider.
struct ConnectionTarget {
    ado::ConnectionString settings;
    std::string shown; // the string without its Password, for every output
    std::string name; // short, for the progress line: "Data Source/Initial Catalog"
};

// The providers whose databases the bench can scan, and so measure.
inline constexpr std::string_view kMeasuredProviders[]
    = {"PostgreSQL", "ODBC", "MariaDB", "MySQL", "Microsoft.Jet.OLEDB.4.0"};

// Throws BenchError, which never quotes the string, when it is not one of
// Key=Value settings.
ConnectionTarget connectionTarget(const std::string& connectionString);

// The scan for the target's provider: a ServerScan for PostgreSQL, an OdbcScan
// for ODBC and a MariaScan for MariaDB and MySQL (connected here), a FileScan of
// the Data Source for the file provider. Throws for any other provider, and for
// a file that is not a readable regular file.
std::unique_ptr<ItemScan> scanFor(const ConnectionTarget& target);

} // namespace bench
