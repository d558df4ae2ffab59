/*
 * Checks what a query through the ODBC provider delivers: column types and sizes, values, long
 * texts, column names and error messages. The OdbcQuery tests run once per backend on a fresh
 * database, whose tables are made over the test's own connection and read over the provider's.
 * Tests of values read the same statement field by field and again through a bulk packet, and
 * expect the same rows from both. The last test stands apart because it needs a PostgreSQL driver
 * setting that fetches rows in small portions.
 */
#include "EnvironmentVariable.h"
#include "Joined.h"
#include "OdbcFixture.h"

#include "core/DateTime.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"

namespace {

using core::Variant;
using ds::FieldType;
using odbctest::errorOf;

// Both readers return rows of values in column order, so one expected table serves for either.
// Each opens the statement on the fixture's single query, closing what was open before, so they
// can follow one another in any order but cannot be interleaved.
class OdbcQuery : public odbctest::OdbcFixture {
protected:
    // The values of every row as the cache holds them after a bulk load of `sql`.
    std::vector<std::vector<Variant>> packetRows(std::string_view sql)
    {
        open(sql);
        ds::TDataSetProvider provider;
        provider.SetDataSet(&query);
        ds::TClientDataSet cache;
        // The packet is made from the open query; from here on the loop walks the cache, not the
        // query.
        cache.SetData(provider.Data());
        std::vector<std::vector<Variant>> rows;
        for (cache.First(); !cache.Eof(); cache.Next()) {
            rows.emplace_back();
            for (std::size_t i = 0; i < cache.Fields().Count(); ++i)
                rows.back().push_back(cache.Fields()[i].Value());
        }
        return rows;
    }
    // The same read field by field, row by row.
    std::vector<std::vector<Variant>> fieldRows(std::string_view sql)
    {
        open(sql);
        std::vector<std::vector<Variant>> rows;
        // No First() is needed, since open() has just closed and reopened the query and it stands
        // on its first row.
        for (; !query.Eof(); query.Next()) {
            rows.emplace_back();
            for (std::size_t i = 0; i < query.FieldCount(); ++i)
                rows.back().push_back(query.Fields(i).Value());
        }
        return rows;
    }
};

TEST_P(OdbcQuery, ServerTypesGiveColumnTypesAndSizes)
{
    using enum ds::FieldType;
    struct Case {
        const char* type;
        FieldType fieldType;
        // The width in characters where the driver reports one for a text, 0 for the other kinds:
        // varchar(20) gives 20, but varbinary(10), being a Blob, gives 0.
        std::uint32_t size;
    };
    // What each driver says of its server's types; PostgreSQL's driver gives a varchar
    // without a length its MaxVarcharSize (255), and a boolean as text unless told
    // BoolsAsChar=0.
    // What each driver says of its server's types; PostgreSQL's driver gives a varchar
    // without a length its MaxVarcharSize (255), and a boolean as text unless told
    // BoolsAsChar=0. The SQLite3 driver reads the declared type's name.
    const std::vector<Case> sqliteCases = {{"varchar(20)", WideString, 20},
                                           {"char(5)", WideString, 5},
                                           {"text", WideString, 0},
                                           {"integer", Integer, 0},
                                           {"bigint", Integer, 0},
                                           {"real", Float, 0},
                                           {"double", Float, 0},
                                           {"numeric(10,2)", Float, 0},
                                           {"boolean", Boolean, 0},
                                           {"date", DateTime, 0},
                                           {"time", DateTime, 0},
                                           {"timestamp", DateTime, 0},
                                           {"blob", Blob, 0}};
    // The lists differ where the drivers do: a boolean column is a Boolean from SQLite's driver
    // but a text of size 5 from PostgreSQL's, and MariaDB's list gets its Boolean from bit(1).
    const std::vector<Case> cases = onSQLite() ? sqliteCases
        : onMariaDB()                          ? std::vector<Case>{{"varchar(20)", WideString, 20},
                                                                   {"char(5)", WideString, 5},
                                                                   {"nvarchar(7)", WideString, 7},
                                                                   {"text", WideString, 0},
                                                                   {"longtext", WideString, 0},
                                                                   {"tinyint", Integer, 0},
                                                                   {"smallint", Integer, 0},
                                                                   {"int", Integer, 0},
                                                                   {"bigint", Integer, 0},
                                                                   {"float", Float, 0},
                                                                   {"double", Float, 0},
                                                                   {"decimal(10,2)", Float, 0},
                                                                   {"bit(1)", Boolean, 0},
                                                                   {"date", DateTime, 0},
                                                                   {"time", DateTime, 0},
                                                                   {"datetime(6)", DateTime, 0},
                                                                   {"timestamp", DateTime, 0},
                                                                   {"varbinary(10)", Blob, 0},
                                                                   {"blob", Blob, 0},
                                                                   {"json", WideString, 0}}
                      : std::vector<Case>{{"varchar(20)", WideString, 20}, {"character varying", WideString, 255},
                                          {"char(5)", WideString, 5},      {"text", WideString, 0},
                                          {"smallint", Integer, 0},        {"integer", Integer, 0},
                                          {"bigint", Integer, 0},          {"real", Float, 0},
                                          {"double precision", Float, 0},  {"numeric(10,2)", Float, 0},
                                          {"boolean", WideString, 5},      {"date", DateTime, 0},
                                          {"time", DateTime, 0},           {"timestamp", DateTime, 0},
                                          {"timestamptz", DateTime, 0},    {"bytea", Blob, 0},
                                          {"uuid", WideString, 0}};
    // One table holds a column for each case, numbered by the case's index, so that column i can
    // be checked against cases[i]. MariaDB's begins "create table types(c0 varchar(20), c1
    // char(5)".
    std::string create = "create table types(";
    for (std::size_t i = 0; i < cases.size(); ++i)
        create += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].type;
    database.exec(create + ")");

    // The table has no rows, so types and sizes must come from the description of the result, not
    // from values.
    open("select * from types");
    ASSERT_EQ(query.FieldCount(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ado::TADOField& field = query.Fields(i);
        EXPECT_EQ(field.FieldName(), testsupport::joined({"c", std::to_string(i)}));
        EXPECT_EQ(field.DataType(), cases[i].fieldType) << cases[i].type;
        EXPECT_EQ(field.Size(), cases[i].size) << cases[i].type;
    }
    // An empty result still opens, with its columns known and the query at its end.
    EXPECT_TRUE(query.Eof());
}

TEST_P(OdbcQuery, ValuesArriveAsTheirKindsAlikeByFieldAndInThePacket)
{
    // The same eleven columns in the same order for each backend, under the type names its server
    // knows, so that one expected row fits all three.
    const std::string types = onMariaDB() ? "t varchar(10), i int, b bigint, n decimal(10,2), f double, ok bit(1),"
                                            " d date, tm time(6), ts datetime(6), raw varbinary(10), e text"
        : onSQLite()                      ? "t varchar(10), i integer, b bigint, n numeric(10,2), f double, ok boolean,"
                                            " d date, tm time, ts timestamp, raw blob, e text"
                                          : "t varchar(10), i integer, b bigint, n numeric(10,2), f double precision,"
                                            " ok boolean, d date, tm time, ts timestamp, raw bytea, e text";
    database.exec("create table v(" + types + ")");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a bigint passed through one would
    // arrive as 9007199254740992. The numbers 12.50 and -0.125 are exact in binary, so they can be
    // compared for equality. The second row holds a null in each column.
    database.exec(std::string("insert into v values ('螺絲😀', 42, 9007199254740993, 12.50, -0.125, ")
                  + (onMariaDB() || onSQLite() ? "1" : "true")
                  + ", '2024-02-29', '13:45:10.5', '2024-02-29 23:59:59.123456', "
                  + (onMariaDB() || onSQLite() ? "x'00ff41'" : "'\\x00ff41'") + ", ''),"
                  + " (null, null, null, null, null, null, null, null, null, null, null)");
    // A time without a date is expected on 1970-01-01. The bytes are given with their length, 3,
    // because the first is a zero that would end a C string, and the literal is split because
    // "\xffA" would read the A as one more hex digit. The last value is an empty text, which must
    // stay distinct from the null in the second row.
    const std::vector<Variant> expected = {
        Variant::unicode("螺絲😀"),
        Variant::integer(42),
        Variant::integer(9007199254740993),
        Variant::floating(12.5),
        Variant::floating(-0.125),
        Variant::boolean(true),
        Variant::dateTime(core::fromCivil({2024, 2, 29})),
        Variant::dateTime(core::fromCivil({1970, 1, 1, 13, 45, 10, 500000})),
        Variant::dateTime(core::fromCivil({2024, 2, 29, 23, 59, 59, 123456})),
        Variant::bytes(std::string("\0\xff"
                                   "A",
                                   3)),
        Variant::unicode(""),
    };
    // PostgreSQL's driver hands a boolean over as text unless told otherwise.
    if (!onMariaDB()) {
        // The setting has to be in the connection string before the connection opens, so the
        // string is replaced here and the readers below open with it. SQLite's connection gets it
        // too, with the same values expected.
        connection.Close();
        connection.SetConnectionString(database.connectionString("BoolsAsChar=0"));
    }
    // A default Variant is the null value, so this is a row of nulls as wide as the expected one.
    const std::vector<Variant> nulls(expected.size(), Variant());
    const std::vector<std::vector<Variant>> both = {expected, nulls};
    // Servers disagree on whether nulls sort first or last. "i is null" is false for the row with
    // 42 and true for the other, so the row of values comes first on each of them.
    EXPECT_EQ(fieldRows("select * from v order by i is null, i"), both);
    EXPECT_EQ(packetRows("select * from v order by i is null, i"), both);
}

TEST_P(OdbcQuery, TheDeclaredWidthIsTheSizeInCharactersAndNeverCutsAValue)
{
    database.exec("create table w(code varchar(4), fixed char(3))");
    // The first text fills varchar(4) exactly, at three bytes a character, so a width counted in
    // bytes would cut it. The second is one short of char(3), which makes padding visible.
    database.exec("insert into w values ('螺絲螺絲', 'ab')");
    open("select code, fixed from w");
    EXPECT_EQ(query.FieldByName("code").Size(), 4u);
    EXPECT_EQ(query.FieldByName("code").AsString(), "螺絲螺絲") << "four characters, twelve bytes";
    EXPECT_EQ(query.FieldByName("fixed").Size(), 3u);
    // As each server pads char(n); SQLite keeps a text as given.
    EXPECT_EQ(query.FieldByName("fixed").AsString(), onMariaDB() || onSQLite() ? "ab" : "ab ");
}

TEST_P(OdbcQuery, LongValuesComeWholeAmongRowsOfABlock)
{
    // A text column has no width to bind, so its values come in parts; a varchar without a
    // length (PostgreSQL) is bound at the driver's 255 characters, and a longer value is
    // read again whole from its row within the block.
    std::string huge;
    // Each turn adds two characters of three bytes and one digit, seven bytes in all. The changing
    // digit makes a part that is lost, repeated or out of place show up in the comparison.
    for (int i = 0; i < 30000; ++i)
        huge += "螺絲" + std::to_string(i % 10); // 210,000 bytes
    const std::string longer(3000, 'x');
    // MariaDB's plain text type ends at 65,535 bytes, too few for the 210,000 of the huge value,
    // hence mediumtext.
    database.exec(onMariaDB() ? "create table l(n integer, t mediumtext, v varchar(4000))"
                              : "create table l(n integer, t text, v varchar)");
    // The long values sit in row 150, with short rows on both sides, and the longer varchar also
    // in row 299, the very last. Other rows carry their own number in v, so a value taken from the
    // wrong row is noticed.
    for (int n = 0; n < 300; ++n)
        database.exec("insert into l values (" + std::to_string(n) + ", '" + (n == 150 ? huge : "short") + "', '"
                      + (n == 150 || n == 299 ? longer : std::to_string(n)) + "')");
    for (const auto& rows :
         {fieldRows("select n, t, v from l order by n"), packetRows("select n, t, v from l order by n")}) {
        // Row 151 follows the huge value, so it shows that reading in parts ends where the value
        // does and leaves the next row intact.
        ASSERT_EQ(rows.size(), 300u);
        EXPECT_EQ(rows[150][1], Variant::unicode(huge));
        EXPECT_EQ(rows[151][1], Variant::unicode("short"));
    }
    // Without a long column the rows come in blocks, and the long value is read again from within one.
    for (const auto& rows : {fieldRows("select n, v from l order by n"), packetRows("select n, v from l order by n")}) {
        ASSERT_EQ(rows.size(), 300u);
        EXPECT_EQ(rows[150][1], Variant::unicode(longer));
        EXPECT_EQ(rows[299][1], Variant::unicode(longer));
        // The neighbours of the long rows, 151 after the first and 298 before the last, must still
        // hold their own numbers after a value was read again.
        EXPECT_EQ(rows[151][1], Variant::unicode("151"));
        EXPECT_EQ(rows[298][1], Variant::unicode("298"));
    }
    open("select v, n from l order by n");
    // The size is the declared or bound width even though v holds a value of 3000 characters: on
    // PostgreSQL and SQLite it stays 255.
    EXPECT_EQ(query.FieldByName("v").Size(), onMariaDB() ? 4000u : 255u);
}

TEST_P(OdbcQuery, ColumnsAreThoseOfTheStatementAsItRanInAnyLetterCase)
{
    database.writeItems({pgtest::item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})});
    // Three kinds of column name meet here: an unquoted one in capitals, a quoted alias and an
    // expression without a name, which must still count as a column.
    open("SELECT ITEM_NO, Item_Name AS \"Name\", 1 + 1 FROM bas_item_master");
    ASSERT_EQ(query.FieldCount(), 3u);
    // PostgreSQL folds unquoted names to lower case; MariaDB keeps them as written.
    EXPECT_EQ(query.Fields(0).FieldName(), onMariaDB() ? "ITEM_NO" : "item_no");
    // Lookup by name ignores letter case: "item_no" finds ITEM_NO on MariaDB, and "name" finds the
    // alias "Name".
    EXPECT_EQ(query.FieldByName("item_no").AsString(), "A1");
    EXPECT_EQ(query.FieldByName("name").AsString(), "Bolt");

    // The table changes between two statements on the same connection. It had ten columns, so the
    // new one makes eleven and stands at index 10; a description kept from before the change would
    // miss it. The row is older than the column, so its value there is null.
    database.exec("alter table bas_item_master add column item_9 integer");
    open("select * from bas_item_master");
    EXPECT_EQ(query.FieldCount(), 11u);
    EXPECT_EQ(query.Fields(10).FieldName(), "item_9");
    EXPECT_TRUE(query.Fields(10).IsNull());
}


TEST_P(OdbcQuery, AFailingStatementIsNamedWithItsDatabaseAndRunsNothing)
{
    database.exec("create table t(a varchar(10))");
    // This row is the witness for the delete below: it must still be there at the end.
    database.exec("insert into t values ('kept')");
    const std::string in = "database '" + label() + "'";
    struct Case {
        std::string sql, message;
    };
    // MariaDB's driver describes only the statements it knows the kind of, so a misspelt
    // verb would count as a statement without rows; an unfinished one reaches the server.
    const std::string syntax = onMariaDB()
        ? "You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server version "
          "for the right syntax to use near '' at line 1"
        : onSQLite() ? "incomplete input"
                     : "syntax error at end of input";
    // The cases cover a missing table, a missing column, an unfinished statement, a statement
    // without rows and one of white space only. The first two messages are worded alike for the
    // three backends; only the third carries the server's own text.
    const Case cases[] = {
        {"select item_no from bas_item_master", "Table 'bas_item_master' not found in " + in + "."},
        {"select a, item_9 from t", "Column 'item_9' not found in " + in + "."},
        {"select a from t where", "The " + in + " cannot run the statement: " + syntax + "."},
        {"delete from t", "The statement returns no rows, so it cannot be opened as a query."},
        {" \n ", "The SQL statement is empty."},
    };
    for (const Case& c : cases) {
        try {
            open(c.sql);
            // Reached only when open() did not throw; the failure is recorded and the loop goes on
            // to the remaining cases.
            ADD_FAILURE() << "opened: " << c.sql;
        } catch (const ado::EOleException& error) {
            EXPECT_EQ(error.what(), c.message);
            // The error carries the statement exactly as it was given, white space included.
            EXPECT_EQ(error.sql(), c.sql);
        }
        // A failed open leaves the query closed, so the next case starts from the same state.
        EXPECT_FALSE(query.Active());
    }
    // Refusing "delete from t" after running it would leave 0 rows here. The count is taken over
    // the test's own connection, not the provider's.
    EXPECT_EQ(database.scalar("select count(*) from t"), "1");
}



ODBC_ALL_BACKENDS(OdbcQuery);

// PostgreSQL's driver told to fetch through a cursor, a few rows at a time, meets a
// row the server cannot make only once the query has run: a failed read, not a
// statement that could not run.
TEST(OdbcQueryRead, AFailureWhileTheRowsAreFetchedSaysTheReadFailed)
{
    odbctest::OdbcDatabase database(odbctest::Backend::PostgreSQL);
    ado::TADOConnection connection;
    // With these settings the driver asks the server for two rows at a time instead of taking the
    // whole result when the query opens.
    connection.SetConnectionString(database.connectionString("UseDeclareFetch=1;Fetch=2"));
    ado::TADOQuery query;
    query.SetConnection(&connection);
    // The divisor is zero only at n = 10000, so the 9,999 rows before it can be computed and the
    // failure comes deep within the result.
    const std::string sql = "select 10 / (10000 - n) from generate_series(1, 20000) n";
    query.SQL().Add(sql);
    std::size_t rows = 0;
    try {
        // Open() is inside the try as well, so a failure there would be caught too; the count of
        // rows read tells the two apart.
        for (query.Open(); !query.Eof(); query.Next())
            ++rows;
        ADD_FAILURE() << "read every row";
    } catch (const ado::EOleException& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The database '" + database.label() + "' cannot be read: division by zero.");
        EXPECT_EQ(error.sql(), sql);
    }
    // More than 0 rows proves that the query had opened. Fewer than 9999 fits fetching in pairs:
    // rows 9999 and 10000 are asked for together, so the failing one takes its partner with it and
    // at most 9998 are counted.
    EXPECT_GT(rows, 0u) << "the failure came before a row was read";
    EXPECT_LT(rows, 9999u);
}

} // namespace
