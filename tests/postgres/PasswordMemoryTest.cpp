// What the process's memory holds of a password once the connection has opened. Run with
// freed memory overwritten (MALLOC_PERTURB_, no thread cache), so that what is found is held.
#include "MemorySearch.h"
#include "ServerDatabase.h"

#include "ado/ADOConnection.h"
#include "ado/SealedText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Makes a login role with the password in a child process, so that this one never holds it
// but in the connection string.
void createRole(const pgtest::ServerDatabase& database, const std::string& role,
                const testsupport::MaskedText& password)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 1;
        try {
            std::string sql = "create role " + role + " login password '";
            password.appendTo(sql);
            sql += "'";
            pgtest::DirectConnection admin(database.server(), database.name());
            admin.exec(sql);
            status = 0;
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// How many copies of the password libpq alone keeps for a connection of its own.
std::size_t libpqsOwnCopies(const pgtest::ServerDatabase& database, const std::string& role,
                            const testsupport::MaskedText& password)
{
    std::string plain;
    plain.reserve(password.size());
    password.appendTo(plain);
    const std::string host = database.server().folder().string();
    const char* keywords[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char* values[] = {host.c_str(), "5432", database.name().c_str(), role.c_str(), plain.c_str(), nullptr};
    PGconn* connection = PQconnectdbParams(keywords, values, 0);
    ado::wipe(plain);
    EXPECT_EQ(PQstatus(connection), CONNECTION_OK) << PQerrorMessage(connection);
    const std::size_t copies = password.placesInMemory().size();
    PQfinish(connection);
    return copies;
}

TEST(PasswordInMemory, AnOpenConnectionLeavesLibpqItsOwnCopyAndNoneOfOurs)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer keeps freed memory as it was, to tell its use";
#endif
    if (!std::getenv("MALLOC_PERTURB_"))
        GTEST_SKIP() << "needs freed memory overwritten (MALLOC_PERTURB_): run it through ctest";
    pgtest::ServerDatabase database;
    const std::string role = "memory_" + std::to_string(::getpid());
    const testsupport::MaskedText password(28);
    createRole(database, role, password);
    const std::size_t libpqs = libpqsOwnCopies(database, role, password);
    ::testing::Test::RecordProperty("libpq_copies", int(libpqs));
    EXPECT_GE(libpqs, 1u) << "libpq keeps the password of a connection (PQpass), to connect again with";
    EXPECT_EQ(password.placesInMemory().size(), 0u) << "libpq's connection closed";
    {
        ado::TADOConnection connection;
        const std::string base = "Provider=PostgreSQL;Data Source=" + database.server().folder().string()
            + ";Port=5432;Initial Catalog=" + database.name() + ";User ID=" + role + ";Password=";
        std::string text;
        text.reserve(base.size() + password.size() + 1); // no copy left behind by growing
        text += base;
        password.appendTo(text);
        connection.SetConnectionString(std::move(text));
        EXPECT_EQ(password.placesInMemory().size(), 1u) << "the connection string as given";

        connection.Open();
        EXPECT_EQ(password.placesInMemory().size(), libpqs) << "open: libpq's copies only";
        connection.Close();
        EXPECT_EQ(password.placesInMemory().size(), 0u) << "closed";
        connection.Open();
        EXPECT_EQ(password.placesInMemory().size(), libpqs) << "open again: libpq's copies only";
    }
    EXPECT_EQ(password.placesInMemory().size(), 0u) << "destroyed";
    database.direct().exec("drop role " + role);
}

} // namespace
