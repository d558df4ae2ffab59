/*
 * Checks the text handling around an ODBC connection without opening one. Connection strings are
 * parsed and passed to driverSettings(), whose result is compared part by part: the text for the
 * driver, the secrets to hide, the timeouts and the context used in messages. Error messages are
 * built from diagnostics written by hand together with such a context, and the UTF-8 and UTF-16
 * conversions are compared with known code units.
 */
#include "ado/odbc/DriverSettings.h"
#include "ado/ConnectionString.h"
#include "ado/OleException.h"
#include "ado/odbc/Diagnostics.h"
#include "ado/odbc/ErrorMessage.h"
#include "ado/odbc/WideText.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace {

using ado::ConnectionString;
using ado::odbc::driverSettings;

TEST(OdbcDriverSettings, EverySettingButTheProvidersOwnGoesToTheDriverAsWrittenInItsOrder)
{
    // The input mixes three ways of quoting: braces, double quotes and single quotes. Provider,
    // both timeouts and Persist Security Info are the entries held back from the driver.
    const auto settings = driverSettings(ConnectionString::parse(
        "Provider=ODBC;Driver={MariaDB Unicode};Server=db.example;Connect Timeout=5;PWD={se;cr}}et};"
        "Persist Security Info=False;Network Timeout=9;Socket=\" /tmp/a b \";INITSTMT='SET a=1;SET b=2';UID=u"));
    // Braced values pass unchanged, with the doubled brace kept, while quoted ones are put in
    // braces, which also preserves the leading space of Socket.
    EXPECT_EQ(settings.driverText.open().text(),
              "Driver={MariaDB Unicode};Server=db.example;PWD={se;cr}}et};"
              "Socket={ /tmp/a b };INITSTMT={SET a=1;SET b=2};UID=u");
    // The password is hidden in both spellings: plain, with a single closing brace, and as written
    // in the driver text, with braces around it and the inner one doubled.
    EXPECT_EQ(settings.hidden.hide("the driver said se;cr}et and {se;cr}}et}"), "the driver said *** and ***");
    EXPECT_EQ(settings.timeouts.connect.count(), 5);
    EXPECT_EQ(settings.timeouts.network.count(), 9);
    EXPECT_EQ(settings.context.user, "u");
    // Unlike in the driver text, the name comes without its braces.
    EXPECT_EQ(settings.context.driverName, "MariaDB Unicode");
}

// A connection string and the label expected for it; the label also serves to name the generated
// test.
struct LabelCase {
    const char* connectionString;
    const char* label;
};

class OdbcDatabaseLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(OdbcDatabaseLabel, NamesTheDatabaseAsMessagesDo)
{
    EXPECT_EQ(driverSettings(ConnectionString::parse(GetParam().connectionString)).context.database, GetParam().label);
}

// The label is host, port and database, leaving out what is not given: Server=db with DB=items
// gives db/items. Servername and Socket can stand in for the host, a DSN takes the place of host
// and port, and a database alone is its own label.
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
    // Only tags at the start are removed; brackets further on belong to the message.
    EXPECT_EQ(ado::odbc::withoutComponentTags("no tags [here]"), "no tags [here]");
}

TEST(OdbcErrorText, ALostConnectionIsKnownByItsStateWhateverTheRequest)
{
    using ado::odbc::Diagnostic;
    using ado::odbc::Request;
    ado::odbc::ErrorContext context;
    context.database = "db:1/items";
    // The state that tells of the loss is in the second record, so looking at the first alone
    // would miss it.
    const std::vector<Diagnostic> lost = {{"01000", 0, "a warning first"}, {"08S01", 2013, "Lost connection"}};
    const auto expectLost = [&](const ado::Failure& failure) {
        EXPECT_EQ(failure.kind, ado::ErrorKind::ConnectionLost);
        EXPECT_EQ(failure.message, "The connection to the database 'db:1/items' was lost.");
    };
    expectLost(ado::odbc::errorMessage(Request::Query, lost, context));
    // HY000 is a general error state, so here the native number 2006 has to identify the loss.
    expectLost(ado::odbc::errorMessage(Request::Change, {{"HY000", 2006, "Server has gone away"}}, context));
    // From PostgreSQL neither HY000 nor the number 1 tells a lost connection, which leaves the
    // message text to go by.
    context.family = ado::odbc::ServerFamily::PostgreSql;
    expectLost(ado::odbc::errorMessage(
        Request::Query, {{"HY000", 1, "FATAL: terminating connection due to administrator command"}}, context));
    // The same number 2006 as above, now under the PostgreSQL family, must not count as a loss.
    // The expected message also keeps just the first line and ends it with a full stop in place of
    // the semicolon.
    const ado::Failure other
        = ado::odbc::errorMessage(Request::Change, {{"HY000", 2006, "some other failure;\nmore"}}, context);
    EXPECT_EQ(other.kind, ado::ErrorKind::StatementWrong);
    EXPECT_EQ(other.message, "The database 'db:1/items' cannot run the statement: some other failure.")
        << "MySQL's numbers mean nothing from another server";
}

TEST(OdbcWideText, RoundTripsEveryPlaneAndReplacesWhatIsNotText)
{
    // One character each of one, two, three and four UTF-8 bytes; the last needs a surrogate pair,
    // so the four characters become five units.
    const std::string text = "a\xC3\xA9\xE8\x9E\xBA\xF0\x9F\x98\x80"; // a é 螺 😀
    const std::u16string wide = ado::odbc::toUtf16(text);
    EXPECT_EQ(wide, (std::u16string{u'a', u'\u00E9', u'\u87BA', char16_t(0xD83D), char16_t(0xDE00)}));
    EXPECT_EQ(ado::odbc::toUtf8(reinterpret_cast<const SQLWCHAR*>(wide.data()), wide.size()), text);
    // FF can never occur in UTF-8 and gives one replacement character. The cut-off sequence E8 9E
    // gives one for each of its bytes, and the b between them survives. The literal is split
    // because b would otherwise be read as another hex digit.
    EXPECT_EQ(ado::odbc::toUtf16("\xFF"
                                 "b\xE8\x9E"),
              (std::u16string{u'\uFFFD', u'b', u'\uFFFD', u'\uFFFD'}));
    // A high surrogate with no low one after it: it alone is replaced, by U+FFFD in its three
    // UTF-8 bytes, and the x is kept.
    const char16_t lone[] = {char16_t(0xD83D), u'x'};
    EXPECT_EQ(ado::odbc::toUtf8(reinterpret_cast<const SQLWCHAR*>(lone), 2), "\xEF\xBF\xBDx");
}

} // namespace
