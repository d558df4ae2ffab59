#include "BusyServer.h"
#include "MariaPause.h"
#include "OdbcFixture.h"
#include "ServerPause.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "gendb/ItemGenerator.h"

#include <csignal>
#include <memory>
#include <thread>

namespace {

using odbctest::errorOf;

// Half of this, 1500, is where the pauses are set, so a statement is interrupted with rows both
// behind and ahead of it.
constexpr std::size_t kItems = 3000;
constexpr std::uint64_t kSeed = 7;
constexpr const char* kNameFill = "update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,"
                                  "item_8=item_name";

std::string itemNo(std::size_t index)
{
    // The generator gives the same item for the same index and seed, so this is the number of a
    // row that is really in the table. The first value is the item number and must not be null.
    return *gendb::generateItem(index, kSeed).values[0];
}

// A MariaDB server of the test's own, since the test stops or freezes it, with a database of generated items.
class MariaFault : public ::testing::Test {
protected:
    // The connection is given its string but not opened, so a test can still change the settings
    // or freeze the server before the first login.
    MariaFault()
    {
        database.generateItems(kItems, kSeed);
        connect();
    }
    // May be called again to change settings: it drops the session, and `more` is added to the
    // string used for the next one.
    void connect(const std::string& more = {})
    {
        connection.Close();
        connection.SetConnectionString(database.connectionString(more));
        query.SetConnection(&connection);
        command.SetConnection(&connection);
        query.SQL().Clear();
        query.SQL().Add("select item_no, item_name from bas_item_master");
        command.SetCommandText(kNameFill);
    }
    std::size_t rowsRead()
    {
        // Closes first so that Open runs the query anew, whatever state a failed one left behind.
        query.Close();
        query.Open();
        std::size_t rows = 0;
        // Walks to the end, so a connection lost between blocks of rows would show up here and not
        // just in Open.
        for (; !query.Eof(); query.Next())
            ++rows;
        query.Close();
        return rows;
    }
    std::string lost() const { return "The connection to the database '" + database.label() + "' was lost."; }

    // The order of members matters: the database is made on the server and so must go before it,
    // and the query and command go before the connection they point to.
    odbctest::PrivateMariaServer server;
    odbctest::OdbcDatabase database{server};
    ado::TADOConnection connection;
    ado::TADOQuery query;
    ado::TADOCommand command;
};

TEST_F(MariaFault, TheServerStoppedMidQueryEndsItAndTheNextQueryConnectsAgain)
{
    odbctest::pauseQueriesAt(database, itemNo(kItems / 2));
    // Started before Open, which blocks at the pause. The returned future stands for the stop that
    // happens meanwhile.
    auto stopped = odbctest::whenPaused(server, database.name(), [&] { server.stop("immediate"); });
    EXPECT_EQ(errorOf([&] { query.Open(); }), lost());
    // Waits until the stop is complete, as the server is started again next.
    stopped.get();
    EXPECT_FALSE(query.Active());

    server.start();
    // The test's own session died with the server too, and it is needed to remove the pause.
    database.reconnect();
    odbctest::endPauses(database);
    // Nobody reopens the connection here: the query has to do that itself.
    EXPECT_EQ(rowsRead(), kItems);
}

TEST_F(MariaFault, TheServerStoppedMidChangeLeavesTheTableWhole)
{
    const pgtest::Rows before = database.itemRows();
    // By this item some rows have been rewritten, so an unchanged table afterwards means they were
    // undone by the server's recovery.
    odbctest::pauseUpdatesAt(database, itemNo(kItems / 2));
    auto stopped = odbctest::whenPaused(server, database.name(), [&] { server.stop("immediate"); });
    EXPECT_EQ(errorOf([&] { command.Execute(); }), lost());
    stopped.get();

    server.start();
    database.reconnect();
    EXPECT_EQ(database.itemRows(), before);
    odbctest::endPauses(database);
    // MariaDB counts rows whose values changed, so a full count also shows that no row had kept
    // the new values.
    EXPECT_EQ(command.Execute(), std::int64_t(kItems));
}

TEST_F(MariaFault, ALostConnectionIsOpenedAgainByTheNextStatement)
{
    // Opens the session that the stop is about to end; without it the next statement would simply
    // be a first connection.
    EXPECT_EQ(rowsRead(), kItems);
    server.stop("fast");
    server.start();
    // The server ended the idle session; the next statement notices and connects again.
    EXPECT_EQ(rowsRead(), kItems);

    server.stop("immediate");
    // The server is still down, so the attempt to connect again fails and the message speaks of
    // reaching it, not of a loss.
    EXPECT_EQ(errorOf([&] { command.Execute(); }),
              "The database '" + database.label() + "' cannot be reached: no server answers at that address.");
    server.start();
    // A failed attempt leaves nothing behind that would keep the command from trying again.
    EXPECT_EQ(command.Execute(), std::int64_t(kItems));
}

TEST_F(MariaFault, AServerThatGoesSilentCountsAsLostAfterTheNetworkTimeout)
{
    connect("Network Timeout=1;Connect Timeout=1");
    // Logs in and proves the session good before the freeze, so the error below cannot come from
    // connecting.
    EXPECT_EQ(rowsRead(), kItems);
    // Frozen between statements: the next one is sent and nothing ever answers.
    server.pause();
    // The session exists but stays silent, so after one second it is given up as lost. The next
    // statement then has to log in, which fails differently.
    EXPECT_EQ(errorOf([&] { query.Open(); }), lost());
    EXPECT_EQ(errorOf([&] { command.Execute(); }),
              "The database '" + database.label() + "' cannot be reached: no server answers at that address.")
        << "connecting again waits no longer than the Connect Timeout";
    server.resume();
    EXPECT_EQ(rowsRead(), kItems) << "the next statement connects again";
}

TEST_F(MariaFault, AServerFrozenMidQueryCountsAsLostAndTheTableStaysWholeMidChange)
{
    connect("Network Timeout=1;Connect Timeout=2");
    const pgtest::Rows before = database.itemRows();
    // Frozen after it has sent the first half of the rows.
    odbctest::pauseQueriesAt(database, itemNo(kItems / 2));
    auto frozen = odbctest::whenPaused(server, database.name(), [&] { server.pause(); });
    EXPECT_EQ(errorOf([&] { query.Open(); }), lost());
    frozen.get();
    // The frozen server must run again before it can be asked to end anything.
    server.resume();
    // The session given up by the client is still in its pause on the server, and would hold on to
    // the table that is renamed below.
    odbctest::endSleepingSessions(server, database.name());
    odbctest::endPauses(database);
    EXPECT_EQ(rowsRead(), kItems);

    // The pause for queries leaves a view named bas_item_master over the table items. A trigger
    // cannot be put on a view for the update pause, so the table gets its name back.
    database.exec("drop view bas_item_master");
    database.exec("rename table items to bas_item_master");
    odbctest::pauseUpdatesAt(database, itemNo(kItems / 2));
    // The future can be used again, as its first result was taken by get().
    frozen = odbctest::whenPaused(server, database.name(), [&] { server.pause(); });
    EXPECT_EQ(errorOf([&] { command.Execute(); }), lost());
    frozen.get();
    server.resume();
    odbctest::endSleepingSessions(server, database.name());
    // Read after the abandoned session has ended, so its half-done update has been rolled back.
    EXPECT_EQ(database.itemRows(), before);
}

// At work on the statement longer than the Network Timeout, sending nothing meanwhile:
// asked, the server says so, and is waited for until it is done.
TEST_F(MariaFault, AServerAtWorkLongerThanTheNetworkTimeoutIsWaitedFor)
{
    connect("Network Timeout=1;Connect Timeout=1");
    // The pause of 3 outlasts the timeout of 1 but ends by itself, so the update can finish.
    odbctest::pauseUpdatesAt(database, itemNo(kItems / 2), 3);
    EXPECT_EQ(command.Execute(), std::int64_t(kItems));
    // <=> treats two nulls as equal. With = the items without a name would not be counted and the
    // total would fall short.
    EXPECT_EQ(database.scalar("select count(*) from bas_item_master where item_8 <=> item_name"),
              std::to_string(kItems));

    database.exec("drop trigger pause");
    odbctest::pauseQueriesAt(database, itemNo(kItems / 2), 3);
    EXPECT_EQ(rowsRead(), kItems);
}

TEST_F(MariaFault, ConnectingToAFrozenServerEndsAfterTheConnectTimeout)
{
    connect("Connect Timeout=1");
    server.pause();
    // No session exists yet, so the login itself is what the Connect Timeout has to bound.
    EXPECT_EQ(errorOf([&] { connection.Open(); }),
              "The database '" + database.label() + "' cannot be reached: no server answers at that address.");
    EXPECT_FALSE(connection.Connected());
    server.resume();
    // The same connection object opens once the server answers.
    connection.Open();
    EXPECT_TRUE(connection.Connected());
}

TEST(MariaFaultOverTcp, AServerThatGoesSilentOverTcpCountsAsLostAndTheNextStatementConnectsAgain)
{
    // Given a port, so that the silence can be tested over TCP; the string below is written out to
    // name the host and port.
    odbctest::PrivateMariaServer server(odbctest::freePort());
    odbctest::OdbcDatabase database(server);
    database.generateItems(100, kSeed);
    ado::TADOConnection connection;
    connection.SetConnectionString("Provider=ODBC;Driver={MariaDB Unicode};Server=127.0.0.1;Port="
                                   + std::to_string(*server.port()) + ";Database=" + database.name()
                                   + ";UID=itemload;PWD=" + server.password() + ";Network Timeout=1;Connect Timeout=1");
    ado::TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().Add("select count(*) from bas_item_master");
    query.Open();
    EXPECT_EQ(query.Fields(0).AsString(), "100");
    query.Close();
    // The kernel still takes the bytes and acknowledges them; only the server says nothing.
    server.pause();
    // Over TCP the label consists of host, port and database.
    EXPECT_EQ(errorOf([&] { query.Open(); }),
              "The connection to the database '127.0.0.1:" + std::to_string(*server.port()) + "/" + database.name()
                  + "' was lost.");
    server.resume();
    query.Open();
    EXPECT_EQ(query.Fields(0).AsString(), "100");
}

// PostgreSQL's driver on a server of the test's own.
class PostgresFault : public ::testing::Test {
protected:
    PostgresFault()
    {
        database.generateItems(kItems, kSeed);
        connect();
    }
    void connect(const std::string& more = {})
    {
        connection.Close();
        odbctest::configureOdbc();
        connection.SetConnectionString("Provider=ODBC;Driver={PostgreSQL Unicode};Servername="
                                       + server.folder().string() + ";Port=5432;Database=" + database.name()
                                       + ";UID=itemload;PWD=" + server.password() + (more.empty() ? "" : ";" + more));
        query.SetConnection(&connection);
        command.SetConnection(&connection);
        command.SetCommandText(kNameFill);
    }
    std::size_t rowsRead(const std::string& sql = "select item_no, item_name from bas_item_master")
    {
        query.Close();
        query.SQL().Clear();
        query.SQL().Add(sql);
        query.Open();
        std::size_t rows = 0;
        for (; !query.Eof(); query.Next())
            ++rows;
        query.Close();
        return rows;
    }
    std::string label() const { return server.folder().string() + ":5432/" + database.name(); }
    std::string lost() const { return "The connection to the database '" + label() + "' was lost."; }
    // Ends at once a session that a lost connection left at work, and waits until it is gone.
    void endSession(int pid)
    {
        const std::string number = std::to_string(pid);
        database.direct().exec("select pg_terminate_backend(" + number + ")");
        for (int i = 0;
             i < 500 && database.direct().scalar("select count(*) from pg_stat_activity where pid = " + number) != "0";
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // Server first and destroyed last, because the database and the connection depend on it.
    pgtest::PrivateServer server;
    pgtest::ServerDatabase database{server};
    ado::TADOConnection connection;
    ado::TADOQuery query;
    ado::TADOCommand command;
};

TEST_F(PostgresFault, TheServerStoppedMidQueryOrMidChangeIsALostConnectionAndTheTableStaysWhole)
{
    const pgtest::Rows before = database.itemRows();
    pgtest::pauseQueriesAt(database.direct(), itemNo(kItems / 2));
    // Started before the query for the same reason as with MariaDB: rowsRead blocks at the pause.
    auto stopped = pgtest::stopWhenPaused(server, database.name());
    EXPECT_EQ(errorOf([&] { rowsRead(); }), lost());
    stopped.get();
    server.start();
    {
        // A new direct session, because the stop ended the one that `database` holds. It is closed
        // with the block, before the server is stopped a second time.
        pgtest::DirectConnection after(server, database.name());
        pgtest::endPauses(after);
        // The query pause put a view in the table's place; the table must have its name back
        // before it can carry the trigger for the update.
        after.exec("drop view bas_item_master; alter table items rename to bas_item_master");
        pgtest::pauseUpdatesAt(after, itemNo(kItems / 2));
    }
    // Also leaves a live session, so the update that follows begins on an open connection.
    EXPECT_EQ(rowsRead(), kItems) << "the next query connects again";

    stopped = pgtest::stopWhenPaused(server, database.name());
    EXPECT_EQ(errorOf([&] { command.Execute(); }), lost());
    stopped.get();
    server.start();
    pgtest::DirectConnection after(server, database.name());
    // The columns are listed in the order itemRows gives them and the rows are sorted, so the two
    // results can be compared directly.
    EXPECT_EQ(after.rows("select item_no,item_name,item_1,item_2,item_3,item_4,item_5,item_6,item_7,item_8 "
                         "from bas_item_master order by item_no"),
              before);
    pgtest::endPauses(after);
    // The pause is gone and the full count shows the command reconnected and reached every row.
    EXPECT_EQ(command.Execute(), std::int64_t(kItems));
}

TEST_F(PostgresFault, ALostConnectionIsOpenedAgainByTheNextStatement)
{
    EXPECT_EQ(rowsRead(), kItems);
    server.stop("fast");
    server.start();
    EXPECT_EQ(rowsRead(), kItems);
    server.stop("immediate");
    // With the server down there is no session left to lose, so the failure is one of connecting.
    EXPECT_EQ(errorOf([&] { command.Execute(); }),
              "The database '" + label() + "' cannot be reached: no server answers at that address.");
    server.start();
    EXPECT_EQ(command.Execute(), std::int64_t(kItems));
}

TEST_F(PostgresFault, ASessionAtWorkIsWaitedForButOneWhoseProcessStoppedIsLost)
{
    connect("Network Timeout=1;Connect Timeout=1");
    // Six seconds and more without a byte, but the server says it is at work, and its
    // log grows with every row it changes.
    pgtest::slowUpdates(database.direct(), 2);
    EXPECT_EQ(command.Execute(), std::int64_t(kItems));
    // "is not distinct from" counts a null copied from a null name as equal, where = would leave
    // it out.
    EXPECT_EQ(
        database.direct().scalar("select count(*) from bas_item_master where item_8 is not distinct from item_name"),
        std::to_string(kItems));
    // The slow trigger is removed so that the next update is held up by the planted pause alone.
    database.direct().exec("drop trigger slow on bas_item_master");
    const pgtest::Rows before = database.itemRows();

    // The session's server process stopped alone in the middle of a change: the server
    // still lists it as running, but its log stands still.
    query.SQL().Clear();
    query.SQL().Add("select pg_backend_pid()");
    query.Open();
    // The query shares its connection with the command, so this is the process that will run the
    // update. Closing the query leaves the session open.
    const pid_t backend = pid_t(query.Fields(0).Value().integerValue());
    query.Close();
    pgtest::pauseUpdatesAt(database.direct(), itemNo(kItems / 2));
    // Stops that one process and not the server, which goes on answering questions about it.
    auto stopping = pgtest::stopProcessWhenPaused(server, database.name(), backend);
    command.SetCommandText(kNameFill);
    EXPECT_EQ(errorOf([&] { command.Execute(); }), lost());
    // Waits for the helper and checks that the process was really stopped, or the loss above would
    // prove nothing.
    EXPECT_EQ(stopping.get(), 0);
    ::kill(backend, SIGCONT);
    // Done after the process runs again, since while stopped it would keep its locks on the table.
    pgtest::endPauses(database.direct());
    EXPECT_EQ(rowsRead(), kItems) << "the next statement connects again";
    EXPECT_EQ(database.itemRows(), before);
}

// Every session writes to the log, so its growth says nothing of a stopped one: while another
// session commits all the time, a stopped process is lost at its bound, mid-read and mid-change,
// and a read at work past one more bound, whether the role may have the server read its
// process table or not.
TEST_F(PostgresFault, AStoppedProcessIsLostWhileAnotherSessionWrites)
{
    database.direct().exec("create role plain login password '" + server.password() + "'");
    const pgtest::Rows before = database.itemRows();
    for (const std::string user : {"itemload", "plain"}) {
        SCOPED_TRACE(user);
        connection.Close();
        connection.SetConnectionString("Provider=ODBC;Driver={PostgreSQL Unicode};Servername="
                                       + server.folder().string() + ";Port=5432;Database=" + database.name()
                                       + ";UID=" + user + ";PWD=" + server.password()
                                       + ";Network Timeout=1;Connect Timeout=1");
        for (const bool change : {false, true}) {
            SCOPED_TRACE(change ? "change" : "read");
            query.SQL().Clear();
            query.SQL().Add("select pg_backend_pid()");
            query.Open();
            const pid_t backend = pid_t(query.Fields(0).Value().integerValue());
            query.Close();
            if (change)
                pgtest::pauseUpdatesAt(database.direct(), itemNo(kItems / 2));
            else
                pgtest::pauseQueriesAt(database.direct(), itemNo(kItems / 2));
            database.direct().exec("grant all on all tables in schema public to plain");
            auto stopping = pgtest::stopProcessWhenPaused(server, database.name(), backend);
            // Ended before the process goes on, which may hold what the writer waits for.
            auto other = std::make_unique<pgtest::OtherSessionWrites>(server, database.name());
            EXPECT_EQ(errorOf([&] { change ? void(command.Execute()) : void(rowsRead()); }), lost());
            EXPECT_TRUE(other->writing()) << "lost only once the other session stopped writing";
            EXPECT_EQ(stopping.get(), 0);
            ::kill(backend, SIGCONT);
            other.reset();
            endSession(backend);
            database.direct().exec(change ? "drop trigger pause on bas_item_master; drop function pause_row()"
                                          : "drop view bas_item_master; alter table items rename to bas_item_master");
        }
        // A read the server is at work on, with nothing to send, gets one more bound.
        EXPECT_EQ(rowsRead("select pg_sleep(1.5)"), 1u);
        {
            const pgtest::OtherSessionWrites other(server, database.name());
            EXPECT_EQ(errorOf([&] { rowsRead("select pg_sleep(4)"); }), lost());
            EXPECT_TRUE(other.writing());
        }
        endSession(std::stoi(database.direct().scalar(
            "select coalesce(max(pid), 0) from pg_stat_activity where position('pg_sleep(4)' in query) > 0"
            " and pid <> pg_backend_pid()")));
    }
    EXPECT_EQ(database.itemRows(), before);
}

// A role that may have one connection: the provider cannot ask the server about its
// session, and takes the connection at its silence alone.
TEST_F(PostgresFault, ASessionThatCannotBeAskedAboutIsLostUnlessItStillSends)
{
    // The statement's own connection uses up the limit of one, so a second login to ask about it
    // is refused. The password is the server's, and the string below differs in its user.
    database.direct().exec("create role lone login connection limit 1 password '" + server.password() + "'");
    connection.Close();
    connection.SetConnectionString("Provider=ODBC;Driver={PostgreSQL Unicode};Servername=" + server.folder().string()
                                   + ";Port=5432;Database=" + database.name() + ";UID=lone;PWD=" + server.password()
                                   + ";Network Timeout=1;Connect Timeout=1");
    // A notice every 0.3 s for 1.8 s: each one starts the bound again.
    command.SetCommandText("do $$ begin for i in 1..6 loop raise notice 'still here'; perform pg_sleep(0.3); end loop;"
                           " end $$");
    EXPECT_NO_THROW(command.Execute());
    // Nothing for three seconds: lost after one, and the question refused.
    EXPECT_EQ(errorOf([&] { rowsRead("select pg_sleep(3)"); }), lost());
}

TEST_F(PostgresFault, RowsFetchedFromTheServerAsTheyAreReadAreLostWhenItFreezesMidLoad)
{
    // The driver's cursor on the server (UseDeclareFetch): each fetch asks the server for more.
    connect("UseDeclareFetch=1;Fetch=100;Network Timeout=1");
    // Ten columns of 255 characters make blocks of some 900 rows: the first of them read, the rest to come.
    const std::string items = "select * from bas_item_master order by item_no";
    // A full read with nothing disturbed shows that fetching in steps loses no row, before the
    // freeze is tried.
    EXPECT_EQ(rowsRead(items), kItems);
    ds::TDataSetProvider provider;
    query.Close();
    query.SQL().Clear();
    query.SQL().Add(items);
    query.Open();
    // The query is already open, and the bulk load takes its rows through the provider.
    provider.SetDataSet(&query);
    ds::TClientDataSet cache;
    cache.SetData(provider.Data());
    EXPECT_EQ(cache.RecordCount(), kItems) << "the bulk load reads every block under one bound";
    query.Close();

    query.SQL().Clear();
    query.SQL().Add("select pg_backend_pid()");
    query.Open();
    // Taken on the connection that runs the query below, so this is the process to freeze.
    const pid_t backend = pid_t(query.Fields(0).Value().integerValue());
    query.Close();
    query.SQL().Clear();
    query.SQL().Add(items);
    query.Open();
    std::size_t rows = 0;
    // 500 rows lie within the first block of some 900, so rows are still in hand at the freeze and
    // more must be asked for later.
    for (; rows < 500; ++rows)
        query.Next();
    // An assertion that ends the test, because with the process still running the loop below would
    // read to the end and report no error.
    ASSERT_EQ(::kill(backend, SIGSTOP), 0);
    // The rows already fetched are still read without trouble; the error comes when Next needs a
    // block from the frozen process.
    EXPECT_EQ(errorOf([&] {
                  for (; !query.Eof(); query.Next())
                      ++rows;
              }),
              lost());
    ::kill(backend, SIGCONT);
    // Counted up to the failure, so fewer than all rows shows that it came in the middle of the
    // load.
    EXPECT_LT(rows, kItems);
    query.Close();
    EXPECT_EQ(rowsRead(items), kItems) << "the next query connects again";
}

} // namespace
