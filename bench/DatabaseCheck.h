#pragma once
#include <string>

namespace bench {

// Throws BenchError naming `given` unless it is a regular file that exists and can be
// read; checked before anything opens it, as opening a pipe or a device could block.
void checkDatabaseFile(const std::string& given);

} // namespace bench
