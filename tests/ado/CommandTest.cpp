/*
 * Tests what executing a command does to a SQLite file: how many rows it reports, what a failure
 * leaves behind, and which texts and states it refuses. Tests that need data create a small item
 * table, run SQL through the fixture's command, then mostly compare the file's contents as read
 * through a separate DirectConnection, so that the command's own answer is not the only evidence.
 */
#include "TestDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/OleException.h"
#include "dataset/DatabaseError.h"

namespace {

using adotest::expectError;

// Copies the name into four columns at once, including item_7 with its length check, so one long
// name is enough to make the statement fail.
const char* const kNameFill =
    "update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,item_8=item_name";

class CommandTest : public adotest::DatabaseTest {
protected:
    CommandTest() { command.SetConnection(&connection); }

    // item_7 holds at most 5 characters, so a longer name cannot be filled in.
    void createItems(std::string_view rows)
    {
        // `rows` is SQL appended to the table's definition, so it holds complete statements, or
        // nothing for an empty table.
        createDatabase("create table bas_item_master(item_no varchar(10), item_name nvarchar(20),"
                       " item_5 text, item_6 text, item_7 text check(length(item_7) <= 5), item_8 text);"
                       + std::string(rows));
    }
    // Every row as "no:item_5,item_6,item_7,item_8", ordered by number.
    std::string items()
    {
        // In SQL, joining text with null gives null, and group_concat leaves nulls out. Without
        // ifnull, a row with one null column would vanish from the result instead of showing "-".
        return adotest::DirectConnection(file()).scalar(
            "select group_concat(ifnull(item_no,'-') || ':' || ifnull(item_5,'-') || ',' || ifnull(item_6,'-')"
            " || ',' || ifnull(item_7,'-') || ',' || ifnull(item_8,'-'), ';')"
            " from (select * from bas_item_master order by item_no)");
    }

    ado::TADOCommand command;
};

TEST_F(CommandTest, UpdateChangesEveryRowAndCountsThem)
{
    // Row 2 has no name but an old item_5, so the update has to overwrite 'old' with null, which
    // items() shows as "-".
    createItems("insert into bas_item_master(item_no, item_name, item_5) values"
                "('1', 'abc', 'old'), ('2', null, 'old'), ('3', 'de', null);");
    command.SetCommandText(kNameFill);
    EXPECT_EQ(command.Execute(), 3);
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(items(), "1:abc,abc,abc,abc;2:-,-,-,-;3:de,de,de,de");
    // The second run writes the values already there and still counts 3, because SQLite counts the
    // rows an update matches, not those whose values differ.
    EXPECT_EQ(command.Execute(), 3);
    EXPECT_EQ(items(), "1:abc,abc,abc,abc;2:-,-,-,-;3:de,de,de,de");
}

TEST_F(CommandTest, StatementThatChangesNothingCountsNothing)
{
    createItems("");
    command.SetCommandText(kNameFill);
    EXPECT_EQ(command.Execute(), 0);
    command.SetCommandText("insert into bas_item_master(item_no) values('1'), ('2')");
    EXPECT_EQ(command.Execute(), 2);
    // Not the count of the insert before.
    command.SetCommandText("create table other(a text)");
    EXPECT_EQ(command.Execute(), 0);
}

TEST_F(CommandTest, FailingStatementChangesNoRow)
{
    // Row 2's name has 12 characters and breaks the limit of 5 on item_7. It stands between two
    // valid rows, so a partial update would show up when the table is compared with `before`.
    createItems("insert into bas_item_master(item_no, item_name) values"
                "('1', 'abc'), ('2', 'far too long'), ('3', 'de');");
    const std::string before = items();
    command.SetCommandText(kNameFill);
    try {
        command.Execute();
        // Reached only when nothing was thrown; it records the failure and lets the comparison
        // below still run.
        ADD_FAILURE() << "the check constraint was not applied";
    } catch (const ado::EOleException& error) {
        // The low byte of an extended SQLite result code is the primary one: a failed check is
        // 275, and 275 & 0xFF is 19, SQLITE_CONSTRAINT.
        EXPECT_EQ(error.code() & 0xFF, SQLITE_CONSTRAINT);
        EXPECT_EQ(error.sql(), kNameFill);
        EXPECT_NE(std::string(error.what()).find(file().string()), std::string::npos) << error.what();
    }
    EXPECT_EQ(items(), before);
}

TEST_F(CommandTest, RunsNothingOfATextWithMoreThanOneStatement)
{
    createItems("insert into bas_item_master(item_no) values('1');");
    command.SetCommandText("delete from bas_item_master; drop table bas_item_master");
    expectError<ado::EOleException>([&] { command.Execute(); }, "The SQL text holds more than one statement.");
    // A count of 1 rules out both statements: the delete alone would leave 0, and after the drop
    // the table could not be queried.
    EXPECT_EQ(adotest::DirectConnection(file()).scalar("select count(*) from bas_item_master"), "1");
}

TEST_F(CommandTest, CommandWithoutConnectionIsRefused)
{
    // A command of its own, because the fixture's constructor has already given `command` a
    // connection.
    ado::TADOCommand alone;
    alone.SetCommandText(kNameFill);
    expectError<ds::EDatabaseError>([&] { alone.Execute(); }, "No connection is set");
}

} // namespace

namespace {

// Statements SQLite runs only outside a transaction still run, and what a
// transaction the caller begins with commands stays the caller's.
TEST_F(CommandTest, StatementsThatNeedNoTransactionOfTheToolRunAsWritten)
{
    createItems("insert into bas_item_master(item_no, item_name) values ('1', 'abc');");
    // The order matters. SQLite refuses vacuum inside a transaction and a begin within another, so
    // these fail if a command is wrapped in a transaction or leaves one open. The insert needs the
    // table copied before it.
    for (const char* sql : {"pragma journal_mode=wal", "vacuum", "create table copy as select * from bas_item_master",
                            "begin", "insert into copy(item_no) values ('2')", "commit"}) {
        command.SetCommandText(sql);
        EXPECT_NO_THROW(command.Execute()) << sql;
    }
    adotest::DirectConnection db(file());
    // Read through another connection, so "wal" must be stored in the file, and the "2" in the
    // next check must have been committed.
    EXPECT_EQ(db.scalar("pragma journal_mode"), "wal");
    EXPECT_EQ(db.scalar("select group_concat(item_no) from copy"), "1,2");
}

} // namespace
