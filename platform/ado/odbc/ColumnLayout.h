#pragma once
#include "dataset/FieldType.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>

namespace ado::odbc {

// How a column's values are read: the C type the driver converts them to.
enum class ValueKind : std::uint8_t { Text, WideText, Integer, Float, Boolean, Date, TimeText, Timestamp, Bytes };

// One result column: its description for the dataset and how it is bound.
struct ColumnLayout {
    ds::FieldDesc desc;
    ValueKind kind = ValueKind::Text;
    SQLSMALLINT cType = SQL_C_CHAR;
    // Bytes a value takes in the bound array, with a text's terminator; 0 for a
    // long column, whose values are fetched in parts instead.
    std::size_t width = 0;
};

// The layout of a column that SQLDescribeCol reports as `sqlType` of `size`
// (characters for text, bytes for binary), with text in UTF-16 when `wideText`.
// varchar(n), char(n) and their national forms give the size n, never a cut;
// integers, floats and decimals, bit, dates and times, and binary get the field
// kinds the other providers give them; any other type is text.
ColumnLayout columnLayout(std::string name, SQLSMALLINT sqlType, SQLULEN size, bool wideText);

} // namespace ado::odbc
