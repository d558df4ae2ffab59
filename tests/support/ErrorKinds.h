#pragma once
// The kind every provider gives an error whose sentence says what went wrong, so
// that a test that reads the sentence checks its kind too.
#include "ado/OleException.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace testsupport {

inline std::optional<ado::ErrorKind> kindOfSentence(std::string_view message)
{
    using enum ado::ErrorKind;
    const auto has = [&](std::string_view part) { return message.find(part) != std::string_view::npos; };
    if (has("' was lost.") || has("' did not answer in time"))
        return ConnectionLost;
    if (has("' is locked by another program."))
        return Locked;
    if (has("' is read-only; it cannot be changed."))
        return ReadOnly;
    if (has("' refused the login") || has("' needs a password for user"))
        return LoginRefused;
    if (has("' cannot be reached: no server answers") || has("' cannot be reached over TLS: "))
        return Unreachable;
    if (has("' not found in database '") || has("' does not exist."))
        return NotFound;
    if (has("' refused the change"))
        return ChangeRefused;
    if (has("' cannot run the statement") || message == "The SQL statement is empty."
        || has("so it cannot be opened as a query.") || has("holds more than one statement"))
        return StatementWrong;
    return std::nullopt;
}

// Expects `error`'s kind to be the one its sentence says, where it says one.
inline void expectKindOfItsSentence(const ado::EOleException& error)
{
    if (const std::optional<ado::ErrorKind> kind = kindOfSentence(error.what())) {
        EXPECT_EQ(ado::errorKindName(error.kind()), ado::errorKindName(*kind)) << error.what();
    }
}

} // namespace testsupport
