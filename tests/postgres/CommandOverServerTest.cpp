/*
 * Runs commands and queries through the fixture's connection against a real PostgreSQL server and
 * checks the counts, error texts and table contents that result. Each test fills bas_item_master
 * through writeThreeItems, acts through execute or open, then reads the table back by way of the
 * database object instead of the connection under test. Tests that expect a failure take the rows
 * beforehand and compare them afterwards, so a partly applied statement would show.
 */
#include "ProviderFixture.h"

namespace {

using pgtest::errorOf;
using pgtest::item;
using pgtest::Rows;

// Copies one column into four others, so a null name empties them and a long name is measured
// against the declared width of each.
constexpr const char* kNameFill = "update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,"
                                  "item_8=item_name";

class CommandOverServer : public pgtest::ProviderFixture {
protected:
    // The three names differ on purpose: one of 4 characters, one null and one of 15. A caller can
    // pass narrower columns to make just the last one fail in kNameFill.
    void writeThreeItems(std::string_view columns = pgtest::kItemTableColumns)
    {
        database.writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                             item({"A2", std::nullopt, "a", "b", "c", "d", "e", "f", "g", "h"}),
                             item({"A3", "a name too long", "x", "y", "z", "w", "v", "u", "t", "s"})},
                            columns);
    }
};

TEST_F(CommandOverServer, ReturnsTheNumberOfRowsItChanged)
{
    writeThreeItems();
    // A2 counts too, although its name is null: the count is of rows updated, not of rows given a
    // value.
    EXPECT_EQ(execute(kNameFill), 3);
    EXPECT_EQ(database.itemRows()[0], (std::vector<std::string>{"A1", "Bolt", "1", "2", "3", "4", "Bolt", "Bolt",
                                                                 "Bolt", "Bolt"}));
    // Index 6 is item_5, after item_no, item_name and item_1 to item_4. The null name has replaced
    // the "e" stored there.
    EXPECT_EQ(database.itemRows()[1][6], "<null>");
    EXPECT_EQ(execute("delete from bas_item_master where item_no = 'none'"), 0);
    // A statement that changes no rows reports 0, even the select below, which finds three.
    EXPECT_EQ(execute("create index items_by_name on bas_item_master (item_name)"), 0);
    EXPECT_EQ(execute("select item_no from bas_item_master"), 0);
}

TEST_F(CommandOverServer, ANameThatDoesNotFitChangesNoRow)
{
    // Only item_7 is narrow. The stored "t" fits varchar(10), so the fill of the table succeeds
    // and the 15 characters of A3's name fail later, in the update.
    writeThreeItems(
        "item_no varchar(20), item_name varchar(100), item_1 varchar(255), item_2 varchar(255), item_3 varchar(255),"
        " item_4 varchar(255), item_5 varchar(255), item_6 varchar(255), item_7 varchar(10), item_8 varchar(255)");
    const Rows before = database.itemRows();
    EXPECT_EQ(errorOf([&] { execute(kNameFill); }),
              "The database '" + label() + "' refused the change: value too long for type character varying(10).");
    // The names of A1 and A2 would have fitted, so equality here means the whole statement was
    // undone, not just the row that failed.
    EXPECT_EQ(database.itemRows(), before);
}

TEST_F(CommandOverServer, ATableOrRowLockedByAnotherSessionFailsAfterTheWaitAndWorksOnceReleased)
{
    writeThreeItems();
    const std::string locked = "The database '" + label() + "' is locked by another program.";
    // The first lock blocks the whole table. The second holds only A2, which is enough to stop an
    // update that has to touch all three rows.
    const char* const locks[] = {"lock table bas_item_master in access exclusive mode",
                                 "select * from bas_item_master where item_no = 'A2' for update"};
    for (const char* lock : locks) {
        pgtest::DirectConnection other(database.server(), database.name());
        other.exec("begin");
        other.exec(lock);
        EXPECT_EQ(errorOf([&] { execute(kNameFill); }), locked) << lock;
        // Ending the transaction releases its locks, and the same statement must then succeed on
        // the same connection.
        other.exec("commit");
        EXPECT_EQ(execute(kNameFill), 3) << lock;
    }
    pgtest::DirectConnection other(database.server(), database.name());
    other.exec("begin; lock table bas_item_master in access exclusive mode");
    // Reading is tried against the table lock only, because in PostgreSQL a row locked for update
    // does not block a plain select.
    EXPECT_EQ(errorOf([&] { open("select item_no from bas_item_master"); }), locked);
    other.exec("commit");
    open("select item_no from bas_item_master");
    EXPECT_TRUE(query.Active());
}

TEST_F(CommandOverServer, StatementsItCannotRunAreRefusedAndChangeNothing)
{
    writeThreeItems();
    const Rows before = database.itemRows();
    struct Case {
        std::string sql, message;
    };
    // Both updates in the first case are valid alone, so what is refused is having two of them in
    // one statement. In the second, item_1 exists and item_9 does not, and item_1 must stay
    // unchanged as well.
    const Case cases[] = {
        {"update bas_item_master set item_1 = 'x'; update bas_item_master set item_2 = 'y'",
         "The database '" + label()
             + "' cannot run the statement: cannot insert multiple commands into a prepared statement."},
        {"update bas_item_master set item_1 = 'x', item_9 = 'y'",
         "Column 'item_9' not found in database '" + label() + "'."},
        {"update bas_item set item_1 = 'x'", "Table 'bas_item' not found in database '" + label() + "'."},
        {"copy bas_item_master from stdin", "The statement copies data in or out, which a command cannot do."},
        {"copy bas_item_master to stdout", "The statement copies data in or out, which a command cannot do."},
        {"", "The SQL statement is empty."},
    };
    for (const Case& c : cases) {
        try {
            execute(c.sql);
            ADD_FAILURE() << "ran: " << c.sql;
        } catch (const ado::EOleException& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.sql(), c.sql);
        }
    }
    EXPECT_EQ(database.itemRows(), before);
    // Setting a column to itself still updates each row, so the expected count is 3 while the
    // contents stay the same.
    EXPECT_EQ(execute("update bas_item_master set item_1 = item_1"), 3) << "the connection is still usable";
}

TEST_F(CommandOverServer, AReadOnlyDatabaseLoadsButRefusesChanges)
{
    writeThreeItems();
    // A database default applies only to sessions that start after it is set, so this has to come
    // before the open below.
    database.direct().exec("alter database " + database.name() + " set default_transaction_read_only = on");
    open("select item_no from bas_item_master");
    EXPECT_TRUE(query.Active());
    query.Close();
    EXPECT_EQ(errorOf([&] { execute(kNameFill); }),
              "The database '" + label() + "' is read-only; it cannot be changed.");
}

} // namespace
