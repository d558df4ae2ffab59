#include "Cursor.h"

#include "ColumnValue.h"
#include "DeclaredType.h"

#include "ado/OleException.h"

namespace ado::sqlite {
namespace {

// A value as text, nullptr for null. Text is by far the most common kind, so it
// is read with one call; only a missing text needs a second look.
const char* textOrNull(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text && sqlite3_column_type(statement, column) != SQLITE_NULL) {
        const std::string name = sqlite3_column_name(statement, column);
        throw EOleException("Out of memory while reading column '" + name + "'.", SQLITE_NOMEM,
                            sqlite3_sql(statement));
    }
    return text;
}

} // namespace

Cursor::Cursor(const Database& database, StatementHandle statement)
    : database_(database), statement_(std::move(statement))
{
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
    step();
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
        database_.fail(rc, sqlite3_sql(statement_.get()));
}

void Cursor::requireRow() const
{
    if (atEnd_)
        throw EOleException("There is no current row.", 0, sqlite3_sql(statement_.get()));
}

void Cursor::readValue(std::size_t column, core::Variant& out) const
{
    requireRow();
    sqlite3_stmt* statement = statement_.get();
    const ds::FieldDesc& desc = columns_.at(column);
    const int index = int(column);
    if (desc.type == ds::FieldType::WideString) {
        const char* text = textOrNull(statement, index);
        if (text)
            out.unicodeBuffer().assign(text, std::size_t(sqlite3_column_bytes(statement, index)));
        else
            out.setNull();
        return;
    }
    if (sqlite3_column_type(statement, index) == SQLITE_NULL) {
        out.setNull();
        return;
    }
    const ColumnValue value(statement, index, desc.name);
    switch (desc.type) {
    case ds::FieldType::Integer: out.setInteger(value.integer()); break;
    case ds::FieldType::Float: out.setFloat(value.floating()); break;
    case ds::FieldType::Boolean: out.setBoolean(value.boolean()); break;
    case ds::FieldType::DateTime: out.setDateTime(value.dateTime()); break;
    case ds::FieldType::Blob: out.setBytes(value.bytes()); break;
    default: out.setUnicode(value.text()); break;
    }
}

void Cursor::writeRow(ds::PacketWriter& writer) const
{
    requireRow();
    sqlite3_stmt* statement = statement_.get();
    const int count = int(columns_.size());
    for (int i = 0; i < count; ++i) {
        const ds::FieldDesc& desc = columns_[std::size_t(i)];
        if (desc.type == ds::FieldType::WideString) {
            const char* text = textOrNull(statement, i);
            if (text)
                writer.addText(std::string_view(text, std::size_t(sqlite3_column_bytes(statement, i))));
            else
                writer.addNull();
            continue;
        }
        if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
            writer.addNull();
            continue;
        }
        const ColumnValue value(statement, i, desc.name);
        switch (desc.type) {
        case ds::FieldType::Integer: writer.addInteger(value.integer()); break;
        case ds::FieldType::Float: writer.addFloat(value.floating()); break;
        case ds::FieldType::Boolean: writer.addBoolean(value.boolean()); break;
        case ds::FieldType::DateTime: writer.addDateTime(value.dateTime()); break;
        case ds::FieldType::Blob: writer.addText(value.bytes()); break;
        default: writer.addText(value.text()); break;
        }
    }
    writer.endRow();
}

} // namespace ado::sqlite
