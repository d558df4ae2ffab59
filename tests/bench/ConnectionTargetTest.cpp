#include "ConnectionTarget.h"
#include "BenchError.h"

#include "ado/ConnectionString.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionTarget, ShowsNothingOfTheStringFromItsPasswordOn)
{
    const auto before = bench::connectionTarget(
        "Provider=PostgreSQL;Data Source=/run/pg;Initial Catalog=items;User ID=u;Password=Autumn2026");
    EXPECT_EQ(before.shown, "Provider=PostgreSQL;Data Source=/run/pg;Initial Catalog=items;User ID=u");
    EXPECT_EQ(before.name, "/run/pg/items");

    const auto after = bench::connectionTarget(
        "Provider=PostgreSQL;Data Source=/run/pg;Password=Autumn2026;MyBankPin=4711;Initial Catalog=items");
    EXPECT_EQ(after.shown, "Provider=PostgreSQL;Data Source=/run/pg");
    EXPECT_EQ(after.name, "/run/pg/***");

    const auto odbc = bench::connectionTarget("Provider=ODBC;Driver=x;PWD=Autumn2026;Server=db4711;Database=items");
    EXPECT_EQ(odbc.name, "***/***");
}

TEST(ConnectionTarget, AFileGivenAfterThePasswordIsNotScanned)
{
    const auto target = bench::connectionTarget("Provider=Microsoft.Jet.OLEDB.4.0;Password=Autumn;Data Source=x.mdb");
    try {
        bench::scanFor(target);
        ADD_FAILURE() << "scanned";
    } catch (const bench::BenchError& error) {
        EXPECT_STREQ(error.what(), ado::ConnectionString::kHiddenSettingMessage);
    }
}

} // namespace
