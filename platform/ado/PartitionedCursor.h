#pragma once
#include "Provider.h"

#include "core/Invariant.h"
#include "core/MappedAllocator.h"
#include "dataset/ByteBuffer.h"
#include "dataset/RowBlocks.h"
#include "dataset/RowCodec.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ado {

class PartRows;
class PartitionedCursor;

// The partitioned results a session has open. A statement that changes the
// database has them read to their ends first, so that their readers hold nothing
// of the database that the change has to wait for. Used on the program's thread.
class OpenResults {
public:
    void readAllAhead();

private:
    friend class PartitionedCursor;
    std::vector<PartitionedCursor*> cursors_;
};

// Reads parts of one query result over a connection of its own, on a thread of
// its own. Every part is one range of the result's rows; read one after another,
// all parts give the whole result in its order.
class PartReader {
public:
    virtual ~PartReader() = default;
    // Writes the rows of `part` into `rows`, in order. A value that cannot be read
    // goes to rows.valueFailed() and the row goes on; a failure that ends the read
    // throws. Returns early once rows.wanted() is false.
    virtual void read(std::size_t part, PartRows& rows) = 0;
    // Called on the reader's thread before it takes a part: false when it cannot
    // read (its connection failed, say), which leaves the parts to the others.
    virtual bool begin() noexcept { return true; }
    // Called on the reader's thread when no part is left for it: ends its read, so
    // that what it holds of the database goes at once.
    virtual void finished() noexcept {}
};

// A query result read by several readers at once, each taking the next part still
// unread, and handed on in the result's order as if one reader had read it: the
// same rows, and each error where a single reader would meet it (a value that
// does not convert when that value is read, a failed read after the rows before
// it). While rows are read one by one, the readers keep a few parts ahead of the
// cursor, no more; a bulk read lifts the bound. Opening stands on the first row. Destroying
// the cursor stops the readers and waits for their threads, on every way out.
class PartitionedCursor final : public ProviderCursor {
public:
    // Starts a thread for each reader of `parts` parts of about `bytes` in all (0
    // when not known). Throws what the first row's read throws. Stays among
    // `results` (when given) while it lives.
    PartitionedCursor(std::vector<ds::FieldDesc> columns, std::size_t parts, std::uint64_t bytes,
                      std::vector<std::unique_ptr<PartReader>> readers, std::shared_ptr<OpenResults> results = nullptr);
    ~PartitionedCursor() override;
    PartitionedCursor(const PartitionedCursor&) = delete;
    PartitionedCursor& operator=(const PartitionedCursor&) = delete;

    const std::vector<ds::FieldDesc>& columns() const override { return columns_; }
    bool atEnd() const override { return atEnd_; }
    // The next row taken over, inline for a caller that knows the cursor.
    void next() override
    {
        if (!atEnd_ && position_ + 1 < rows_.size()) [[likely]]
            standOn(position_ + 1);
        else
            nextTaken();
    }
    // A text of a Unicode column read in column order (the row-by-row load's
    // every value) is shown where it lies in the row, inline for a caller that
    // knows the cursor; anything else is read the general way.
    void readValue(std::size_t column, core::Variant& out) const override
    {
        if (column == nextColumn_ && columns_[column].type == ds::FieldType::WideString) [[likely]] {
            const char* const at = nextValue_;
            const std::size_t length = static_cast<unsigned char>(*at);
            if (length - 1 < ds::rowcodec::kOneByteLengthLimit - 1) [[likely]] { // not null, a one-byte length
                out.unicodeBuffer().refer({at + 1, length - 1});
                nextValue_ = at + length;
                nextColumn_ = column + 1 < columnCount_ ? column + 1 : kNoColumn;
                return;
            }
        }
        readAnyValue(column, out);
    }
    void writeRow(ds::PacketWriter& writer) const override;
    std::uint64_t writeRemainingRows(ds::PacketWriter& writer) override;
    std::size_t readers() const override { return readers_.size(); }

    // Has the readers read every row still to come into memory and end their
    // reads, so that another statement on the database finds nothing held.
    void readAllAhead();

private:
    friend class PartRows;
    struct FailedValue {
        std::uint64_t row; // within its part
        std::size_t column;
        std::exception_ptr error;
    };
    struct Part {
        std::vector<ds::ByteBuffer> blocks; // the rows' bytes, handed over when the part is done
        // Every row handed on so far. Given back to the kernel as soon as the rows are
        // taken over, so that it is not resident beside the row index that replaces it.
        std::vector<const char*, core::MappedAllocator<const char*>> starts;
        std::vector<FailedValue> failedValues;
        std::exception_ptr failure; // what ended the part after its rows
        bool done = false;
    };

    void run(PartReader& reader);
    void stop() noexcept;
    bool wanted(std::size_t part) const
    {
        return !stopping_.load(std::memory_order_relaxed) && part <= lastWanted_.load(std::memory_order_relaxed);
    }
    // Publishing, from a reader's thread.
    void waitForRoom(std::size_t part);
    void publish(std::size_t part, const char* const* starts, std::size_t count, std::uint64_t bytes,
                 std::vector<FailedValue>& failed);
    void endPart(std::size_t part, std::vector<ds::ByteBuffer> blocks, std::exception_ptr failure) noexcept;
    // Reading, on the cursor's thread.
    void fetch();
    void nextTaken(); // past the rows taken over: more of the part, the next part, or the end
    void standOn(std::size_t index)
    {
        ITEMLOAD_ASSERT(index < rows_.size());
        position_ = index;
        row_ = rows_[index];
        valuesOf_ = nullptr;
        // A part with a failed value has every value checked.
        nextColumn_ = failed_.empty() ? 0 : kNoColumn;
        nextValue_ = row_;
    }
    void standAtEnd();
    void unbound();
    // The bulk read's hand-over: waits until every part is read (up to one that
    // failed) and counts their rows; then takes each part over whole, in order.
    std::size_t rowsLeftOnceRead();
    Part takeOverPart(bool& last);
    void readAnyValue(std::size_t column, core::Variant& out) const;
    void locateValues() const;
    // Any value the quick way does not read: out of order, at the end, or in a part
    // with a failed value.
    void readValueElsewhere(std::size_t column, core::Variant& out) const;
    void throwIfFailed(std::size_t column) const;
    // The current row's place within the part the cursor stands in.
    std::uint64_t rowInPart() const;
    void requireRow() const;

    const std::vector<ds::FieldDesc> columns_;
    const std::size_t columnCount_;
    std::vector<std::unique_ptr<PartReader>> readers_;
    std::shared_ptr<OpenResults> results_;

    mutable std::mutex mutex_;
    std::condition_variable rowsArrived_; // the cursor waits for rows, one by one
    std::condition_variable partEnded_; // or for whole parts, or for the readers to finish
    std::condition_variable roomMade_; // readers wait for room
    std::vector<Part> parts_;
    std::size_t nextPart_ = 0; // the next part a reader takes
    std::size_t readingPart_ = 0; // the part the cursor stands in
    std::size_t partsAhead_ = 0; // read ahead of it while rows are read one by one
    std::uint64_t partBytes_ = 0; // about how many bytes of rows a part holds; 0 when not known
    bool bounded_ = true;
    std::size_t finishedReaders_ = 0;
    std::atomic<bool> stopping_ = false;
    std::atomic<std::size_t> lastWanted_; // parts after a failed one are not read

    // The cursor's own, outside the lock.
    std::vector<const char*> rows_; // rows of readingPart_ taken over, the current at position_
    std::size_t position_ = 0;
    std::uint64_t taken_ = 0; // rows of readingPart_ taken over so far
    std::vector<FailedValue> failed_; // of readingPart_, by row
    const char* row_ = nullptr;
    bool atEnd_ = false;
    mutable std::vector<const char*> values_; // where each value of the current row starts, and its end
    mutable const char* valuesOf_ = nullptr;
    // Values read in their order are read where the one before ended: nextValue_ is
    // where the value of nextColumn_ starts, kNoColumn when no value is read so.
    static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
    mutable std::size_t nextColumn_ = kNoColumn;
    mutable const char* nextValue_ = nullptr;

    std::vector<std::thread> threads_; // last: stopped and joined before anything else goes
};

// Where a reader writes the rows of one part, each in the data packet's row
// encoding and whole in one block of memory that never moves. Rows are handed to
// the cursor a batch at a time.
class PartRows {
public:
    PartRows(PartitionedCursor& cursor, std::size_t part) : cursor_(cursor), part_(part) {}
    PartRows(const PartRows&) = delete;
    PartRows& operator=(const PartRows&) = delete;

    // Room for a row of at most `maxBytes`: write it there and end it with endRow().
    char* beginRow(std::size_t maxBytes)
    {
        if (blocks_.spare() < maxBytes) [[unlikely]]
            cursor_.waitForRoom(part_);
        return blocks_.room(maxBytes);
    }
    // Where the room the row being written has ends: at least what was asked for.
    char* roomEnd() const { return blocks_.limit(); }
    // Room for `bytes` more of the row being written, which goes on to `end` so
    // far; the row may move. Returns where it goes on.
    char* moreRoom(char* end, std::size_t bytes)
    {
        blocks_.wrote(end);
        if (blocks_.spare() < bytes)
            cursor_.waitForRoom(part_);
        return blocks_.room(bytes);
    }
    void endRow(char* end)
    {
        blocks_.wrote(end);
        const char* start = blocks_.endRow();
        batch_[batched_++] = start;
        bytes_ += std::uint64_t(end - start);
        ++rows_;
        if (batched_ == kBatchRows) [[unlikely]]
            publish();
    }
    // The value of `column` in the row being written did not read: the row holds a
    // null there, and `error` is raised where a single reader would have met it.
    void valueFailed(std::size_t column, std::exception_ptr error);
    // Bytes of the rows written so far.
    std::uint64_t bytes() const { return bytes_; }
    // False once the cursor wants no more of this part.
    bool wanted() const { return cursor_.wanted(part_); }

    // Hands on the rest and the part's end, after `failure` if it failed.
    void end(std::exception_ptr failure) noexcept;

private:
    static constexpr std::size_t kBatchRows = 256;

    void publish();

    PartitionedCursor& cursor_;
    const std::size_t part_;
    ds::RowBlocks blocks_;
    std::uint64_t rows_ = 0;
    std::uint64_t bytes_ = 0;
    const char* batch_[kBatchRows];
    std::size_t batched_ = 0;
    std::vector<PartitionedCursor::FailedValue> failed_;
};

} // namespace ado
