#pragma once
#include "DataPacket.h"
#include "FieldType.h"

#include "core/Variant.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace ds {

// Rows in the packet's row encoding, in blocks that never move, found through a
// row index of pointers. A row that is rewritten goes to the end of the newest
// block; the space it held is not reused until the store is cleared.
// String columns must name their code page (not 0): loaded text carries it.
class RecordStore {
public:
    void reset(const std::vector<FieldDesc>& columns); // no rows, these columns
    // Takes over blocks of valid rows (a packet's) and the starts of its rows in
    // them, which become the row index as they are. The blocks must be frozen
    // before the row starts are taken (ByteBuffer::freeze()); adopting others aborts.
    void adopt(const std::vector<FieldDesc>& columns, std::vector<ByteBuffer> blocks,
               std::vector<const char*> rowStarts);
    void clear(); // no rows, same columns

    std::size_t rowCount() const { return rows_.size(); }
    void insertEmpty(std::size_t row); // all-null row
    std::size_t appendEmpty(); // the same after the last row; returns its row
    void remove(std::size_t row);
    void store(std::size_t row, const std::vector<core::Variant>& values); // values already in column types
    void load(std::size_t row, std::vector<core::Variant>& values) const;
    void loadValue(std::size_t row, std::size_t column, core::Variant& out) const;
    // The encoded bytes of one row, as a packet carries it.
    std::string_view encodedRow(std::size_t row) const;

    std::size_t bytes() const;

private:
    // Inside the rows, or where the index grows: apart, so that an append saves no registers.
    [[gnu::noinline]] void insertEmptyMakingRoom(std::size_t row);
    char* allocate(std::size_t count); // room in the newest block, or a new block
    [[gnu::noinline]] void storeInNewBlock(std::size_t row, const core::Variant* value);
    char* encodeWithin(char* out, const char* limit, const core::Variant* value) const;

    std::vector<FieldDesc> columns_;
    std::vector<core::VarType> kinds_; // the variant kind each column's values must have
    std::vector<core::VarType> textKinds_; // the same for a text or blob column, else no kind at all
    std::vector<ByteBuffer> blocks_;
    std::vector<const char*> rows_;
    const char* emptyRow_ = nullptr; // the shared encoding of an all-null row
    ByteBuffer emptyRowBytes_;
};

} // namespace ds
