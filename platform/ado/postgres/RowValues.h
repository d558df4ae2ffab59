#pragma once
#include "ColumnType.h"
#include "ValueText.h"

#include "ado/ValueSinks.h"
#include "dataset/FieldType.h"

#include <libpq-fe.h>
#include <string>
#include <string_view>
#include <vector>

namespace ado::postgres {

// One value in the server's text form (null or a text), converted to its column's
// kind and handed to `sink`: a variant for reading by field, a packet for the
// provider. A decoded bytea lives in `bytes`. Errors name `sql`.
template <class Sink>
void readValue(RowText value, ServerType type, const std::string& name, const std::string& sql, std::string& bytes,
               Sink& sink)
{
    if (value.null) {
        sink.null();
        return;
    }
    if (type == ServerType::Text) {
        sink.text(value.text);
        return;
    }
    const ValueText text(value.text, name, sql);
    switch (type) {
    case ServerType::Integer: sink.integer(text.integer()); break;
    case ServerType::Float: sink.floating(text.floating()); break;
    case ServerType::Boolean: sink.boolean(text.boolean()); break;
    case ServerType::Bytes: sink.bytes(text.bytes(bytes)); break;
    case ServerType::Date:
    case ServerType::Time:
    case ServerType::Timestamp:
    case ServerType::TimestampWithZone: sink.dateTime(text.dateTime(type)); break;
    case ServerType::Text: break; // read above
    }
}

// The value of column `index` of the one row in `row` (a result of single-row mode), as readValue().
template <class Sink>
void readColumn(const PGresult* row, int index, ServerType type, const std::string& name, const std::string& sql,
                std::string& bytes, Sink& sink)
{
    const RowText value = PQgetisnull(row, 0, index)
        ? RowText{}
        : RowText::of({PQgetvalue(row, 0, index), std::size_t(PQgetlength(row, 0, index))});
    readValue(value, type, name, sql, bytes, sink);
}

// The columns of a result (or a described statement), and the server type each is read as.
struct ResultColumns {
    std::vector<ds::FieldDesc> columns;
    std::vector<ServerType> serverTypes;
};
ResultColumns describeColumns(const PGresult* result);

} // namespace ado::postgres
