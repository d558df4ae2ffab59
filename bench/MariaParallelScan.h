#pragma once
#include "DatabaseScan.h"

#include "ado/ConnectionString.h"
#include "ado/mariadb/ServerConnection.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace bench {

// The MariaDB or MySQL server's limit for reading in parts: `readers` connections
// of the scan's own (made as the provider makes its readers' and kept between
// runs), each beginning its snapshot while a session of the scan's holds commits
// to the table off, as the provider's do; each then takes the next of the ranges
// of the primary key the provider reads in turn and streams it with the library's
// blocking mysql_fetch_row, every value's length read and its first byte touched,
// nothing kept. Failures throw EOleException with the provider's messages, or
// BenchError where the table cannot be read in parts.
class MariaParallelScan {
public:
    explicit MariaParallelScan(ado::ConnectionString settings) : settings_(std::move(settings)) {}

    ScanResult run(std::size_t readers);

private:
    ado::ConnectionString settings_;
    std::unique_ptr<ado::mariadb::ServerConnection> session_;
    std::vector<std::unique_ptr<ado::mariadb::ServerConnection>> connections_;
};

} // namespace bench
