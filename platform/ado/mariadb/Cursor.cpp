/*
 * Steps through the rows of one query while the server is still sending them, and hands out values
 * as variants or packet rows. The constructor takes over the result and reads the first row; after
 * that next() draws each row from receive(), which prefers rows kept by readAhead(), then raises
 * the failure that cut them short, and only then turns to the live stream. values_ holds views,
 * into the library's buffer or into owned_, so they are good only until the next step.
 */
#include "Cursor.h"

#include "ado/OleException.h"
#include "ado/ValueSinks.h"

#include <algorithm>
#include <utility>

namespace ado::mariadb {

bool ResultColumns::allText() const
{
    return std::all_of(serverTypes.begin(), serverTypes.end(),
                       [](ServerType type) { return type == ServerType::Text; });
}

ResultColumns describeColumns(MYSQL_RES* result)
{
    ResultColumns described;
    const unsigned int count = mysql_num_fields(result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result);
    described.columns.reserve(count);
    described.serverTypes.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        const ColumnType type = columnType(fields[i]);
        ds::FieldDesc desc;
        desc.name.assign(fields[i].name, fields[i].name_length);
        desc.type = type.fieldType;
        desc.size = type.size;
        described.columns.push_back(std::move(desc));
        described.serverTypes.push_back(type.serverType);
    }
    return described;
}

Cursor::Cursor(ServerConnection& connection, std::string sql) : connection_(connection), sql_(std::move(sql))
{
    result_ = connection_.useResult(sql_);
    described_ = describeColumns(result_);
    allText_ = described_.allText();
    values_.resize(described_.columns.size());
    // Registered before the first row is read, because receive() already calls streamingEnded()
    // when the result is empty or the read fails.
    connection_.streamingStarted(*this);
    try {
        atEnd_ = !receive();
    } catch (...) {
        atEnd_ = true;
        // The destructor does not run when the constructor throws, so the connection is told here.
        // After a failed fetch receive() has done so already, and the check keeps it from
        // happening twice.
        if (streaming_)
            endStreaming();
        throw;
    }
}

Cursor::~Cursor()
{
    if (!streaming_)
        return;
    // Reading on would take every remaining row: unless they have all arrived, the connection is given up instead.
    connection_.endResultWithoutWaiting();
    endStreaming();
}

void Cursor::endStreaming()
{
    streaming_ = false;
    result_ = nullptr;
    connection_.streamingEnded();
}

// The next row into values_; false after the last.
bool Cursor::receive()
{
    if (!readAhead_.empty()) {
        owned_ = std::move(readAhead_.front());
        readAhead_.pop_front();
        for (std::size_t i = 0; i < values_.size(); ++i)
            values_[i] = owned_[i] ? RowText::of(*owned_[i]) : RowText{};
        return true;
    }
    // Reached only once the kept rows are used up, so the reader still gets every row that arrived
    // before the failure. The exchange makes it throw once; streaming_ is false by then, and a
    // further call returns false.
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
    if (!streaming_)
        return false;
    MYSQL_ROW row = nullptr;
    try {
        row = connection_.fetchRow(sql_);
    } catch (...) { // the read failed or the connection was lost: no more rows come
        endStreaming();
        throw;
    }
    if (!row) {
        connection_.endResult();
        endStreaming();
        return false;
    }
    rowValues(result_, row, values_);
    return true;
}

void Cursor::readAhead()
{
    if (!streaming_)
        return;
    // The current row's values live in the library's buffer, which the next fetch reuses.
    if (!atEnd_ && owned_.empty()) {
        // An empty optional stands for a null, which keeps it apart from an empty text.
        OwnedRow current(values_.size());
        for (std::size_t i = 0; i < values_.size(); ++i)
            if (!values_[i].null)
                current[i].emplace(values_[i].text);
        owned_ = std::move(current);
        for (std::size_t i = 0; i < values_.size(); ++i)
            values_[i] = owned_[i] ? RowText::of(*owned_[i]) : RowText{};
    }
    try {
        while (MYSQL_ROW row = connection_.fetchRow(sql_)) {
            // The lengths belong to the row just fetched, so they are asked for each time; a value
            // may hold zero bytes, which would cut it short as a C string.
            const unsigned long* lengths = mysql_fetch_lengths(result_);
            OwnedRow& kept = readAhead_.emplace_back(values_.size());
            for (std::size_t i = 0; i < values_.size(); ++i)
                if (row[i])
                    kept[i].emplace(row[i], lengths[i]);
        }
        connection_.endResult();
    } catch (...) {
        // Kept and not thrown, since the caller here wants the connection for something else;
        // receive() raises it for this cursor's own reader.
        failure_ = std::current_exception();
    }
    endStreaming();
}

void Cursor::next()
{
    if (atEnd_)
        return;
    // An empty owned_ tells readAhead() that the current row is still in the library's buffer and
    // must be copied.
    owned_.clear();
    try {
        atEnd_ = !receive();
    } catch (...) {
        // Counting as ended keeps the stale views in values_ from being read: requireRow() throws
        // from now on.
        atEnd_ = true;
        throw;
    }
}

void Cursor::requireRow() const
{
    if (atEnd_)
        throw EOleException(ErrorKind::NoRow, "There is no current row.", sql_);
}

void Cursor::readValue(std::size_t column, core::Variant& out) const
{
    requireRow();
    VariantSink sink{out};
    readColumn(values_.at(column), described_.serverTypes[column], described_.columns[column].name, sql_, sink);
}

void Cursor::writeCurrentRow(ds::PacketWriter& writer) const
{
    if (allText_) {
        // For the texts "ab" and "xyz" this comes to 5; writeTextRow() adds the room for each
        // value's length.
        std::size_t bytes = 0;
        for (const RowText& value : values_)
            bytes += value.text.size();
        writeTextRow(writer, values_, bytes);
        return;
    }
    PacketSink sink{writer};
    for (std::size_t i = 0; i < values_.size(); ++i)
        readColumn(values_[i], described_.serverTypes[i], described_.columns[i].name, sql_, sink);
    writer.endRow();
}

void Cursor::writeRow(ds::PacketWriter& writer) const
{
    requireRow();
    writeCurrentRow(writer);
}

std::uint64_t Cursor::writeRemainingRows(ds::PacketWriter& writer)
{
    std::uint64_t rows = 0;
    // Starts with the row the cursor stands on: a new cursor over 3 rows returns 3, and a second
    // call returns 0.
    for (; !atEnd_; next(), ++rows)
        writeCurrentRow(writer);
    return rows;
}

} // namespace ado::mariadb
