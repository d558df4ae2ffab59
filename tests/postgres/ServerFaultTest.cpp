/*
 * Stops a private server at chosen moments and checks what the provider reports and how it
 * recovers. The two mid-statement tests follow one order: set a pause at the middle item, arrange
 * the stop for when it is reached, run the statement, collect the stop, start the server again.
 * The same `connection` object is used before and after, so a later success shows that it
 * connected again by itself.
 */
#include "ProviderFixture.h"
#include "ServerPause.h"

#include "ado/ADOCommand.h"
#include "ado/ADOConnection.h"
#include "ado/ADOQuery.h"
#include "ado/OleException.h"

#include "gendb/ItemGenerator.h"

#include <gtest/gtest.h>

namespace {

constexpr std::size_t kItems = 3000;
constexpr std::uint64_t kSeed = 7;

// A server of the test's own, since the test stops it, with a database of generated items.
class ServerFault : public ::testing::Test {
protected:
    ServerFault()
    {
        database.generateItems(kItems, kSeed);
        connection.SetConnectionString(database.connectionString());
        query.SetConnection(&connection);
        command.SetConnection(&connection);
        query.SQL().Add("select item_no, item_name from bas_item_master");
        command.SetCommandText("update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,"
                               "item_8=item_name");
    }

    // Generates the item again from the constructor's seed, so the number is that of a row in the
    // table.
    static std::string itemNo(std::size_t index) { return *gendb::generateItem(index, kSeed).values[0]; }
    std::string lost() const
    {
        return "The connection to the database '" + server.folder().string() + ":5432/" + database.name()
               + "' was lost.";
    }
    // A connection of the test's own, made anew, as the server may have been started again.
    pgtest::DirectConnection direct() const { return pgtest::DirectConnection(server, database.name()); }

    // Order matters: `database` needs the running server, and destruction goes in reverse, so the
    // clients and the database go before the server stops.
    pgtest::PrivateServer server;
    pgtest::ServerDatabase database{server};
    ado::TADOConnection connection;
    ado::TADOQuery query;
    ado::TADOCommand command;
};

TEST_F(ServerFault, TheServerStoppedMidQueryEndsItAndTheNextQueryConnectsAgain)
{
    pgtest::pauseQueriesAt(database.direct(), itemNo(kItems / 2));
    auto stopped = pgtest::stopWhenPaused(server, database.name());
    query.Open();
    std::size_t rows = 0;
    try {
        for (; !query.Eof(); query.Next())
            ++rows;
        ADD_FAILURE() << "every row was read";
    } catch (const ado::EOleException& error) {
        EXPECT_EQ(error.what(), lost());
    }
    // The stop has to be over before `start` below.
    stopped.get();
    // Some rows arrived, but not all 3000: the break came mid-result and was not taken for the
    // normal end.
    EXPECT_GT(rows, 0u);
    EXPECT_LT(rows, kItems);
    query.Close();

    server.start();
    pgtest::DirectConnection after = direct();
    pgtest::endPauses(after);
    query.Open();
    for (rows = 0; !query.Eof(); query.Next())
        ++rows;
    EXPECT_EQ(rows, kItems);
}

TEST_F(ServerFault, TheServerStoppedMidChangeLeavesTheTableWhole)
{
    // Read before the pause is set, to compare with the table after the restart.
    const pgtest::Rows before = database.itemRows();
    pgtest::pauseUpdatesAt(database.direct(), itemNo(kItems / 2));
    auto stopped = pgtest::stopWhenPaused(server, database.name());
    try {
        command.Execute();
        ADD_FAILURE() << "the change ran";
    } catch (const ado::EOleException& error) {
        EXPECT_EQ(error.what(), lost());
    }
    stopped.get();

    server.start();
    pgtest::DirectConnection after = direct();
    // The update is one statement, so a crash halfway must leave none of its changes behind, even
    // for the rows it had already passed.
    EXPECT_EQ(after.rows("select item_no,item_name,item_1,item_2,item_3,item_4,item_5,item_6,item_7,item_8 "
                         "from bas_item_master order by item_no"),
              before);
    pgtest::endPauses(after);
    // With the pause gone, the same command connects again and changes all 3000 rows.
    EXPECT_EQ(command.Execute(), std::int64_t(kItems));
}

TEST_F(ServerFault, ALostConnectionIsOpenedAgainByTheNextStatement)
{
    query.Open();
    query.Close();
    server.stop("fast");
    server.start();
    // The server ended the idle session; the next statement notices and connects again.
    query.Open();
    EXPECT_FALSE(query.Eof());
    query.Close();

    server.stop("immediate");
    // This time the server is still down, so connecting again fails too, and the message is about
    // reaching the server, not about a lost connection.
    EXPECT_EQ(pgtest::errorOf([&] { command.Execute(); }),
              "The database '" + server.folder().string() + ":5432/" + database.name()
                  + "' cannot be reached: no server answers at that address.");
    server.start();
    EXPECT_EQ(command.Execute(), std::int64_t(kItems));
}

} // namespace
