#pragma once
#include "ColumnType.h"

#include "ado/ServerValueText.h"

#include <cstdint>

namespace ado::mariadb {

// A non-null value in the server's text form, read as the kind of its column. One
// that does not convert (a zero date, a time beyond a day, a number too large)
// throws EOleException naming the column and the value.
class ValueText : public ServerValueText {
public:
    using ServerValueText::ServerValueText;

    // A bit(1) value, one byte 0 or 1.
    bool boolean() const;
    // A bit(n) value, its bytes the number's, most significant first.
    std::int64_t bits() const;
    // A date, a time of day (on 1970-01-01), or a date and time.
    core::DateTime dateTime(ServerType type) const;
};

} // namespace ado::mariadb
