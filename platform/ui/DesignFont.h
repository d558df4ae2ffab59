#pragma once
#include <QFont>

#include <string_view>

namespace ui {

// A font as a stored layout names it. A negative height is a character height
// in pixels. A family this system lacks ("MS Sans Serif") is asked for as
// named; the nearest installed sans font stands in, and Chinese text falls
// back to an installed CJK font.
QFont designFont(std::string_view family, int height);

} // namespace ui
