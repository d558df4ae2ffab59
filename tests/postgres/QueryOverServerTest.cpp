/*
 * Checks what a query through the provider gives for results of a real server: column types and
 * sizes, values, names and error messages. The fixture gives each test a fresh database, whose
 * tables are made outside the provider and then read through its query component. One test also
 * passes the rows through a data set provider into a client data set and expects the same values
 * there.
 */
#include "EnvironmentVariable.h"
#include "Joined.h"
#include "ProviderFixture.h"

#include "core/DateTime.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"

#include <ctime>

namespace {

using core::Variant;
using ds::FieldType;
using pgtest::errorOf;

class QueryOverServer : public pgtest::ProviderFixture {};

TEST_F(QueryOverServer, ServerTypesGiveColumnTypesAndSizes)
{
    using enum ds::FieldType;
    struct Case {
        const char* type;
        FieldType fieldType;
        std::uint32_t size;
    };
    // The size is the declared length of varchar(n) and char(n) and 0 elsewhere, also for
    // character varying without a length. Types such as uuid, json, interval and arrays are
    // expected as text.
    const Case cases[] = {
        {"varchar(20)", WideString, 20}, {"character varying", WideString, 0}, {"char(5)", WideString, 5},
        {"text", WideString, 0}, {"smallint", Integer, 0}, {"integer", Integer, 0}, {"bigint", Integer, 0},
        {"real", Float, 0}, {"double precision", Float, 0}, {"numeric(10,2)", Float, 0}, {"boolean", Boolean, 0},
        {"date", DateTime, 0}, {"time", DateTime, 0}, {"timestamp", DateTime, 0}, {"timestamptz", DateTime, 0},
        {"bytea", Blob, 0}, {"uuid", WideString, 0}, {"json", WideString, 0}, {"interval", WideString, 0},
        {"integer[]", WideString, 0},
    };
    // Columns are named by their index, so the statement begins "create table types(c0
    // varchar(20), c1 character varying" and case i is field i below.
    std::string create = "create table types(";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        create += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].type;
    database.direct().exec(create + ")");

    // The table has no rows, so types and sizes must come from the description of the columns, not
    // from values.
    open("select * from types");
    ASSERT_EQ(query.FieldCount(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ado::TADOField& field = query.Fields(i);
        EXPECT_EQ(field.FieldName(), testsupport::joined({"c", std::to_string(i)}));
        EXPECT_EQ(field.DataType(), cases[i].fieldType) << cases[i].type;
        EXPECT_EQ(field.Size(), cases[i].size) << cases[i].type;
    }
}

TEST_F(QueryOverServer, ValuesArriveAsTheirKindsAlikeByFieldAndInThePacket)
{
    // A zone of fixed offset, so that the timestamp with a zone has one local time.
    const testsupport::EnvironmentVariable zone("TZ", "CST-8");
    ::tzset();
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a bigint passed through floating
    // point would come back changed. The second row is null throughout, to check each type's null
    // as well.
    database.direct().exec(
        "create table v(t varchar(10), i integer, b bigint, n numeric(10,2), f double precision, ok boolean,"
        " d date, tm time, ts timestamp, tz timestamptz, raw bytea, u uuid);"
        "insert into v values ('螺絲', 42, 9007199254740993, 12.50, -0.125, true, '2024-02-29', '13:45:10.5',"
        " '2024-02-29 23:59:59.123456', '2024-02-29 12:00:00+00', '\\x00ff41',"
        " 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'),"
        " (null, null, null, null, null, null, null, null, null, null, null, null)");
    // A time without a date is expected on 1970-01-01. TZ "CST-8" means eight hours ahead of UTC,
    // so 12:00:00+00 becomes 20:00 local time. The byte literal is split before "A", which the hex
    // escape would otherwise take as another digit, and its length of 3 is given because it starts
    // with a zero byte.
    const std::vector<Variant> expected = {
        Variant::unicode("螺絲"),
        Variant::integer(42),
        Variant::integer(9007199254740993),
        Variant::floating(12.5),
        Variant::floating(-0.125),
        Variant::boolean(true),
        Variant::dateTime(core::fromCivil({2024, 2, 29})),
        Variant::dateTime(core::fromCivil({1970, 1, 1, 13, 45, 10, 500000})),
        Variant::dateTime(core::fromCivil({2024, 2, 29, 23, 59, 59, 123456})),
        Variant::dateTime(core::fromCivil({2024, 2, 29, 20, 0, 0})),
        Variant::bytes(std::string("\0\xff" "A", 3)),
        Variant::unicode("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"),
    };

    open("select * from v");
    // Exact comparison works for the floating values too, since 12.5 and -0.125 have exact binary
    // forms.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(query.Fields(i).Value(), expected[i]) << query.Fields(i).FieldName();
    query.Next();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(query.Fields(i).IsNull()) << query.Fields(i).FieldName();

    // The checks above left the query on its second row, so it is opened again before the provider
    // takes its data.
    open("select * from v");
    ds::TDataSetProvider provider;
    provider.SetDataSet(&query);
    ds::TClientDataSet cache;
    cache.SetData(provider.Data());
    ASSERT_EQ(cache.RecordCount(), 2u);
    cache.First();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(cache.Fields()[i].Value(), expected[i]) << cache.Fields()[i].FieldName();
    cache.Next();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(cache.Fields()[i].IsNull()) << cache.Fields()[i].FieldName();
}

// The first value fills varchar(4) exactly, so a size counted in bytes or a cut after four bytes
// would fail one of the checks.
TEST_F(QueryOverServer, TheDeclaredWidthIsTheSizeInCharactersAndNeverCutsAValue)
{
    database.direct().exec("create table w(code varchar(4), fixed char(3));"
                           "insert into w values ('螺絲螺絲', 'ab')");
    open("select code, fixed from w");
    EXPECT_EQ(query.FieldByName("code").Size(), 4u);
    EXPECT_EQ(query.FieldByName("code").AsString(), "螺絲螺絲") << "four characters, twelve bytes";
    EXPECT_EQ(query.FieldByName("fixed").AsString(), "ab ") << "char(n) as the server pads it";
}

TEST_F(QueryOverServer, ColumnsAreThoseOfTheStatementAsItRan)
{
    database.writeItems({pgtest::item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})});
    // Unquoted names are folded to lower case by the server; quoted ones keep theirs.
    open("SELECT ITEM_NO, Item_Name AS \"Name\", 1 + 1 FROM BAS_ITEM_MASTER");
    ASSERT_EQ(query.FieldCount(), 3u);
    EXPECT_EQ(query.Fields(0).FieldName(), "item_no");
    EXPECT_EQ(query.Fields(1).FieldName(), "Name");
    // The name PostgreSQL gives to an expression without an alias.
    EXPECT_EQ(query.Fields(2).FieldName(), "?column?");
    // The field's name is "item_no", so this finds it only if the lookup ignores case.
    EXPECT_EQ(query.FieldByName("Item_No").AsString(), "A1");

    // The table changes between two queries on the same connection. The second must show eleven
    // columns, the ten of the item table and item_9, which is null in the row written before.
    database.direct().exec("alter table bas_item_master add column item_9 integer");
    open("select * from bas_item_master");
    EXPECT_EQ(query.FieldCount(), 11u);
    EXPECT_EQ(query.Fields(10).FieldName(), "item_9");
    EXPECT_TRUE(query.Fields(10).IsNull());
}


TEST_F(QueryOverServer, AFailingStatementIsNamedWithItsDatabaseAndRunsNothing)
{
    database.direct().exec("create table t(a text); insert into t values ('kept')");
    const std::string in = "database '" + label() + "'";
    struct Case {
        std::string sql, message;
    };
    // The item table is never created in this test, so the first case names a table that is really
    // missing. The division fails only while running: t holds one row, so count(*) - 1 is 0. The
    // lone delete is valid SQL, refused because it gives no rows to open.
    const Case cases[] = {
        {"select item_no from bas_item_master", "Table 'bas_item_master' not found in " + in + "."},
        {"select a, item_9 from t", "Column 'item_9' not found in " + in + "."},
        {"selec a from t", "The " + in + " cannot run the statement: syntax error at or near \"selec\"."},
        {"select 1 / (count(*) - 1) from t", "The " + in + " cannot run the statement: division by zero."},
        {"delete from t", "The statement returns no rows, so it cannot be opened as a query."},
        {"select a from t; delete from t",
         "The " + in + " cannot run the statement: cannot insert multiple commands into a prepared statement."},
        {" \n ", "The SQL statement is empty."},
    };
    for (const Case& c : cases) {
        // errorOf() returns only the message, and here the statement kept in the exception is
        // compared too, so the exception is caught directly.
        try {
            open(c.sql);
            ADD_FAILURE() << "opened: " << c.sql;
        } catch (const ado::EOleException& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.sql(), c.sql);
        }
        EXPECT_FALSE(query.Active());
    }
    // Two of the cases hold a delete, one alone and one after a semicolon; the row is still there
    // only if neither took effect.
    EXPECT_EQ(database.direct().scalar("select string_agg(a, ',') from t"), "kept");
}



} // namespace
