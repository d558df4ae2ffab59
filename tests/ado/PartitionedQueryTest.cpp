#include "TestDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/ADOQuery.h"
#include "ado/OleException.h"
#include "ado/ReaderCount.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using adotest::expectError;
using ado::EOleException;

// A plain read of a table of many pages, read by several connections at once, must
// give exactly what one connection reading it as it comes gives: the same packet,
// the same values row by row, the same errors where they arise.
class PartitionedQueryTest : public adotest::DatabaseTest {
protected:
    explicit PartitionedQueryTest(std::size_t readers = 4) : readers(readers)
    {
        connection.SetConnectionString(adotest::connectionStringFor(file()) + ";Readers=" + std::to_string(readers));
    }

    const std::size_t readers;

    std::unique_ptr<ado::TADOQuery> open(std::string_view sql)
    {
        auto query = std::make_unique<ado::TADOQuery>();
        query->SetConnection(&connection);
        query->SQL().Add(sql);
        query->Open();
        return query;
    }

    std::string packetOf(std::string_view sql, std::size_t* readers = nullptr)
    {
        auto query = open(sql);
        if (readers)
            *readers = query->Readers();
        ds::TDataSetProvider provider;
        provider.SetDataSet(query.get());
        return std::string(provider.Data().bytes());
    }

    // Every value of every row, read by field, in column order or from the last column back.
    std::vector<core::Variant> valuesOf(std::string_view sql, bool backwards = false)
    {
        auto query = open(sql);
        std::vector<core::Variant> values;
        for (; !query->Eof(); query->Next())
            for (std::size_t i = 0; i < query->FieldCount(); ++i)
                values.push_back(query->Fields(backwards ? query->FieldCount() - 1 - i : i).Value());
        return values;
    }
};

// Several readers, each over ranges of rowids; or one, which reads the whole
// table in parts one after another.
class ReadersTest : public PartitionedQueryTest, public ::testing::WithParamInterface<std::size_t> {
protected:
    ReadersTest() : PartitionedQueryTest(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(FourOrOne, ReadersTest, ::testing::Values(std::size_t{4}, std::size_t{1}));

// Rowids far apart, below zero and at the largest there is; every storage class in
// columns of every declared kind; long texts; nulls.
constexpr const char* kMixedTable
    = "create table t(id integer primary key, name varchar(20), qty integer, price real, made date, flag boolean,"
      " data blob, note);"
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 6000)"
      " insert into t select case when i % 1000 = 0 then i * 1000000000000 else i end,"
      " case when i % 7 = 0 then null when i % 11 = 0 then 1.5 * i else '品' || i end,"
      " case when i % 13 = 0 then null else i * 3 end, i / 4.0, '2024-01-02 03:04:05', i % 2,"
      " case when i % 5 = 0 then randomblob(i % 300) else null end,"
      " case when i % 17 = 0 then printf('%.3000c', 'z') else i end from n;"
      "insert into t(id, name) values(-5, 'below zero'), (9223372036854775807, 'largest');";

constexpr const char* kWholeTable = "select id, name, qty, price, made, flag, data, note from t";
// The same rows in the same order, read as they come by the session's own connection.
constexpr const char* kOneReader = "select id, name, qty, price, made, flag, data, note from t where 1";

TEST_P(ReadersTest, PartsGiveWhatOneReaderGivesInBothLoads)
{
    createDatabase(kMixedTable);
    std::size_t reading = 0;
    std::size_t single = 0;
    const std::string parts = packetOf(kWholeTable, &reading);
    const std::string whole = packetOf(kOneReader, &single);
    EXPECT_EQ(reading, readers);
    EXPECT_EQ(single, 1u);
    EXPECT_EQ(parts, whole);
    EXPECT_EQ(valuesOf(kWholeTable), valuesOf(kOneReader));

    // Into the cache: the packet of several blocks is taken over as one reader's is.
    ds::TClientDataSet fromParts;
    ds::TClientDataSet fromOne;
    auto query = open(kWholeTable);
    ds::TDataSetProvider provider;
    provider.SetDataSet(query.get());
    fromParts.SetData(provider.Data());
    fromOne.SetData(ds::DataPacket(ds::ByteBuffer(whole.data(), whole.size())));
    EXPECT_EQ(fromParts.FieldDefs(), fromOne.FieldDefs());
    EXPECT_EQ(std::string(fromParts.Data().bytes()), whole);
}

// Texts of every length about where a value's length stops fitting in one byte,
// empty and null ones among them, over several parts, read by field in column
// order (as the row-by-row load reads them) and out of it: what one reader gives.
TEST_P(ReadersTest, TextsOfEveryLengthAboutTheOneByteLengthAreReadByFieldAsOneReaderReadsThem)
{
    createDatabase("create table t(id integer primary key, a varchar(300), b text, c blob, d integer);"
                   "with recursive n(i) as (select 0 union all select i + 1 from n where i < 4000)"
                   " insert into t select i,"
                   " case when i % 301 = 300 then null else substr(printf('%.300c', 'x'), 1, i % 301) end,"
                   " '品' || substr(printf('%.300c', 'y'), 1, (i * 7) % 260),"
                   " case when i % 3 = 0 then null else cast(substr(printf('%.300c', 'z'), 1, i % 200) as blob) end,"
                   " case when i % 5 = 0 then null else i end from n;");
    constexpr const char* kParts = "select id, a, b, c, d from t";
    constexpr const char* kOne = "select id, a, b, c, d from t where 1";
    const std::vector<core::Variant> expected = valuesOf(kOne);
    ASSERT_EQ(expected.size(), 4001u * 5);
    EXPECT_EQ(valuesOf(kParts), expected);
    EXPECT_EQ(valuesOf(kParts, true), valuesOf(kOne, true));
    EXPECT_EQ(packetOf(kParts), packetOf(kOne));
}

// Text after the table's name (a semicolon, a comment) stays out of the parts' ranges.
TEST_P(ReadersTest, ATextEndingInACommentIsReadInPartsOnce)
{
    createDatabase(kMixedTable);
    std::size_t reading = 0;
    const std::string commented = packetOf(std::string(kWholeTable) + " ; -- every row", &reading);
    EXPECT_EQ(reading, readers);
    EXPECT_EQ(commented, packetOf(kOneReader));
}

// Small numbers take no bytes in the file and nine in memory: parts sized by the
// file's pages come out many times larger, and the last still brings every row.
TEST_P(ReadersTest, RowsLongerInMemoryThanInTheFileAllCome)
{
    createDatabase("create table t(id integer primary key, a integer, b integer, c integer, d integer, e integer);"
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000)"
                   " insert into t select i, i % 2, 1 - i % 2, 0, 1, i % 2 from n;");
    const std::string parts = packetOf("select id, a, b, c, d, e from t");
    const std::string whole = packetOf("select id, a, b, c, d, e from t where 1");
    EXPECT_EQ(parts.size(), whole.size());
    EXPECT_TRUE(parts == whole);
}

// Rows read one by one first, the rest in one piece: the piece starts at the current row.
TEST_P(ReadersTest, TheRestOfARowByRowReadGoesIntoThePacketFromTheCurrentRow)
{
    createDatabase(kMixedTable);
    for (int skipped : {0, 1, 2500, 6001, 6002}) {
        const std::string expected = [&] {
            auto query = open(kOneReader);
            for (int i = 0; i < skipped; ++i)
                query->Next();
            ds::TDataSetProvider provider;
            provider.SetDataSet(query.get());
            return std::string(provider.Data().bytes());
        }();
        auto query = open(kWholeTable);
        for (int i = 0; i < skipped; ++i) {
            query->Fields(1).Value(); // reading a value on the way changes nothing
            query->Next();
        }
        ds::TDataSetProvider provider;
        provider.SetDataSet(query.get());
        EXPECT_EQ(std::string(provider.Data().bytes()), expected) << skipped << " rows read first";
        EXPECT_TRUE(query->Eof());
    }
}

TEST_P(ReadersTest, AValueThatDoesNotConvertFailsWhereOneReaderFailsIt)
{
    createDatabase(std::string(kMixedTable) + "update t set qty = 'many' where id in (4321, 4322);");
    const std::string message = "Column 'qty' holds 'many', which is not a valid integer.";
    expectError<EOleException>([&] { packetOf(kWholeTable); }, message);
    try {
        packetOf(kWholeTable);
    } catch (const EOleException& error) {
        EXPECT_EQ(error.sql(), kWholeTable); // the program's statement, not the range's
    }

    // Row by row: the rows before it whole, the row itself but for that value, and on.
    auto query = open(kWholeTable);
    auto single = open(kOneReader);
    int row = 0;
    for (; !query->Eof(); query->Next(), single->Next(), ++row) {
        const std::string id = query->FieldByName("id").AsString();
        if (id == "4321" || id == "4322") {
            expectError<EOleException>([&] { query->FieldByName("qty").Value(); }, message);
            expectError<EOleException>([&] { single->FieldByName("qty").Value(); }, message);
            EXPECT_EQ(query->FieldByName("name").Value(), single->FieldByName("name").Value());
            continue;
        }
        for (std::size_t c = 0; c < query->FieldCount(); ++c)
            ASSERT_EQ(query->Fields(c).Value(), single->Fields(c).Value()) << "row " << row << ", column " << c;
    }
    EXPECT_EQ(row, 6002);
    EXPECT_TRUE(single->Eof());
}

// The file's page at the middle of the table damaged: rows up to it, then the same error.
TEST_P(ReadersTest, ADamagedPageFailsAfterTheRowsBeforeIt)
{
    createDatabase("create table t(id integer primary key, pad text);"
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000)"
                   " insert into t select i, printf('%.100c', 'x') from n;");
    const int page = std::stoi(adotest::DirectConnection(file()).scalar(
        "select pageno from dbstat where name = 't' and pagetype = 'leaf' order by path limit 1 offset 300"));
    {
        std::fstream bytes(file(), std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(std::streamoff(page - 1) * 4096); // the page's kind: none there is
        bytes.put('\x00');
    }
    const auto rowsUntilError = [&](std::string_view sql, std::string& message) {
        auto query = open(sql);
        int rows = 0;
        try {
            for (; !query->Eof(); query->Next())
                ++rows;
        } catch (const EOleException& error) {
            message = error.what();
            EXPECT_TRUE(query->Eof()); // a failed step leaves the query at its end
        }
        return rows;
    };
    std::string partsMessage;
    std::string oneMessage;
    const int partsRows = rowsUntilError("select id, pad from t", partsMessage);
    const int oneRows = rowsUntilError("select id, pad from t where 1", oneMessage);
    EXPECT_GT(oneRows, 1000);
    EXPECT_LT(oneRows, 20000);
    EXPECT_EQ(partsRows, oneRows);
    EXPECT_FALSE(oneMessage.empty());
    EXPECT_EQ(partsMessage, oneMessage);
    std::string bulkMessage;
    try {
        packetOf("select id, pad from t");
    } catch (const EOleException& error) {
        bulkMessage = error.what();
    }
    EXPECT_EQ(bulkMessage, oneMessage);
}

// Rows well beyond what the readers keep ahead: a query closed early, or with its
// readers waiting for room, stops them and waits for their threads.
class LargeTableTest : public ReadersTest {
protected:
    LargeTableTest()
    {
        createDatabase("create table t(id integer primary key, pad text);"
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < 60000)"
                       " insert into t select i, printf('%.1000c', 'x') from n;");
    }
};

INSTANTIATE_TEST_SUITE_P(FourOrOne, LargeTableTest, ::testing::Values(std::size_t{4}, std::size_t{1}));

TEST_P(LargeTableTest, AQueryClosedEarlyStopsItsReaders)
{
    for (int rows : {0, 1, 5000}) {
        auto query = open("select id, pad from t");
        EXPECT_EQ(query->Readers(), readers);
        for (int i = 0; i < rows; ++i)
            query->Next();
        EXPECT_EQ(query->FieldByName("id").AsString(), std::to_string(rows + 1));
    }
    EXPECT_EQ(valuesOf("select id from t").size(), 60000u);
}

// With a rollback journal, a reader's lock holds a change back: the session reads
// the open result to its end before it runs the change, which the result does not see.
TEST_P(LargeTableTest, AChangeWhileAResultIsOpenWaitsForNoReader)
{
    for (const char* mode : {"delete", "wal"}) {
        adotest::DirectConnection(file()).scalar(std::string("pragma journal_mode = ") + mode);
        auto query = open("select id, pad from t");
        EXPECT_EQ(query->Readers(), readers) << mode;
        ado::TADOCommand command;
        command.SetConnection(&connection);
        command.SetCommandText("update t set pad = 'changed'");
        command.Execute();
        int rows = 0;
        for (; !query->Eof(); query->Next(), ++rows)
            ASSERT_NE(query->FieldByName("pad").AsString(), "changed") << mode << ", row " << rows;
        EXPECT_EQ(rows, 60000) << mode;
        EXPECT_EQ(adotest::DirectConnection(file()).scalar("select count(*) from t where pad = 'changed'"), "60000");
        adotest::DirectConnection(file()).exec("update t set pad = 'x'");
    }
}

// Rows the write-ahead log holds and the file does not yet: the provider chooses its
// readers by what the engine sees, as for the same table copied back into the file.
TEST_F(PartitionedQueryTest, ATableStillAllInTheWriteAheadLogIsReadInParts)
{
    adotest::DirectConnection writer(file()); // open, so that nothing is copied back
    writer.exec("pragma journal_mode = wal; pragma wal_autocheckpoint = 0;");
    writer.exec(kMixedTable);
    ASSERT_LT(std::filesystem::file_size(file()), 65536u);
    connection.SetConnectionString(adotest::connectionStringFor(file()));
    EXPECT_EQ(open(kWholeTable)->Readers() > 1, ado::usableProcessors() > 1);
    EXPECT_EQ(packetOf(kWholeTable), packetOf(kOneReader));
}

TEST_F(PartitionedQueryTest, ReadersIsAWholeNumberFromOneToSixtyFour)
{
    createDatabase(kMixedTable);
    for (const char* value : {"0", "65", "two", "-1", "+2", ""}) {
        connection.Close();
        connection.SetConnectionString(adotest::connectionStringFor(file()) + ";Readers=" + value);
        expectError<EOleException>([&] { connection.Open(); },
                                   std::string("The connection string's Readers is '") + value
                                       + "'; it must be a whole number from 1 to 64.");
    }
    connection.SetConnectionString(adotest::connectionStringFor(file()) + ";Readers=1");
    auto query = open(kWholeTable);
    EXPECT_EQ(query->Readers(), 1u);
    // Without the key the provider chooses: as many as pay off for a table of megabytes, and
    // for one of a few rows none but the session's own connection.
    connection.Close();
    connection.SetConnectionString(adotest::connectionStringFor(file()));
    EXPECT_EQ(open(kWholeTable)->Readers() > 1, ado::usableProcessors() > 1);
    EXPECT_EQ(packetOf(kWholeTable), packetOf(kOneReader));
    adotest::DirectConnection(file()).exec("create table few(a text); insert into few values ('x'), ('y');");
    EXPECT_EQ(open("select a from few")->Readers(), 1u);
}

} // namespace
