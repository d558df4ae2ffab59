// A database given by its connection string: named short for the progress line,
// shown without its password, and scanned with its provider's client.
#include "BenchError.h"
#include "ConnectionTarget.h"

#include "ado/ConnectionString.h"

#include <gtest/gtest.h>

namespace {

// The cut is by position: harmless settings behind the password are lost too, since the text is
// not trusted from there on.
TEST(ConnectionTarget, ShowsNothingOfTheStringFromItsPasswordOn)
{
    // With the password last, all other settings survive and the name is source, slash, catalog.
    const auto before = bench::connectionTarget(
        "Provider=PostgreSQL;Data Source=/run/pg;Initial Catalog=items;User ID=u;Password=Autumn2026");
    EXPECT_EQ(before.shown, "Provider=PostgreSQL;Data Source=/run/pg;Initial Catalog=items;User ID=u");
    EXPECT_EQ(before.name, "/run/pg/items");

    // MyBankPin is no known password key, yet it stays hidden because it follows one. The catalog
    // also comes later, so the name shows *** in its place.
    const auto after = bench::connectionTarget(
        "Provider=PostgreSQL;Data Source=/run/pg;Password=Autumn2026;MyBankPin=4711;Initial Catalog=items");
    EXPECT_EQ(after.shown, "Provider=PostgreSQL;Data Source=/run/pg");
    EXPECT_EQ(after.name, "/run/pg/***");

    // PWD counts as a password as well. Server and Database both follow it, so both halves of the
    // name are masked.
    const auto odbc = bench::connectionTarget("Provider=ODBC;Driver=x;PWD=Autumn2026;Server=db4711;Database=items");
    EXPECT_EQ(odbc.name, "***/***");
}

TEST(ConnectionTarget, AFileGivenAfterThePasswordIsNotScanned)
{
    // Building the target succeeds; the refusal comes from scanFor, which needs the file name that
    // is now hidden.
    const auto target = bench::connectionTarget("Provider=Microsoft.Jet.OLEDB.4.0;Password=Autumn;Data Source=x.mdb");
    try {
        bench::scanFor(target);
        // Without this line a scan that throws nothing would pass the test.
        ADD_FAILURE() << "scanned";
    } catch (const bench::BenchError& error) {
        EXPECT_STREQ(error.what(), ado::ConnectionString::kHiddenSettingMessage);
    }
}

TEST(BenchConnectionTarget, IsNamedByItsSourceAndCatalogAndShownWithoutItsPassword)
{
    struct Case {
        const char* text;
        const char* name;
        const char* shown;
    };
    // The name falls back in steps: source and catalog, the source alone, then the shown text when
    // neither is given. For ODBC the DSN serves as the source, and the provider is accepted in
    // lower case.
    const Case cases[] = {
        {"Provider=PostgreSQL;Data Source=/run/pg;Initial Catalog=items;Password=secret", "/run/pg/items",
         "Provider=PostgreSQL;Data Source=/run/pg;Initial Catalog=items"},
        {"Provider=PostgreSQL;Data Source=db.example;User ID=clerk", "db.example",
         "Provider=PostgreSQL;Data Source=db.example;User ID=clerk"},
        {"Provider=PostgreSQL;Password=secret", "Provider=PostgreSQL", "Provider=PostgreSQL"},
        {"Provider=odbc;DSN=items;PWD=secret", "items", "Provider=odbc;DSN=items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const bench::ConnectionTarget target = bench::connectionTarget(c.text);
        EXPECT_EQ(target.name, c.name);
        EXPECT_EQ(target.shown, c.shown);
    }
}

TEST(BenchConnectionTarget, AScanIsRefusedForAProviderWithoutOneAndAFileProviderWithoutAFile)
{
    // The message is a std::string so that EXPECT_EQ compares text with what() and not two
    // pointers.
    const std::pair<const char*, std::string> cases[] = {
        {"Provider=Other;Data Source=x",
         "no scan to measure against for the provider 'Other': the bench knows PostgreSQL, ODBC, MariaDB, MySQL "
         "and Microsoft.Jet.OLEDB.4.0"},
        {"Provider=Microsoft.Jet.OLEDB.4.0", "the connection string names no database file (Data Source)"},
    };
    for (const auto& [text, message] : cases) {
        try {
            bench::scanFor(bench::connectionTarget(text));
            ADD_FAILURE() << "a scan for " << text;
        } catch (const bench::BenchError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    // A setting without an equals sign fails earlier, while the string is parsed, and still
    // arrives as a BenchError.
    EXPECT_THROW(bench::connectionTarget("Provider=PostgreSQL;Data Source"), bench::BenchError);
}

} // namespace
