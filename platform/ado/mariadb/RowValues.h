#pragma once
#include "ColumnType.h"
#include "ValueText.h"

#include "ado/ValueSinks.h"

#include "dataset/FieldType.h"

#include <mysql.h>

#include <string>
#include <string_view>
#include <vector>

namespace ado::mariadb {

// The columns of a result, and the server type each is read as.
struct ResultColumns {
    std::vector<ds::FieldDesc> columns;
    std::vector<ServerType> serverTypes;
    bool allText() const;
};
ResultColumns describeColumns(MYSQL_RES* result);

// One value of a row in the text protocol,
// converted to its column's kind and handed to `sink`: a variant for reading by
// field, or the row encoding of a packet. Errors name `sql`.
template <class Sink>
void readColumn(const RowText& cell, ServerType type, const std::string& name, const std::string& sql, Sink& sink)
{
    if (cell.null) {
        sink.null();
        return;
    }
    const std::string_view value = cell.text;
    if (type == ServerType::Text) {
        sink.text(value);
        return;
    }
    const ValueText text(value, name, sql);
    switch (type) {
    case ServerType::Integer: sink.integer(text.integer()); break;
    case ServerType::Float: sink.floating(text.floating()); break;
    case ServerType::Boolean: sink.boolean(text.boolean()); break;
    case ServerType::Bits: sink.integer(text.bits()); break;
    case ServerType::Bytes: sink.bytes(value); break;
    case ServerType::Date:
    case ServerType::Time:
    case ServerType::DateTime: sink.dateTime(text.dateTime(type)); break;
    case ServerType::Text: break; // read above
    }
}

// The values of the current row of `result`.
inline void rowValues(MYSQL_RES* result, MYSQL_ROW row, std::vector<RowText>& values)
{
    const unsigned long* lengths = mysql_fetch_lengths(result);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = row[i] ? RowText::of(std::string_view(row[i], lengths[i])) : RowText{};
}

} // namespace ado::mariadb
