/*
 * Takes one stamp before and one after clicking the target kTimedRunLoads times; stamps carry no
 * hour, so a run across the hour reads "59:58--00:03".
 */
#include "TimedRun.h"

#include "TimeStamp.h"

#include "ui/Button.h"
#include "ui/Edit.h"

namespace actions {

void timedRun(ui::TButton& target, ui::TEdit& status, const std::string& separator,
              const std::function<core::DateTime()>& clock)
{
    const std::string start = formatStamp(clock(), separator);
    for (int i = 0; i < kTimedRunLoads; ++i)
        target.Click();
    const std::string end = formatStamp(clock(), separator);
    status.SetText(start + "--" + end);
}

} // namespace actions
