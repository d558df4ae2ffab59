#pragma once
#include "core/Variant.h"

namespace actions {

// "結束": kept as 8-bit Big5 text, decoded with its own code page wherever it is shown.
inline core::Variant completionText()
{
    return core::Variant::ansi("\xB5\xB2\xA7\xF4", core::kCodePageBig5);
}

} // namespace actions
