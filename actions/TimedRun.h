#pragma once
#include "core/DateTime.h"

#include <functional>
#include <string>

namespace ui { class TButton; class TEdit; }

namespace actions {

inline constexpr int kTimedRunLoads = 5;

// Triggers `target`'s click five times in a row and then shows the minutes and
// seconds at which the series started and ended ("12:03--12:41"). A failing
// load ends the series; its error passes on.
void timedRun(ui::TButton& target, ui::TEdit& status, const std::string& separator,
              const std::function<core::DateTime()>& clock = core::nowLocal);

} // namespace actions
