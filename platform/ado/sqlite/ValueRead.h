#pragma once
#include "ColumnValue.h"

#include "ado/OleException.h"
#include "core/Variant.h"
#include "dataset/FieldType.h"
#include "dataset/RowCodec.h"

#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace ado::sqlite {

[[noreturn]] [[gnu::noinline, gnu::cold]] inline void failOutOfMemory(sqlite3_stmt* statement, int column,
                                                                      const char* sql)
{
    const std::string name = sqlite3_column_name(statement, column);
    if (!sql)
        sql = sqlite3_sql(statement);
    throw EOleException(ErrorKind::Resources, "Out of memory while reading column '" + name + "'.", sql ? sql : "",
                        {SQLITE_NOMEM});
}

// A non-null value of a text column as it is stored: the declared length is the
// column's size, never a cut. A float keeps the shortest text that reads back
// as the same number, as floats show everywhere else; it is made in
// `floatText`, which must outlive the view. Errors name `sql` (the statement's
// own text when null).
inline std::string_view storedText(sqlite3_stmt* statement, int index, sqlite3_value* value, int storage,
                                   std::string& floatText, const char* sql)
{
    if (storage == SQLITE_FLOAT) [[unlikely]] {
        floatText = core::formatFloat(sqlite3_value_double(value));
        return floatText;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!text) [[unlikely]]
        failOutOfMemory(statement, index, sql);
    return {text, std::size_t(sqlite3_value_bytes(value))};
}

// One column of the current row, converted to the column's type and handed to
// `sink`: a variant for reading by field, a packet for the provider. The value
// is fetched once and read with the sqlite3_value functions, which saves the
// column functions' per-call bookkeeping. A text the sink gets lives until the
// row changes, but for a float's, which lives in `floatText`. Errors name `sql`.
template <class Sink>
void readColumn(sqlite3_stmt* statement, int index, const ds::FieldDesc& desc, Sink& sink, std::string& floatText,
                const char* sql)
{
    sqlite3_value* value = sqlite3_column_value(statement, index);
    const int storage = sqlite3_value_type(value);
    if (storage == SQLITE_NULL) {
        sink.null();
        return;
    }
    if (desc.type == ds::FieldType::WideString) [[likely]] {
        sink.text(storedText(statement, index, value, storage, floatText, sql));
        return;
    }
    const ColumnValue column(statement, value, desc.name, sql);
    switch (desc.type) {
    case ds::FieldType::Integer: sink.integer(column.integer()); break;
    case ds::FieldType::Float: sink.floating(column.floating()); break;
    case ds::FieldType::Boolean: sink.boolean(column.boolean()); break;
    case ds::FieldType::DateTime: sink.dateTime(column.dateTime()); break;
    case ds::FieldType::Blob: sink.bytes(column.bytes()); break;
    default:
        floatText = column.text(); // a float's text would die with `column`
        sink.text(floatText);
        break;
    }
}

// A row of texts is written in two passes: its values found first (`texts`, no
// data for a null; a float's text in `floatTexts`), then written in one go with
// one check for room. A value that cannot be read throws. Returns the texts' bytes.
inline std::size_t findTexts(sqlite3_stmt* statement, std::vector<std::string_view>& texts,
                             std::vector<std::string>& floatTexts, const char* sql)
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        sqlite3_value* value = sqlite3_column_value(statement, int(i));
        const int storage = sqlite3_value_type(value);
        std::string_view& text = texts[i];
        text = {};
        if (storage != SQLITE_NULL)
            text = storedText(statement, int(i), value, storage, floatTexts[i], sql);
        bytes += text.size();
    }
    return bytes;
}


} // namespace ado::sqlite
