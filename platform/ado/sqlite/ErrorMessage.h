#pragma once
#include <string>
#include <string_view>

namespace ado::sqlite {

// Why a database was opened read-only: what a refused change must tell the user to mend.
enum class ReadOnlyReason { None, File, Folder };

// What an error message says about the database it happened in.
struct DatabaseFacts {
    std::string file;
    std::string folder;
    ReadOnlyReason readOnly = ReadOnlyReason::None;
    int systemError = 0; // errno of the last failed system call, 0 when unknown
};

// The user's message for an SQLite failure `code` (primary or extended) with the
// engine's own text `engineMessage`: one sentence (or two) naming the database.
std::string errorMessage(int code, std::string_view engineMessage, const DatabaseFacts& facts);

} // namespace ado::sqlite
