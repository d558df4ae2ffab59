#pragma once
// A raw ODBC connection of the test's own, outside the layer under test, for
// making and checking MariaDB databases.
#include "ServerDatabase.h"

#include "gendb/ItemRow.h"

#include <sql.h>

#include <string>
#include <string_view>
#include <vector>

namespace odbctest {

using pgtest::Rows;

class DirectOdbc {
public:
    // How statements reach the driver: as UTF-16, or as UTF-8 through the 8-bit
    // functions, for a driver that has no others (the SQLite3 driver), whose UTF-16
    // the driver manager would turn into 8-bit text of the C locale.
    enum class Statements { Utf16, Utf8 };

    // Connects with the driver settings `driverText`; throws with the driver's message when that fails.
    explicit DirectOdbc(const std::string& driverText, Statements statements = Statements::Utf16);
    ~DirectOdbc();
    DirectOdbc(const DirectOdbc&) = delete;
    DirectOdbc& operator=(const DirectOdbc&) = delete;

    // Runs one statement; a failure throws with the driver's message.
    void exec(std::string_view sql);
    // Every row of the result as UTF-8 text, nulls as "<null>".
    Rows rows(std::string_view sql);
    std::string scalar(std::string_view sql);
    // Inserts `rows` into `table` (its first values.size() columns), in one transaction.
    void insertItems(const std::string& table, const std::vector<gendb::ItemRow>& rows);

private:
    [[noreturn]] void failed(SQLSMALLINT type, SQLHANDLE handle, std::string_view what) const;
    SQLRETURN execDirect(SQLHSTMT statement, std::string_view sql) const;

    Statements statements_;

    SQLHENV environment_ = SQL_NULL_HANDLE;
    SQLHDBC connection_ = SQL_NULL_HANDLE;
};

} // namespace odbctest
