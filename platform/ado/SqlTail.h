#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ado {

// The end of a statement's text that names the table it reads: "FROM name" or
// "FROM schema.name", followed by nothing but blanks, comments and semicolons.
struct TableTail {
    std::string schema; // empty when not given
    std::string table; // unquoted
    bool schemaQuoted = false;
    bool tableQuoted = false;
    std::size_t end = 0; // just after the table's name in the text
};

// Reads `sql` with SQLite's rules for strings, quoted names and comments
// ('...', "...", [...], `...`, --, /* */); nothing when the text does not end
// so. A text another engine would read otherwise yields no tail or a wrong
// one, which the caller must find out by asking the engine what it reads.
std::optional<TableTail> tableTail(std::string_view sql);

} // namespace ado
