#pragma once
#include <stdexcept>

namespace bench {

// A failure of a measurement; what() is the message for the user, naming the paths the
// user gave.
class BenchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace bench
