// What the process's memory holds of a password once a connection through a driver has
// opened, in a process whose freed memory is overwritten (see tests/postgres/PasswordMemoryTest.cpp).
#include "MemorySearch.h"
#include "OdbcDatabase.h"

#include "ado/ADOConnection.h"
#include "ado/SealedText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using odbctest::Backend;

class PasswordInMemoryOverOdbc : public ::testing::TestWithParam<Backend> {
protected:
    PasswordInMemoryOverOdbc() : database(GetParam()), role("memory_" + std::to_string(::getpid())), password(28) {}

    bool onMariaDB() const { return GetParam() == Backend::MariaDB; }
    // The driver settings of the database, up to the password.
    std::string settingsBeforePassword() const
    {
        const std::string where = onMariaDB()
            ? "Driver={MariaDB Unicode};Socket=" + odbctest::sharedMariaServer().socket()
            : "Driver={PostgreSQL Unicode};Servername=" + pgtest::sharedServer().folder().string() + ";Port=5432";
        return where + ";Database=" + database.name() + ";UID=" + role + ";PWD=";
    }

    // Made by a child process, so that this one never holds the password but in the connection strings.
    void createRole()
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 1;
            try {
                std::string literal = "'";
                password.appendTo(literal);
                literal += "'";
                if (onMariaDB()) {
                    database.exec("create user '" + role + "'@'localhost' identified by " + literal);
                    database.exec("grant all on `" + database.name() + "`.* to '" + role + "'@'localhost'");
                } else {
                    database.exec("create role " + role + " login password " + literal);
                }
                status = 0;
            } catch (...) {
            }
            ::_exit(status);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    void dropRole() { database.exec(onMariaDB() ? "drop user '" + role + "'@'localhost'" : "drop role " + role); }

    // What `count` finds, in a child process of its own: each look starts from the same memory.
    template <class Count> std::vector<std::size_t> inChild(Count&& count)
    {
        int channel[2];
        EXPECT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            const std::vector<std::size_t> found = count();
            const auto written = ::write(channel[1], found.data(), found.size() * sizeof(std::size_t));
            ::_exit(written == ssize_t(found.size() * sizeof(std::size_t)) ? 0 : 1);
        }
        ::close(channel[1]);
        std::vector<std::size_t> found(8);
        const auto read = ::read(channel[0], found.data(), found.size() * sizeof(std::size_t));
        ::close(channel[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        found.resize(read > 0 ? std::size_t(read) / sizeof(std::size_t) : 0);
        return found;
    }

    // The copies the driver manager and the driver alone keep: while connected, and once disconnected.
    std::vector<std::size_t> driversOwnCopies()
    {
        return inChild([this] {
            const std::string before = settingsBeforePassword();
            std::string text;
            text.reserve(before.size() + password.size() + 1);
            text += before;
            password.appendTo(text);
            SQLHENV environment = SQL_NULL_HENV;
            SQLHDBC connection = SQL_NULL_HDBC;
            SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
            SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, SQLPOINTER(SQL_OV_ODBC3), 0);
            SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
            // As the provider calls it: in UTF-16 (the text is ASCII).
            std::u16string wide;
            wide.reserve(text.size());
            for (char c : text)
                wide.push_back(char16_t(c));
            ado::wipe(text);
            const SQLRETURN rc = SQLDriverConnectW(connection, nullptr, reinterpret_cast<SQLWCHAR*>(wide.data()),
                                                   SQLSMALLINT(wide.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
            ado::wipe(wide);
            std::vector<std::size_t> found{SQL_SUCCEEDED(rc) ? 1u : 0u, password.heldPlacesInMemory().size()};
            SQLDisconnect(connection);
            SQLFreeHandle(SQL_HANDLE_DBC, connection);
            SQLFreeHandle(SQL_HANDLE_ENV, environment);
            found.push_back(password.heldPlacesInMemory().size());
            return found;
        });
    }

    // The same through the provider's connection, made from a connection string as given.
    std::vector<std::size_t> providersCopies()
    {
        return inChild([this] {
            std::vector<std::size_t> found;
            {
                ado::TADOConnection connection;
                const std::string before = "Provider=ODBC;" + settingsBeforePassword();
                std::string text;
                text.reserve(before.size() + password.size() + 1); // no copy left behind by growing
                text += before;
                password.appendTo(text);
                connection.SetConnectionString(std::move(text));
                found.push_back(password.heldPlacesInMemory().size());
                try {
                    connection.Open();
                } catch (...) {
                }
                found.push_back(connection.Connected() ? 1u : 0u);
                found.push_back(password.heldPlacesInMemory().size());
                connection.Close();
                found.push_back(password.heldPlacesInMemory().size());
            }
            found.push_back(password.heldPlacesInMemory().size());
            return found;
        });
    }

    odbctest::OdbcDatabase database;
    const std::string role;
    const testsupport::MaskedText password;
};

TEST_P(PasswordInMemoryOverOdbc, AnOpenConnectionLeavesTheDriverItsOwnCopiesAndNoneOfOurs)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "freed memory is overwritten by glibc's allocator, which the sanitizer replaces";
#endif
    if (!std::getenv("MALLOC_PERTURB_"))
        GTEST_SKIP() << "needs freed memory overwritten (MALLOC_PERTURB_): run it through ctest";
    createRole();
    const std::vector<std::size_t> drivers = driversOwnCopies();
    ASSERT_EQ(drivers.size(), 3u);
    ASSERT_EQ(drivers[0], 1u) << "the driver connects";
    ::testing::Test::RecordProperty("driver_copies_open", int(drivers[1]));
    ::testing::Test::RecordProperty("driver_copies_closed", int(drivers[2]));
    const std::vector<std::size_t> ours = providersCopies();
    ASSERT_EQ(ours.size(), 5u);
    EXPECT_EQ(ours[0], 1u) << "the connection string as given";
    ASSERT_EQ(ours[1], 1u) << "the provider connects";
    EXPECT_EQ(ours[2], drivers[1]) << "open: the driver's copies only";
    EXPECT_EQ(ours[3], drivers[2]) << "closed: what the driver leaves";
    EXPECT_EQ(ours[4], drivers[2]) << "destroyed: what the driver leaves";
    dropRole();
}

// MariaDB's driver only: PostgreSQL's (with the driver manager) keeps a varying number of
// copies of the whole connection string after it disconnects, two to four, so that two runs
// of it never compare.
INSTANTIATE_TEST_SUITE_P(Via, PasswordInMemoryOverOdbc, ::testing::Values(Backend::MariaDB),
                         [](const auto& info) { return odbctest::backendName(info.param); });

} // namespace
