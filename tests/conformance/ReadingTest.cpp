#include "ConformanceFixture.h"

#include "core/CodePage.h"
#include "data/ItemCacheDefinition.h"
#include "data/ItemQuery.h"
#include "dataset/ClientDataSet.h"

namespace {

using conformance::Values;
using ds::FieldType;
using pgtest::item;

class Reading : public conformance::Conformance {};

// The kinds a column of the item table and its neighbours come as, and their sizes.
TEST_P(Reading, ColumnsComeAsTheSameKindsAndSizesFromEveryEngine)
{
    database->exec("create table kinds (t varchar(20), n integer, f double precision, w varchar(255))");
    open("select t, n, f, w from kinds");
    struct Expected {
        const char* name;
        FieldType type;
        std::uint32_t size;
    };
    const Expected expected[] = {
        {"t", FieldType::WideString, 20},
        {"n", FieldType::Integer, 0},
        {"f", FieldType::Float, 0},
        {"w", FieldType::WideString, 255},
    };
    ASSERT_EQ(query.FieldCount(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(query.Fields(i).FieldName(), expected[i].name);
        EXPECT_EQ(query.Fields(i).DataType(), expected[i].type) << expected[i].name;
        EXPECT_EQ(query.Fields(i).Size(), expected[i].size) << expected[i].name;
    }
    EXPECT_TRUE(query.Eof());
}

// Nulls stay null, texts of every plane come byte for byte, alike field by field and in the packet.
TEST_P(Reading, NullsAndTextsOfEveryPlaneComeAlikeInBothLoads)
{
    database->exec("create table v (id integer, t " + database->textType(40) + ", n integer, f double precision)");
    database->exec("insert into v values (1, '螺絲 M3×8 😀𠀋', 42, -0.125)");
    database->exec("insert into v values (2, NULL, NULL, NULL)");
    database->exec("insert into v values (3, '', 0, 0)");
    const Values expected = {{"i:1", "t:螺絲 M3×8 😀𠀋", "i:42", "f:-0.125"},
                             {"i:2", "<null>", "<null>", "<null>"},
                             {"i:3", "t:", "i:0", "f:0"}};
    EXPECT_EQ(fieldRows("select id, t, n, f from v order by id"), expected);
    EXPECT_EQ(packetRows("select id, t, n, f from v order by id"), expected);
}

// A value far longer than a driver's or a reader's buffer comes whole, among short ones.
TEST_P(Reading, LongValuesComeWholeInBothLoads)
{
    std::string longText;
    for (int i = 0; i < 20000; ++i)
        longText += i % 100 == 99 ? "😀" : "螺";
    std::string fifteenHundred;
    for (int i = 0; i < 1500; ++i)
        fifteenHundred += "螺";
    database->exec("create table longs (id integer, t " + database->textType(30000) + ")");
    database->exec("insert into longs values (1, 'short')");
    database->exec("insert into longs values (2, '" + longText + "')");
    database->exec("insert into longs values (3, '" + fifteenHundred + "')");
    database->exec("insert into longs values (4, 'after')");
    const Values expected
        = {{"i:1", "t:short"}, {"i:2", "t:" + longText}, {"i:3", "t:" + fifteenHundred}, {"i:4", "t:after"}};
    EXPECT_EQ(fieldRows("select id, t from longs order by id"), expected);
    EXPECT_EQ(packetRows("select id, t from longs order by id"), expected);
}

// Copied by name into the cache's stored columns, item_7 keeps its first 50 bytes
// and a null stays null; the bulk load gives the column the database's size.
TEST_P(Reading, Item7IsCutToItsStoredFiftyBytesByNameButWholeInTheBulkLoad)
{
    const std::string remark = "不鏽鋼螺絲附墊片與彈簧華司之組合包裝共二十件入"; // 69 bytes
    database->writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", remark, "8"}),
                          item({"A2", std::nullopt, "a", "b", "c", "d", "e", "f", std::nullopt, "h"})});
    ds::TClientDataSet cache;
    cache.SetAnsiCodePage(core::kCodePageUtf8);
    cache.SetData(data::itemCacheStoredData());
    open(std::string(conformance::kItemQuery) + " order by item_no");
    for (; !query.Eof(); query.Next()) {
        cache.Append();
        for (std::string_view column : data::kItemColumns)
            cache.FieldByName(column).SetValue(query.FieldByName(column).Value());
        cache.Post();
    }
    query.Close();
    ASSERT_EQ(cache.RecordCount(), 2u);
    cache.First();
    EXPECT_EQ(cache.FieldByName("item_7").AsString(), remark.substr(0, 16 * 3));
    cache.Next();
    EXPECT_TRUE(cache.FieldByName("item_7").IsNull());
    EXPECT_TRUE(cache.FieldByName("item_name").IsNull());

    const Values bulk = packetRows(std::string(conformance::kItemQuery) + " order by item_no");
    ASSERT_EQ(bulk.size(), 2u);
    EXPECT_EQ(bulk[0][8], "t:" + remark);
    EXPECT_EQ(bulk[1][8], "<null>");
}

// However many readers the provider takes, both loads give what one reader gives:
// the same rows, in the same order, of the same kinds.
TEST_P(Reading, BothLoadsGiveWhatOneReaderGives)
{
    database->generateItems(20000);
    connectTo(database->connectionString("Readers=1"));
    const Values single = fieldRows(conformance::kItemQuery);
    ASSERT_EQ(single.size(), 20000u);
    EXPECT_EQ(packetRows(conformance::kItemQuery), single);
    for (const char* readers : {"Readers=4", ""}) {
        connectTo(database->connectionString(readers));
        EXPECT_EQ(fieldRows(conformance::kItemQuery), single) << readers;
        EXPECT_EQ(packetRows(conformance::kItemQuery), single) << readers;
    }
}

// A statement the engine cannot run, a missing table or column: each of its kind, naming the database.
TEST_P(Reading, StatementsThatCannotRunFailWithTheirKind)
{
    database->writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})});
    const std::string label = database->label();
    EXPECT_FAILURE(failureOf([&] { open("select item_no from bas_item"); }), ado::ErrorKind::NotFound,
                   "Table 'bas_item' not found in database '" + label + "'.");
    EXPECT_FAILURE(failureOf([&] { open(""); }), ado::ErrorKind::StatementWrong, "The SQL statement is empty.");
    EXPECT_FAILURE(failureOf([&] { open("delete from bas_item_master where item_no = 'none'"); }),
                   ado::ErrorKind::StatementWrong, "The statement returns no rows, so it cannot be opened as a query.");
    const auto missingColumn = failureOf([&] { open("select item_9 from bas_item_master"); });
    ASSERT_TRUE(missingColumn);
    EXPECT_EQ(missingColumn->kind(), ado::ErrorKind::NotFound) << missingColumn->what();
    EXPECT_NE(std::string(missingColumn->what()).find(label), std::string::npos) << missingColumn->what();
    open("select item_no from bas_item_master");
    EXPECT_EQ(query.FieldByName("item_no").AsString(), "A1") << "the connection is still usable";
}

CONFORMANCE_ENGINES(Reading);

} // namespace
