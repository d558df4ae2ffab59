#pragma once
#include "ado/OleException.h"

#include <string>
#include <string_view>

namespace ado::sqlite {

// What the failed action was about: a load only reads, so its failure must not
// speak of changing the database.
enum class Intent { Read, Change };

// What an error message says about the database it happened in.
struct DatabaseFacts {
    std::string file;
    std::string folder; // where SQLite makes the journal: the folder of the file a link leads to
    bool readOnly = false; // the file is open for reading only
    Intent intent = Intent::Read;
    int systemError = 0; // errno of the last failed system call, 0 when unknown
};

// The user's message for an SQLite failure `code` (primary or extended) with the
// engine's own text `engineMessage`, one sentence (or two) naming the database,
// and its kind.
Failure errorMessage(int code, std::string_view engineMessage, const DatabaseFacts& facts);

} // namespace ado::sqlite
