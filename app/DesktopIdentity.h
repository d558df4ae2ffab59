#pragma once
#include <string_view>

namespace app {

// The name of the program's desktop file, AppStream entry and icon.
inline constexpr std::string_view kDesktopId = "org.itemload.ItemLoad";

// Tells the window system who the program is: the icon its windows show in the
// title bar, task bar and window switcher, and the desktop file they belong to.
// Sets no title: window and message box titles stay as they are.
void setDesktopIdentity();

} // namespace app
