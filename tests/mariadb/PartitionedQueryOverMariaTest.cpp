#include "MariaFixture.h"

#include "DirectOdbc.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"

#include <atomic>
#include <chrono>
#include <map>
#include <sched.h>
#include <set>
#include <thread>

namespace {

using core::Variant;
using mariatest::errorOf;

// A plain read of an InnoDB table read over ranges of its primary key by several
// connections under one snapshot must give exactly what one connection gives.
class MariaDBPartitionedQuery : public mariatest::MariaFixture {
protected:
    MariaDBPartitionedQuery() { connectWith("Readers=4"); }

    std::unique_ptr<ado::TADOQuery> openQuery(std::string_view sql)
    {
        auto opened = std::make_unique<ado::TADOQuery>();
        opened->SetConnection(&connection);
        opened->SQL().Add(sql);
        opened->Open();
        return opened;
    }
    std::string packetOf(std::string_view sql)
    {
        auto opened = openQuery(sql);
        ds::TDataSetProvider provider;
        provider.SetDataSet(opened.get());
        return std::string(provider.Data().bytes());
    }
    std::vector<Variant> valuesOf(std::string_view sql)
    {
        auto opened = openQuery(sql);
        std::vector<Variant> values;
        for (; !opened->Eof(); opened->Next())
            for (std::size_t c = 0; c < opened->FieldCount(); ++c)
                values.push_back(opened->Fields(c).Value());
        return values;
    }
    // Rows of every kind the provider reads, with nulls, keyed by a text whose order is
    // the collation's, not the bytes': letter case and width mixed, Chinese, emoji.
    void createMixedTable(const std::string& key = "code varchar(30) primary key",
                          const std::string& keyValue = "concat(elt(1 + seq % 6, 'a', 'B', '品', 'z', 'Ä', '😀'), seq)")
    {
        database.exec("create table t(" + key
                      + ", id integer, name varchar(20), qty bigint, price decimal(10,2),"
                        " made datetime, ok bit(1), raw varbinary(16), note text) engine=InnoDB");
        database.exec("insert into t select " + keyValue
                      + ", seq,"
                        " if(seq % 7 = 0, null, concat('品', seq)), if(seq % 13 = 0, null, seq * 3), seq / 4,"
                        " timestamp '2024-01-02 03:04:05' + interval seq second, seq % 2,"
                        " if(seq % 5 = 0, unhex(md5(seq)), null), if(seq % 17 = 0, repeat('z', 3000), seq)"
                        " from seq_1_to_20000");
    }
    // How many connections the server has to the test's database besides the test's own.
    int connections()
    {
        return std::stoi(database.scalar("select count(*) from information_schema.processlist where db = '"
                                         + database.name() + "' and id <> connection_id()"));
    }
};

constexpr const char* kWholeTable = "select code, id, name, qty, price, made, ok, raw, note from t";
// The same rows in one reader's order (the clustered key's), read by the session itself.
constexpr const char* kOneReader = "select code, id, name, qty, price, made, ok, raw, note from t where true";

TEST_F(MariaDBPartitionedQuery, PartsGiveWhatOneReaderGivesInBothLoads)
{
    createMixedTable();
    EXPECT_EQ(openQuery(kWholeTable)->Readers(), 4u);
    EXPECT_EQ(openQuery(kOneReader)->Readers(), 1u);
    EXPECT_EQ(packetOf(kWholeTable), packetOf(kOneReader));
    EXPECT_EQ(valuesOf(kWholeTable), valuesOf(kOneReader));
    EXPECT_EQ(valuesOf(kWholeTable), valuesOf(std::string(kOneReader) + " order by code"));
}

TEST_F(MariaDBPartitionedQuery, KeysOfEveryKindSplitInTheirOwnOrder)
{
    const std::pair<std::string, std::string> keys[] = {
        {"code varchar(30) collate utf8mb4_bin primary key", "concat(elt(1 + seq % 3, 'a', 'B', 'Ä'), seq)"},
        {"code varbinary(40) primary key", "concat(elt(1 + seq % 3, 'a', 'B', 'Ä'), seq)"},
        {"code bigint primary key", "cast((seq * 7919) % 20011 as signed) - 10000"},
        {"code datetime(6) primary key", "timestamp '2020-01-01 00:00:00' + interval (seq * 7919) % 20011 microsecond"},
    };
    for (const auto& [key, value] : keys) {
        database.exec("drop table if exists t");
        createMixedTable(key, value);
        EXPECT_EQ(openQuery(kWholeTable)->Readers(), 4u) << key;
        EXPECT_EQ(packetOf(kWholeTable), packetOf(kOneReader)) << key;
    }
}

TEST_F(MariaDBPartitionedQuery, OneReaderReadsOnAConnectionOfItsOwn)
{
    createMixedTable();
    connectWith("Readers=1");
    auto opened = openQuery(kWholeTable);
    EXPECT_EQ(opened->Readers(), 1u);
    EXPECT_EQ(connections(), 2) << "the session's and its reader's";
    opened.reset();
    EXPECT_EQ(packetOf(kWholeTable), packetOf(kOneReader));
}

struct ReadCase {
    const char* name;
    const char* setup;
    const char* sql;
    bool inParts;
};

// Only a statement that reads columns of every row of one InnoDB table with a key of one
// column, by one scan of it, is read in parts; everything else as one reader reads it.
const ReadCase kReadCases[] = {
    {"TheTable", "", "select code, id from t", true},
    {"InItsSchemaQuotedWithASemicolon", "", "select * from `t`;", true},
    {"AView", "create view v as select * from t", "select id from v", false},
    {"Distinct", "", "select distinct ok from t", false},
    {"ACondition", "", "select id from t where id > 5", false},
    {"AnOrder", "", "select id from t order by id", false},
    {"ALimit", "", "select id from t limit 5", false},
    {"AnExpression", "", "select id + 1 from t", false},
    {"AFunctionOfTheRows", "", "select id, rand() from t", false},
    {"AVariableOfTheRows", "", "select id, @n := @n + 1 from t", false},
    {"AJoin", "create table u(x integer)", "select t.id from u, t", false},
    {"ACoveringIndexInAnotherOrder", "create index by_id on t (id)", "select id from t", false},
    {"NoKey", "create table k(id integer) select id from t", "select id from k", false},
    {"AKeyOfTwoColumns",
     "create table k(a integer, b integer, c integer, primary key (a, b)) select id % 10 a, id b, id c from t",
     "select a, b, c from k", false},
    {"AnotherEngine", "create table k(id integer primary key, name varchar(20)) engine=Aria select id, name from t",
     "select id, name from k", false},
};

class MariaDBPlainRead : public MariaDBPartitionedQuery, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MariaDBPlainRead, ReadsInPartsOnlyAPlainReadOfOneTable)
{
    const ReadCase& c = GetParam();
    createMixedTable();
    if (*c.setup)
        database.exec(c.setup);
    EXPECT_EQ(openQuery(c.sql)->Readers(), c.inParts ? 4u : 1u) << c.sql;
    const std::string text = c.sql;
    if (c.inParts) {
        EXPECT_EQ(valuesOf(c.sql), valuesOf(text.substr(0, text.find(';')) + " where true"));
    }
}

INSTANTIATE_TEST_SUITE_P(Statements, MariaDBPlainRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MariaDBPartitionedQuery, AValueThatDoesNotConvertFailsWhereOneReaderFailsIt)
{
    createMixedTable();
    database.exec("alter table t add column d date");
    database.exec("update t set d = '2024-05-06'");
    database.exec("set session sql_mode = ''");
    database.exec("update t set d = '0000-00-00' where id = 15000");
    const std::string whole = "select code, id, name, d from t";
    const std::string single = whole + " where true";
    const std::string message = errorOf([&] { packetOf(single); });
    EXPECT_EQ(message, "Column 'd' holds '0000-00-00', which is not a valid date and time.");
    EXPECT_EQ(errorOf([&] { packetOf(whole); }), message);

    auto parts = openQuery(whole);
    auto one = openQuery(single);
    int rows = 0;
    for (; !one->Eof(); one->Next(), parts->Next(), ++rows) {
        if (one->FieldByName("id").AsString() == "15000") {
            EXPECT_EQ(errorOf([&] { parts->FieldByName("d").Value(); }), message);
            EXPECT_EQ(parts->FieldByName("name").Value(), one->FieldByName("name").Value());
            continue;
        }
        for (std::size_t c = 0; c < one->FieldCount(); ++c)
            ASSERT_EQ(parts->Fields(c).Value(), one->Fields(c).Value()) << "row " << rows << ", column " << c;
    }
    EXPECT_EQ(rows, 20000);
    EXPECT_TRUE(parts->Eof());
}

// Readers of a query closed early stop, and their connections go.
TEST_F(MariaDBPartitionedQuery, AQueryClosedEarlyEndsItsReadersAndTheirConnections)
{
    createMixedTable();
    // The server notes a closed connection a moment later.
    const auto settled = [&](int most) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (connections() > most && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return connections();
    };
    for (int rows : {0, 1, 5000}) {
        ASSERT_LE(settled(1), 1);
        auto opened = openQuery(kWholeTable);
        // The session's and its four readers', those that have not finished already.
        EXPECT_LE(connections(), 5);
        for (int i = 0; i < rows; ++i)
            opened->Next();
    }
    EXPECT_EQ(settled(1), 1);
    connection.Close();
    EXPECT_EQ(settled(0), 0);
}

// Another session commits without pause: every load holds one committed state,
// never rows of two. Each commit gives every row the next generation.
TEST_F(MariaDBPartitionedQuery, EveryLoadReadsOneCommittedStateWhileAnotherSessionCommits)
{
    database.exec("create table g(id integer primary key, gen integer, pad varchar(200)) select seq id, 0 gen,"
                  " repeat('x', 200) pad from seq_1_to_20000");
    std::atomic<bool> stop = false;
    std::atomic<int> commits = 0;
    std::thread committer([&] {
        odbctest::DirectOdbc writer(server_.driverText(database.name()));
        while (!stop) {
            writer.exec("update g set gen = gen + 1");
            ++commits;
        }
    });
    std::set<std::string> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    try {
        for (int i = 0; (i < 20 || seen.size() < 5) && std::chrono::steady_clock::now() < deadline; ++i) {
            auto opened = openQuery("select id, gen from g");
            ASSERT_EQ(opened->Readers(), 4u);
            std::map<std::string, int> generations;
            int rows = 0;
            for (; !opened->Eof(); opened->Next(), ++rows)
                ++generations[opened->FieldByName("gen").AsString()];
            ASSERT_EQ(rows, 20000);
            ASSERT_EQ(generations.size(), 1u) << "load " << i << " mixes generations " << generations.begin()->first
                                              << " and " << generations.rbegin()->first;
            seen.insert(generations.begin()->first);
        }
    } catch (...) {
        stop = true;
        committer.join();
        throw;
    }
    stop = true;
    committer.join();
    EXPECT_GE(seen.size(), 5u) << "too few commits fell between the loads (" << commits << " commits)";
}

// Another session moves a unit from the first row to the last in small transactions, many
// a millisecond: the two rows are read by different readers, whose snapshots must hold
// the same commits, so that every load's sum is zero.
TEST_F(MariaDBPartitionedQuery, EveryReaderSeesTheSameCommitsWhileSmallTransactionsCommit)
{
    database.exec("create table m(id integer primary key, v integer, pad varchar(200)) select seq id, 0 v,"
                  " repeat('x', 200) pad from seq_1_to_20000");
    std::atomic<bool> stop = false;
    std::atomic<int> commits = 0;
    std::thread mover([&] {
        odbctest::DirectOdbc writer(server_.driverText(database.name()));
        while (!stop) {
            writer.exec("start transaction");
            writer.exec("update m set v = v - 1 where id = 1");
            writer.exec("update m set v = v + 1 where id = 20000");
            writer.exec("commit");
            ++commits;
        }
    });
    try {
        for (int i = 0; i < 40; ++i) {
            auto opened = openQuery("select id, v from m");
            ASSERT_EQ(opened->Readers(), 4u);
            long long sum = 0;
            int rows = 0;
            for (; !opened->Eof(); opened->Next(), ++rows)
                sum += std::stoll(opened->FieldByName("v").AsString());
            ASSERT_EQ(rows, 20000);
            ASSERT_EQ(sum, 0) << "load " << i << " holds the first row and the last of different commits";
        }
    } catch (...) {
        stop = true;
        mover.join();
        throw;
    }
    stop = true;
    mover.join();
    EXPECT_GT(commits, 40) << "too few commits fell between the loads";
}

// A writer at work on the table holds the readers' lock off past its bound: one reader reads
// the table, as it stands before that writer commits.
TEST_F(MariaDBPartitionedQuery, ATableWhoseLockCannotBeHadIsReadByOneReader)
{
    createMixedTable();
    const std::vector<Variant> before = valuesOf(kOneReader);
    odbctest::DirectOdbc writer(server_.driverText(database.name()));
    writer.exec("start transaction");
    writer.exec("update t set name = 'changed' where id = 3");
    auto opened = openQuery(kWholeTable);
    EXPECT_EQ(opened->Readers(), 1u);
    std::vector<Variant> values;
    for (; !opened->Eof(); opened->Next())
        for (std::size_t c = 0; c < opened->FieldCount(); ++c)
            values.push_back(opened->Fields(c).Value());
    EXPECT_EQ(values, before);
    writer.exec("commit");
    EXPECT_EQ(openQuery(kWholeTable)->Readers(), 4u);
}

// A change while a result is open waits for nothing of the readers, and the result keeps its snapshot.
TEST_F(MariaDBPartitionedQuery, AChangeWhileAResultIsOpenIsNotSeenByIt)
{
    createMixedTable();
    const std::vector<Variant> before = valuesOf(kOneReader);
    auto opened = openQuery(kWholeTable);
    EXPECT_EQ(execute("update t set name = 'changed'"), 20000);
    std::vector<Variant> values;
    for (; !opened->Eof(); opened->Next())
        for (std::size_t c = 0; c < opened->FieldCount(); ++c)
            values.push_back(opened->Fields(c).Value());
    EXPECT_EQ(values, before);
}

// Without Readers, a table worth four readers gets them on one processor too: the server
// streams each connection's rows slower than the client takes them in.
TEST_F(MariaDBPartitionedQuery, ALargeTableGetsTheServersReadersOnOneProcessor)
{
    database.exec("create table t(code integer primary key, note varchar(4000)) engine=InnoDB");
    database.exec("insert into t select seq, repeat('x', 3000) from seq_1_to_6000");
    database.exec("analyze table t");
    connectWith();
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    std::size_t readers = 0;
    std::size_t rows = 0;
    try {
        auto opened = openQuery("select code, note from t");
        readers = opened->Readers();
        for (; !opened->Eof(); opened->Next())
            ++rows;
    } catch (...) {
        ::sched_setaffinity(0, sizeof all, &all);
        throw;
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(readers, 4u);
    EXPECT_EQ(rows, 6000u);
}

} // namespace
