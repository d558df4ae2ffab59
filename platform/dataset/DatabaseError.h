#pragma once
#include "core/Exception.h"

#include <string>
#include <string_view>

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

// A component's own error text: "<name>: <message>", or the message alone when unnamed.
inline std::string namedErrorText(std::string_view componentName, std::string_view message)
{
    std::string text;
    if (!componentName.empty()) {
        text.assign(componentName);
        text += ": ";
    }
    text += message;
    return text;
}

} // namespace ds
