#pragma once
#include <string_view>

namespace app {

// The stored layout of the main window: its controls, their places, captions,
// tab order and click handlers, and the settings of its data components.
std::string_view form1Layout();

} // namespace app
