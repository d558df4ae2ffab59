#include "ProcessorPin.h"
#include "ProviderFixture.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace {

using core::Variant;
using pgtest::errorOf;

// A plain read of a table read over ranges of its blocks by several connections
// under one snapshot must give exactly what one connection gives.
// Its four readers fill the processors the test may run on (pinned to four), so
// that they copy their parts.
class PartitionedQueryOverServer : public pgtest::ProviderFixture {
protected:
    PartitionedQueryOverServer() { connection.SetConnectionString(database.connectionString() + ";Readers=4"); }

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
    pgtest::ProcessorPin pin{4};

    // Rows of many blocks, of every kind the provider reads, with nulls.
    void createMixedTable()
    {
        database.direct().exec("create table t(id integer, name varchar(20), qty bigint, price numeric(10,2),"
                               " made timestamp, ok boolean, raw bytea, note text);"
                               "insert into t select i, case when i % 7 = 0 then null else '品' || i end,"
                               " case when i % 13 = 0 then null else i * 3 end, i / 4.0,"
                               " timestamp '2024-01-02 03:04:05' + i * interval '1 second', i % 2 = 0,"
                               " case when i % 5 = 0 then decode(md5(i::text), 'hex') end,"
                               " case when i % 17 = 0 then repeat('z', 3000) else i::text end"
                               " from generate_series(1, 20000) i");
    }
};

constexpr const char* kWholeTable = "select id, name, qty, price, made, ok, raw, note from t";
constexpr const char* kOneReader = "select id, name, qty, price, made, ok, raw, note from t where true";

TEST_F(PartitionedQueryOverServer, PartsGiveWhatOneReaderGivesInBothLoads)
{
    createMixedTable();
    EXPECT_EQ(openQuery(kWholeTable)->Readers(), 4u);
    EXPECT_EQ(openQuery(kOneReader)->Readers(), 1u);
    const std::string packet = packetOf(kOneReader);
    const std::vector<Variant> values = valuesOf(kOneReader);
    EXPECT_EQ(packetOf(kWholeTable), packet);
    EXPECT_EQ(valuesOf(kWholeTable), values);
    // Readers that leave processors free, and a sole reader, take their parts' rows one at a time.
    if (std::thread::hardware_concurrency() > 4) {
        pin.lift();
        EXPECT_EQ(openQuery(kWholeTable)->Readers(), 4u);
        EXPECT_EQ(packetOf(kWholeTable), packet);
        EXPECT_EQ(valuesOf(kWholeTable), values);
    }
    connection.Close();
    connection.SetConnectionString(database.connectionString() + ";Readers=1");
    EXPECT_EQ(openQuery(kWholeTable)->Readers(), 1u);
    EXPECT_EQ(packetOf(kWholeTable), packet);
    EXPECT_EQ(valuesOf(kWholeTable), values);
}

TEST_F(PartitionedQueryOverServer, ATableOfTextsReadInPartsKeepsItsNullsApartFromItsEmptyTexts)
{
    database.direct().exec("create table t(a varchar(20), b text);"
                           "insert into t select case i % 3 when 0 then null when 1 then '' else 'v' || i end,"
                           " repeat('p', 400) from generate_series(1, 20000) i");
    constexpr const char* kTexts = "select a, b from t";
    EXPECT_EQ(openQuery(kTexts)->Readers(), 4u);
    EXPECT_EQ(packetOf(kTexts), packetOf("select a, b from t where true"));
    const std::vector<Variant> values = valuesOf(kTexts);
    ASSERT_EQ(values.size(), 40000u);
    EXPECT_EQ(values[0], Variant::unicode("")) << "row 1";
    EXPECT_EQ(values[2], Variant::unicode("v2")) << "row 2";
    EXPECT_TRUE(values[4].isNull()) << "row 3";
}

// Texts that COPY's text format escapes or could mistake arrive as the text protocol gives them.
TEST_F(PartitionedQueryOverServer, TextsWithTabsNewlinesAndBackslashesReadInPartsAsOneReaderReadsThem)
{
    database.direct().exec(
        "create table e(id integer, a text, b varchar(50));"
        "insert into e select i,"
        " case i % 9 when 0 then E'tab\\there' when 1 then E'new\\nline' when 2 then E'back\\\\slash'"
        "  when 3 then E'carriage\\rreturn' when 4 then '\\N' when 5 then '' when 6 then null"
        "  when 7 then E'\\U0001F600 \\x01\\x1f\\x7f' else repeat(E'\\u00e9\\t', 4000) end,"
        " case when i % 2 = 0 then E'\\\\N\\n' end from generate_series(1, 20000) i");
    constexpr const char* kEscapes = "select id, a, b from e";
    EXPECT_EQ(openQuery(kEscapes)->Readers(), 4u);
    EXPECT_EQ(packetOf(kEscapes), packetOf("select id, a, b from e where true"));
    const std::vector<Variant> values = valuesOf(kEscapes);
    ASSERT_EQ(values.size(), 60000u);
    const auto a = [&](int id) { return values[std::size_t(id - 1) * 3 + 1]; };
    EXPECT_EQ(a(9), Variant::unicode("tab\there"));
    EXPECT_EQ(a(1), Variant::unicode("new\nline"));
    EXPECT_EQ(a(2), Variant::unicode("back\\slash"));
    EXPECT_EQ(a(3), Variant::unicode("carriage\rreturn"));
    EXPECT_EQ(a(4), Variant::unicode("\\N"));
    EXPECT_EQ(a(5), Variant::unicode(""));
    EXPECT_TRUE(a(6).isNull());
    EXPECT_EQ(a(7), Variant::unicode("\xF0\x9F\x98\x80 \x01\x1f\x7f"));
    std::string long_;
    for (int i = 0; i < 4000; ++i)
        long_ += "\xC3\xA9\t";
    EXPECT_EQ(a(8), Variant::unicode(long_));
    EXPECT_EQ(values[1 * 3 + 2], Variant::unicode("\\N\n")) << "row 2";
    EXPECT_TRUE(values[0 * 3 + 2].isNull()) << "row 1";
}

// A reader's statement cancelled mid-read fails as one reader's would, after the rows before it.
TEST_F(PartitionedQueryOverServer, AReadersStatementCancelledMidReadFailsTheRead)
{
    // More than the readers may read ahead of the cursor (32 MB), in parts larger than a socket holds:
    // a reader held back holds its server mid-copy. Values short enough to stay in the table's blocks.
    database.direct().exec("create table f(id integer, pad text);"
                           "insert into f select i, repeat(md5(i::text), 56) from generate_series(1, 45000) i");
    auto opened = openQuery("select id, pad from f");
    ASSERT_EQ(opened->Readers(), 4u);
    // Once every reader is held back, each of their servers waits to send, for good.
    const std::string copying = "from pg_stat_activity where datname = '" + database.name()
        + "' and state = 'active' and query like 'COPY (%'";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (
        database.direct().scalar("select count(*) filter (where wait_event is distinct from 'ClientWrite') " + copying)
            != "0"
        && std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_NE(database.direct().scalar("select count(pg_cancel_backend(pid)) " + copying), "0");
    int rows = 0;
    const std::string message = errorOf([&] {
        for (; !opened->Eof(); opened->Next(), ++rows)
            opened->FieldByName("pad").Value();
    });
    EXPECT_EQ(message,
              "The database '" + label() + "' cannot run the statement: canceling statement due to user request.");
    EXPECT_LT(rows, 45000);
}

// A reader's server process ended mid-read: the read fails where its part begins to
// fail, as the session's connection lost.
TEST_F(PartitionedQueryOverServer, AReaderEndedByTheServerMidReadLosesItsConnection)
{
    createMixedTable();
    auto opened = openQuery(kWholeTable);
    ASSERT_EQ(opened->Readers(), 4u);
    database.direct().scalar("select count(pg_terminate_backend(pid)) from pg_stat_activity where datname = '"
                             + database.name()
                             + "' and pid <> pg_backend_pid() and backend_type = 'client backend'"
                               " and query like 'COPY (%'");
    int rows = 0;
    const std::string message = errorOf([&] {
        for (; !opened->Eof(); opened->Next(), ++rows)
            opened->FieldByName("note").Value();
    });
    EXPECT_EQ(message, "The connection to the database '" + label() + "' was lost.");
    EXPECT_LT(rows, 20000);
    opened.reset();
    EXPECT_EQ(valuesOf(kWholeTable), valuesOf(kOneReader)) << "the next read connects again";
}

// A table just written, of wide declared columns, whose statistics the server has not
// gathered: the server would rather scan all of it than its whole range of blocks.
TEST_F(PartitionedQueryOverServer, ATableWhoseStatisticsAreNotYetGatheredIsReadInParts)
{
    database.direct().exec("create table fresh(a varchar(255), b varchar(255), c varchar(255), d varchar(255),"
                           " e varchar(255), f varchar(255), g varchar(255), h varchar(255))"
                           " with (autovacuum_enabled = false);"
                           "insert into fresh select 'a' || i, 'b', 'c', 'd', 'e', 'f', 'g', 'h'"
                           " from generate_series(1, 20000) i");
    ASSERT_EQ(database.direct().scalar("select reltuples::bigint from pg_class where relname = 'fresh'"), "-1");
    constexpr const char* kFresh = "select a, b, c, d, e, f, g, h from fresh";
    EXPECT_EQ(openQuery(kFresh)->Readers(), 4u);
    EXPECT_EQ(valuesOf(kFresh), valuesOf(std::string(kFresh) + " where true"));
}

struct ReadCase {
    const char* name;
    const char* setup;
    const char* sql;
    bool inParts;
};

// Only a statement that reads columns of every row of one ordinary table with one
// sequential scan is read in parts; everything else as one reader reads it.
const ReadCase kReadCases[] = {
    {"TheTable", "", "select id, name from t", true},
    {"InItsSchemaQuotedWithASemicolon", "", "select * from public.\"t\";", true},
    {"AView", "create view v as select * from t", "select id from v", false},
    {"Distinct", "", "select distinct ok from t", false},
    {"ACondition", "", "select id from t where id > 5", false},
    {"AnOrder", "", "select id from t order by id", false},
    {"ALimit", "", "select id from t limit 5", false},
    {"AnExpression", "", "select id + 1 from t", false},
    {"AFunctionOfTheRows", "", "select id, random() from t", false},
    {"AJoin", "create table u(x integer)", "select t.id from u, t", false},
    {"AnInheritedTable", "create table child() inherits (t)", "select id from t", false},
    {"APartitionedTable",
     "create table p(id integer) partition by range (id); create table p1 partition of p for values from (0) to (10);"
     " insert into p values (1)",
     "select id from p", false},
    {"ATableOfTheNameInAnotherSchema", "create schema other; create table other.t as select id from t",
     "select id from other.t", true},
    {"AnUpperCaseNameInQuotes", "create table \"T\"(id integer); insert into \"T\" select 1 from t",
     "select id from \"T\"", true},
};

class PlainReadOverServer : public PartitionedQueryOverServer, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PlainReadOverServer, ReadsInPartsOnlyAPlainReadOfOneTable)
{
    const ReadCase& c = GetParam();
    createMixedTable();
    if (*c.setup)
        database.direct().exec(c.setup);
    EXPECT_EQ(openQuery(c.sql)->Readers(), c.inParts ? 4u : 1u) << c.sql;
    // Either way the rows are those of one reader.
    const std::string text = c.sql;
    if (c.inParts) {
        EXPECT_EQ(valuesOf(c.sql), valuesOf(text.substr(0, text.find(';')) + " where true"));
    }
}

INSTANTIATE_TEST_SUITE_P(Statements, PlainReadOverServer, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PartitionedQueryOverServer, AValueThatDoesNotConvertFailsWhereOneReaderFailsIt)
{
    createMixedTable();
    database.direct().exec("update t set made = 'infinity' where id = 15000");
    const std::string message = errorOf([&] { packetOf(kOneReader); });
    EXPECT_NE(message, "");
    EXPECT_EQ(errorOf([&] { packetOf(kWholeTable); }), message);

    auto parts = openQuery(kWholeTable);
    auto single = openQuery(kOneReader);
    int rows = 0;
    for (; !single->Eof(); single->Next(), parts->Next(), ++rows) {
        if (single->FieldByName("id").AsString() == "15000") {
            EXPECT_EQ(errorOf([&] { parts->FieldByName("made").Value(); }), message);
            for (std::size_t c = 0; c < single->FieldCount(); ++c) {
                if (single->Fields(c).FieldName() != "made") {
                    EXPECT_EQ(parts->Fields(c).Value(), single->Fields(c).Value()) << "column " << c;
                }
            }
            continue;
        }
        for (std::size_t c = 0; c < single->FieldCount(); ++c)
            ASSERT_EQ(parts->Fields(c).Value(), single->Fields(c).Value()) << "row " << rows << ", column " << c;
    }
    EXPECT_EQ(rows, 20000);
    EXPECT_TRUE(parts->Eof());
}

// Readers of a query closed early stop, and their connections go.
TEST_F(PartitionedQueryOverServer, AQueryClosedEarlyEndsItsReadersAndTheirConnections)
{
    createMixedTable();
    const auto connections = [&] {
        return std::stoi(database.direct().scalar("select count(*) from pg_stat_activity where datname = '"
                                                  + database.name() + "' and pid <> pg_backend_pid()"));
    };
    for (int rows : {0, 1, 5000}) {
        auto opened = openQuery(kWholeTable);
        for (int i = 0; i < rows; ++i)
            opened->Next();
    }
    // The session's own connection stays, and one reader's may stay kept for the next
    // read; the others go (the server notes it a moment later), and those with the session.
    const auto settled = [&](int most) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (connections() > most && std::chrono::steady_clock::now() < deadline) {
        }
        return connections();
    };
    EXPECT_LE(settled(2), 2);
    connection.Close();
    EXPECT_EQ(settled(0), 0);
}

// One reader's connection stays for the next read in parts, whose first reader
// starts on it; one the server ended meanwhile is made anew.
TEST_F(PartitionedQueryOverServer, AReadersConnectionIsKeptForTheNextRead)
{
    createMixedTable();
    const std::string session = valuesOf("select pg_backend_pid()").at(0).toUnicode();
    const std::string others = "from pg_stat_activity where datname = '" + database.name()
        + "' and pid <> pg_backend_pid() and pid <> " + session;
    // The server processes of the readers' connections, one or `none`, once those of
    // connections closed are gone (the server notes it a moment later).
    const auto readers = [&](bool none = false) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string pids;
        do
            pids = database.direct().scalar("select coalesce(string_agg(pid::text, ','), '') " + others);
        while ((none ? !pids.empty() : pids.empty() || pids.find(',') != std::string::npos)
               && std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(pids.empty(), none) << pids;
        EXPECT_EQ(pids.find(','), std::string::npos) << pids;
        return pids;
    };
    const std::vector<Variant> oneReader = valuesOf(kOneReader);
    const auto readInParts = [&] {
        auto opened = openQuery(kWholeTable);
        EXPECT_EQ(opened->Readers(), 4u);
        std::vector<Variant> values;
        for (; !opened->Eof(); opened->Next())
            for (std::size_t c = 0; c < opened->FieldCount(); ++c)
                values.push_back(opened->Fields(c).Value());
        EXPECT_EQ(values, oneReader);
    };

    readInParts();
    const std::string kept = readers();
    readInParts();
    EXPECT_EQ(readers(), kept);

    database.direct().scalar("select pg_terminate_backend(pid) " + others);
    readInParts();
    EXPECT_NE(readers(), kept);
    connection.Close();
    readers(true);
}

// Another session commits without pause: every load holds one committed state,
// never rows of two. Each commit gives every row the next generation.
TEST_F(PartitionedQueryOverServer, EveryLoadReadsOneCommittedStateWhileAnotherSessionCommits)
{
    database.direct().exec("create table g(id integer, gen integer, pad text);"
                           "insert into g select i, 0, repeat('x', 200) from generate_series(1, 20000) i");
    std::atomic<bool> stop = false;
    std::atomic<int> commits = 0;
    std::thread committer([&] {
        pgtest::DirectConnection writer(database.server(), database.name());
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

// Inside a transaction of the session's own, only its own connection sees what it changed.
TEST_F(PartitionedQueryOverServer, AReadInsideTheSessionsTransactionSeesItsChanges)
{
    createMixedTable();
    execute("begin");
    execute("update t set name = 'mine' where id = 3");
    auto opened = openQuery(kWholeTable);
    EXPECT_EQ(opened->Readers(), 1u);
    for (; opened->FieldByName("id").AsString() != "3"; opened->Next()) {
    }
    EXPECT_EQ(opened->FieldByName("name").AsString(), "mine");
    opened.reset();
    execute("rollback");
}

// A change made while a result is open waits for none of its readers, and the result does not see it.
TEST_F(PartitionedQueryOverServer, AChangeWhileAResultIsOpenIsNotSeenByIt)
{
    createMixedTable();
    auto opened = openQuery(kWholeTable);
    EXPECT_EQ(execute("update t set name = 'changed'"), 20000);
    int rows = 0;
    for (; !opened->Eof(); opened->Next(), ++rows)
        ASSERT_NE(opened->FieldByName("name").AsString(), "changed") << "row " << rows;
    EXPECT_EQ(rows, 20000);
}

} // namespace
