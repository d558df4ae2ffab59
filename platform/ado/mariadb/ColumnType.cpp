#include "ColumnType.h"

namespace ado::mariadb {
namespace {

// The character set of bytes, not characters: binary, varbinary and blob columns.
constexpr unsigned int kBinaryCharset = 63;

// A text column's length is in bytes: its characters times the most bytes a
// character of the result's character set takes.
std::uint32_t characters(const MYSQL_FIELD& field)
{
    const MARIADB_CHARSET_INFO* info = mariadb_get_charset_by_nr(field.charsetnr);
    const unsigned int widest = info && info->char_maxlen > 0 ? info->char_maxlen : 1;
    return std::uint32_t(field.length / widest);
}

} // namespace

ColumnType columnType(const MYSQL_FIELD& field)
{
    using ds::FieldType;
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR: return {ServerType::Integer, FieldType::Integer, 0};
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return {ServerType::Float, FieldType::Float, 0};
    case MYSQL_TYPE_BIT:
        if (field.length == 1)
            return {ServerType::Boolean, FieldType::Boolean, 0};
        return {ServerType::Bits, FieldType::Integer, 0};
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return {ServerType::Date, FieldType::DateTime, 0};
    case MYSQL_TYPE_TIME: return {ServerType::Time, FieldType::DateTime, 0};
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return {ServerType::DateTime, FieldType::DateTime, 0};
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
        if (field.charsetnr == kBinaryCharset)
            return {ServerType::Bytes, FieldType::Blob, 0};
        // ENUM and SET come as strings too; their length is their longest member's.
        return {ServerType::Text, FieldType::WideString,
                (field.flags & (ENUM_FLAG | SET_FLAG)) ? 0 : characters(field)};
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_GEOMETRY:
        if (field.charsetnr == kBinaryCharset)
            return {ServerType::Bytes, FieldType::Blob, 0};
        return {};
    default: return {};
    }
}

} // namespace ado::mariadb
