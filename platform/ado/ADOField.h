#pragma once
#include "PartitionedCursor.h"
#include "Provider.h"

#include "core/Variant.h"
#include "dataset/FieldType.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ado {

// One column of an open query, seen at the query's current row. The value is
// read from the row into the field's own variant, whose storage is reused row
// after row: on its first access in a row, or on every access where the result
// is read in parts, whose texts are the row's own bytes (so a reference to the
// value holds until the query moves on). Valid while the query stays open.
class TADOField {
public:
    TADOField(const ProviderCursor& cursor, const std::uint64_t& currentRow, std::size_t index)
        : cursor_(cursor),
          inParts_(dynamic_cast<const PartitionedCursor*>(&cursor)),
          desc_(cursor.columns().at(index)),
          currentRow_(currentRow),
          index_(index)
    {
    }
    TADOField(const TADOField&) = delete;
    TADOField& operator=(const TADOField&) = delete;

    const std::string& FieldName() const { return desc_.name; }
    ds::FieldType DataType() const { return desc_.type; }
    std::uint32_t Size() const { return desc_.size; }
    std::size_t Index() const { return index_; }

    // Throws EOleException when the query is past its last row or the value
    // does not convert to the column's type.
    const core::Variant& Value() const
    {
        // A result read in parts shows its rows' own bytes, read again as cheaply
        // as kept: without a virtual call, so that its quick way is inline.
        if (inParts_) [[likely]] {
            inParts_->readValue(index_, value_);
            return value_;
        }
        if (loadedRow_ != currentRow_) {
            cursor_.readValue(index_, value_);
            loadedRow_ = currentRow_;
        }
        return value_;
    }
    bool IsNull() const { return Value().isNull(); }
    // The value as UTF-8 text; null is the empty text.
    std::string AsString() const { return Value().toUnicode(); }

private:
    const ProviderCursor& cursor_;
    const PartitionedCursor* inParts_; // the cursor, when it reads a result in parts
    const ds::FieldDesc& desc_; // the cursor's columns stay put while it is open
    const std::uint64_t& currentRow_;
    std::size_t index_;
    mutable core::Variant value_;
    mutable std::uint64_t loadedRow_ = UINT64_MAX;
};

} // namespace ado
