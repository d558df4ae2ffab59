#pragma once
#include "ColumnType.h"

#include "core/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ado::postgres {

// A non-null value in the server's text form (ISO dates, hex bytea), read as the
// kind of its column. One that does not convert (an infinite date, a year before
// 1) throws EOleException naming the column and the value.
class ValueText {
public:
    ValueText(std::string_view text, const std::string& column, const std::string& sql)
        : text_(text), column_(column), sql_(sql)
    {
    }

    std::int64_t integer() const;
    double floating() const;
    bool boolean() const;
    // A date, a time of day (on 1970-01-01), a timestamp, or a timestamp with a
    // zone, which is given in this computer's local time.
    core::DateTime dateTime(ServerType type) const;
    // bytea's "\x..." hex form, decoded into `buffer`.
    std::string_view bytes(std::string& buffer) const;

private:
    [[noreturn]] void invalid(std::string_view what) const;

    std::string_view text_;
    const std::string& column_;
    const std::string& sql_;
};

} // namespace ado::postgres
