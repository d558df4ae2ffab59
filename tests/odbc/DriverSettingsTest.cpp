#include "ado/odbc/DriverSettings.h"
#include "ado/ConnectionString.h"
#include "ado/OleException.h"
#include "ado/odbc/Diagnostics.h"
#include "ado/odbc/ErrorMessage.h"
#include "ado/odbc/LockWaitSetting.h"
#include "ado/odbc/WideText.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace {

using ado::ConnectionString;
using ado::odbc::driverSettings;

TEST(OdbcDriverSettings, EverySettingButTheProvidersOwnGoesToTheDriverAsWrittenInItsOrder)
{
    const auto settings = driverSettings(ConnectionString::parse(
        "Provider=ODBC;Driver={MariaDB Unicode};Server=db.example;Connect Timeout=5;PWD={se;cr}}et};"
        "Persist Security Info=False;Network Timeout=9;Socket=\" /tmp/a b \";INITSTMT='SET a=1;SET b=2';UID=u"));
    EXPECT_EQ(settings.driverText.open().text(),
              "Driver={MariaDB Unicode};Server=db.example;PWD={se;cr}}et};"
              "Socket={ /tmp/a b };INITSTMT={SET a=1;SET b=2};UID=u");
    EXPECT_EQ(settings.hidden.hide("the driver said se;cr}et and {se;cr}}et}"), "the driver said *** and ***");
    EXPECT_EQ(settings.timeouts.connect.count(), 5);
    EXPECT_EQ(settings.timeouts.network.count(), 9);
    EXPECT_EQ(settings.context.user, "u");
    EXPECT_EQ(settings.context.driverName, "MariaDB Unicode");
}

struct LockWaitCase {
    const char* connectionString;
    const char* driverText;
};

class OdbcLockWait : public ::testing::TestWithParam<LockWaitCase> {};

// The SQLite3 driver, named by its file, gets a wait of its own unless the string sets one.
TEST_P(OdbcLockWait, TheSQLite3DriverWaitsHalfTheBoundPerWaitUnlessTold)
{
    EXPECT_EQ(driverSettings(ConnectionString::parse(GetParam().connectionString)).driverText.open().text(),
              GetParam().driverText);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, OdbcLockWait,
    ::testing::Values(LockWaitCase{"Provider=ODBC;Driver=/usr/lib/odbc/libsqlite3odbc.so;Database=/d/items.db",
                                   "Driver=/usr/lib/odbc/libsqlite3odbc.so;Database=/d/items.db;Timeout=750"},
                      LockWaitCase{"Provider=ODBC;Driver={/usr/lib/odbc/libsqlite3odbc-0.9998.so};Database=/d/items.db",
                                   "Driver={/usr/lib/odbc/libsqlite3odbc-0.9998.so};Database=/d/items.db;Timeout=750"},
                      LockWaitCase{
                          "Provider=ODBC;Driver=/usr/lib/odbc/libsqlite3odbc.so;timeout=9000;Database=/d/items.db",
                          "Driver=/usr/lib/odbc/libsqlite3odbc.so;timeout=9000;Database=/d/items.db"},
                      LockWaitCase{"Provider=ODBC;Driver=/usr/lib/odbc/libsqliteodbc.so;Database=/d/items.db",
                                   "Driver=/usr/lib/odbc/libsqliteodbc.so;Database=/d/items.db"},
                      LockWaitCase{"Provider=ODBC;Driver=/usr/lib/odbc/libmaodbc.so;Server=db",
                                   "Driver=/usr/lib/odbc/libmaodbc.so;Server=db"},
                      // PostgreSQL's driver reads through a cursor a block at a time, unless told otherwise.
                      LockWaitCase{"Provider=ODBC;Driver=/usr/lib/odbc/psqlodbcw.so;Servername=db",
                                   "Driver=/usr/lib/odbc/psqlodbcw.so;Servername=db;UseDeclareFetch=1;Fetch=10000"},
                      LockWaitCase{"Provider=ODBC;Driver=/usr/lib/odbc/psqlodbca.so;Fetch=500;Servername=db",
                                   "Driver=/usr/lib/odbc/psqlodbca.so;Fetch=500;Servername=db;UseDeclareFetch=1"},
                      LockWaitCase{"Provider=ODBC;Driver=/usr/lib/odbc/psqlodbcw.so;usedeclarefetch=0",
                                   "Driver=/usr/lib/odbc/psqlodbcw.so;usedeclarefetch=0"}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.connectionString + 14); });

TEST(OdbcLockWait, KnowsTheSQLite3DriverByItsFileWhereverItLies)
{
    using ado::odbc::LockWaitSetting;
    EXPECT_TRUE(LockWaitSetting::isSqliteDriver("libsqlite3odbc.so"));
    EXPECT_TRUE(LockWaitSetting::isSqliteDriver("/opt/odbc/libsqlite3odbc-0.9998.so"));
    EXPECT_FALSE(LockWaitSetting::isSqliteDriver("/opt/libsqlite3odbc/libmaodbc.so"));
    EXPECT_FALSE(LockWaitSetting::isSqliteDriver("/usr/lib/odbc/libsqliteodbc.so"));
    EXPECT_FALSE(LockWaitSetting::isSqliteDriver(""));
}

TEST(OdbcDriverSettings, TheContextForMessagesShowsNothingGivenAfterThePassword)
{
    const auto settings = driverSettings(ConnectionString::parse(
        "Provider=ODBC;Driver={Maria4711};UID=u;PWD=Autumn2026;DSN=src4711;Server=db4711;Database=items;UID=user4711"));
    EXPECT_EQ(settings.context.database, "***/***");
    EXPECT_EQ(settings.context.user, "***");
    EXPECT_EQ(settings.context.dataSourceName, "***");
    EXPECT_EQ(settings.context.driverName, "Maria4711") << "given before the password";
}

struct LabelCase {
    const char* connectionString;
    const char* label;
};

class OdbcDatabaseLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(OdbcDatabaseLabel, NamesTheDatabaseAsMessagesDo)
{
    EXPECT_EQ(driverSettings(ConnectionString::parse(GetParam().connectionString)).context.database, GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, OdbcDatabaseLabel,
    ::testing::Values(
        LabelCase{"Provider=ODBC;Driver={MariaDB Unicode};Server=db;Port=3307;Database=items", "db:3307/items"},
        LabelCase{"Provider=ODBC;Driver=x;Servername={/run/pg};Port=5432;Database=items", "/run/pg:5432/items"},
        LabelCase{"Provider=ODBC;Driver=x;Server=db;DB=items", "db/items"},
        LabelCase{"Provider=ODBC;Driver=x;Socket=/tmp/m.sock;Database=items", "/tmp/m.sock/items"},
        LabelCase{"Provider=ODBC;DSN=sales", "sales"},
        LabelCase{"Provider=ODBC;DSN=sales;Database=items", "sales/items"},
        LabelCase{"Provider=ODBC;Driver={SQLite3};Database=/data/items.db", "/data/items.db"}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.label); });

TEST(OdbcErrorText, LosesTheComponentTagsAndThePassword)
{
    EXPECT_EQ(ado::odbc::withoutComponentTags("[unixODBC][MariaDB][ma-3.1.15]Unknown database 'x'"),
              "Unknown database 'x'");
    EXPECT_EQ(ado::odbc::withoutComponentTags("[unixODBC][Driver Manager]Data source name not found"),
              "Data source name not found");
    EXPECT_EQ(ado::odbc::withoutComponentTags("no tags [here]"), "no tags [here]");
}

TEST(OdbcErrorText, ALostConnectionIsKnownByItsStateWhateverTheRequest)
{
    using ado::odbc::Diagnostic;
    using ado::odbc::Request;
    ado::odbc::ErrorContext context;
    context.database = "db:1/items";
    const std::vector<Diagnostic> lost = {{"01000", 0, "a warning first"}, {"08S01", 2013, "Lost connection"}};
    const auto expectLost = [&](const ado::Failure& failure) {
        EXPECT_EQ(failure.kind, ado::ErrorKind::ConnectionLost);
        EXPECT_EQ(failure.message, "The connection to the database 'db:1/items' was lost.");
    };
    expectLost(ado::odbc::errorMessage(Request::Query, lost, context));
    expectLost(ado::odbc::errorMessage(Request::Change, {{"HY000", 2006, "Server has gone away"}}, context));
    context.family = ado::odbc::ServerFamily::PostgreSql;
    expectLost(ado::odbc::errorMessage(
        Request::Query, {{"HY000", 1, "FATAL: terminating connection due to administrator command"}}, context));
    const ado::Failure other
        = ado::odbc::errorMessage(Request::Change, {{"HY000", 2006, "some other failure;\nmore"}}, context);
    EXPECT_EQ(other.kind, ado::ErrorKind::StatementWrong);
    EXPECT_EQ(other.message, "The database 'db:1/items' cannot run the statement: some other failure.")
        << "MySQL's numbers mean nothing from another server";
}

TEST(OdbcErrorText, SQLiteSaysLockedByItsCodesAndAReadFailureSaysSo)
{
    using ado::odbc::Diagnostic;
    using ado::odbc::Request;
    ado::odbc::ErrorContext context;
    context.database = "/d/items.db";
    context.family = ado::odbc::ServerFamily::SQLite;
    const std::string named = "The database '/d/items.db'";
    const auto messageOf
        = [](Request request, const std::vector<Diagnostic>& records, const ado::odbc::ErrorContext& about) {
              return ado::odbc::errorMessage(request, records, about).message;
          };
    EXPECT_EQ(messageOf(Request::Change, {{"HY000", 5, "database is locked (5)"}}, context),
              named + " is locked by another program.");
    EXPECT_EQ(messageOf(Request::Query, {{"HY000", 6, "database table is locked (6)"}}, context),
              named + " is locked by another program.");
    EXPECT_EQ(messageOf(Request::Read, {{"HY000", 11, "database disk image is malformed (11)"}}, context),
              named + " cannot be read: database disk image is malformed.");
    EXPECT_EQ(messageOf(Request::Read, {{"HY107", -1, "row out of range"}}, context),
              named + " cannot be read: row out of range.");
    EXPECT_EQ(messageOf(Request::Read, {}, context), named + " cannot be read.");
    EXPECT_EQ(messageOf(Request::Query, {{"HY000", 1, "no such table: bas_item (1)"}}, context),
              "Table 'bas_item' not found in database '/d/items.db'.");
    EXPECT_EQ(messageOf(Request::Query, {{"HY000", 1, "no such column: item_9 (1)"}}, context),
              "Column 'item_9' not found in database '/d/items.db'.");
    EXPECT_EQ(messageOf(Request::Change, {{"HY000", 2006, "some failure (2006)"}}, context),
              named + " cannot run the statement: some failure.")
        << "MySQL's numbers mean nothing from SQLite";
    EXPECT_EQ(messageOf(Request::Query, {{"HY000", 1, "near \"x\": syntax error (see above)"}}, context),
              named + " cannot run the statement: near \"x\": syntax error (see above).")
        << "only the driver's code in parentheses goes";
    context.family = ado::odbc::ServerFamily::MySql;
    EXPECT_EQ(messageOf(Request::Change, {{"HY000", 5, "out of memory"}}, context),
              named + " cannot run the statement: out of memory.")
        << "SQLite's codes mean nothing from MySQL";
    context.family = ado::odbc::ServerFamily::PostgreSql;
    EXPECT_EQ(messageOf(Request::Change, {{"HY000", 5, "database is locked (5)"}}, context),
              "The database '/d/items.db' cannot run the statement: database is locked (5).")
        << "SQLite's codes mean nothing from another server";
}

TEST(OdbcWideText, RoundTripsEveryPlaneAndReplacesWhatIsNotText)
{
    const std::string text = "a\xC3\xA9\xE8\x9E\xBA\xF0\x9F\x98\x80"; // a é 螺 😀
    const std::u16string wide = ado::odbc::toUtf16(text);
    EXPECT_EQ(wide, (std::u16string{u'a', u'\u00E9', u'\u87BA', char16_t(0xD83D), char16_t(0xDE00)}));
    EXPECT_EQ(ado::odbc::toUtf8(reinterpret_cast<const SQLWCHAR*>(wide.data()), wide.size()), text);
    EXPECT_EQ(ado::odbc::toUtf16("\xFF"
                                 "b\xE8\x9E"),
              (std::u16string{u'\uFFFD', u'b', u'\uFFFD', u'\uFFFD'}));
    const char16_t lone[] = {char16_t(0xD83D), u'x'};
    EXPECT_EQ(ado::odbc::toUtf8(reinterpret_cast<const SQLWCHAR*>(lone), 2), "\xEF\xBF\xBDx");
}

} // namespace
