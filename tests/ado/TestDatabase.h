#pragma once
// Real SQLite database files in a temporary folder, made with the sqlite3 C API.
#include "ErrorKinds.h"
#include "TempFolder.h"

#include "ado/ADOConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <type_traits>

namespace adotest {

// An sqlite3 connection of the test's own, outside the layer under test.
class DirectConnection {
public:
    explicit DirectConnection(const std::filesystem::path& file); // creates the file when missing
    ~DirectConnection();
    DirectConnection(const DirectConnection&) = delete;
    DirectConnection& operator=(const DirectConnection&) = delete;

    sqlite3* handle() const { return db_; }
    // Runs a script of statements; a failure fails the test.
    void exec(std::string_view sql);
    // The first column of the first row as text ("<null>" for null).
    std::string scalar(std::string_view sql);

private:
    sqlite3* db_ = nullptr;
};

void runScript(const std::filesystem::path& file, std::string_view sql);

std::string connectionStringFor(const std::filesystem::path& file);

// A folder with a database file "db1.mdb" (not created until a test writes to it)
// and a connection to it.
class DatabaseTest : public ::testing::Test {
protected:
    DatabaseTest() { connection.SetConnectionString(connectionStringFor(file())); }

    std::filesystem::path file() const { return folder.path() / "db1.mdb"; }
    void createDatabase(std::string_view script) { runScript(file(), script); }

    testsupport::TempFolder folder;
    ado::TADOConnection connection;
};

// Expects `action` to throw `Error` with exactly `message` as what().
template <typename Error, typename Action>
void expectError(Action&& action, const std::string& message)
{
    try {
        action();
        ADD_FAILURE() << "no error; expected: " << message;
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), message);
        if constexpr (std::is_base_of_v<ado::EOleException, Error>)
            testsupport::expectKindOfItsSentence(error);
    }
}

} // namespace adotest
