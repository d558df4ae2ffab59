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
// The value comes from sqlite3_column_value: the connection is used by one
// thread only, so reading it with the sqlite3_value functions is safe. Errors
// name `sql`, the statement's own text when null.
class ColumnValue {
public:
    ColumnValue(sqlite3_stmt* statement, sqlite3_value* value, const std::string& name, const char* sql = nullptr)
        : statement_(statement), value_(value), name_(name), sql_(sql ? sql : sqlite3_sql(statement))
    {
    }

    int storageClass() const { return sqlite3_value_type(value_); }
    // Any storage class as its text (integers in SQLite's text form, floats in
    // the same shortest form as every other float).
    std::string_view text() const;
    std::string_view bytes() const
    {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value_));
        return {bytes ? bytes : "", std::size_t(sqlite3_value_bytes(value_))};
    }
    std::int64_t integer() const;
    double floating() const;
    bool boolean() const;
    core::DateTime dateTime() const;

private:
    [[noreturn]] void invalid(std::string_view what) const;

    sqlite3_stmt* statement_;
    sqlite3_value* value_;
    const std::string& name_;
    const char* sql_;
    mutable std::string floatText_;
};

} // namespace ado::sqlite
