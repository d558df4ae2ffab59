/*
 * Runs the command's text on the connection's session, calling resultReleased after success and
 * failure alike.
 */
#include "ADOCommand.h"

namespace ado {

std::int64_t TADOCommand::Execute()
{
    std::int64_t changed = 0;
    try {
        changed = session(Name()).execute(commandText_);
    } catch (...) {
        resultReleased();
        throw;
    }
    resultReleased();
    return changed;
}

} // namespace ado
