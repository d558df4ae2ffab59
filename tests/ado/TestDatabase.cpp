/*
 * Gives the tests direct access to database files through the sqlite3 C API, reporting failures to
 * the running test.
 */
#include "TestDatabase.h"


namespace adotest {

DirectConnection::DirectConnection(const std::filesystem::path& file)
{
    const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errstr(rc);
}

DirectConnection::~DirectConnection()
{
    // SQLite usually hands out a handle even when opening fails, so it is closed in that case too.
    sqlite3_close_v2(db_);
}

void DirectConnection::exec(std::string_view sql)
{
    char* error = nullptr;
    // The copy supplies the terminating zero that a string_view need not have.
    if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        ADD_FAILURE() << "test script failed: " << (error ? error : "?") << "\n" << sql;
        sqlite3_free(error);
    }
}

std::string DirectConnection::scalar(std::string_view sql)
{
    sqlite3_stmt* statement = nullptr;
    std::string result = "<no row>";
    if (sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "test query failed: " << sqlite3_errmsg(db_);
        return result;
    }
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // Copied before the finalize below, which invalidates SQLite's text.
        result = text ? text : "<null>";
    }
    sqlite3_finalize(statement);
    return result;
}

void runScript(const std::filesystem::path& file, std::string_view sql)
{
    // The temporary connection closes at the end of this statement, so the file can be copied or
    // opened elsewhere afterwards.
    DirectConnection(file).exec(sql);
}

std::string connectionStringFor(const std::filesystem::path& file)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string() + ";Persist Security Info=False";
}

} // namespace adotest
