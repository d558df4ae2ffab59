#include "PartitionedCursor.h"

#include "OleException.h"

#include "core/Invariant.h"
#include "core/Variant.h"
#include "dataset/DataPacket.h"
#include "dataset/PagePool.h"
#include "dataset/RowCodec.h"
#include "dataset/RowDecoder.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace ado {
namespace {

// While rows are read one by one, the readers read the part the cursor stands in and
// the next ones, up to about this much (but three parts at least), so that each is
// whole before the cursor comes to it even when a reader is slow to get its turn on
// a busy machine; parts further on wait.
constexpr std::uint64_t kBytesAhead = std::uint64_t(32) << 20;
constexpr std::size_t kLeastPartsAhead = 3;
// No part's list of rows is made larger than this at once, whatever its estimate.
constexpr std::uint64_t kMaxReservedRows = std::uint64_t(1) << 22;
// While a bulk read waits for its sole reader, the cursor's thread makes fresh pages
// ready for the reader's next block, one at most (what is left at the end is resident
// beside the rows), and looks again this often.
constexpr std::size_t kPreparedBytes = std::size_t(1) << 20;
constexpr auto kPreparePoll = std::chrono::milliseconds(1);

// The value at `in` as the row decoder gives it, but a text or blob shows the
// row's own bytes, which stay where they are until the cursor moves on: handed
// over without a copy.
void showValueAt(const char* in, const ds::FieldDesc& column, core::Variant& out)
{
    const ds::rowcodec::EncodedValue value = ds::rowcodec::nextValue(in);
    if (!value.null && column.type == ds::FieldType::WideString) {
        out.unicodeBuffer().refer(value.bytes());
    } else if (!value.null && column.type == ds::FieldType::String) {
        out.ansiBuffer(column.codePage).refer(value.bytes());
    } else if (!value.null && column.type == ds::FieldType::Blob) {
        out.bytesBuffer().refer(value.bytes());
    } else {
        out.unicodeBuffer().clear(); // no view of a row the cursor leaves stays behind
        ds::rowcodec::decodeValue(value, column, out);
    }
}

} // namespace

void OpenResults::readAllAhead()
{
    for (PartitionedCursor* cursor : cursors_)
        cursor->readAllAhead();
}

PartitionedCursor::PartitionedCursor(std::vector<ds::FieldDesc> columns, std::size_t parts, std::uint64_t bytes,
                                     std::vector<std::unique_ptr<PartReader>> readers,
                                     std::shared_ptr<OpenResults> results)
    : columns_(std::move(columns)),
      columnCount_(columns_.size()),
      readers_(std::move(readers)),
      results_(std::move(results)),
      parts_(std::max<std::size_t>(parts, 1)),
      lastWanted_(parts_.size() - 1)
{
    values_.resize(columns_.size() + 1);
    partBytes_ = bytes / parts_.size();
    partsAhead_ = std::max<std::size_t>(kLeastPartsAhead, partBytes_ ? std::size_t(kBytesAhead / partBytes_) : 0);
    try {
        threads_.reserve(readers_.size());
        for (const auto& reader : readers_)
            threads_.emplace_back([this, &reader] { run(*reader); });
        fetch();
        if (results_)
            results_->cursors_.push_back(this);
    } catch (...) {
        stop();
        throw;
    }
}

PartitionedCursor::~PartitionedCursor()
{
    if (results_)
        std::erase(results_->cursors_, this);
    stop();
}

void PartitionedCursor::stop() noexcept
{
    {
        // Changing the flag under the lock keeps a reader from testing its condition just before
        // the change and then sleeping through the notification.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    roomMade_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}

void PartitionedCursor::run(PartReader& reader)
{
    for (bool begun = reader.begin(); begun;) {
        std::size_t part = 0;
        {
            const std::lock_guard lock(mutex_);
            if (nextPart_ == parts_.size() || !wanted(nextPart_))
                break;
            part = nextPart_++;
        }
        PartRows rows(*this, part);
        std::exception_ptr failure;
        try {
            reader.read(part, rows);
        } catch (...) {
            failure = std::current_exception();
        }
        rows.end(failure);
    }
    reader.finished();
    {
        const std::lock_guard lock(mutex_);
        ++finishedReaders_;
        ITEMLOAD_ASSERT(finishedReaders_ <= readers_.size());
    }
    partEnded_.notify_all();
}

// Holds a reader back while its part is too far ahead: with readingPart_ 2 and partsAhead_ 3, part
// 5 goes on and part 6 waits. The part the consumer stands in is never held back.
void PartitionedCursor::waitForRoom(std::size_t part)
{
    std::unique_lock lock(mutex_);
    roomMade_.wait(lock, [&] { return !bounded_ || part <= readingPart_ + partsAhead_ || !wanted(part); });
}

void PartitionedCursor::publish(std::size_t part, const char* const* starts, std::size_t count, std::uint64_t bytes,
                                std::vector<FailedValue>& failed)
{
    {
        const std::lock_guard lock(mutex_);
        ITEMLOAD_ASSERT(part < nextPart_);
        Part& into = parts_[part];
        ITEMLOAD_ASSERT(!into.done);
        // Room at once for half as many rows again as the part is likely to hold, as
        // its first rows suggest: a list grown step by step leaves the memory of every
        // smaller one behind, resident in the allocator, until the load is over.
        if (into.starts.empty() && bytes > 0 && partBytes_ > 0)
            into.starts.reserve(
                std::size_t(std::min<std::uint64_t>(partBytes_ * count / bytes * 3 / 2, kMaxReservedRows)));
        into.starts.insert(into.starts.end(), starts, starts + count);
        for (FailedValue& value : failed)
            into.failedValues.push_back(std::move(value));
    }
    rowsArrived_.notify_all();
}

void PartitionedCursor::endPart(std::size_t part, std::vector<ds::ByteBuffer> blocks,
                                std::exception_ptr failure) noexcept
{
    {
        const std::lock_guard lock(mutex_);
        ITEMLOAD_ASSERT(part < nextPart_);
        Part& ended = parts_[part];
        ITEMLOAD_ASSERT(!ended.done);
        ended.blocks = std::move(blocks);
        ended.failure = failure;
        ended.done = true;
        if (failure && part < lastWanted_)
            lastWanted_ = part;
    }
    rowsArrived_.notify_all();
    partEnded_.notify_all();
    roomMade_.notify_all();
}

void PartitionedCursor::fetch()
{
    std::vector<ds::ByteBuffer> passed; // given back outside the lock
    std::unique_lock lock(mutex_);
    for (;;) {
        Part& part = parts_[readingPart_];
        rowsArrived_.wait(lock, [&] { return part.starts.size() > taken_ || part.done; });
        ITEMLOAD_ASSERT(taken_ <= part.starts.size());
        if (part.starts.size() > taken_) {
            rows_.assign(part.starts.begin() + std::ptrdiff_t(taken_), part.starts.end());
            failed_.assign(part.failedValues.begin(), part.failedValues.end());
            taken_ = part.starts.size();
            standOn(0);
            return;
        }
        if (part.failure) {
            standAtEnd();
            std::rethrow_exception(part.failure);
        }
        passed = std::move(part.blocks);
        part = Part{};
        if (readingPart_ + 1 == parts_.size()) {
            standAtEnd();
            return;
        }
        ++readingPart_;
        taken_ = 0;
        roomMade_.notify_all();
    }
}

void PartitionedCursor::standAtEnd()
{
    atEnd_ = true;
    row_ = nullptr;
    nextColumn_ = kNoColumn;
}

void PartitionedCursor::nextTaken()
{
    if (!atEnd_)
        fetch();
}

void PartitionedCursor::requireRow() const
{
    if (atEnd_)
        throw EOleException(ErrorKind::NoRow, "There is no current row.");
}

void PartitionedCursor::locateValues() const
{
    const char* at = row_;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        values_[c] = at;
        ds::rowcodec::skipValue(at);
    }
    values_[columns_.size()] = at;
    valuesOf_ = row_;
}

std::uint64_t PartitionedCursor::rowInPart() const
{
    // rows_ are the last taken_ rows of the part taken over; the cursor stands on one of them.
    ITEMLOAD_ASSERT(rows_.size() <= taken_ && position_ < std::max<std::size_t>(rows_.size(), 1));
    return taken_ - rows_.size() + position_;
}

// Failed values are rare: a plain search of the part's few is enough.
void PartitionedCursor::throwIfFailed(std::size_t column) const
{
    const std::uint64_t row = rowInPart();
    const FailedValue* first = nullptr;
    for (const FailedValue& failed : failed_)
        if (failed.row == row && (column == columns_.size() ? !first : failed.column == column))
            first = &failed;
    if (first)
        std::rethrow_exception(first->error);
}

void PartitionedCursor::readAnyValue(std::size_t column, core::Variant& out) const
{
    if (column == nextColumn_) {
        // The next value's place first: should the hand-over fail, that value is
        // read afresh the checked way, and the one after it from here.
        const char* const start = nextValue_;
        const char* at = start;
        ds::rowcodec::skipValue(at);
        nextValue_ = at;
        nextColumn_ = column + 1 < columnCount_ ? column + 1 : kNoColumn;
        showValueAt(start, columns_[column], out);
        return;
    }
    readValueElsewhere(column, out);
}

void PartitionedCursor::readValueElsewhere(std::size_t column, core::Variant& out) const
{
    requireRow();
    if (column >= columns_.size())
        throw std::out_of_range("PartitionedCursor::readValue: no column " + std::to_string(column));
    if (!failed_.empty())
        throwIfFailed(column);
    if (valuesOf_ != row_)
        locateValues();
    const char* at = values_[column];
    showValueAt(at, columns_[column], out);
    ds::rowcodec::skipValue(at);
    if (failed_.empty()) {
        nextValue_ = at;
        nextColumn_ = column + 1 < columns_.size() ? column + 1 : kNoColumn;
    }
}

void PartitionedCursor::writeRow(ds::PacketWriter& writer) const
{
    requireRow();
    // The row goes out as encoded bytes without being decoded, so a failure in any of its columns
    // has to be raised first.
    if (!failed_.empty())
        throwIfFailed(columns_.size());
    if (valuesOf_ != row_)
        locateValues();
    writer.addEncodedRow({row_, std::size_t(values_[columns_.size()] - row_)});
}

// Needed before waiting for parts further on: readers held back for room would wait for a consumer
// that is itself waiting for them.
void PartitionedCursor::unbound()
{
    {
        const std::lock_guard lock(mutex_);
        bounded_ = false;
    }
    roomMade_.notify_all();
}

std::size_t PartitionedCursor::rowsLeftOnceRead()
{
    std::unique_lock lock(mutex_);
    const auto read = [&] {
        for (std::size_t part = readingPart_; part < parts_.size(); ++part) {
            if (!parts_[part].done)
                return false;
            if (parts_[part].failure)
                return true;
        }
        return true;
    };
    // For a sole reader, whose faults the whole read waits for (several fault at once, and
    // mapping pages would hold them up), until the last part is taken: pages made ready
    // later might be left unwritten at the end.
    while (readers_.size() == 1 && !read() && nextPart_ < parts_.size()) {
        lock.unlock();
        const bool prepared = ds::pages::prepareBlocks(kPreparedBytes);
        lock.lock();
        if (!prepared)
            partEnded_.wait_for(lock, kPreparePoll);
    }
    lock.unlock();
    ds::pages::dropPreparedBlocks();
    lock.lock();
    partEnded_.wait(lock, read);
    std::size_t rows = 0;
    for (std::size_t part = readingPart_; part < parts_.size() && !parts_[part].failure; ++part)
        rows += parts_[part].starts.size();
    return rows;
}

PartitionedCursor::Part PartitionedCursor::takeOverPart(bool& last)
{
    std::unique_lock lock(mutex_);
    Part& reading = parts_[readingPart_];
    partEnded_.wait(lock, [&] { return reading.done; });
    Part part = std::move(reading);
    reading = Part{};
    last = readingPart_ + 1 == parts_.size();
    if (!last)
        ++readingPart_;
    return part;
}

std::uint64_t PartitionedCursor::writeRemainingRows(ds::PacketWriter& writer)
{
    if (atEnd_)
        return 0;
    nextColumn_ = kNoColumn; // the rows go; a value read meanwhile is read the checked way
    unbound();
    // All parts first (up to one that failed), so that the row index is made once at its size.
    writer.reserveRows(rowsLeftOnceRead());
    std::uint64_t written = 0;
    for (bool last = false; !last;) {
        const std::uint64_t from = rowInPart(); // the current row, 0 after the first part
        Part part = takeOverPart(last);
        rows_.clear();
        failed_.clear();
        taken_ = 0;
        position_ = 0;
        for (const FailedValue& failed : part.failedValues)
            if (failed.row >= from) {
                standAtEnd();
                std::rethrow_exception(failed.error);
            }
        if (part.failure) {
            standAtEnd();
            std::rethrow_exception(part.failure);
        }
        ITEMLOAD_ASSERT(from <= part.starts.size());
        const std::size_t rows = part.starts.size() - std::size_t(from);
        writer.addRows(std::move(part.blocks), part.starts.data() + from, rows);
        written += rows;
    }
    standAtEnd();
    return written;
}

// Waits for the readers themselves to finish, not just their parts; the rows stay in parts_ for
// the consumer to take later.
void PartitionedCursor::readAllAhead()
{
    unbound();
    std::unique_lock lock(mutex_);
    partEnded_.wait(lock, [&] { return finishedReaders_ == readers_.size(); });
}

void PartRows::publish()
{
    cursor_.publish(part_, batch_, batched_, bytes_, failed_);
    batched_ = 0;
    failed_.clear();
}

// Recorded instead of thrown, so that reading goes on and the error surfaces when the value or its
// row is asked for.
void PartRows::valueFailed(std::size_t column, std::exception_ptr error)
{
    failed_.push_back({rows_, column, std::move(error)});
}

void PartRows::end(std::exception_ptr failure) noexcept
{
    try {
        // The last, partly filled batch must be in place before the part is marked done, as the
        // consumer may drop a done part. An error here is kept unless reading had already failed.
        publish();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    cursor_.endPart(part_, blocks_.finish(), failure);
}

} // namespace ado
