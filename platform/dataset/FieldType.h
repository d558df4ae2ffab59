#pragma once
#include "core/CodePage.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

// The kinds of column the engine stores. Text columns carry a length in `size`:
// for WideString the characters the database declares (a description, never a
// cut), for String the bytes it holds at most; 0 means no length.
enum class FieldType : std::uint8_t {
    WideString = 1, // Unicode text, held as UTF-8
    String = 2,     // 8-bit text in the column's code page
    Integer = 3,    // 64-bit signed
    Float = 4,      // IEEE double
    Boolean = 5,
    DateTime = 6,   // core::DateTime
    Blob = 7,       // raw bytes
};

std::string_view fieldTypeName(FieldType type);
bool isKnownFieldType(std::uint8_t value);

enum FieldAttribute : std::uint8_t {
    faRequired = 1,
    faReadOnly = 2,
};

// A column description: what a packet carries and what a dataset builds its fields from.
struct FieldDesc {
    std::string name;
    FieldType type = FieldType::WideString;
    std::uint32_t size = 0;
    std::uint8_t attributes = 0;
    core::CodePage codePage = core::kCodePageUtf8; // String columns only; 0 = the system ANSI code page

    friend bool operator==(const FieldDesc&, const FieldDesc&) = default;
};

} // namespace ds
