#pragma once
#include "core/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ado {

// A non-null value in a server's text form, read as a number; what else a server
// writes in its own way (its booleans, dates, bytes) each provider reads on top of
// it. One that does not convert throws EOleException naming the column and the value.
class ServerValueText {
public:
    ServerValueText(std::string_view text, const std::string& column, const std::string& sql)
        : text_(text), column_(column), sql_(sql)
    {
    }

    std::int64_t integer() const;
    double floating() const;

protected:
    // A time of day alone, on the first day of the clock's count (1970-01-01); none
    // where it is no time of day.
    std::optional<core::DateTime> timeOfDay() const;
    // Throws: the value "is not `what`".
    [[noreturn]] void invalid(std::string_view what) const;

    std::string_view text_;
    const std::string& column_;
    const std::string& sql_;
};

} // namespace ado
