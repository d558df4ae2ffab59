#include "ColumnType.h"

namespace ado::postgres {
namespace {

// Fixed object ids of the built-in types (the server's pg_type catalog).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

// A varchar(n) or char(n) column's modifier is n plus the 4 bytes of the value's length header.
constexpr int kLengthHeader = 4;

} // namespace

ColumnType columnType(Oid type, int modifier)
{
    using ds::FieldType;
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: return {ServerType::Integer, FieldType::Integer, 0};
    case kFloat4:
    case kFloat8:
    case kNumeric: return {ServerType::Float, FieldType::Float, 0};
    case kBool: return {ServerType::Boolean, FieldType::Boolean, 0};
    case kDate: return {ServerType::Date, FieldType::DateTime, 0};
    case kTime: return {ServerType::Time, FieldType::DateTime, 0};
    case kTimestamp: return {ServerType::Timestamp, FieldType::DateTime, 0};
    case kTimestampTz: return {ServerType::TimestampWithZone, FieldType::DateTime, 0};
    case kBytea: return {ServerType::Bytes, FieldType::Blob, 0};
    case kVarchar:
    case kBpchar:
        return {ServerType::Text, FieldType::WideString,
                modifier > kLengthHeader ? std::uint32_t(modifier - kLengthHeader) : 0};
    default: return {};
    }
}

} // namespace ado::postgres
