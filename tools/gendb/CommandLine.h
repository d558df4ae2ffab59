#pragma once
#include "GenDbError.h"
#include "ItemShape.h"
#include "Overwrite.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gendb {

// What `itemload-gendb [OPTION]... [FILE]` asks for.
struct GenDbCommand {
    bool showHelp = false;
    bool showVersion = false;
    std::filesystem::path file = "db1.mdb";
    std::size_t rows = 1000;
    std::uint64_t seed = 1;
    ItemShape shape = ItemShape::Default;
    Overwrite overwrite = Overwrite::No;
};

// A command line that does not follow the usage; what() names the argument in one line.
class UsageError : public GenDbError {
public:
    using GenDbError::GenDbError;
};

// The arguments after the program name. Numbers are whole decimal numbers, nothing else;
// --rows takes at most kMaxGeneratedRows.
GenDbCommand parseCommandLine(const std::vector<std::string_view>& arguments);

// The text of --help; the tool's manual page is made from it.
std::string usageText();

} // namespace gendb
