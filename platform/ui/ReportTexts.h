#pragma once
#include <string>
#include <string_view>

namespace ui {

// The application's title when the program sets none: the program file's name
// without its folder, up to its first period, the first letter as it stands and
// every letter after it in lower case ("/usr/bin/ITEM.LOAD.x" -> "Item").
std::string titleFromProgramPath(std::string_view path);

// An error message as the error report shows it: a period is added when the
// message is not empty and its last character comes after '.' in code order,
// so none follows '.', '!', ')', a blank or any other character up to U+002E.
std::string withClosingPeriod(std::string_view message);

} // namespace ui
