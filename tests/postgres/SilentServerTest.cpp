// A server that stops carrying anything in the middle of a statement: frozen (its
// processes stopped with SIGSTOP), or the network between cut. The provider gives the
// connection up after the Network Timeout and a question the server cannot answer,
// says it was lost, and connects again for the next statement; a server that is slow
// but still sends, or silent but at work on a change, is waited for, and a read at
// work has one more Network Timeout, whatever other sessions of the server do.
#include "BusyServer.h"
#include "CaseName.h"
#include "IsolatedNetwork.h"
#include "ProcessorPin.h"
#include "ProviderFixture.h"
#include "ServerPause.h"
#include "TcpRelay.h"

#include "data/ItemQuery.h"
#include "gendb/ItemGenerator.h"

#include <chrono>
#include <optional>
#include <thread>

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
    std::string unanswered(const std::string& label) const
    {
        return "The database '" + label + "' did not answer in time: the statement was given up after the Network "
               "Timeout.";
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
// still lists it as running its statement, but its process table shows it stopped.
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

// Stopped in a wait of the server's own (a sleep), while another session commits all the
// time: the log grows, but not for this session.
TEST_F(StoppedServer, ItsServerProcessStoppedAloneMidReadIsLostWhileAnotherSessionWrites)
{
    database.generateItems(kItems);
    pgtest::pauseQueriesAt(database.direct(), middleItem());
    auto stopping = pgtest::stopBackendsWhenPaused(server(), database.name());
    const pgtest::OtherSessionWrites other(server(), database.name());
    EXPECT_EQ(errorOf([&] { open("select count(*) from bas_item_master"); }), lost(label()));
    EXPECT_TRUE(other.writing());
    const auto stopped = stopping.get();

    stopped->resume();
    stopped->waitUntilEnded();
    open("select count(*) from generate_series(1, 5)");
    EXPECT_EQ(query.Fields(0).AsString(), "5");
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
// meanwhile: asked, it shows the session's process at work, and the change is waited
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

// A change that sleeps in the server before its first row, for four bounds: the session
// waits on the server's own timer, writes nothing to the log meanwhile, and is at work.
TEST_F(SilentServer, AChangeThatSleepsInTheServerLongerThanTheBoundIsWaitedFor)
{
    connection.SetConnectionString(database.connectionString() + ";Network Timeout=1;Connect Timeout=1");
    database.generateItems(kItems);
    pgtest::sleepBeforeUpdates(database.direct(), 4);
    EXPECT_EQ(execute(kFill), std::int64_t(kItems));
}

// A read at work past its one more bound is given up, though the server is up and another
// session's commits make the log grow all the while; the message says it did not answer.
TEST_F(SilentServer, AReadAtWorkPastItsOneMoreBoundIsGivenUpWhileAnotherSessionWrites)
{
    connection.SetConnectionString(database.connectionString() + ";Network Timeout=1;Connect Timeout=1");
    database.generateItems(kItems);
    pgtest::pauseQueriesAt(database.direct(), middleItem(), 30);
    const pgtest::OtherSessionWrites other(server(), database.name());
    EXPECT_EQ(errorOf([&] { open("select count(*) from bas_item_master"); }), unanswered(label()));
    EXPECT_TRUE(other.writing());
    query.Close();
    open("select count(*) from generate_series(1, 5)");
    EXPECT_EQ(query.Fields(0).AsString(), "5");
}

// A transaction that a program leaves open and idle through the provider is ended by the
// server after the bound (and a little), as one whose client is gone would be, with what it did.
TEST_F(SilentServer, ATransactionLeftIdleIsEndedByTheServer)
{
    connection.SetConnectionString(database.connectionString() + ";Network Timeout=1;Connect Timeout=1");
    execute("begin");
    execute("create table left_open (n int)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pgtest::providerBackends(server(), database.name()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(pgtest::providerBackends(server(), database.name()).empty());
    EXPECT_EQ(database.direct().scalar("select to_regclass('left_open') is null"), "t");
    open("select count(*) from generate_series(1, 5)"); // connected again
    EXPECT_EQ(query.Fields(0).AsString(), "5");
}

// A query whose first row takes longer than the bound: the server shows it at work, and
// it has one more bound.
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

// The statement's answer is still on its way when the server is asked: the server lists the
// session idle once it has sent the answer, which a slow link holds back. Such an answer is
// asked once more, after another bound, and by then the answer has come.
TEST_F(SilentServer, AnAnswerStillOnItsWayWhenTheServerSaysTheStatementEndedIsWaitedForOnce)
{
    pgtest::TcpRelay relay(server().folder() / ".s.PGSQL.5432");
    connection.SetConnectionString("Provider=PostgreSQL;Data Source=127.0.0.1;Port=" + std::to_string(relay.port())
                                   + ";Initial Catalog=" + database.name()
                                   + ";User ID=itemload;Password=" + server().password() + kBounds);
    open("select 1");
    EXPECT_EQ(readToTheEnd(), 1u); // so that closing it keeps the connection
    relay.holdReplies(std::chrono::milliseconds(3000)); // past the first bound, within the second
    open("select 2");
    EXPECT_EQ(query.Fields(0).AsString(), "2");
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

// A statement that sleeps in the server for four bounds, sent as a query (a read) or as a
// command (which may change rows), by a role that may see the server's processes (the
// superuser) or by one that may not. Only a command whose process is seen at work is
// waited for; the others have one more bound, then are given up.
struct SleepCase {
    std::string name;
    bool superuser;
    bool asCommand;
    bool waitedFor;
};

class SleepingStatement : public SilentServer, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(SleepingStatement, IsWaitedForOnlyAsACommandWhoseProcessIsSeenAtWork)
{
    const SleepCase& c = GetParam();
    std::string role = "itemload";
    if (!c.superuser) {
        role = "clerk_" + database.name();
        database.direct().exec("create role " + role + " login password '" + server().password() + "'");
    }
    connection.SetConnectionString("Provider=PostgreSQL;Data Source=" + server().folder().string()
                                   + ";Port=5432;Initial Catalog=" + database.name() + ";User ID=" + role
                                   + ";Password=" + server().password() + ";Network Timeout=1;Connect Timeout=1");
    const std::string sleep = "select pg_sleep(4)";
    const auto run = [&] {
        if (c.asCommand)
            execute(sleep);
        else
            open(sleep);
    };
    if (c.waitedFor)
        EXPECT_NO_THROW(run());
    else
        EXPECT_EQ(errorOf(run), unanswered(label()));

    query.Close();
    connection.Close();
    if (!c.superuser)
        database.direct().exec("drop role " + role);
}

INSTANTIATE_TEST_SUITE_P(Roles, SleepingStatement,
                         ::testing::Values(SleepCase{"superuser command", true, true, true},
                                           SleepCase{"superuser query", true, false, false},
                                           SleepCase{"role without the server's files command", false, true, false},
                                           SleepCase{"role without the server's files query", false, false, false}),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// A load in parts over TCP whose network is cut: the provider reports the lost connection,
// and the server ends every session of the load soon after, on its own bounds, while the
// network is still cut: readers in their transaction (holding a snapshot and a lock on the
// table) or sending rows, the session's idle connection. The test's own connection comes
// through the server's socket, which the cut does not touch.
// Streamed by readers that leave processors free, and copied by readers pinned to as many.
class CutNetwork : public ::testing::TestWithParam<bool> {};

TEST_P(CutNetwork, TheServerEndsTheSessionsOfALoadWhoseNetworkWasCut)
{
    std::optional<pgtest::ProcessorPin> pin;
    if (GetParam())
        pin.emplace(4);
    std::string why;
    const auto network = pgtest::IsolatedNetwork::enter(why);
    if (!network)
        GTEST_SKIP() << why;
    pgtest::PrivateServer server(pgtest::Listen::LoopbackTcp);
    pgtest::ServerDatabase database(server);
    // Far more than the readers read ahead and the sockets hold, so that parts are still to come.
    constexpr std::size_t kLoadItems = 1000000;
    database.generateItems(kLoadItems);
    ado::TADOConnection connection;
    connection.SetConnectionString("Provider=PostgreSQL;Data Source=127.0.0.1;Port=5432;Initial Catalog="
                                   + database.name() + ";User ID=itemload;Password=" + server.password()
                                   + ";Network Timeout=2;Connect Timeout=2;Readers=4");
    ado::TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().Add(data::kItemQuery);
    query.Open();
    for (int i = 0; i < 10; ++i)
        query.Next();
    // The session's own and the four readers', each logged in, which the readers do on their own threads.
    std::vector<int> sessions = pgtest::providerBackends(server, database.name());
    for (int tries = 0; sessions.size() < 5 && tries < 500; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sessions = pgtest::providerBackends(server, database.name());
    }
    ASSERT_EQ(sessions.size(), 5u);

    // Every exchange on the idle connection acknowledged (a delayed acknowledgement takes up to
    // 200 ms), so that only a probe of the server's own can find it cut.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    network->cut();
    const std::string tcpLabel = "127.0.0.1:5432/" + database.name();
    EXPECT_EQ(errorOf([&] {
                  for (; !query.Eof(); query.Next()) {
                  }
              }),
              "The connection to the database '" + tcpLabel + "' was lost.");
    query.Close();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<int> left = pgtest::providerBackends(server, database.name());
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = pgtest::providerBackends(server, database.name());
    }
    if (!left.empty()) {
        pgtest::DirectConnection watcher(server, "postgres");
        for (const auto& row : watcher.rows("select state || ' ' || coalesce(wait_event, '') || ' ' || query"
                                            " from pg_stat_activity where application_name = 'itemload'"))
            ADD_FAILURE() << "left: " << row.at(0);
    }
    EXPECT_TRUE(left.empty()) << left.size() << " of the load's " << sessions.size() << " sessions are left";

    network->mend();
    query.SQL().Clear();
    query.SQL().Add("select count(*) from bas_item_master");
    query.Open();
    EXPECT_EQ(query.Fields(0).AsString(), std::to_string(kLoadItems));
    query.Close();
    connection.Close();
}

INSTANTIATE_TEST_SUITE_P(Readers, CutNetwork, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Copying" : "Streaming"); });

} // namespace
