/*
 * Runs statements through a TADOCommand on a real MariaDB server and checks the count returned,
 * the message thrown and the rows left behind. Two sessions are at work: execute() and open() go
 * through the provider under test, while `database` writes, locks and reads the table over ODBC,
 * so the outcome is judged independently of the provider. Tests that expect a failure take the
 * rows beforehand, compare them afterwards and usually run one more statement to show that the
 * connection survived. Session settings made through execute() hold for the statements that follow
 * on the same connection.
 */
#include "MariaFixture.h"

namespace {

using mariatest::errorOf;
using pgtest::item;
using pgtest::Rows;

// Without a where clause it touches every row, and it writes item_7, the column that kNarrowItem7
// makes too small.
constexpr const char* kNameFill = "update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,"
                                  "item_8=item_name";
// Differs from kKeyedItems only in item_7, which holds 10 characters. "Bolt" (4) and the null name
// fit, "a name too long" (15) does not, so kNameFill fails at row 3, after two rows that it could
// change.
constexpr const char* kNarrowItem7
    = "item_no varchar(20) primary key, item_name varchar(100), item_1 varchar(255), item_2 varchar(255),"
      " item_3 varchar(255), item_4 varchar(255), item_5 varchar(255), item_6 varchar(255), item_7 varchar(10),"
      " item_8 varchar(255)";

// The primary key on item_no gives the duplicate-key case its error.
constexpr const char* kKeyedItems
    = "item_no varchar(20) primary key, item_name varchar(100), item_1 varchar(255), item_2 varchar(255),"
      " item_3 varchar(255), item_4 varchar(255), item_5 varchar(255), item_6 varchar(255), item_7 varchar(255),"
      " item_8 varchar(255)";

class MariaDBCommand : public mariatest::MariaFixture {
protected:
    // The values stand in column order, so any other column list must keep these ten columns in
    // this order. The second row has a null name and the third a long one, for the tests that copy
    // names.
    void writeThreeItems(std::string_view columns = kKeyedItems)
    {
        database.writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                             item({"A2", std::nullopt, "a", "b", "c", "d", "e", "f", "g", "h"}),
                             item({"A3", "a name too long", "x", "y", "z", "w", "v", "u", "t", "s"})},
                            columns);
    }
};

TEST_F(MariaDBCommand, ReturnsTheNumberOfRowsItChanged)
{
    writeThreeItems();
    EXPECT_EQ(execute(kNameFill), 3);
    EXPECT_EQ(database.itemRows()[0],
              (std::vector<std::string>{"A1", "Bolt", "1", "2", "3", "4", "Bolt", "Bolt", "Bolt", "Bolt"}));
    // Column 6 is item_5, since item_no is 0, item_name 1 and item_1 2. The null name has replaced
    // "e".
    EXPECT_EQ(database.itemRows()[1][6], "<null>");
    // The second fill writes values that are already there; a count of rows really altered would
    // be 0.
    EXPECT_EQ(execute(kNameFill), 3) << "rows it matched, as the other providers count them";
    EXPECT_EQ(execute("delete from bas_item_master where item_no = 'none'"), 0);
    EXPECT_EQ(execute("create index items_by_name on bas_item_master (item_name)"), 0);
    // A select has rows but changes none, so it counts 0, and its result must not keep the next
    // delete from running.
    EXPECT_EQ(execute("select item_no from bas_item_master"), 0);
    EXPECT_EQ(execute("delete from bas_item_master where item_no = 'A3'"), 1);
}

// Strict or not, the server's cutting a name is a failure, and nothing of the change stays.
TEST_F(MariaDBCommand, ANameThatDoesNotFitChangesNoRowWhateverTheSessionsSqlMode)
{
    writeThreeItems(kNarrowItem7);
    const Rows before = database.itemRows();
    const std::string refused = "The database '" + label() + "' refused the change: ";
    // In strict mode the server itself raises the error.
    EXPECT_EQ(errorOf([&] { execute(kNameFill); }), refused + "Data too long for column 'item_7' at row 3.");
    EXPECT_EQ(database.itemRows(), before);
    // Neither mode is strict, so the server by itself would cut the name and only warn. The
    // provider still has to fail the statement and leave the first two rows unchanged.
    for (const char* mode : {"''", "'ALLOW_INVALID_DATES'"}) {
        execute(std::string("set session sql_mode = ") + mode);
        EXPECT_EQ(errorOf([&] { execute(kNameFill); }), refused + "Data truncated for column 'item_7' at row 3.")
            << mode;
        EXPECT_EQ(database.itemRows(), before) << mode;
    }
    EXPECT_EQ(execute("update bas_item_master set item_1 = item_no"), 3) << "the connection is still usable";
    EXPECT_EQ(database.itemRows()[2][2], "A3");
}

TEST_F(MariaDBCommand, ATableOrRowLockedByAnotherSessionFailsAfterTheWaitAndWorksOnceReleased)
{
    writeThreeItems();
    const std::string locked = "The database '" + label() + "' is locked by another program.";
    // The last entry of each list releases the lock and those before it take it. The first list
    // locks one row, the second the whole table, and the server bounds these two waits by
    // different settings.
    const std::vector<std::vector<std::string>> locks
        = {{"start transaction", "select * from bas_item_master where item_no = 'A2' for update", "commit"},
           {"lock tables bas_item_master write", "unlock tables"}};
    for (const auto& lock : locks) {
        // Stops one short of the end: entries 0 and 1 of the first list, entry 0 of the second.
        for (std::size_t i = 0; i + 1 < lock.size(); ++i)
            database.exec(lock[i]);
        EXPECT_EQ(errorOf([&] { execute(kNameFill); }), locked) << lock[lock.size() - 2];
        database.exec(lock.back());
        EXPECT_NO_THROW(execute(kNameFill)) << lock[lock.size() - 2];
    }
    // Reading is tried against the table lock only, because a plain InnoDB select does not wait
    // for a row lock.
    database.exec("lock tables bas_item_master write");
    EXPECT_EQ(errorOf([&] { open("select item_no from bas_item_master"); }), locked);
    database.exec("unlock tables");
    open("select item_no from bas_item_master");
    EXPECT_TRUE(query.Active());
}

TEST_F(MariaDBCommand, StatementsItCannotRunAreRefusedAndChangeNothing)
{
    writeThreeItems();
    const Rows before = database.itemRows();
    struct Case {
        std::string sql, message;
    };
    // The first half is valid alone, so an 'x' in item_1 afterwards would show that it had run.
    const std::string two = "update bas_item_master set item_1 = 'x'; update bas_item_master set item_2 = 'y'";
    const Case cases[] = {
        {two,
         "The database '" + label()
             + "' cannot run the statement: You have an error in your SQL syntax; check the manual "
               "that corresponds to your MariaDB server version for the right syntax to use near "
               "'update bas_item_master set item_2 = 'y'' at line 1."},
        {"update bas_item_master set item_1 = 'x', item_9 = 'y'",
         "Column 'item_9' not found in database '" + label() + "'."},
        {"update bas_item set item_1 = 'x'", "Table 'bas_item' not found in database '" + label() + "'."},
        {"insert into bas_item_master (item_no) values ('A1')",
         "The database '" + label() + "' refused the change: Duplicate entry 'A1' for key 'PRIMARY'."},
        {"", "The SQL statement is empty."},
    };
    for (const Case& c : cases) {
        // Caught here rather than with errorOf, because the exception must also carry the
        // statement exactly as given, even the empty one.
        try {
            execute(c.sql);
            ADD_FAILURE() << "ran: " << c.sql;
        } catch (const ado::EOleException& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.sql(), c.sql);
        }
    }
    EXPECT_EQ(database.itemRows(), before);
    EXPECT_EQ(execute("update bas_item_master set item_1 = item_no"), 3) << "the connection is still usable";
}

TEST_F(MariaDBCommand, AReadOnlyDatabaseLoadsButRefusesChanges)
{
    writeThreeItems();
    // Goes through execute() because it binds only the session that runs it; the ODBC session can
    // still write.
    execute("set session transaction read only");
    open("select item_no from bas_item_master");
    EXPECT_TRUE(query.Active());
    query.Close();
    EXPECT_EQ(errorOf([&] { execute(kNameFill); }),
              "The database '" + label() + "' is read-only; it cannot be changed.");
}

} // namespace
