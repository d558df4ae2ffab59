#pragma once
#include <stdexcept>
#include <string>

namespace core {

// Root of every error the platform raises; what() is the text the user sees.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value that cannot be turned into the requested kind.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

} // namespace core
