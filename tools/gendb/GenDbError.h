#pragma once
#include <stdexcept>

namespace gendb {

// Any failure of the generator; what() is the message shown to the user.
class GenDbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace gendb
