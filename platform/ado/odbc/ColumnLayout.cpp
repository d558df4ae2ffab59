#include "ColumnLayout.h"

#include <sqlucode.h>

namespace ado::odbc {
namespace {

// Columns wider than this are read in parts rather than bound, so that a block
// of rows stays small; their values are rarely that long.
constexpr SQLULEN kLongestBoundCharacters = 4000;
constexpr SQLULEN kLongestBoundBytes = 16000;
// A UTF-8 character takes up to 4 bytes, a UTF-16 one up to two units.
constexpr std::size_t kBytesPerCharacter = 4;
// Room for "-838:59:59.999999" and more, a time as text.
constexpr std::size_t kTimeTextBytes = 40;

bool isText(SQLSMALLINT type)
{
    switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR: return true;
    default: return false;
    }
}

ColumnLayout fixed(ds::FieldType fieldType, ValueKind kind, SQLSMALLINT cType, std::size_t width)
{
    ColumnLayout layout;
    layout.desc.type = fieldType;
    layout.kind = kind;
    layout.cType = cType;
    layout.width = width;
    return layout;
}

ColumnLayout text(SQLSMALLINT sqlType, SQLULEN size, bool wideText)
{
    ColumnLayout layout;
    layout.desc.type = ds::FieldType::WideString;
    layout.kind = wideText ? ValueKind::WideText : ValueKind::Text;
    layout.cType = wideText ? SQL_C_WCHAR : SQL_C_CHAR;
    const bool declared = isText(sqlType) && size > 0;
    layout.desc.size = declared && size <= UINT32_MAX ? std::uint32_t(size) : 0;
    if (size > 0 && size <= kLongestBoundCharacters && sqlType != SQL_LONGVARCHAR && sqlType != SQL_WLONGVARCHAR)
        layout.width = size * kBytesPerCharacter + (wideText ? sizeof(SQLWCHAR) : 1);
    return layout;
}

} // namespace

ColumnLayout columnLayout(std::string name, SQLSMALLINT sqlType, SQLULEN size, bool wideText)
{
    using ds::FieldType;
    ColumnLayout layout;
    switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: layout = fixed(FieldType::Integer, ValueKind::Integer, SQL_C_SBIGINT, sizeof(SQLBIGINT)); break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC: layout = fixed(FieldType::Float, ValueKind::Float, SQL_C_DOUBLE, sizeof(SQLDOUBLE)); break;
    case SQL_BIT: layout = fixed(FieldType::Boolean, ValueKind::Boolean, SQL_C_BIT, sizeof(SQLCHAR)); break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        layout = fixed(FieldType::DateTime, ValueKind::Date, SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT));
        break;
    // The time structure has no fractions of a second, so a time is read as its text.
    case SQL_TYPE_TIME:
    case SQL_TIME: layout = fixed(FieldType::DateTime, ValueKind::TimeText, SQL_C_CHAR, kTimeTextBytes); break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        layout = fixed(FieldType::DateTime, ValueKind::Timestamp, SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT));
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        layout = fixed(FieldType::Blob, ValueKind::Bytes, SQL_C_BINARY,
                       sqlType != SQL_LONGVARBINARY && size > 0 && size <= kLongestBoundBytes ? size : 0);
        break;
    default: layout = text(sqlType, size, wideText); break;
    }
    layout.desc.name = std::move(name);
    return layout;
}

} // namespace ado::odbc
