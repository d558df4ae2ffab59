#include "Cursor.h"

#include "DeclaredType.h"
#include "ValueRead.h"

#include "ado/OleException.h"
#include "ado/ValueSinks.h"
#include "core/Variant.h"

#include <algorithm>

namespace ado::sqlite {

Cursor::Cursor(std::shared_ptr<const Database> database, StatementHandle statement)
    : database_(std::move(database)), statement_(std::move(statement))
{
    // The first step comes before the columns are described: when the schema
    // changed since the statement was prepared, SQLite prepares it again there,
    // and only then do the declared types say what the table now holds.
    step();
    columns_ = describeColumns(statement_.get());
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
        throw EOleException(ErrorKind::NoRow, "There is no current row.", sqlite3_sql(statement_.get()));
}

void Cursor::readValue(std::size_t column, core::Variant& out) const
{
    requireRow();
    VariantSink sink{out};
    readColumn(statement_.get(), int(column), columns_.at(column), sink, floatTexts_.at(column),
               sqlite3_sql(statement_.get()));
}

void Cursor::writeRow(ds::PacketWriter& writer) const
{
    requireRow();
    if (allText_) {
        writeTextRow(writer);
        return;
    }
    PacketSink sink{writer};
    const char* sql = sqlite3_sql(statement_.get());
    const int count = int(columns_.size());
    for (int i = 0; i < count; ++i)
        readColumn(statement_.get(), i, columns_[std::size_t(i)], sink, floatTexts_[std::size_t(i)], sql);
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
    const std::size_t bytes = findTexts(statement_.get(), rowTexts_, floatTexts_, nullptr);
    ado::writeTextRow(writer, rowTexts_, bytes);
}

} // namespace ado::sqlite
