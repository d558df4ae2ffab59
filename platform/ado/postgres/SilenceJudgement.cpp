/*
 * Turns each answer about a silent session into a verdict; its two flags are set but not cleared,
 * so an object must not be reused for another silence.
 */
#include "SilenceJudgement.h"

namespace ado::postgres {

SilenceVerdict SilenceJudgement::after(BackendActivity activity, bool holdsTransactionId)
{
    switch (activity) {
    case BackendActivity::Unknown:
    case BackendActivity::Stopped: return SilenceVerdict::Lost;
    case BackendActivity::Ended:
        if (ended_)
            return SilenceVerdict::Lost;
        ended_ = true;
        return SilenceVerdict::Wait;
    case BackendActivity::Working:
        if (changes_ || holdsTransactionId)
            return SilenceVerdict::Wait;
        break;
    case BackendActivity::Listed: break;
    }
    // Listed and a read's Working share this one extension: whichever comes first gets Wait, the
    // next gets TooLong.
    if (granted_)
        return SilenceVerdict::TooLong;
    granted_ = true;
    return SilenceVerdict::Wait;
}

} // namespace ado::postgres
