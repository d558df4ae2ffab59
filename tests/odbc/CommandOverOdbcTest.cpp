/*
 * Runs statements through the ADO layer over ODBC and checks the returned count, the rows left in
 * the table and the exact text of errors. A test fills the table through `database`, which holds a
 * session apart from the connection under test, runs its statement with execute or open, and reads
 * the table back through `database` again. That second session is also what lets one test hold a
 * lock against the other. Expected values branch on onMariaDB() where the servers differ, and the
 * other branch is PostgreSQL.
 */
#include "OdbcFixture.h"

namespace {

using odbctest::errorOf;
using pgtest::item;
using pgtest::Rows;

// Four columns take the name at once, so a null or an over-long name reaches all of them in a
// single statement.
constexpr const char* kNameFill = "update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,"
                                  "item_8=item_name";
// Only item_7 is narrow. "Bolt" fits its 10 characters, while the 15 of "a name too long" fit
// every other column written by the fill, so the fault can be traced to one column.
constexpr const char* kNarrowItem7
    = "item_no varchar(20), item_name varchar(100), item_1 varchar(255), item_2 varchar(255), item_3 varchar(255),"
      " item_4 varchar(255), item_5 varchar(255), item_6 varchar(255), item_7 varchar(10), item_8 varchar(255)";

class OdbcCommand : public odbctest::OdbcFixture {
protected:
    // The rows are chosen for the name fill: A1 has a short name, A2 a null one and A3 one of 15
    // characters, placed last so that a failure on it comes after two rows that succeed.
    void writeThreeItems(std::string_view columns = pgtest::kItemTableColumns)
    {
        database.writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                             item({"A2", std::nullopt, "a", "b", "c", "d", "e", "f", "g", "h"}),
                             item({"A3", "a name too long", "x", "y", "z", "w", "v", "u", "t", "s"})},
                            columns);
    }
    // The connection made anew with `setting` after the rest.
    void reconnectWith(const std::string& setting)
    {
        // The old session must end, since the new setting acts when a connection is made. Nothing
        // is opened here; the statement that follows runs under the new string.
        connection.Close();
        connection.SetConnectionString(database.connectionString(setting));
    }
};

TEST_P(OdbcCommand, ReturnsTheNumberOfRowsItChanged)
{
    writeThreeItems();
    EXPECT_EQ(execute(kNameFill), 3);
    EXPECT_EQ(database.itemRows()[0],
              (std::vector<std::string>{"A1", "Bolt", "1", "2", "3", "4", "Bolt", "Bolt", "Bolt", "Bolt"}));
    // Index 6 is item_5, after item_no, item_name and item_1 to item_4. The null name of A2 is
    // copied as null, not as empty text.
    EXPECT_EQ(database.itemRows()[1][6], "<null>");
    EXPECT_EQ(execute(kNameFill), onMariaDB() ? 0 : 3) << "MariaDB counts the rows whose values changed";
    EXPECT_EQ(execute("delete from bas_item_master where item_no = 'none'"), 0);
    EXPECT_EQ(execute("create index items_by_name on bas_item_master (item_name)"), 0);
    // A select run as a command reports 0 although three rows match, just as the index creation
    // above does: the count is of changed rows.
    EXPECT_EQ(execute("select item_no from bas_item_master"), 0);
}

TEST_P(OdbcCommand, ANameThatDoesNotFitChangesNoRowInStrictModeOrOutsideIt)
{
    writeThreeItems(kNarrowItem7);
    const Rows before = database.itemRows();
    const std::string refused = "The database '" + label() + "' refused the change: ";
    // MariaDB names the column and the row, PostgreSQL just the type. Row 3 is A3, so A1 and A2
    // had already been processed and the comparison below shows that their changes were undone
    // too.
    EXPECT_EQ(errorOf([&] { execute(kNameFill); }),
              refused
                  + (onMariaDB() ? "Data too long for column 'item_7' at row 3."
                                 : "value too long for type character varying(10)."));
    EXPECT_EQ(database.itemRows(), before);
    if (!onMariaDB())
        return;
    // Outside strict mode MariaDB would cut the name and only warn.
    reconnectWith("INITSTMT={SET SESSION sql_mode = ''}");
    // The wording differs from the strict case, but the result must not: what the server would let
    // pass is an error here, and the table stays as it was.
    EXPECT_EQ(errorOf([&] { execute(kNameFill); }), refused + "Data truncated for column 'item_7' at row 3.");
    EXPECT_EQ(database.itemRows(), before);
    // The old values 1, a and x all differ from the item numbers, so both servers count 3.
    EXPECT_EQ(execute("update bas_item_master set item_1 = item_no"), 3) << "the connection is still usable";
}

TEST_P(OdbcCommand, ATableOrRowLockedByAnotherSessionFailsAfterTheWaitAndWorksOnceReleased)
{
    writeThreeItems();
    const std::string locked = "The database '" + label() + "' is locked by another program.";
    // One script per lock: the last statement releases it and those before it take it.
    const std::vector<std::vector<std::string>> locks = onMariaDB()
        ? std::vector<std::vector<std::string>>{{"start transaction",
                                                 "select * from bas_item_master where item_no = 'A2' for update",
                                                 "commit"},
                                                {"lock tables bas_item_master write", "unlock tables"}}
        : std::vector<std::vector<std::string>>{
            {"begin", "lock table bas_item_master in access exclusive mode", "commit"},
            {"begin", "select * from bas_item_master where item_no = 'A2' for update", "commit"}};
    for (const auto& lock : locks) {
        // Stops short of the release. A script of three runs entries 0 and 1, a script of two runs
        // entry 0.
        for (std::size_t i = 0; i + 1 < lock.size(); ++i)
            database.exec(lock[i]);
        // The entry before the last is the one that takes the lock, so it names the case in a
        // failure.
        EXPECT_EQ(errorOf([&] { execute(kNameFill); }), locked) << lock[lock.size() - 2];
        database.exec(lock.back());
        // The count is left unchecked, because the fill has already been applied by the second
        // round and MariaDB would then report 0.
        EXPECT_NO_THROW(execute(kNameFill)) << lock[lock.size() - 2];
    }
    // A row lock would not hold up a plain select on either server, so the reading case needs the
    // whole table locked.
    database.exec(onMariaDB() ? "lock tables bas_item_master write" : "begin");
    if (!onMariaDB())
        database.exec("lock table bas_item_master in access exclusive mode");
    EXPECT_EQ(errorOf([&] { open("select item_no from bas_item_master"); }), locked);
    database.exec(onMariaDB() ? "unlock tables" : "commit");
    open("select item_no from bas_item_master");
    EXPECT_TRUE(query.Active());
}

TEST_P(OdbcCommand, StatementsItCannotRunAreRefusedAndChangeNothing)
{
    writeThreeItems();
    const Rows before = database.itemRows();
    struct Case {
        std::string sql, message;
    };
    // The first update is valid by itself, so the row comparison at the end would show if it had
    // run before the second was refused.
    const std::string two = "update bas_item_master set item_1 = 'x'; update bas_item_master set item_2 = 'y'";
    const Case cases[] = {
        {two,
         onMariaDB() ? "The database '" + label()
                 + "' cannot run the statement: You have an error in your SQL syntax; check the manual "
                   "that corresponds to your MariaDB server version for the right syntax to use near "
                   "'update bas_item_master set item_2 = 'y'' at line 1."
                     : "The SQL text holds more than one statement; a command runs one at a time."},
        {"update bas_item_master set item_1 = 'x', item_9 = 'y'",
         "Column 'item_9' not found in database '" + label() + "'."},
        {"update bas_item set item_1 = 'x'", "Table 'bas_item' not found in database '" + label() + "'."},
        {"", "The SQL statement is empty."},
    };
    for (const Case& c : cases) {
        // Caught by hand and not through errorOf, because the exception must also carry the
        // statement exactly as it was given, even when that is empty.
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

TEST_P(OdbcCommand, AReadOnlyDatabaseLoadsButRefusesChanges)
{
    writeThreeItems();
    // MariaDB's setting belongs to the session, so it goes into the connection string.
    // PostgreSQL's belongs to the database and counts for sessions begun later, so it must come
    // before the first statement on this connection.
    if (onMariaDB())
        reconnectWith("INITSTMT={SET SESSION TRANSACTION READ ONLY}");
    else
        database.exec("alter database " + database.name() + " set default_transaction_read_only = on");
    open("select item_no from bas_item_master");
    EXPECT_TRUE(query.Active());
    query.Close();
    EXPECT_EQ(errorOf([&] { execute(kNameFill); }),
              "The database '" + label() + "' is read-only; it cannot be changed.");
}

ODBC_BACKENDS(OdbcCommand);

} // namespace
