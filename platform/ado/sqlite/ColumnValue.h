#pragma once
#include "core/DateTime.h"

#include <cstdint>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace ado::sqlite {

// A non-null value of the current row, read as the type its column was given.
// SQLite is dynamically typed, so the value a row holds may be of another
// storage class; one that does not convert throws EOleException naming the
// column and the value. Text and bytes stay valid until the row changes.
class ColumnValue {
public:
    ColumnValue(sqlite3_stmt* statement, int column, const std::string& name)
        : statement_(statement), column_(column), name_(name)
    {
    }

    // Any storage class as its text (numbers in SQLite's text form).
    std::string_view text() const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column_));
        return {bytes ? bytes : "", std::size_t(sqlite3_column_bytes(statement_, column_))};
    }
    std::string_view bytes() const
    {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column_));
        return {bytes ? bytes : "", std::size_t(sqlite3_column_bytes(statement_, column_))};
    }
    std::int64_t integer() const;
    double floating() const;
    bool boolean() const;
    core::DateTime dateTime() const;

private:
    [[noreturn]] void invalid(std::string_view what) const;

    sqlite3_stmt* statement_;
    int column_;
    const std::string& name_;
};

} // namespace ado::sqlite
