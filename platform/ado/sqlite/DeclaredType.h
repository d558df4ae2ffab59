#pragma once
#include "dataset/FieldType.h"

#include <cstdint>
#include <sqlite3.h>
#include <string_view>
#include <vector>

namespace ado::sqlite {

struct ColumnType {
    ds::FieldType type = ds::FieldType::WideString;
    std::uint32_t size = 0; // characters, for text types declared with a length
};

// The column type a declared SQL type stands for, e.g. "varchar(50)" -> WideString
// of 50 characters, "INTEGER" -> Integer. Letter case and blanks do not matter;
// an empty or unknown type is text of no fixed length.
ColumnType columnTypeFromDeclared(std::string_view declared);

// The result columns of `statement` as it now stands, typed by their declared types.
std::vector<ds::FieldDesc> describeColumns(sqlite3_stmt* statement);

} // namespace ado::sqlite
