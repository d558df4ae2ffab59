#pragma once
#include "ColumnType.h"

#include "core/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ado::mariadb {

// A non-null value in the server's text form, read as the kind of its column. One
// that does not convert (a zero date, a time beyond a day, a number too large)
// throws EOleException naming the column and the value.
class ValueText {
public:
    ValueText(std::string_view text, const std::string& column, const std::string& sql)
        : text_(text), column_(column), sql_(sql)
    {
    }

    std::int64_t integer() const;
    double floating() const;
    // A bit(1) value, one byte 0 or 1.
    bool boolean() const;
    // A bit(n) value, its bytes the number's, most significant first.
    std::int64_t bits() const;
    // A date, a time of day (on 1970-01-01), or a date and time.
    core::DateTime dateTime(ServerType type) const;

private:
    [[noreturn]] void invalid(std::string_view what) const;

    std::string_view text_;
    const std::string& column_;
    const std::string& sql_;
};

} // namespace ado::mariadb
