#include "RangeReader.h"

#include "ValueRead.h"

#include "ado/ValueSinks.h"

#include "core/Invariant.h"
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

RangeReader::RangeReader(std::unique_ptr<Database> database, StatementHandle rangeStatement,
                         std::shared_ptr<const std::vector<RowidRange>> ranges, std::vector<ds::FieldDesc> columns,
                         std::string sql)
    : database_(std::move(database)),
      statement_(std::move(rangeStatement)),
      ranges_(std::move(ranges)),
      columns_(std::move(columns)),
      sql_(std::move(sql))
{
    allText_ = std::all_of(columns_.begin(), columns_.end(),
                           [](const ds::FieldDesc& column) { return column.type == ds::FieldType::WideString; });
    floatTexts_.resize(columns_.size());
}

RangeReader::RangeReader(std::unique_ptr<Database> database, StatementHandle statement, std::size_t parts,
                         std::uint64_t partBytes, std::vector<ds::FieldDesc> columns, std::string sql)
    : RangeReader(std::move(database), std::move(statement), nullptr, std::move(columns), std::move(sql))
{
    parts_ = parts;
    partBytes_ = partBytes;
}

bool RangeReader::step()
{
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        database_->fail(rc, sql_);
    return false;
}

void RangeReader::read(std::size_t part, PartRows& rows)
{
    std::uint64_t partBytes = UINT64_MAX;
    if (ranges_) {
        sqlite3_stmt* const statement = statement_.get();
        sqlite3_reset(statement);
        const RowidRange& range = ranges_->at(part);
        sqlite3_bind_int64(statement, 1, range.first);
        sqlite3_bind_int64(statement, 2, range.last);
    } else {
        // The only reader is given the parts in their order; its statement goes on where the last part ended.
        ITEMLOAD_CHECK(part == nextPart_);
        ++nextPart_;
        if (part + 1 < parts_)
            partBytes = partBytes_;
        if (!stepping_)
            return;
    }
    while (rows.wanted() && rows.bytes() < partBytes) {
        // A statement stepped past its end would begin again.
        stepping_ = step();
        if (!stepping_)
            return;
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

// Each value written as it is read, in one pass over the row, with room checked
// only for a text that may not fit. Room is kept for a null in every column still to come.
void RangeReader::writeTextRow(PartRows& rows)
{
    // Held in locals: members would be read again after every call into SQLite.
    sqlite3_stmt* const statement = statement_.get();
    const std::size_t count = columns_.size();
    std::string* const floatTexts = floatTexts_.data();
    const char* const sql = sql_.c_str();
    char* out = rows.beginRow(count);
    char* limit = rows.roomEnd();
    for (std::size_t i = 0; i < count; ++i) {
        sqlite3_value* value = sqlite3_column_value(statement, int(i));
        const int storage = sqlite3_value_type(value);
        if (storage == SQLITE_NULL) {
            out = ds::rowcodec::putNull(out);
            continue;
        }
        std::string_view text;
        try {
            text = storedText(statement, int(i), value, storage, floatTexts[i], sql);
        } catch (const EOleException&) {
            rows.valueFailed(i, std::current_exception());
            out = ds::rowcodec::putNull(out);
            continue;
        }
        const std::size_t needed = text.size() + ds::rowcodec::kMaxVarint + count;
        if (std::size_t(limit - out) < needed) [[unlikely]] {
            out = rows.moreRoom(out, needed);
            limit = rows.roomEnd();
        }
        out = ds::rowcodec::putText(out, text);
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
