#pragma once
#include <filesystem>
#include <string>

namespace bench {

// Throws BenchError "cannot write <what> to '<file>': <why>" unless `file` can be written
// as a file is replaced in one step: its folder exists and can be written, and the file,
// where it exists, is a regular file that can be written too. Checked before measuring, so that
// no run ends with its results unwritable.
void checkOutputFile(const std::filesystem::path& file, const std::string& what);

} // namespace bench
