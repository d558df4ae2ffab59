#include "ConformanceFixture.h"

namespace {

class Session : public conformance::Conformance {};

TEST_P(Session, AnEmptyResultHasItsColumnsAndStandsAtTheEnd)
{
    database->writeItems({});
    open("select item_no, item_7 from bas_item_master");
    EXPECT_TRUE(query.Eof());
    ASSERT_EQ(query.FieldCount(), 2u);
    EXPECT_EQ(query.Fields(0).FieldName(), "item_no");
    EXPECT_EQ(query.Fields(1).Size(), 255u);
    EXPECT_TRUE(conformance::Conformance::packetRows("select item_no, item_7 from bas_item_master").empty());
}

// A second query and a change run beside an open query, which goes on with the
// rows of its own statement.
TEST_P(Session, QueriesAndCommandsShareTheConnectionWhileAQueryIsOpen)
{
    database->exec("create table t (n integer)");
    database->exec("insert into t values (1), (2), (3)");
    open("select n from t order by n");
    EXPECT_EQ(conformance::shown(query.FieldByName("n").Value()), "i:1");

    ado::TADOQuery second;
    second.SetConnection(&connection);
    second.SQL().Add("select count(*) from t");
    second.Open();
    EXPECT_EQ(second.Fields(0).AsString(), "3");
    second.Close();
    EXPECT_EQ(execute("update t set n = n * 10"), 3);

    std::vector<std::string> rest;
    for (query.Next(); !query.Eof(); query.Next())
        rest.push_back(conformance::shown(query.FieldByName("n").Value()));
    EXPECT_EQ(rest, (std::vector<std::string>{"i:2", "i:3"}));
    // A computed column's kind is the engine's own (a file's has none, so it comes as text).
    open("select sum(n) from t");
    EXPECT_EQ(query.Fields(0).AsString(), "60");
}

// However far a query was read, closing it leaves the connection ready for the next.
TEST_P(Session, AQueryClosedBeforeItsLastRowLeavesTheConnectionReady)
{
    database->generateItems(20000);
    struct Case {
        const char* sql;
        const char* change;
    };
    for (const Case& c : {Case{"select item_no from bas_item_master order by item_no",
                               "update bas_item_master set item_1 = item_no"},
                          Case{"select item_no from bas_item_master", "update bas_item_master set item_2 = item_no"}}) {
        open(c.sql);
        EXPECT_FALSE(query.Eof()) << c.sql;
        query.Next();
        query.Close();
        open("select count(*) from bas_item_master");
        EXPECT_EQ(query.Fields(0).AsString(), "20000") << c.sql;
        query.Close();
        EXPECT_EQ(execute(c.change), 20000) << c.sql;
    }
}

CONFORMANCE_ENGINES(Session);

} // namespace
