#include "RangeReader.h"

#include "ValueRead.h"

#include "ado/ValueSinks.h"

#include "dataset/RowCodec.h"

#include <algorithm>
#include <bit>

namespace ado::sqlite {
namespace {

// The most a value takes in the row encoding, converted to any kind: a number
// as text takes at most 24 characters, as a number 9 bytes.
std::size_t maxValueBytes(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: return ds::rowcodec::kNullBytes;
    case SQLITE_TEXT:
    case SQLITE_BLOB: return std::size_t(sqlite3_value_bytes(value)) + ds::rowcodec::kMaxVarint;
    default: return 32 + ds::rowcodec::kMaxVarint;
    }
}

} // namespace

RangeReader::RangeReader(std::unique_ptr<Database> database, StatementHandle statement,
                         std::shared_ptr<const std::vector<RowidRange>> ranges, std::vector<ds::FieldDesc> columns,
                         std::string sql)
    : database_(std::move(database)),
      statement_(std::move(statement)),
      ranges_(std::move(ranges)),
      columns_(std::move(columns)),
      sql_(std::move(sql))
{
    allText_ = std::all_of(columns_.begin(), columns_.end(),
                           [](const ds::FieldDesc& column) { return column.type == ds::FieldType::WideString; });
    texts_.resize(columns_.size());
    floatTexts_.resize(columns_.size());
}

void RangeReader::read(std::size_t part, PartRows& rows)
{
    sqlite3_stmt* const statement = statement_.get();
    sqlite3_reset(statement);
    const RowidRange& range = ranges_->at(part);
    sqlite3_bind_int64(statement, 1, range.first);
    sqlite3_bind_int64(statement, 2, range.last);
    for (;;) {
        if (!rows.wanted())
            return;
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            database_->fail(rc, sql_);
        if (allText_)
            writeTextRow(rows);
        else
            writeRow(rows);
    }
}

void RangeReader::finished() noexcept
{
    sqlite3_reset(statement_.get());
    sqlite3_exec(database_->handle(), "COMMIT", nullptr, nullptr, nullptr);
}

// As the session's cursor writes a row of texts: the values found first, then
// written in one go with one check for room.
void RangeReader::writeTextRow(PartRows& rows)
{
    const std::size_t bytes = findTexts(statement_.get(), texts_, floatTexts_, sql_.c_str(), [&](std::size_t column) {
        rows.valueFailed(column, std::current_exception());
    });
    char* const out = rows.beginRow(bytes + columns_.size() * ds::rowcodec::kMaxVarint);
    rows.endRow(ado::putTexts(out, texts_));
}

void RangeReader::writeRow(PartRows& rows)
{
    sqlite3_stmt* const statement = statement_.get();
    const std::size_t count = columns_.size();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i)
        bytes += maxValueBytes(sqlite3_column_value(statement, int(i)));
    char* out = rows.beginRow(bytes);
    EncodedRowSink sink{out};
    for (std::size_t i = 0; i < count; ++i) {
        try {
            readColumn(statement, int(i), columns_[i], sink, floatTexts_[i], sql_.c_str());
        } catch (const EOleException&) {
            rows.valueFailed(i, std::current_exception());
            sink.null();
        }
    }
    rows.endRow(out);
}

} // namespace ado::sqlite
