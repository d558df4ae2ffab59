#pragma once
#include "dataset/FieldType.h"

#include <cstdint>
#include <libpq-fe.h>

namespace ado::postgres {

// The server's types that are read other than as text.
enum class ServerType : std::uint8_t { Text, Integer, Float, Boolean, Date, Time, Timestamp, TimestampWithZone, Bytes };

struct ColumnType {
    ServerType serverType = ServerType::Text;
    ds::FieldType fieldType = ds::FieldType::WideString;
    std::uint32_t size = 0; // characters, for varchar(n) and char(n)
};

// The column type for a result column of server type `type` with type modifier
// `modifier` (PQftype, PQfmod). Types without a kind of their own (json, uuid,
// interval, arrays, ...) are text in the server's text form.
ColumnType columnType(Oid type, int modifier);

} // namespace ado::postgres
