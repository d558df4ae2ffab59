#pragma once
#include "dataset/FieldType.h"

#include <mysql.h>

#include <cstdint>

namespace ado::mariadb {

// The server's types that are read other than as text.
enum class ServerType : std::uint8_t { Text, Integer, Float, Boolean, Bits, Date, Time, DateTime, Bytes };

struct ColumnType {
    ServerType serverType = ServerType::Text;
    ds::FieldType fieldType = ds::FieldType::WideString;
    std::uint32_t size = 0; // characters, for char(n) and varchar(n)
};

// The column type for a result column as the server describes it. Types without
// a kind of their own (decimal's exactness aside: json, enum, set, ...) are text in
// the server's text form; text types of the binary character set are bytes.
ColumnType columnType(const MYSQL_FIELD& field);

} // namespace ado::mariadb
