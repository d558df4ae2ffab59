#pragma once
#include "GenDbError.h"
#include "ItemShape.h"
#include "Overwrite.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gendb {

// What `itemload-gendb [OPTION]... [FILE]` or `itemload-gendb --connection STRING [OPTION]...`
// asks for.
struct GenDbCommand {
    bool showHelp = false;
    bool showVersion = false;
    std::filesystem::path file = "db1.mdb";
    std::optional<std::string> connection; // instead of the file: a PostgreSQL database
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
// --rows takes at most kMaxGeneratedRows. --connection excludes FILE; no error
// quotes the connection string, which may hold a password.
GenDbCommand parseCommandLine(const std::vector<std::string_view>& arguments);

// The text of --help; the tool's manual page is made from it.
std::string usageText();

} // namespace gendb
