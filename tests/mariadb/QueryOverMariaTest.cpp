/*
 * Opens SQL statements on a MariaDB server and checks what the query reports: column types and
 * sizes, values, column names and error texts. Tests create their tables through the fixture's
 * database, then read them back through its query. Values take two routes, field by field from the
 * open query or in bulk through a provider into a client cache, and several tests demand the same
 * result from both. The failure cases also check that a refused statement changed nothing on the
 * server.
 */
#include "Joined.h"
#include "MariaFixture.h"

#include "core/DateTime.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"

namespace {

using core::Variant;
using ds::FieldType;
using mariatest::errorOf;

class MariaDBQuery : public mariatest::MariaFixture {
protected:
    // The values of every row as the cache holds them after a bulk load of `sql`.
    std::vector<std::vector<Variant>> packetRows(std::string_view sql)
    {
        // Opening comes first because the provider reads from the shared query. The provider and
        // cache are local, so the values are gathered into plain vectors before both go away.
        open(sql);
        ds::TDataSetProvider provider;
        provider.SetDataSet(&query);
        ds::TClientDataSet cache;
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
        // There is no First() here: the loop counts on open() leaving the query on its first row,
        // and it leaves the query at its end. A caller that wants the rows again has to open
        // again, as both helpers do.
        for (; !query.Eof(); query.Next()) {
            rows.emplace_back();
            for (std::size_t i = 0; i < query.FieldCount(); ++i)
                rows.back().push_back(query.Fields(i).Value());
        }
        return rows;
    }
};

TEST_F(MariaDBQuery, ServerTypesGiveColumnTypesAndSizes)
{
    using enum ds::FieldType;
    // The size is the declared width in characters and is non-zero only for char and varchar
    // kinds. Text, enum and json give 0, and so do binary columns even where they declare a
    // length, such as varbinary(10). A bit column splits by width: bit(1) is a Boolean, bit(12) an
    // Integer.
    struct Case {
        const char* type;
        FieldType fieldType;
        std::uint32_t size;
    };
    // As the ODBC provider gives them through MariaDB's driver.
    const std::vector<Case> cases = {
        {"varchar(20)", WideString, 20},
        {"char(5)", WideString, 5},
        {"nvarchar(7)", WideString, 7},
        {"text", WideString, 0},
        {"longtext", WideString, 0},
        {"tinyint", Integer, 0},
        {"smallint", Integer, 0},
        {"mediumint", Integer, 0},
        {"int", Integer, 0},
        {"bigint", Integer, 0},
        {"year", Integer, 0},
        {"float", Float, 0},
        {"double", Float, 0},
        {"decimal(10,2)", Float, 0},
        {"bit(1)", Boolean, 0},
        {"bit(12)", Integer, 0},
        {"date", DateTime, 0},
        {"time", DateTime, 0},
        {"datetime(6)", DateTime, 0},
        {"timestamp", DateTime, 0},
        {"varbinary(10)", Blob, 0},
        {"binary(4)", Blob, 0},
        {"blob", Blob, 0},
        {"json", WideString, 0},
        {"enum('a','bc')", WideString, 0},
        {"varchar(9) character set latin1", WideString, 9},
    };
    std::string create = "create table types(";
    // Builds "create table types(c0 varchar(20), c1 char(5), ...". The position in the list is the
    // column's number, so the loop below can match field i to case i.
    for (std::size_t i = 0; i < cases.size(); ++i)
        create += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].type;
    database.exec(create + ")");

    // The table has no rows, so types and sizes have to come from the result's column descriptions
    // and cannot be inferred from values.
    open("select * from types");
    // An assertion that stops the test, since the loop below indexes the fields by the number of
    // cases.
    ASSERT_EQ(query.FieldCount(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ado::TADOField& field = query.Fields(i);
        EXPECT_EQ(field.FieldName(), testsupport::joined({"c", std::to_string(i)}));
        EXPECT_EQ(field.DataType(), cases[i].fieldType) << cases[i].type;
        EXPECT_EQ(field.Size(), cases[i].size) << cases[i].type;
    }
    EXPECT_TRUE(query.Eof());
}

TEST_F(MariaDBQuery, ValuesArriveAsTheirKindsAlikeByFieldAndInThePacket)
{
    // The integer 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through
    // floating point would show as a changed last digit. The decimal and double values are exact
    // in binary, which allows comparing them for equality.
    database.exec("create table v(t varchar(10), i int, b bigint, n decimal(10,2), f double, ok bit(1), bits bit(12),"
                  " d date, tm time(6), ts datetime(6), raw varbinary(10), e text)");
    database.exec("insert into v values ('螺絲😀', 42, 9007199254740993, 12.50, -0.125, 1, b'101000000001',"
                  " '2024-02-29', '13:45:10.5', '2024-02-29 23:59:59.123456', x'00ff41', ''),"
                  " (null, null, null, null, null, null, null, null, null, null, null, null)");
    // One entry for each column, in table order. The bits 1010 0000 0001 are 0xA01, and a time
    // without a date lands on 1970-01-01. The byte literal is split because "\xffA" would be read
    // as one hex escape, and its length of 3 is given because the first byte is zero. The last
    // entry is an empty string, which must stay distinct from null.
    const std::vector<Variant> expected = {
        Variant::unicode("螺絲😀"),
        Variant::integer(42),
        Variant::integer(9007199254740993),
        Variant::floating(12.5),
        Variant::floating(-0.125),
        Variant::boolean(true),
        Variant::integer(0xA01),
        Variant::dateTime(core::fromCivil({2024, 2, 29})),
        Variant::dateTime(core::fromCivil({1970, 1, 1, 13, 45, 10, 500000})),
        Variant::dateTime(core::fromCivil({2024, 2, 29, 23, 59, 59, 123456})),
        Variant::bytes(std::string("\0\xff"
                                   "A",
                                   3)),
        Variant::unicode(""),
    };
    const std::vector<Variant> nulls(expected.size(), Variant());
    const std::vector<std::vector<Variant>> both = {expected, nulls};
    // MariaDB sorts nulls first in ascending order. Sorting by "i is null" puts the row with 42
    // (0) before the row of nulls (1), the order that `both` expects.
    EXPECT_EQ(fieldRows("select * from v order by i is null, i"), both);
    EXPECT_EQ(packetRows("select * from v order by i is null, i"), both);
}

TEST_F(MariaDBQuery, AValueThatDoesNotConvertNamesItsColumnAndValue)
{
    database.exec("create table z(n int, d date, t time)");
    // Both odd values are ones the server can store: a zero date, and a time of 30 hours, since
    // its time type is a duration and may pass 24 hours. Neither has a counterpart as a date and
    // time here.
    database.exec("insert into z values (1, '2024-01-02', '01:02:03'), (2, '0000-00-00', '01:02:03'),"
                  " (3, '2024-01-02', '30:00:00')");
    open("select n, d, t from z order by n");
    EXPECT_EQ(query.FieldByName("d").Value(), Variant::dateTime(core::fromCivil({2024, 1, 2})));
    // Next() stands outside errorOf, so moving onto the bad row has to succeed. The error belongs
    // to reading the value, and the query can still move on to the third row afterwards.
    query.Next();
    EXPECT_EQ(errorOf([&] { query.FieldByName("d").Value(); }),
              "Column 'd' holds '0000-00-00', which is not a valid date and time.");
    query.Next();
    EXPECT_EQ(errorOf([&] { query.FieldByName("t").Value(); }),
              "Column 't' holds '30:00:00', which is not a valid date and time.");
    // Column t is left out so that the zero date is the only value that can fail. One bad value
    // fails the whole bulk load, including the good rows around it.
    EXPECT_EQ(errorOf([&] { packetRows("select n, d from z order by n"); }),
              "Column 'd' holds '0000-00-00', which is not a valid date and time.");
}

TEST_F(MariaDBQuery, TheDeclaredWidthIsTheSizeInCharactersAndNeverCutsAValue)
{
    database.exec("create table w(code varchar(4), fixed char(3))");
    // The code fills its four characters with 3 + 3 + 4 + 4 = 14 bytes, so a buffer sized by the
    // declared width in bytes would cut it. The fixed column is one character short of its width
    // and must come back without padding.
    database.exec("insert into w values ('螺絲😀😀', 'ab')");
    open("select code, fixed from w");
    EXPECT_EQ(query.FieldByName("code").Size(), 4u);
    EXPECT_EQ(query.FieldByName("code").AsString(), "螺絲😀😀") << "four characters, fourteen bytes";
    EXPECT_EQ(query.FieldByName("fixed").Size(), 3u);
    EXPECT_EQ(query.FieldByName("fixed").AsString(), "ab");
}

TEST_F(MariaDBQuery, LongValuesComeWhole)
{
    std::string huge;
    for (int i = 0; i < 30000; ++i)
        huge += "螺絲" + std::to_string(i % 10); // 210,000 bytes
    // A plain text column ends at 65,535 bytes, too few for the 210,000 of the long value, hence
    // mediumtext.
    database.exec("create table l(n integer, t mediumtext)");
    for (int n = 0; n < 300; ++n)
        database.exec("insert into l values (" + std::to_string(n) + ", '" + (n == 150 ? huge : "short") + "')");
    // The long value sits in the middle of short ones. Row 151 is checked as well, because a
    // buffer that grew for row 150 must not leave any of its content in the next value.
    for (const auto& rows : {fieldRows("select n, t from l order by n"), packetRows("select n, t from l order by n")}) {
        ASSERT_EQ(rows.size(), 300u);
        EXPECT_EQ(rows[150][1], Variant::unicode(huge));
        EXPECT_EQ(rows[151][1], Variant::unicode("short"));
    }
}

TEST_F(MariaDBQuery, ColumnsAreThoseOfTheStatementAsItRan)
{
    database.writeItems({pgtest::item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})});
    // Names keep the spelling of the statement, while FieldByName ignores case: "item_no" finds
    // ITEM_NO and "name" finds the alias. The unnamed expression is reached by position.
    open("SELECT ITEM_NO, Item_Name AS `Name`, 1 + 1 FROM bas_item_master");
    ASSERT_EQ(query.FieldCount(), 3u);
    EXPECT_EQ(query.Fields(0).FieldName(), "ITEM_NO");
    EXPECT_EQ(query.FieldByName("item_no").AsString(), "A1");
    EXPECT_EQ(query.FieldByName("name").AsString(), "Bolt");
    EXPECT_EQ(query.Fields(2).Value(), Variant::integer(2));

    // Reopening the same query after the table has changed must describe the columns anew. The ten
    // item columns become eleven, and the row written earlier holds null in the added one.
    database.exec("alter table bas_item_master add column item_9 integer");
    open("select * from bas_item_master");
    EXPECT_EQ(query.FieldCount(), 11u);
    EXPECT_EQ(query.Fields(10).FieldName(), "item_9");
    EXPECT_TRUE(query.Fields(10).IsNull());
}


TEST_F(MariaDBQuery, AFailingStatementIsNamedWithItsDatabaseAndRunsNothing)
{
    database.exec("create table t(a varchar(10))");
    database.exec("insert into t values ('kept')");
    const std::string in = "database '" + label() + "'";
    struct Case {
        std::string sql, message;
    };
    const std::string syntax
        = "You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server version "
          "for the right syntax to use near '' at line 1";
    // The first case relies on bas_item_master not being created in this test. The pair "select a
    // from t; delete from t" is refused as a whole: the server's parser stops at the second
    // statement, so its message quotes the text after the semicolon.
    const Case cases[] = {
        {"select item_no from bas_item_master", "Table 'bas_item_master' not found in " + in + "."},
        {"select a, item_9 from t", "Column 'item_9' not found in " + in + "."},
        {"select a from t where", "The " + in + " cannot run the statement: " + syntax + "."},
        {"delete from t", "The statement returns no rows, so it cannot be opened as a query."},
        {"create table u as select a from t", "The statement returns no rows, so it cannot be opened as a query."},
        {"select a from t; delete from t",
         "The " + in
             + " cannot run the statement: You have an error in your SQL syntax; check the manual that corresponds "
               "to your MariaDB server version for the right syntax to use near 'delete from t' at line 1."},
        {" \n ", "The SQL statement is empty."},
    };
    for (const Case& c : cases) {
        // Only EOleException is caught, so another exception type fails the test too. The error
        // must carry the statement exactly as given, even for the one made of blanks.
        try {
            open(c.sql);
            ADD_FAILURE() << "opened: " << c.sql;
        } catch (const ado::EOleException& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.sql(), c.sql);
        }
        EXPECT_FALSE(query.Active());
    }
    // The messages alone do not prove that nothing ran. The row must still be there after both
    // deletes, and table u must not exist after the refused "create table".
    EXPECT_EQ(database.scalar("select count(*) from t"), "1");
    EXPECT_EQ(database.scalar("select count(*) from information_schema.tables where table_schema = database()"
                              " and table_name = 'u'"),
              "0");
}



} // namespace
