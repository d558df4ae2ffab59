#pragma once
#include "core/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

// A stored window layout that cannot be read or applied.
class ELayoutError : public core::Exception {
public:
    using core::Exception::Exception;
};

// "Layout line <line>: <problem>"
[[noreturn]] void throwLayoutError(int line, const std::string& problem);

// A window's stored layout is text: sections in creation order, the first
// describing the form itself, each followed by its settings.
//
//   # comment
//   [Form1: TForm1]
//   Caption = "Form1"
//   Left = -21
//   [Button1: TButton]
//   OnClick = Button1Click
//   TitleFont.Name = "MS Sans Serif"
//
// A value is an integer, a "quoted UTF-8 text" (with \" and \\ as the only
// escapes) or a bare identifier (a handler, a component, true/false).
struct LayoutValue {
    enum Kind { Integer, String, Identifier };
    Kind kind = Integer;
    std::int64_t integer = 0;
    std::string text; // String and Identifier
    int line = 0;
};

struct LayoutObject {
    std::string name;
    std::string className;
    std::vector<std::pair<std::string, LayoutValue>> properties; // in stored order
    int line = 0;

    const LayoutValue* find(std::string_view property) const;
};

struct Layout {
    LayoutObject form;
    std::vector<LayoutObject> components;
};

// Throws ELayoutError naming the line at fault. Component names are unique
// (regardless of ASCII letter case), and so are the settings of a section.
Layout readLayout(std::string_view text);

} // namespace ui
