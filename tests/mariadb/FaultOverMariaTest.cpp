/*
 * Stops or freezes a private MariaDB server at chosen moments and checks that the provider reports
 * it, leaves the table whole and connects again for a later statement. In the tests that strike
 * mid-statement, a pause is set at the middle item, whenPaused arms the action, and the statement
 * then runs into it. Afterwards the action is waited for, the server is brought back, and only
 * then are the pauses removed over ODBC and the statement repeated. Two messages are told apart:
 * "lost" when a connection in use breaks, "unreachable" when a new one cannot be made.
 */
#include "MariaFixture.h"
#include "MariaPause.h"

#include "gendb/ItemGenerator.h"

namespace {

using mariatest::errorOf;

// Pauses are set at item kItems / 2, number 1500, so a statement has rows on both sides of the
// point where it is struck.
constexpr std::size_t kItems = 3000;
constexpr std::uint64_t kSeed = 7;
constexpr const char* kNameFill = "update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,"
                                  "item_8=item_name";

// Generates the item again instead of reading the table, so it matches only while the table is
// filled with the same kSeed.
std::string itemNo(std::size_t index)
{
    return *gendb::generateItem(index, kSeed).values[0];
}

// A MariaDB server of the test's own, since the test stops or freezes it, with a database of generated items.
class MariaDBFault : public ::testing::Test {
protected:
    MariaDBFault()
    {
        database.generateItems(kItems, kSeed);
        connect();
    }
    // Closes first so that the new settings apply from the next open. It does not connect; that is
    // left to the first statement or to connection.Open(), which lets a test freeze the server
    // beforehand.
    void connect(const std::string& more = {})
    {
        query.Close();
        connection.Close();
        connection.SetConnectionString(mariatest::connectionString(server, database.name(), more));
        query.SetConnection(&connection);
        command.SetConnection(&connection);
        query.SQL().Clear();
        query.SQL().Add("select item_no, item_name from bas_item_master");
        command.SetCommandText(kNameFill);
    }
    // Every row of the query, row by row; the rows come as the server sends them.
    std::size_t rowsRead()
    {
        // A read that failed may have left the query open. The failure can come from Open() or
        // from any Next(), so callers wrap the whole call in errorOf.
        query.Close();
        query.Open();
        std::size_t rows = 0;
        for (; !query.Eof(); query.Next())
            ++rows;
        query.Close();
        return rows;
    }
    std::string label() const { return server.label(database.name()); }
    std::string lost() const { return "The connection to the database '" + label() + "' was lost."; }
    std::string unreachable() const
    {
        return "The database '" + label() + "' cannot be reached: no server answers at that address.";
    }

    // The order of these members matters: the database is made on the server, and destruction runs
    // backwards, so the query, command and connection go before the server they use.
    odbctest::PrivateMariaServer server;
    odbctest::OdbcDatabase database{server};
    ado::TADOConnection connection;
    ado::TADOQuery query;
    ado::TADOCommand command;
};

TEST_F(MariaDBFault, TheServerStoppedMidQueryEndsItAndTheNextQueryConnectsAgain)
{
    odbctest::pauseQueriesAt(database, itemNo(kItems / 2));
    // Armed before the read starts, since the read holds this thread until the server is gone.
    auto stopped = odbctest::whenPaused(server, database.name(), [&] { server.stop("immediate"); });
    EXPECT_EQ(errorOf([&] { rowsRead(); }), lost());
    // The stop must be complete before the server is started again.
    stopped.get();
    query.Close();

    server.start();
    // The ODBC session ended with the server too, and endPauses needs it.
    database.reconnect();
    odbctest::endPauses(database);
    EXPECT_EQ(rowsRead(), kItems);
}

TEST_F(MariaDBFault, TheServerStoppedMidChangeLeavesTheTableWhole)
{
    const pgtest::Rows before = database.itemRows();
    odbctest::pauseUpdatesAt(database, itemNo(kItems / 2));
    auto stopped = odbctest::whenPaused(server, database.name(), [&] { server.stop("immediate"); });
    EXPECT_EQ(errorOf([&] { command.Execute(); }), lost());
    stopped.get();

    server.start();
    database.reconnect();
    // The update was one statement, so what it had done to the rows before the pause must be
    // rolled back.
    EXPECT_EQ(database.itemRows(), before);
    odbctest::endPauses(database);
    EXPECT_EQ(command.Execute(), std::int64_t(kItems));
}

TEST_F(MariaDBFault, ALostConnectionIsOpenedAgainByTheNextStatement)
{
    // Leaves an open but idle connection for the restart to break. That break must not reach the
    // caller, because the next statement had not yet begun.
    EXPECT_EQ(rowsRead(), kItems);
    server.stop("fast");
    server.start();
    // The server ended the idle session; the next statement notices and connects again.
    EXPECT_EQ(rowsRead(), kItems);

    server.stop("immediate");
    // The server is still down when the command tries to connect again, hence "unreachable" and
    // not "lost".
    EXPECT_EQ(errorOf([&] { command.Execute(); }), unreachable());
    server.start();
    EXPECT_EQ(command.Execute(), std::int64_t(kItems));
}

TEST_F(MariaDBFault, AServerThatGoesSilentCountsAsLostAfterTheNetworkTimeout)
{
    connect("Network Timeout=1;Connect Timeout=1");
    EXPECT_EQ(rowsRead(), kItems);
    // Frozen between statements: the next one is sent and nothing ever answers.
    server.pause();
    EXPECT_EQ(errorOf([&] { query.Open(); }), lost());
    // The failed query has already given up the connection, so the command has to make a new one,
    // and the frozen server never completes the login.
    EXPECT_EQ(errorOf([&] { command.Execute(); }), unreachable())
        << "connecting again waits no longer than the Connect Timeout";
    server.resume();
    EXPECT_EQ(rowsRead(), kItems) << "the next statement connects again";
}

TEST_F(MariaDBFault, AServerFrozenMidQueryCountsAsLostAndTheTableStaysWholeMidChange)
{
    connect("Network Timeout=1;Connect Timeout=2");
    const pgtest::Rows before = database.itemRows();
    // Frozen after it has sent the first half of the rows.
    odbctest::pauseQueriesAt(database, itemNo(kItems / 2));
    auto frozen = odbctest::whenPaused(server, database.name(), [&] { server.pause(); });
    EXPECT_EQ(errorOf([&] { rowsRead(); }), lost());
    frozen.get();
    query.Close();
    server.resume();
    // Once resumed, the server still has the session that was caught in its pause, and that
    // session can keep locks on the table. It has to end before the table is changed.
    odbctest::endSleepingSessions(server, database.name());
    odbctest::endPauses(database);
    EXPECT_EQ(rowsRead(), kItems);

    // The query pause had put a view in the table's place and renamed the table to items. The
    // update pause is a trigger, which MariaDB allows on a table but not on a view, so the table
    // gets its name back first.
    database.exec("drop view bas_item_master");
    database.exec("rename table items to bas_item_master");
    odbctest::pauseUpdatesAt(database, itemNo(kItems / 2));
    frozen = odbctest::whenPaused(server, database.name(), [&] { server.pause(); });
    EXPECT_EQ(errorOf([&] { command.Execute(); }), lost());
    frozen.get();
    server.resume();
    odbctest::endSleepingSessions(server, database.name());
    // The abandoned update must have left nothing, even though the server itself never went down.
    EXPECT_EQ(database.itemRows(), before);
    odbctest::endPauses(database);
    EXPECT_EQ(command.Execute(), std::int64_t(kItems)) << "the next change connects again";
}

// At work on the statement longer than the Network Timeout, sending nothing meanwhile:
// asked, the server says so, and is waited for until it is done.
TEST_F(MariaDBFault, AServerAtWorkLongerThanTheNetworkTimeoutIsWaitedFor)
{
    connect("Network Timeout=1;Connect Timeout=1");
    // A pause of 3 against a Network Timeout of 1 second, so the timeout passes more than once
    // while the update is still at work.
    odbctest::pauseUpdatesAt(database, itemNo(kItems / 2), 3);
    EXPECT_EQ(command.Execute(), std::int64_t(kItems));
    // The null-safe <=> also counts rows where both sides are null; with = those would drop out
    // and the count could fall short of kItems.
    EXPECT_EQ(database.scalar("select count(*) from bas_item_master where item_8 <=> item_name"),
              std::to_string(kItems));

    // Takes the update's pause off before the query's pause is set up on the same table.
    database.exec("drop trigger pause");
    odbctest::pauseQueriesAt(database, itemNo(kItems / 2), 3);
    EXPECT_EQ(rowsRead(), kItems);
}

TEST_F(MariaDBFault, ConnectingToAFrozenServerEndsAfterTheConnectTimeout)
{
    connect("Connect Timeout=1");
    // Nothing has connected yet, so the freeze meets the login itself and only the Connect Timeout
    // can end the wait.
    server.pause();
    EXPECT_EQ(errorOf([&] { connection.Open(); }), unreachable());
    EXPECT_FALSE(connection.Connected());
    server.resume();
    connection.Open();
    EXPECT_TRUE(connection.Connected());
}

TEST_F(MariaDBFault, AQueryClosedWhileItsServerIsFrozenLetsGoAtOnce)
{
    connect("Network Timeout=30;Connect Timeout=1");
    query.Open();
    // Shows that a result is open with rows still to come, the state in which Close() might
    // otherwise read on.
    EXPECT_FALSE(query.Eof());
    server.pause();
    query.Close(); // shuts its connection down rather than reading on or saying goodbye
    server.resume();
    EXPECT_EQ(rowsRead(), kItems) << "the next statement connects again";
}

TEST(MariaDBFaultOverTcp, AServerThatGoesSilentOverTcpCountsAsLostAndTheNextStatementConnectsAgain)
{
    odbctest::PrivateMariaServer server(odbctest::freePort());
    odbctest::OdbcDatabase database(server);
    database.generateItems(100, kSeed);
    ado::TADOConnection connection;
    connection.SetConnectionString("Provider=MariaDB;Data Source=127.0.0.1;Port=" + std::to_string(*server.port())
                                   + ";Initial Catalog=" + database.name() + ";User ID=itemload;Password="
                                   + server.password() + ";Network Timeout=1;Connect Timeout=1");
    ado::TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().Add("select count(*) from bas_item_master");
    query.Open();
    EXPECT_EQ(query.Fields(0).AsString(), "100");
    query.Close();
    // The kernel still takes the bytes and acknowledges them; only the server says nothing.
    server.pause();
    EXPECT_EQ(errorOf([&] { query.Open(); }),
              "The connection to the database '127.0.0.1:" + std::to_string(*server.port()) + "/" + database.name()
                  + "' was lost.");
    server.resume();
    // The failed Open() left the query closed, so it can be opened again without a Close().
    query.Open();
    EXPECT_EQ(query.Fields(0).AsString(), "100");
}

} // namespace
