#pragma once
#include "ColumnType.h"
#include "ValueText.h"

#include "dataset/FieldType.h"

#include <libpq-fe.h>
#include <string>
#include <string_view>
#include <vector>

namespace ado::postgres {

// One column of the one row in `row` (a result of single-row mode), converted to
// the column's kind and handed to `sink`: a variant for reading by field, a
// packet for the provider. A decoded bytea lives in `bytes`. Errors name `sql`.
template <class Sink>
void readColumn(const PGresult* row, int index, ServerType type, const std::string& name, const std::string& sql,
                std::string& bytes, Sink& sink)
{
    if (PQgetisnull(row, 0, index)) {
        sink.null();
        return;
    }
    const std::string_view text(PQgetvalue(row, 0, index), std::size_t(PQgetlength(row, 0, index)));
    if (type == ServerType::Text) {
        sink.text(text);
        return;
    }
    const ValueText value(text, name, sql);
    switch (type) {
    case ServerType::Integer: sink.integer(value.integer()); break;
    case ServerType::Float: sink.floating(value.floating()); break;
    case ServerType::Boolean: sink.boolean(value.boolean()); break;
    case ServerType::Bytes: sink.bytes(value.bytes(bytes)); break;
    case ServerType::Date:
    case ServerType::Time:
    case ServerType::Timestamp:
    case ServerType::TimestampWithZone: sink.dateTime(value.dateTime(type)); break;
    case ServerType::Text: break; // read above
    }
}

// The columns of a result (or a described statement), and the server type each is read as.
struct ResultColumns {
    std::vector<ds::FieldDesc> columns;
    std::vector<ServerType> serverTypes;
};
ResultColumns describeColumns(const PGresult* result);

} // namespace ado::postgres
