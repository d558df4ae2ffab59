/*
 * Runs a query component against SQLite databases built for the test and checks what a caller
 * sees: columns, rows, values and failures. Tests typically create tables with createDatabase, put
 * SQL into the fixture's query through open, then read fields of the current row. Failures fall
 * into two families: EDatabaseError for misuse of the dataset, such as work on a closed query, and
 * EOleException for what goes wrong with the SQL or the stored data. Where a test must know what
 * the file really holds, it asks through a DirectConnection instead of the query.
 */
#include "CaseName.h"
#include "Joined.h"
#include "TestDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/ADOQuery.h"
#include "ado/OleException.h"
#include "dataset/DatabaseError.h"

#include <functional>

namespace {

using adotest::expectError;
using ado::EOleException;
using ds::FieldType;

class QueryTest : public adotest::DatabaseTest {
protected:
    // The inherited connection is constructed before this body runs, so its address is valid here;
    // query is a member of the derived class and is destroyed before it.
    QueryTest() { query.SetConnection(&connection); }

    // Replaces the statement and runs it. Closing first lets a test call this repeatedly, and
    // without Clear the new text would be added to the old. Exceptions from Open pass through to
    // the caller.
    void open(std::string_view sql)
    {
        query.Close();
        query.SQL().Clear();
        query.SQL().Add(sql);
        query.Open();
    }

    ado::TADOQuery query;
};

TEST_F(QueryTest, ReadsEveryRowInOrderWithFieldsFoundInAnyLetterCase)
{
    createDatabase("create table t(Item_No varchar(10), Qty integer);"
                   "insert into t values('A1', 3), ('B2', 4);");
    // The statement is given in two pieces, which the query must join before running it.
    query.SQL().Add("select *");
    query.SQL().Add("from t");
    query.Open();
    ASSERT_EQ(query.FieldCount(), 2u);
    EXPECT_EQ(query.Fields(0).FieldName(), "Item_No");
    // Comparing addresses shows that a lookup by name gives the very field object held by the
    // query, not a copy.
    EXPECT_EQ(&query.FieldByName("ITEM_NO"), &query.Fields(0));
    EXPECT_EQ(&query.FieldByName("qty"), query.FindField("QTY"));

    EXPECT_FALSE(query.Eof());
    EXPECT_EQ(query.FieldByName("item_no").AsString(), "A1");
    EXPECT_EQ(query.FieldByName("qty").Value(), core::Variant::integer(3));
    query.Next();
    EXPECT_FALSE(query.Eof());
    EXPECT_EQ(query.FieldByName("item_no").Value(), core::Variant::unicode("B2"));
    EXPECT_EQ(query.FieldByName("qty").Value(), core::Variant::integer(4));
    query.Next();
    EXPECT_TRUE(query.Eof());
    // Moving on from the end is harmless and leaves the query at Eof.
    query.Next();
    EXPECT_TRUE(query.Eof());
    // With no current row there is no value to give. The query is still open, so the error is
    // EOleException, not the closed-dataset one.
    EXPECT_THROW(query.FieldByName("qty").Value(), EOleException);
}

TEST_F(QueryTest, EmptyTableIsAtEofAtOnce)
{
    createDatabase("create table t(a text);");
    open("select a from t");
    EXPECT_TRUE(query.Active());
    EXPECT_TRUE(query.Eof());
    // The columns are known even though no row was ever fetched.
    EXPECT_EQ(query.FieldCount(), 1u);
}

TEST_F(QueryTest, NullsStayNull)
{
    createDatabase("create table t(a text, n integer, d datetime); insert into t values(null, null, null);");
    open("select a, n, d from t");
    for (std::size_t i = 0; i < query.FieldCount(); ++i) {
        EXPECT_TRUE(query.Fields(i).IsNull()) << query.Fields(i).FieldName();
        // A null reads as empty text, just as '' would, so only IsNull tells the two apart.
        EXPECT_EQ(query.Fields(i).AsString(), "");
    }
}

TEST_F(QueryTest, MissingFieldNameIsReportedExactly)
{
    createDatabase("create table t(a text);");
    open("select a from t");
    query.SetName("qry1");
    // FindField answers a missing name with a null pointer, FieldByName with an exception. The
    // query's name is set to show that this message, unlike the closed-dataset one, carries no
    // "qry1: " prefix.
    EXPECT_EQ(query.FindField("item_9"), nullptr);
    expectError<ds::EDatabaseError>([&] { query.FieldByName("item_9"); }, "Field 'item_9' not found");
}

TEST_F(QueryTest, ClosedQueryRefusesWork)
{
    // Held as callables because each one runs twice below: once with an empty name, which gives
    // the bare message, and once named, which puts the name and a colon before it.
    const std::vector<std::function<void()>> operations = {
        [&] { query.Eof(); },
        [&] { query.Next(); },
        [&] { query.Fields(0); },
        [&] { query.FieldByName("a"); },
        [&] { query.describeColumns(); },
    };
    for (const auto& operation : operations) {
        query.SetName("");
        expectError<ds::EDatabaseError>(operation, "Cannot perform this operation on a closed dataset");
        query.SetName("qry1");
        expectError<ds::EDatabaseError>(operation, "qry1: Cannot perform this operation on a closed dataset");
    }
    // Counting fields is allowed on a closed query and gives zero.
    EXPECT_EQ(query.FieldCount(), 0u);
}

TEST_F(QueryTest, QueryWithoutConnectionIsRefused)
{
    ado::TADOQuery alone;
    alone.SetName("qry1");
    alone.SQL().Add("select 1");
    expectError<ds::EDatabaseError>([&] { alone.Open(); }, "qry1: No connection is set");
}

TEST_F(QueryTest, MissingTableOrColumnNamesItAndTheFile)
{
    createDatabase("create table t(a text);");
    const std::string in = " not found in database '" + file().string() + "'.";
    struct Case {
        std::string sql, message;
    };
    // The error must name what is missing and keep the failing SQL, so that a log entry is enough
    // to find the statement.
    for (const Case& c : {Case{"select item_no from bas_item_master", "Table 'bas_item_master'" + in},
                          Case{"select a, item_9 from t", "Column 'item_9'" + in}}) {
        try {
            open(c.sql);
            ADD_FAILURE() << "opened: " << c.sql;
        } catch (const EOleException& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.sql(), c.sql);
            // SQLite reports both failures with this same general code, so only the message tells
            // a missing table from a missing column.
            EXPECT_EQ(error.code(), SQLITE_ERROR);
        }
        // A failed open must leave the query closed, not half open on the failed statement.
        EXPECT_FALSE(query.Active());
    }
}

TEST_F(QueryTest, RunsOnlyOneStatementThatReturnsRows)
{
    createDatabase("create table t(a text); insert into t values('x');");
    expectError<EOleException>([&] { open("select a from t; delete from t"); },
                               "The SQL text holds more than one statement.");
    // A delete yields no rows, and a comment alone holds no statement, so neither can be opened.
    EXPECT_THROW(open("delete from t"), EOleException);
    EXPECT_THROW(open("  -- nothing\n"), EOleException);
    // The row is still there, so neither the delete after the semicolon nor the one given alone
    // took effect.
    EXPECT_EQ(adotest::DirectConnection(file()).scalar("select count(*) from t"), "1");

    // A comment and an empty statement after the first do not count as a second statement.
    open("select a from t; -- trailing comment\n;");
    EXPECT_EQ(query.FieldByName("a").AsString(), "x");
}

TEST_F(QueryTest, UnicodeTextRoundTrips)
{
    const std::string name = "商品名稱 測試 😀";
    createDatabase("create table t(item_name nvarchar(50), item_5 nvarchar(50)); insert into t values('" + name
                   + "', null);");
    ado::TADOCommand command;
    command.SetConnection(&connection);
    // SQL copies the text from one column to the other, so the value read back has passed through
    // a command's update as well as the initial insert.
    command.SetCommandText("update t set item_5=item_name");
    command.Execute();
    open("select item_name, item_5 from t");
    EXPECT_EQ(query.FieldByName("item_name").Value(), core::Variant::unicode(name));
    EXPECT_EQ(query.FieldByName("item_5").AsString(), name);
    EXPECT_EQ(adotest::DirectConnection(file()).scalar("select item_5 from t"), name);
}

// A size of 0 means that no length applies: the text has none declared, or the column is not text.
struct TypeCase {
    const char* declared;
    FieldType type;
    std::uint32_t size;
};

TEST_F(QueryTest, DeclaredTypesGiveColumnTypes)
{
    using enum ds::FieldType;
    // Spellings vary in letter case and spacing on purpose. Unknown names such as geometry, and a
    // column with no type at all, fall back to WideString; the numbers in numeric(10,2) are no
    // text length, so its size is 0.
    const TypeCase cases[] = {
        {"varchar(40)", WideString, 40}, {"VarChar ( 12 )", WideString, 12}, {"char(3)", WideString, 3},
        {"text(255)", WideString, 255}, {"nvarchar(8)", WideString, 8}, {"NCHAR(2)", WideString, 2},
        {"character varying(7)", WideString, 7}, {"varying  character(6)", WideString, 6},
        {"native character(5)", WideString, 5}, {"text", WideString, 0}, {"clob", WideString, 0},
        {"varchar", WideString, 0}, {"", WideString, 0}, {"geometry", WideString, 0},
        {"integer", Integer, 0}, {"INT", Integer, 0}, {"bigint", Integer, 0}, {"smallint", Integer, 0},
        {"tinyint", Integer, 0}, {"long", Integer, 0}, {"counter", Integer, 0},
        {"\"autoincrement\"", Integer, 0}, // a keyword unless quoted
        {"real", Float, 0}, {"float", Float, 0}, {"double", Float, 0}, {"numeric(10,2)", Float, 0},
        {"decimal", Float, 0}, {"currency", Float, 0}, {"money", Float, 0},
        {"boolean", Boolean, 0}, {"bool", Boolean, 0}, {"bit", Boolean, 0}, {"YesNo", Boolean, 0},
        {"logical", Boolean, 0},
        {"date", DateTime, 0}, {"datetime", DateTime, 0}, {"timestamp", DateTime, 0}, {"time", DateTime, 0},
        {"blob", Blob, 0}, {"binary", Blob, 0}, {"varbinary", Blob, 0}, {"longbinary", Blob, 0},
        {"image", Blob, 0}, {"oleobject", Blob, 0},
    };
    std::string create = "create table types(";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        create += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].declared;
    createDatabase(create + ");");

    open("select *, 1 + 1 as expr from types");
    ASSERT_EQ(query.FieldCount(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ado::TADOField& field = query.Fields(i);
        EXPECT_EQ(field.FieldName(), testsupport::joined({"c", std::to_string(i)}));
        EXPECT_EQ(field.DataType(), cases[i].type) << "declared '" << cases[i].declared << "'";
        EXPECT_EQ(field.Size(), cases[i].size) << "declared '" << cases[i].declared << "'";
    }
    // A computed column has no declared type, so it is text even though 1 + 1 is an integer.
    EXPECT_EQ(query.FieldByName("expr").DataType(), FieldType::WideString);
}

struct ValueCase {
    const char* declared;
    const char* stored; // an SQL literal
    core::Variant expected;
};

class QueryValue : public QueryTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(QueryValue, IsConvertedToTheColumnType)
{
    // The literal goes in as written, and SQLite may convert it on storing: '17' in a long column
    // becomes the integer 17, while 'True' in a yesno column stays text for the query to
    // interpret.
    createDatabase(std::string("create table v(v ") + GetParam().declared + "); insert into v values("
                   + GetParam().stored + ");");
    open("select v from v");
    EXPECT_EQ(query.FieldByName("v").Value(), GetParam().expected);
}

// A bare number in a date column counts seconds from 1970, so 86400 is 2 January 1970. The
// expected bytes need their length of 3 because the first is zero, and "A" stands in a literal of
// its own because it would otherwise be read as a further digit of \xff.
INSTANTIATE_TEST_SUITE_P(
    Values, QueryValue,
    ::testing::Values(ValueCase{"integer", "42", core::Variant::integer(42)},
                      ValueCase{"long", "'17'", core::Variant::integer(17)},
                      ValueCase{"bigint", "-9223372036854775808", core::Variant::integer(INT64_MIN)},
                      ValueCase{"real", "2", core::Variant::floating(2.0)},
                      ValueCase{"money", "'2.5'", core::Variant::floating(2.5)},
                      ValueCase{"boolean", "1", core::Variant::boolean(true)},
                      ValueCase{"bit", "0", core::Variant::boolean(false)},
                      ValueCase{"yesno", "'True'", core::Variant::boolean(true)},
                      ValueCase{"logical", "'false'", core::Variant::boolean(false)},
                      ValueCase{"datetime", "'2024-02-29 13:45:10'",
                                core::Variant::dateTime(core::fromCivil({2024, 2, 29, 13, 45, 10, 0}))},
                      ValueCase{"date", "86400", core::Variant::dateTime(core::fromCivil({1970, 1, 2}))},
                      ValueCase{"blob", "x'00ff41'", core::Variant::bytes(std::string_view("\0\xff" "A", 3))},
                      ValueCase{"varchar(10)", "12", core::Variant::unicode("12")},
                      ValueCase{"geometry", "1.5", core::Variant::unicode("1.5")},
                      ValueCase{"text", "''", core::Variant::unicode("")},
                      ValueCase{"geometry", "x''", core::Variant::unicode("")}),
    [](const auto& info) {
        return testsupport::caseName(info.index, std::string(info.param.declared) + " " + info.param.stored);
    });

struct InvalidCase {
    const char* declared;
    const char* stored;
    const char* message;
};

class QueryInvalidValue : public QueryTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(QueryInvalidValue, IsReportedWithColumnAndValue)
{
    createDatabase(std::string("create table v(qty ") + GetParam().declared + "); insert into v values("
                   + GetParam().stored + ");");
    // Opening succeeds even with a bad value in the row, because conversion waits until the value
    // is read; a failure here would escape the try block and fail the test.
    open("select qty from v");
    try {
        query.FieldByName("qty").Value();
        ADD_FAILURE() << "converted " << GetParam().stored;
    } catch (const EOleException& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
        EXPECT_EQ(error.sql(), "select qty from v");
    }
}

// SQLite keeps text that it cannot turn into a number, so 'abc' reaches an integer column
// unchanged. A fraction is refused, not rounded, and binary data is described instead of being
// quoted in the message.
INSTANTIATE_TEST_SUITE_P(
    Values, QueryInvalidValue,
    ::testing::Values(
        InvalidCase{"integer", "'abc'", "Column 'qty' holds 'abc', which is not a valid integer."},
        InvalidCase{"long", "3.5", "Column 'qty' holds '3.5', which is not a valid integer."},
        InvalidCase{"integer", "x'01'", "Column 'qty' holds binary data, which is not a valid integer."},
        InvalidCase{"real", "'x1'", "Column 'qty' holds 'x1', which is not a valid number."},
        InvalidCase{"boolean", "'maybe'", "Column 'qty' holds 'maybe', which is not a valid boolean."},
        InvalidCase{"datetime", "'soon'", "Column 'qty' holds 'soon', which is not a valid date and time."}),
    [](const auto& info) {
        return testsupport::caseName(info.index, std::string(info.param.declared) + " " + info.param.stored);
    });

} // namespace
