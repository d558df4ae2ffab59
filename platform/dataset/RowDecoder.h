#pragma once
// The one reader of rows in the row encoding (RowCodec.h) that are known to be
// right: written by this process, or checked when a packet was taken. The
// packet's reader checks bytes from anywhere value by value before that.
#include "FieldType.h"
#include "RowCodec.h"

#include "core/DateTime.h"
#include "core/Variant.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ds::rowcodec {

// One value of a row: null, or its payload's bytes.
struct EncodedValue {
    bool null;
    const char* payload; // where a null value would have its payload; never read for one
    std::size_t size; // payload bytes; 0 for a null

    std::string_view bytes() const { return {payload, size}; }
};

// The value at `in`; `in` steps past it.
inline EncodedValue nextValue(const char*& in)
{
    const std::uint64_t length = getVarint(in);
    const EncodedValue value{length == 0, in, length == 0 ? 0 : std::size_t(length - 1)};
    in += value.size;
    return value;
}

inline void skipValue(const char*& in)
{
    const std::uint64_t length = getVarint(in);
    if (length != 0)
        in += std::size_t(length - 1);
}

// Where the row at `row` ends: after its `columns` values.
inline const char* rowEnd(const char* row, std::size_t columns)
{
    for (std::size_t c = 0; c < columns; ++c)
        skipValue(row);
    return row;
}

// The value as a variant of its column's kind: Unicode text for WideString, 8-bit
// text in the column's code page for String.
inline void decodeValue(const EncodedValue& value, const FieldDesc& column, core::Variant& out)
{
    if (value.null) {
        out.setNull();
        return;
    }
    switch (column.type) {
    case FieldType::WideString: out.unicodeBuffer().assign(value.bytes()); return;
    case FieldType::String: out.ansiBuffer(column.codePage).assign(value.bytes()); return;
    case FieldType::Integer: out.setInteger(static_cast<std::int64_t>(getU64(value.payload))); return;
    case FieldType::Float: out.setFloat(std::bit_cast<double>(getU64(value.payload))); return;
    case FieldType::Boolean: out.setBoolean(*value.payload != 0); return;
    case FieldType::DateTime: out.setDateTime(core::DateTime{static_cast<std::int64_t>(getU64(value.payload))}); return;
    case FieldType::Blob: out.setBytes(value.bytes()); return;
    }
    out.setNull();
}

// The value at `in` as a variant of its column's kind; `in` steps past it.
inline void decodeNextValue(const char*& in, const FieldDesc& column, core::Variant& out)
{
    decodeValue(nextValue(in), column, out);
}

} // namespace ds::rowcodec
