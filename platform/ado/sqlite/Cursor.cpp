#include "Cursor.h"

#include "ColumnValue.h"
#include "DeclaredType.h"

#include "ado/OleException.h"
#include "ado/ValueSinks.h"
#include "core/Variant.h"

#include <algorithm>

namespace ado::sqlite {
namespace {

[[noreturn]] [[gnu::noinline, gnu::cold]] void failOutOfMemory(sqlite3_stmt* statement, int column)
{
    const std::string name = sqlite3_column_name(statement, column);
    throw EOleException("Out of memory while reading column '" + name + "'.", SQLITE_NOMEM, sqlite3_sql(statement));
}

// A non-null value of a text column as it is stored: the declared length is the
// column's size, never a cut. A float keeps the shortest text that reads back
// as the same number, as floats show everywhere else; it is made in
// `floatText`, which must outlive the view.
inline std::string_view storedText(sqlite3_stmt* statement, int index, sqlite3_value* value, int storage,
                                   std::string& floatText)
{
    if (storage == SQLITE_FLOAT) [[unlikely]] {
        floatText = core::formatFloat(sqlite3_value_double(value));
        return floatText;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!text) [[unlikely]]
        failOutOfMemory(statement, index);
    return {text, std::size_t(sqlite3_value_bytes(value))};
}

// One column of the current row, converted to the column's type and handed to
// `sink`: a variant for reading by field, a packet for the provider. The value
// is fetched once and read with the sqlite3_value functions, which saves the
// column functions' per-call bookkeeping.
template <class Sink>
void readColumn(sqlite3_stmt* statement, int index, const ds::FieldDesc& desc, Sink& sink)
{
    sqlite3_value* value = sqlite3_column_value(statement, index);
    const int storage = sqlite3_value_type(value);
    if (storage == SQLITE_NULL) {
        sink.null();
        return;
    }
    if (desc.type == ds::FieldType::WideString) [[likely]] {
        std::string floatText;
        sink.text(storedText(statement, index, value, storage, floatText));
        return;
    }
    const ColumnValue column(statement, value, desc.name);
    switch (desc.type) {
    case ds::FieldType::Integer: sink.integer(column.integer()); break;
    case ds::FieldType::Float: sink.floating(column.floating()); break;
    case ds::FieldType::Boolean: sink.boolean(column.boolean()); break;
    case ds::FieldType::DateTime: sink.dateTime(column.dateTime()); break;
    case ds::FieldType::Blob: sink.bytes(column.bytes()); break;
    default: sink.text(column.text()); break;
    }
}

} // namespace

Cursor::Cursor(std::shared_ptr<const Database> database, StatementHandle statement)
    : database_(std::move(database)), statement_(std::move(statement))
{
    // The first step comes before the columns are described: when the schema
    // changed since the statement was prepared, SQLite prepares it again there,
    // and only then do the declared types say what the table now holds.
    step();
    const int count = sqlite3_column_count(statement_.get());
    columns_.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement_.get(), i);
        const char* declared = sqlite3_column_decltype(statement_.get(), i);
        const ColumnType type = columnTypeFromDeclared(declared ? declared : "");
        ds::FieldDesc desc;
        desc.name = name ? name : "";
        desc.type = type.type;
        desc.size = type.size;
        columns_.push_back(std::move(desc));
    }
    allText_ = std::all_of(columns_.begin(), columns_.end(),
                           [](const ds::FieldDesc& column) { return column.type == ds::FieldType::WideString; });
    rowTexts_.resize(columns_.size());
    floatTexts_.resize(columns_.size());
}

void Cursor::next()
{
    if (!atEnd_)
        step();
}

void Cursor::step()
{
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW)
        return;
    atEnd_ = true;
    if (rc != SQLITE_DONE)
        database_->fail(rc, sqlite3_sql(statement_.get()));
}

void Cursor::requireRow() const
{
    if (atEnd_)
        throw EOleException("There is no current row.", 0, sqlite3_sql(statement_.get()));
}

void Cursor::readValue(std::size_t column, core::Variant& out) const
{
    requireRow();
    VariantSink sink{out};
    readColumn(statement_.get(), int(column), columns_.at(column), sink);
}

void Cursor::writeRow(ds::PacketWriter& writer) const
{
    requireRow();
    if (allText_) {
        writeTextRow(writer);
        return;
    }
    PacketSink sink{writer};
    const int count = int(columns_.size());
    for (int i = 0; i < count; ++i)
        readColumn(statement_.get(), i, columns_[std::size_t(i)], sink);
    writer.endRow();
}

std::uint64_t Cursor::writeRemainingRows(ds::PacketWriter& writer)
{
    std::uint64_t rows = 0;
    for (; !atEnd_; step(), ++rows)
        writeRow(writer);
    return rows;
}

// The values are found first and then written into the packet in one go, with
// one check for room for the whole row.
void Cursor::writeTextRow(ds::PacketWriter& writer) const
{
    sqlite3_stmt* const statement = statement_.get();
    const std::size_t count = columns_.size();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sqlite3_value* value = sqlite3_column_value(statement, int(i));
        const int storage = sqlite3_value_type(value);
        std::string_view& text = rowTexts_[i];
        text = storage == SQLITE_NULL ? std::string_view() : storedText(statement, int(i), value, storage, floatTexts_[i]);
        bytes += text.size();
    }
    char* out = writer.beginEncodedRow(bytes + count * ds::rowcodec::kMaxVarint);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view text = rowTexts_[i];
        if (!text.data())
            *out++ = 0;
        else
            out = ds::rowcodec::putText(out, text);
    }
    writer.endEncodedRow(out, count);
}

} // namespace ado::sqlite
