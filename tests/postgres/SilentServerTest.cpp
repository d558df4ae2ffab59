// A server that stops carrying anything in the middle of a statement: frozen (its
// processes stopped with SIGSTOP), or the network between cut. The provider gives the
// connection up after the Network Timeout and a question the server cannot answer,
// says it was lost, and connects again for the next statement; a server that is slow
// but still sends, or silent but at work on the statement, is waited for.
#include "ProviderFixture.h"
#include "ServerPause.h"
#include "TcpRelay.h"

#include "gendb/ItemGenerator.h"

namespace {

using pgtest::errorOf;

constexpr const char* kBounds = ";Network Timeout=2;Connect Timeout=2";
// More rows than any buffer on the way holds, so that the server is still sending when stopped.
// (In the select list, the series streams; in FROM, the server would make it whole first.)
constexpr const char* kEndlessRows = "select i, repeat('x', 200) from (select generate_series(1, 100000000) i) s";
const std::string kFill = "update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,"
                          "item_8=item_name";
constexpr std::size_t kItems = 3000;

std::string middleItem()
{
    return *gendb::generateItem(kItems / 2, 7).values[0];
}

class SilentServer : public pgtest::ProviderFixture {
protected:
    explicit SilentServer(const pgtest::Server& server = pgtest::sharedServer()) : ProviderFixture(server)
    {
        connection.SetConnectionString(database.connectionString() + kBounds);
    }

    std::string lost(const std::string& label) const
    {
        return "The connection to the database '" + label + "' was lost.";
    }
    std::size_t readToTheEnd()
    {
        std::size_t rows = 0;
        for (; !query.Eof(); query.Next())
            ++rows;
        return rows;
    }
    void readSomeRows()
    {
        for (int i = 0; i < 10; ++i)
            query.Next();
        ASSERT_FALSE(query.Eof());
    }
    const pgtest::Server& server() const { return database.server(); }
};

struct OwnServer {
    pgtest::PrivateServer server_;
};

// A stopped server process holds up others (a database is dropped only once every
// process has taken note): these tests stop processes of a server of their own.
class StoppedServer : protected OwnServer, public SilentServer {
protected:
    StoppedServer() : SilentServer(server_) {}
};

TEST_F(StoppedServer, FrozenMidQueryItIsALostConnectionAndTheNextQueryConnectsAgain)
{
    open(kEndlessRows);
    readSomeRows();
    {
        pgtest::FrozenServer frozen(server(), database.name());
        // The rows already on their way are read first; then nothing comes, and nothing answers the question.
        EXPECT_EQ(errorOf([&] { readToTheEnd(); }), lost(label()));
        query.Close();
    }
    open("select count(*) from generate_series(1, 5)");
    EXPECT_EQ(query.Fields(0).AsString(), "5");
}

TEST_F(StoppedServer, AQueryClosedWhileItsServerIsStoppedLetsGoAtOnce)
{
    open(kEndlessRows);
    readSomeRows();
    {
        pgtest::StoppedBackends stopped(server(), database.name());
        query.Close(); // nothing is asked of the stopped server, nor waited for
        EXPECT_EQ(pgtest::providerBackends(server(), database.name()).size(), 1u);
    }
    open("select count(*) from generate_series(1, 5)");
    EXPECT_EQ(query.Fields(0).AsString(), "5");
}

// The session's own server process stopped while the rest of the server runs: the server
// still lists it as running its statement, but its log stands still.
TEST_F(StoppedServer, ItsServerProcessStoppedAloneMidQueryItIsALostConnection)
{
    open(kEndlessRows);
    readSomeRows();
    {
        pgtest::StoppedBackends stopped(server(), database.name());
        EXPECT_EQ(errorOf([&] { readToTheEnd(); }), lost(label()));
        query.Close();
    }
    open("select count(*) from generate_series(1, 5)");
    EXPECT_EQ(query.Fields(0).AsString(), "5");
}

TEST_F(StoppedServer, ItsServerProcessStoppedAloneMidChangeItIsALostConnectionAndTheTableStaysWhole)
{
    database.generateItems(kItems);
    const pgtest::Rows before = database.itemRows();
    pgtest::pauseUpdatesAt(database.direct(), middleItem());
    auto stopping = pgtest::stopBackendsWhenPaused(server(), database.name());
    EXPECT_EQ(errorOf([&] { execute(kFill); }), lost(label()));
    const auto stopped = stopping.get();

    stopped->resume();
    stopped->waitUntilEnded();
    EXPECT_EQ(database.itemRows(), before);
}

TEST_F(StoppedServer, FrozenMidChangeItIsALostConnectionTheTableStaysWholeAndTheNextChangeRuns)
{
    database.generateItems(kItems);
    const pgtest::Rows before = database.itemRows();
    pgtest::pauseUpdatesAt(database.direct(), middleItem());
    auto freezing = pgtest::freezeWhenPaused(server(), database.name());
    EXPECT_EQ(errorOf([&] { execute(kFill); }), lost(label()));
    const auto frozen = freezing.get();

    // Going on, the server finds its client gone and ends the statement, which changed nothing.
    frozen->resume();
    frozen->waitUntilEnded();
    EXPECT_EQ(database.itemRows(), before);
    pgtest::endPauses(database.direct());
    EXPECT_EQ(execute(kFill), std::int64_t(kItems));
}

// The server at work on the statement longer than the Network Timeout, sending nothing
// meanwhile: asked, it says so (its log grows with every row it changes), and is waited
// for until it is done, bound after bound.
TEST_F(SilentServer, AServerAtWorkLongerThanTheNetworkTimeoutIsWaitedFor)
{
    connection.SetConnectionString(database.connectionString() + ";Network Timeout=1;Connect Timeout=1");
    database.generateItems(kItems);
    pgtest::slowUpdates(database.direct(), 2); // 3000 rows: six bounds and more
    EXPECT_EQ(execute(kFill), std::int64_t(kItems));
    EXPECT_EQ(
        database.direct().scalar("select count(*) from bas_item_master where item_8 is not distinct from item_name"),
        std::to_string(kItems));
}

// A query whose first row takes longer than the bound: the server says it is at work, and
// the first asking of a silence, having nothing to compare the log with, grants one more bound.
TEST_F(SilentServer, AQueryWhoseFirstRowTakesLongerThanTheBoundIsGrantedOneMore)
{
    connection.SetConnectionString(database.connectionString() + ";Network Timeout=3;Connect Timeout=3");
    database.generateItems(kItems);
    pgtest::pauseQueriesAt(database.direct(), middleItem(), 4);
    open("select count(*) from bas_item_master");
    EXPECT_EQ(query.Fields(0).AsString(), std::to_string(kItems));
}

// A role that may have one connection: the provider cannot ask the server about its
// session, and takes the connection at its silence alone.
TEST_F(SilentServer, AServerThatCannotBeAskedIsLostAfterTheBoundButOneThatStillSendsIsWaitedFor)
{
    const std::string role = "lone_" + database.name();
    database.direct().exec("create role " + role + " login connection limit 1 password '" + server().password() + "'");
    connection.SetConnectionString("Provider=PostgreSQL;Data Source=" + server().folder().string()
                                   + ";Port=5432;Initial Catalog=" + database.name() + ";User ID=" + role
                                   + ";Password=" + server().password() + kBounds);
    // A row of 20 kB every 0.3 s, 3 s in all: each row leaves the server as it is made,
    // so the connection is never silent for the 2 s of the bound.
    open("select i, (select repeat('x', 20000) from pg_sleep(0.3 + i * 0)) from generate_series(1, 10) i");
    EXPECT_EQ(readToTheEnd(), 10u);
    EXPECT_EQ(errorOf([&] { open("select pg_sleep(4)"); }), lost(label()));

    query.Close();
    connection.Close();
    database.direct().exec("drop role " + role);
}

TEST_F(SilentServer, ACutNetworkIsALostConnectionAndTheNextQueryConnectsOnceItIsMended)
{
    pgtest::TcpRelay relay(server().folder() / ".s.PGSQL.5432");
    const std::string tcpLabel = "127.0.0.1:" + std::to_string(relay.port()) + "/" + database.name();
    connection.SetConnectionString("Provider=PostgreSQL;Data Source=127.0.0.1;Port=" + std::to_string(relay.port())
                                   + ";Initial Catalog=" + database.name()
                                   + ";User ID=itemload;Password=" + server().password() + kBounds);
    open(kEndlessRows);
    readSomeRows();
    relay.cut();
    EXPECT_EQ(errorOf([&] { readToTheEnd(); }), lost(tcpLabel));
    query.Close();
    EXPECT_EQ(errorOf([&] { open("select 1"); }),
              "The database '" + tcpLabel + "' cannot be reached: no server answers at that address.");

    relay.mend();
    open("select 1");
    EXPECT_EQ(query.Fields(0).AsString(), "1");
}

} // namespace
