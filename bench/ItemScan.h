#pragma once
#include "DatabaseScan.h"
#include "FileParallelScan.h"

#include <filesystem>
#include <optional>
#include <string>

namespace bench {

// One way to read the item query's result to its end, every value touched and
// nothing kept: the limit the loads are measured against. A failure throws.
class ItemScan {
public:
    virtual ~ItemScan() = default;
    virtual ScanResult run() = 0;
    // How it reads, as the report names it.
    virtual std::string mode() const = 0;
    // The product and version of the server read from, e.g. "PostgreSQL" and "15.5";
    // none for a file.
    virtual std::optional<std::string> serverName() const { return std::nullopt; }
    virtual std::optional<std::string> serverVersion() const { return std::nullopt; }
    // The ODBC driver read through, its file and version; none for the other providers.
    virtual std::optional<std::string> driver() const { return std::nullopt; }
    // The same read by `readers` connections at once over the ranges a load with
    // as many readers reads, under one snapshot: the limit of reading in parts.
    // None where the database is read by one connection only.
    virtual std::optional<ScanResult> runInParallel(std::size_t) { return std::nullopt; }
};

// scanItems on a database file.
class FileScan final : public ItemScan {
public:
    FileScan(std::filesystem::path file, std::string shownPath) : file_(std::move(file)), shown_(std::move(shownPath))
    {
    }
    ScanResult run() override { return scanItems(file_, shown_); }
    std::optional<ScanResult> runInParallel(std::size_t readers) override
    {
        return scanItemsInParallel(file_, shown_, readers);
    }
    std::string mode() const override { return "sqlite3_step"; }

private:
    std::filesystem::path file_;
    std::string shown_;
};

} // namespace bench
