#include "Cursor.h"

#include "ColumnValue.h"
#include "DeclaredType.h"

#include "ado/OleException.h"
#include "core/CodePage.h"

namespace ado::sqlite {
namespace {

[[noreturn]] [[gnu::noinline, gnu::cold]] void failOutOfMemory(sqlite3_stmt* statement, int column)
{
    const std::string name = sqlite3_column_name(statement, column);
    throw EOleException("Out of memory while reading column '" + name + "'.", SQLITE_NOMEM, sqlite3_sql(statement));
}

// A value as text, nullptr for null. Text is by far the most common kind, so it
// is read with one call; only a missing text needs a second look.
inline const char* textOrNull(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text && sqlite3_column_type(statement, column) != SQLITE_NULL) [[unlikely]]
        failOutOfMemory(statement, column);
    return text;
}

// Text cut to the number of characters its column declares; SQLite itself keeps
// whatever it is given, while the column promises no more.
std::string_view withinDeclaredLength(std::string_view text, std::uint32_t size)
{
    if (size > 0 && text.size() > size)
        text = text.substr(0, core::utf8BytesOfChars(text, size));
    return text;
}

// One column of the current row, converted to the column's type and handed to
// `sink`: a variant for reading by field, a packet for the provider.
template <class Sink>
void readColumn(sqlite3_stmt* statement, int index, const ds::FieldDesc& desc, Sink& sink)
{
    if (desc.type == ds::FieldType::WideString) {
        if (const char* text = textOrNull(statement, index))
            sink.text(withinDeclaredLength(std::string_view(text, std::size_t(sqlite3_column_bytes(statement, index))),
                                           desc.size));
        else
            sink.null();
        return;
    }
    if (sqlite3_column_type(statement, index) == SQLITE_NULL) {
        sink.null();
        return;
    }
    const ColumnValue value(statement, index, desc.name);
    switch (desc.type) {
    case ds::FieldType::Integer: sink.integer(value.integer()); break;
    case ds::FieldType::Float: sink.floating(value.floating()); break;
    case ds::FieldType::Boolean: sink.boolean(value.boolean()); break;
    case ds::FieldType::DateTime: sink.dateTime(value.dateTime()); break;
    case ds::FieldType::Blob: sink.bytes(value.bytes()); break;
    default: sink.text(value.text()); break;
    }
}

struct VariantSink {
    core::Variant& out;
    void null() { out.setNull(); }
    void text(std::string_view text) { out.unicodeBuffer().assign(text); }
    void integer(std::int64_t value) { out.setInteger(value); }
    void floating(double value) { out.setFloat(value); }
    void boolean(bool value) { out.setBoolean(value); }
    void dateTime(core::DateTime value) { out.setDateTime(value); }
    void bytes(std::string_view data) { out.setBytes(data); }
};

struct PacketSink {
    ds::PacketWriter& writer;
    void null() { writer.addNull(); }
    void text(std::string_view text) { writer.addText(text); }
    void integer(std::int64_t value) { writer.addInteger(value); }
    void floating(double value) { writer.addFloat(value); }
    void boolean(bool value) { writer.addBoolean(value); }
    void dateTime(core::DateTime value) { writer.addDateTime(value); }
    void bytes(std::string_view data) { writer.addText(data); }
};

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
    VariantSink sink{out};
    readColumn(statement_.get(), int(column), columns_.at(column), sink);
}

void Cursor::writeRow(ds::PacketWriter& writer) const
{
    requireRow();
    PacketSink sink{writer};
    const int count = int(columns_.size());
    for (int i = 0; i < count; ++i)
        readColumn(statement_.get(), i, columns_[std::size_t(i)], sink);
    writer.endRow();
}

} // namespace ado::sqlite
