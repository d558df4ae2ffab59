// PostgreSQL's failures by their SQLSTATE: the sentence and the kind, without a server.
#include "ado/postgres/ErrorMessage.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace {

using ado::ErrorKind;
using ado::postgres::Request;

// The request says what the program was doing when the failure came; state and serverMessage are
// what the server sent.
struct StateCase {
    Request request;
    const char* state;
    const char* serverMessage;
    ErrorKind kind;
    const char* message; // "D" stands for "The database 'h:5432/db'"
};

class ServerErrorMessage : public ::testing::TestWithParam<StateCase> {};

TEST_P(ServerErrorMessage, SaysWhatHappenedWithItsKind)
{
    const StateCase& c = GetParam();
    // The place and the user are passed in separately, because sentences such as the refused login
    // name them even when the server's message does not.
    const ado::Failure failure = ado::postgres::errorMessage(c.request, c.state, c.serverMessage, "h:5432/db", "clerk");
    std::string expected = c.message;
    // Searching backwards from position 0 can match only at the very start, so "D does not exist."
    // becomes "The database 'h:5432/db' does not exist." while "Table 'bas_item' not found" keeps
    // its text. An expected message may therefore begin with a capital D only where the database
    // is meant.
    if (expected.rfind("D", 0) == 0)
        expected.replace(0, 1, "The database 'h:5432/db'");
    EXPECT_EQ(failure.message, expected);
    // Kinds are compared by name so that a mismatch prints readable words.
    EXPECT_EQ(ado::errorKindName(failure.kind), ado::errorKindName(c.kind));
}

// Some sentences replace the server's words entirely, as for a lost connection or a lock. Others
// quote them: the missing table's name is taken from between the quotes, and a refused change
// repeats the whole message. The sentence ends with exactly one full stop either way, so the
// duplicate key message loses its own stop and line break, while the one for 22001, which has
// none, gains one.
INSTANTIATE_TEST_SUITE_P(
    States, ServerErrorMessage,
    ::testing::Values(StateCase{Request::Query, "57P01", "terminating connection due to administrator command",
                                ErrorKind::ConnectionLost, "The connection to the database 'h:5432/db' was lost."},
                      StateCase{Request::Change, "08006", "connection failure", ErrorKind::ConnectionLost,
                                "The connection to the database 'h:5432/db' was lost."},
                      StateCase{Request::Connect, "28P01", "password authentication failed", ErrorKind::LoginRefused,
                                "D refused the login of user 'clerk': the password is wrong."},
                      StateCase{Request::Connect, "3D000", "database \"db\" does not exist", ErrorKind::NotFound,
                                "D does not exist."},
                      StateCase{Request::Change, "55P03", "could not obtain lock", ErrorKind::Locked,
                                "D is locked by another program."},
                      StateCase{Request::Change, "25006", "cannot execute UPDATE in a read-only transaction",
                                ErrorKind::ReadOnly, "D is read-only; it cannot be changed."},
                      StateCase{Request::Query, "42P01", "relation \"bas_item\" does not exist", ErrorKind::NotFound,
                                "Table 'bas_item' not found in database 'h:5432/db'."},
                      StateCase{Request::Change, "22001", "value too long for type character varying(10)",
                                ErrorKind::ChangeRefused,
                                "D refused the change: value too long for type character varying(10)."},
                      StateCase{Request::Change, "23505", "duplicate key value violates unique constraint \"pk\".\n",
                                ErrorKind::ChangeRefused,
                                "D refused the change: duplicate key value violates unique constraint \"pk\"."},
                      StateCase{Request::Query, "22012", "division by zero", ErrorKind::StatementWrong,
                                "D cannot run the statement: division by zero."},
                      StateCase{Request::Query, "53300", "too many connections", ErrorKind::Resources,
                                "D accepts no more connections."}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.state); });

} // namespace
