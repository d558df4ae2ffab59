#pragma once
#include "GenDbError.h"
#include "Overwrite.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace gendb {

// What `itemload-gendb [--rows N] [--seed S] [--force] [FILE]` asks for.
struct GenDbCommand {
    bool showHelp = false;
    std::filesystem::path file = "db1.mdb";
    std::size_t rows = 1000;
    std::uint64_t seed = 1;
    Overwrite overwrite = Overwrite::No;
};

// A command line that does not follow the usage.
class UsageError : public GenDbError {
public:
    using GenDbError::GenDbError;
};

// The arguments after the program name. Numbers are whole decimal numbers, nothing else.
GenDbCommand parseCommandLine(const std::vector<std::string_view>& arguments);

std::string_view usageText();

} // namespace gendb
