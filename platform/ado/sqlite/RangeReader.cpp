#include "RangeReader.h"

#include "ValueRead.h"

#include "dataset/RowCodec.h"

#include <algorithm>
#include <bit>

namespace ado::sqlite {
namespace {

// Writes one value after another at `out`, converted to its column's kind.
struct RowSink {
    char*& out;
    void null() { out = ds::rowcodec::putNull(out); }
    void text(std::string_view text) { out = ds::rowcodec::putText(out, text); }
    void integer(std::int64_t value) { out = ds::rowcodec::putFixed8(out, std::uint64_t(value)); }
    void floating(double value) { out = ds::rowcodec::putFixed8(out, std::bit_cast<std::uint64_t>(value)); }
    void boolean(bool value) { out = ds::rowcodec::putBoolean(out, value); }
    void dateTime(core::DateTime value) { out = ds::rowcodec::putFixed8(out, std::uint64_t(value.microseconds)); }
    void bytes(std::string_view data) { out = ds::rowcodec::putText(out, data); }
};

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
    sqlite3_stmt* const statement = statement_.get();
    const std::size_t count = columns_.size();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sqlite3_value* value = sqlite3_column_value(statement, int(i));
        const int storage = sqlite3_value_type(value);
        std::string_view& text = texts_[i];
        text = {};
        if (storage != SQLITE_NULL) {
            try {
                text = storedText(statement, int(i), value, storage, floatTexts_[i], sql_.c_str());
            } catch (const EOleException&) {
                rows.valueFailed(i, std::current_exception());
            }
        }
        bytes += text.size();
    }
    char* out = rows.beginRow(bytes + count * ds::rowcodec::kMaxVarint);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view text = texts_[i];
        out = text.data() ? ds::rowcodec::putText(out, text) : ds::rowcodec::putNull(out);
    }
    rows.endRow(out);
}

void RangeReader::writeRow(PartRows& rows)
{
    sqlite3_stmt* const statement = statement_.get();
    const std::size_t count = columns_.size();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i)
        bytes += maxValueBytes(sqlite3_column_value(statement, int(i)));
    char* out = rows.beginRow(bytes);
    RowSink sink{out};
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
