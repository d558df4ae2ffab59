#pragma once
#include <string>
#include <string_view>

namespace ado::sqlite {

// The user's message for an SQLite failure `code` (primary or extended) with the
// engine's own text `engineMessage`, naming the database file `file`.
std::string errorMessage(int code, std::string_view engineMessage, const std::string& file);

} // namespace ado::sqlite
