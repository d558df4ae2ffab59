#pragma once
#include "ConnectionString.h"

#include "core/Variant.h"
#include "dataset/DataPacket.h"
#include "dataset/FieldType.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ado {

// A forward-only query result. After opening it stands on the first row, or at
// the end at once when the result is empty; next() moves one row on, and past
// the last row atEnd() is true and next() does nothing. A row's values can be
// read only while not at the end. Every failure throws EOleException.
class ProviderCursor {
public:
    virtual ~ProviderCursor() = default;

    virtual const std::vector<ds::FieldDesc>& columns() const = 0;
    virtual bool atEnd() const = 0;
    virtual void next() = 0;
    // The current row's value of `column`, converted to the column's type,
    // written into `out` so that its storage is reused. A text may show the
    // cursor's own bytes instead (core::TextBuffer::refer), valid until it moves on.
    virtual void readValue(std::size_t column, core::Variant& out) const = 0;
    // The current row's values, in column order, straight into the packet; ends the row.
    virtual void writeRow(ds::PacketWriter& writer) const = 0;
    // Every row from the current one to the last into the packet, leaving the
    // cursor at its end; returns how many rows were written.
    virtual std::uint64_t writeRemainingRows(ds::PacketWriter& writer)
    {
        std::uint64_t rows = 0;
        for (; !atEnd(); next(), ++rows)
            writeRow(writer);
        return rows;
    }
    // How many connections read the result at once.
    virtual std::size_t readers() const { return 1; }
};

// One open database. Cursors it returns must be destroyed before the session.
class ProviderSession {
public:
    virtual ~ProviderSession() = default;

    // Runs one SELECT statement and returns its result on the first row.
    virtual std::unique_ptr<ProviderCursor> openQuery(std::string_view sql) = 0;
    // Runs one statement that returns no rows, as a whole or not at all;
    // returns the number of rows it changed.
    virtual std::int64_t execute(std::string_view sql) = 0;
};

// What a provider can do, for callers that would otherwise have to know it by name.
struct ProviderCapabilities {
    // Reads a plain read of one table with several connections at once, as many
    // as the connection string's Readers=N says, or as it chooses.
    bool readsInParts = false;
    // Those connections read one committed state of the table, never two.
    bool consistentParts = false;
    // Hands rows on as they arrive, rather than after the whole result is in memory.
    bool streams = false;
};

// A database engine, found by the connection string's Provider name.
class Provider {
public:
    virtual ~Provider() = default;
    virtual std::unique_ptr<ProviderSession> open(const ConnectionString& settings) = 0;
    virtual ProviderCapabilities capabilities() const = 0;
};

// The providers a connection can name. Each is made on first use and kept.
// Not thread-safe: looked up from the window's thread only, like the connections that use it.
class ProviderRegistry {
public:
    using Factory = std::function<std::unique_ptr<Provider>()>;

    // The providers this system comes with: "Microsoft.Jet.OLEDB.4.0", "PostgreSQL", "ODBC",
    // and "MariaDB" (also named "MySQL").
    static ProviderRegistry& builtIn();

    // Adds a provider, or replaces one of the same name (letter case does not matter).
    void add(std::string name, Factory factory);
    // Throws EOleException("Provider cannot be found. It may not be properly installed.")
    // for a name that was never added.
    Provider& find(std::string_view name);

private:
    struct Entry {
        std::string name;
        Factory factory;
        std::unique_ptr<Provider> instance;
    };
    std::vector<Entry> entries_;
};

} // namespace ado
