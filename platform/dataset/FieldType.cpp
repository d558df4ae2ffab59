/*
 * Names column types for messages and tells whether a raw byte is one of them.
 */
#include "FieldType.h"

namespace ds {

std::string_view fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::WideString: return "WideString";
    case FieldType::String: return "String";
    case FieldType::Integer: return "Integer";
    case FieldType::Float: return "Float";
    case FieldType::Boolean: return "Boolean";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Blob: return "Blob";
    }
    return "Unknown";
}

bool isKnownFieldType(std::uint8_t value)
{
    // Needs the enumerators to stay without gaps: 1 to 7 pass, 0 and 8 do not.
    return value >= std::uint8_t(FieldType::WideString) && value <= std::uint8_t(FieldType::Blob);
}

} // namespace ds
