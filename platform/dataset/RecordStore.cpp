#include "RecordStore.h"

#include "DatabaseError.h"
#include "RowCodec.h"
#include "RowDecoder.h"

#include "core/Invariant.h"

#include <bit>

namespace ds {
namespace {

// Blocks double from 16 KiB to 1 MiB, so a small table holds little and a large one few blocks.
constexpr std::size_t kFirstBlockSize = 16 << 10;
constexpr std::size_t kMaxBlockSize = 1 << 20;

// The variant kind a stored value of each column type has.
core::VarType storedKind(FieldType type)
{
    switch (type) {
    case FieldType::WideString: return core::VarType::UnicodeString;
    case FieldType::String: return core::VarType::AnsiString;
    case FieldType::Integer: return core::VarType::Integer;
    case FieldType::Float: return core::VarType::Float;
    case FieldType::Boolean: return core::VarType::Boolean;
    case FieldType::DateTime: return core::VarType::DateTime;
    case FieldType::Blob: return core::VarType::Bytes;
    }
    // A column of this kind accepts nulls alone, because encodedSize() refuses any other value
    // whose kind differs.
    return core::VarType::Null;
}

[[noreturn]] [[gnu::cold]] void invalidValue(const FieldDesc& column)
{
    throw EDatabaseError("Invalid value for field '" + column.name + "'");
}

// A value's encoding follows its kind, which the size check has found to be its column's.
std::size_t encodedSize(const FieldDesc& column, core::VarType kind, const core::Variant& value)
{
    const core::VarType type = value.type();
    // Tested before the kind, so a null fits a column of any type.
    if (type == core::VarType::Null)
        return rowcodec::kNullBytes;
    if (type != kind) [[unlikely]]
        invalidValue(column);
    switch (type) {
    case core::VarType::UnicodeString:
    case core::VarType::AnsiString:
    // The length prefix grows with the text: 126 bytes take 127 in all, but 127 bytes have the
    // length 128, which needs two bytes, and take 129.
    case core::VarType::Bytes: return rowcodec::textBytes(value.rawText().size());
    case core::VarType::Boolean: return rowcodec::kBooleanBytes;
    default: return rowcodec::kFixed8Bytes;
    }
}

// The kinds stored as a length and their bytes.
bool isText(core::VarType type)
{
    return type == core::VarType::UnicodeString || type == core::VarType::AnsiString || type == core::VarType::Bytes;
}

// What no variant's kind is.
constexpr auto kNoKind = static_cast<core::VarType>(0xFF);

// Must write exactly the bytes encodedSize() counted, since the room was taken for that many. A
// change to one needs the same change in the other.
char* encode(char* out, const core::Variant& value)
{
    switch (value.type()) {
    case core::VarType::UnicodeString:
    case core::VarType::AnsiString:
    case core::VarType::Bytes: return rowcodec::putText(out, value.rawText());
    case core::VarType::Null: return rowcodec::putNull(out);
    case core::VarType::Integer:
    case core::VarType::DateTime: return rowcodec::putFixed8(out, static_cast<std::uint64_t>(value.integerValue()));
    case core::VarType::Float: return rowcodec::putFixed8(out, std::bit_cast<std::uint64_t>(value.floatValue()));
    case core::VarType::Boolean: return rowcodec::putBoolean(out, value.booleanValue());
    }
    return rowcodec::putNull(out);
}

} // namespace

void RecordStore::reset(const std::vector<FieldDesc>& columns)
{
    columns_ = columns;
    kinds_.clear();
    textKinds_.clear();
    for (const FieldDesc& column : columns_) {
        kinds_.push_back(storedKind(column.type));
        textKinds_.push_back(isText(kinds_.back()) ? kinds_.back() : kNoKind);
    }
    emptyRowBytes_ = ByteBuffer();
    emptyRowBytes_.reserve(columns_.size() + 1);
    std::memset(emptyRowBytes_.grow(columns_.size()), 0, columns_.size());
    emptyRowBytes_.commit(columns_.size());
    emptyRow_ = emptyRowBytes_.data();
    clear();
}

void RecordStore::adopt(const std::vector<FieldDesc>& columns, std::vector<ByteBuffer> blocks,
                        std::vector<const char*> rowStarts)
{
    for (const ByteBuffer& block : blocks)
        ITEMLOAD_CHECK(block.frozen()); // the row starts point into them
    // Must come before the blocks and row starts are set, because it empties both.
    reset(columns);
    blocks_ = std::move(blocks); // moving the buffers keeps their bytes where they are
    rows_ = std::move(rowStarts);
}

void RecordStore::clear()
{
    blocks_.clear();
    // Swapping with an empty vector frees the index's memory, which rows_.clear() would keep.
    std::vector<const char*>().swap(rows_);
}

void RecordStore::insertEmpty(std::size_t row)
{
    if (row != rows_.size() || rows_.size() == rows_.capacity()) [[unlikely]] {
        insertEmptyMakingRoom(row);
        return;
    }
    rows_.push_back(emptyRow_);
}

std::size_t RecordStore::appendEmpty()
{
    const std::size_t row = rows_.size();
    insertEmpty(row);
    return row;
}

void RecordStore::insertEmptyMakingRoom(std::size_t row)
{
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(row), emptyRow_);
}

void RecordStore::remove(std::size_t row)
{
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
}

char* RecordStore::allocate(std::size_t count)
{
    // Blocks only ever fill up to their capacity, never grow: rows point into them.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < count) {
        // With no blocks yet the size is 16 KiB, with one 32 KiB, and from six on 16 KiB << 6 = 1
        // MiB. A row larger than that gets a block of its own size.
        const std::size_t doublings = std::min<std::size_t>(blocks_.size(), 6);
        blocks_.push_back(ByteBuffer::block(std::max(std::min(kFirstBlockSize << doublings, kMaxBlockSize), count)));
    }
    ByteBuffer& block = blocks_.back();
    char* out = block.data() + block.size();
    // The room counts as used before anything is written there, so the caller must fill all of it.
    block.commit(count);
    return out;
}

// Encodes the row at `out` as long as the room before `limit` lasts; nullptr when
// it does not. Each value is checked to be of its column's kind as it comes.
[[gnu::always_inline]] inline char* RecordStore::encodeWithin(char* out, const char* limit,
                                                              const core::Variant* value) const
{
    // By pointers, so that few registers stay live across a long text's copy.
    const core::VarType* textKind = textKinds_.data();
    const core::VarType* const textKindsEnd = textKind + textKinds_.size();
    for (; textKind != textKindsEnd; ++textKind, ++value) {
        const core::VarType type = value->type();
        if (type == *textKind) [[likely]] {
            // Room for the bytes and the longest length there is.
            const std::string_view text = value->rawText();
            if (std::size_t(limit - out) < rowcodec::kMaxVarint + text.size())
                return nullptr;
            out = rowcodec::putText(out, text);
        } else if (type == core::VarType::Null) {
            if (out == limit)
                return nullptr;
            out = rowcodec::putNull(out);
        } else {
            const std::size_t c = std::size_t(textKind - textKinds_.data());
            if (type != kinds_[c]) [[unlikely]]
                invalidValue(columns_[c]);
            if (std::size_t(limit - out) < rowcodec::kFixed8Bytes)
                return nullptr;
            out = encode(out, *value);
        }
    }
    return out;
}

void RecordStore::store(std::size_t row, const std::vector<core::Variant>& values)
{
    const core::Variant* const value = values.data();
    if (!blocks_.empty()) {
        ByteBuffer& block = blocks_.back();
        char* const start = block.data() + block.size();
        if (const char* end = encodeWithin(start, block.data() + block.capacity(), value)) {
            block.commit(std::size_t(end - start));
            rows_[row] = start;
            return;
        }
    }
    storeInNewBlock(row, value);
}

// The row does not fit in the newest block: sized first, then into a block with room for it.
void RecordStore::storeInNewBlock(std::size_t row, const core::Variant* value)
{
    std::size_t size = 0;
    for (std::size_t c = 0; c < columns_.size(); ++c)
        size += encodedSize(columns_[c], kinds_[c], value[c]);
    char* const start = allocate(size);
    char* out = start;
    for (std::size_t c = 0; c < columns_.size(); ++c)
        out = encode(out, value[c]);
    ITEMLOAD_ASSERT(out == start + size);
    rows_[row] = start;
}

void RecordStore::load(std::size_t row, std::vector<core::Variant>& values) const
{
    values.resize(columns_.size());
    const char* in = rows_[row];
    for (std::size_t c = 0; c < columns_.size(); ++c)
        rowcodec::decodeNextValue(in, columns_[c], values[c]);
}

void RecordStore::loadValue(std::size_t row, std::size_t column, core::Variant& out) const
{
    const char* in = rows_[row];
    for (std::size_t c = 0; c < column; ++c)
        rowcodec::skipValue(in);
    rowcodec::decodeNextValue(in, columns_[column], out);
}

std::string_view RecordStore::encodedRow(std::size_t row) const
{
    const char* const start = rows_[row];
    return {start, static_cast<std::size_t>(rowcodec::rowEnd(start, columns_.size()) - start)};
}

std::size_t RecordStore::bytes() const
{
    // Counts capacity rather than bytes used, as that is the memory held; the column descriptions
    // are left out.
    std::size_t total = rows_.capacity() * sizeof(const char*) + emptyRowBytes_.capacity();
    for (const ByteBuffer& block : blocks_)
        total += block.capacity();
    return total;
}

} // namespace ds
