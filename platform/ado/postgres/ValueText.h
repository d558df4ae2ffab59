#pragma once
#include "ColumnType.h"

#include "ado/ServerValueText.h"

#include <string>
#include <string_view>

namespace ado::postgres {

// A non-null value in the server's text form (ISO dates, hex bytea), read as the
// kind of its column. One that does not convert (an infinite date, a year before
// 1) throws EOleException naming the column and the value.
class ValueText : public ServerValueText {
public:
    using ServerValueText::ServerValueText;

    bool boolean() const;
    // A date, a time of day (on 1970-01-01), a timestamp, or a timestamp with a
    // zone, which is given in this computer's local time.
    core::DateTime dateTime(ServerType type) const;
    // bytea's "\x..." hex form, decoded into `buffer`.
    std::string_view bytes(std::string& buffer) const;
};

} // namespace ado::postgres
