#pragma once
#include "DatabaseScan.h"

#include "ado/ConnectionString.h"
#include "ado/postgres/ServerConnection.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace bench {

// The server's limit for reading in parts: `readers` connections of the scan's
// own (made as the provider makes its readers' and kept between runs), the first
// beginning a REPEATABLE READ transaction and exporting its snapshot, every other
// taking it up; each then takes the next range of the table's blocks in turn and
// reads it with COPY TO STDOUT in the binary format, every value's length read
// and its first byte touched, nothing kept. Failures throw EOleException with the
// provider's messages.
class ServerParallelScan {
public:
    explicit ServerParallelScan(ado::ConnectionString settings) : settings_(std::move(settings)) {}

    ScanResult run(std::size_t readers);

private:
    ado::ConnectionString settings_;
    std::vector<std::unique_ptr<ado::postgres::ServerConnection>> connections_;
};

} // namespace bench
