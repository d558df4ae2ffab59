#pragma once
#include "core/Exception.h"

namespace ds {

// Errors of the dataset engine; messages as the user sees them.
class EDatabaseError : public core::Exception {
public:
    using core::Exception::Exception;
};

// A data packet that is truncated, damaged or of an unknown version.
class EDataPacketError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

} // namespace ds
