/*
 * Checks that a query reports values and column descriptions as the database holds them at that
 * moment. The fixture reads a result in two ways: straight from the query's fields, or through a
 * provider and a client data set that takes the provider's packet. Both yield a flat list of
 * texts, row after row, so one expected list serves for both. Two further tests replace a table
 * through a second connection and reopen the query on the first.
 */
#include "TestDatabase.h"

#include "ado/ADOQuery.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"

namespace {

using ds::FieldType;

// What a query reports is what the database holds now, the same by field and in a packet.
class StoredValueTest : public adotest::DatabaseTest {
protected:
    StoredValueTest() { query.SetConnection(&connection); }

    void open(std::string_view sql)
    {
        // The query object is used again within a test, so the old statement is closed and its
        // text cleared before the new text goes in; Add alone would append to it.
        query.Close();
        query.SQL().Clear();
        query.SQL().Add(sql);
        query.Open();
    }
    // Every value of the open query as its text, row after row, read by field.
    std::vector<std::string> byField()
    {
        // Reading moves the query to its end, so a second pass needs a fresh open.
        std::vector<std::string> texts;
        for (; !query.Eof(); query.Next())
            for (std::size_t c = 0; c < query.FieldCount(); ++c)
                texts.push_back(query.Fields(c).AsString());
        return texts;
    }
    // The same query's values as a cache shows them after taking its packet.
    std::vector<std::string> throughPacket(std::string_view sql)
    {
        // Opened again here because an earlier byField call has used up the rows.
        open(sql);
        ds::TDataSetProvider provider;
        provider.SetDataSet(&query);
        ds::TClientDataSet cache;
        cache.SetData(provider.Data());
        std::vector<std::string> texts;
        for (std::size_t r = 0; r < cache.RecordCount(); ++r)
            for (std::size_t c = 0; c < cache.Fields().Count(); ++c)
                texts.push_back(cache.CellText(r, c));
        return texts;
    }

    ado::TADOQuery query;
};

TEST_F(StoredValueTest, AFloatReadsAlikeWhateverItsColumnIsDeclaredAs)
{
    createDatabase("create table f(untyped, typed real, amount numeric);"
                   "insert into f values (1e20, 1e20, 1e20), (0.1 + 0.2, 0.1 + 0.2, 0.1 + 0.2), (100.0, 100.0, 100.5);");
    // The sum 0.1 + 0.2 needs 17 digits to be told apart from 0.3, and 100.0 loses its fraction in
    // text. The list runs by row, so 100.5 at the end is the third row's amount.
    const std::vector<std::string> expected = {"1e+20", "1e+20", "1e+20", "0.30000000000000004", "0.30000000000000004",
                                               "0.30000000000000004", "100", "100", "100.5"};
    open("select untyped, typed, amount from f");
    EXPECT_EQ(query.Fields(0).DataType(), FieldType::WideString);
    EXPECT_EQ(query.Fields(1).DataType(), FieldType::Float);
    EXPECT_EQ(byField(), expected);
    EXPECT_EQ(throughPacket("select untyped, typed, amount from f"), expected);
}

TEST_F(StoredValueTest, ColumnsFollowATableThatWasMadeAnewWhileTheConnectionStayedOpen)
{
    createDatabase("create table t(item_no integer, name varchar(5)); insert into t values (1, 'Bolt');");
    open("select item_no, name from t");
    EXPECT_EQ(query.Fields(0).DataType(), FieldType::Integer);
    // Closed before the table is dropped, since a read still in progress could keep the other
    // connection from writing.
    query.Close();

    // Another program replaces the table while this connection stays open.
    adotest::DirectConnection(file()).exec("drop table t; create table t(item_no varchar(10), name varchar(40));"
                                           "insert into t values ('A1', 'A name longer than five');");
    open("select item_no, name from t");
    ASSERT_TRUE(connection.Connected());
    EXPECT_EQ(query.Fields(0).DataType(), FieldType::WideString);
    EXPECT_EQ(query.Fields(0).Size(), 10u);
    EXPECT_EQ(query.Fields(1).Size(), 40u);
    // The new name has 23 characters: more than the old width of 5, within the new one of 40.
    EXPECT_EQ(byField(), (std::vector<std::string>{"A1", "A name longer than five"}));
}

TEST_F(StoredValueTest, AnEmptyResultDescribesTheColumnsAsTheyAreNow)
{
    createDatabase("create table t(a integer);");
    open("select a from t");
    query.Close();
    adotest::DirectConnection(file()).exec("drop table t; create table t(a varchar(7));");
    open("select a from t");
    EXPECT_TRUE(query.Eof());
    // With no row to look at, type and size can come only from the declaration.
    EXPECT_EQ(query.Fields(0).DataType(), FieldType::WideString);
    EXPECT_EQ(query.Fields(0).Size(), 7u);
}

} // namespace
