/*
 * Runs commands and queries through ODBC against MariaDB, PostgreSQL and SQLite, and checks row
 * counts, error texts and that a refused change leaves the rows as they were. Most tests follow
 * one path: write rows, keep a copy, provoke a failure, compare with the copy, then show that the
 * same connection still works. Locks on the two servers are taken by the test's own database
 * session. For SQLite a second process takes them, and it must report that it holds the lock
 * before the tool's statement starts.
 */
#include "CaseName.h"
#include "EnvironmentVariable.h"
#include "OdbcFixture.h"
#include "OtherProgram.h"

namespace {

using odbctest::errorOf;
using pgtest::item;
using pgtest::Rows;

// One statement for the whole table, so a single name that does not fit has to stop the change of
// every row.
constexpr const char* kNameFill = "update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,"
                                  "item_8=item_name";
// A name of 15 characters fits item_5 and item_6 but not item_7, so the fill fails on one column
// alone.
constexpr const char* kNarrowItem7
    = "item_no varchar(20), item_name varchar(100), item_1 varchar(255), item_2 varchar(255), item_3 varchar(255),"
      " item_4 varchar(255), item_5 varchar(255), item_6 varchar(255), item_7 varchar(10), item_8 varchar(255)";

class OdbcCommand : public odbctest::OdbcFixture {
protected:
    // A2 has a null name, and the name of A3 has 15 characters. With kNarrowItem7 the fill
    // therefore fails at the third row, after two that fit.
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
        // Statements given with the connection string run as a session starts, so the old session
        // has to end before the setting can count.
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
    EXPECT_EQ(database.itemRows()[1][6], "<null>");
    // The second fill writes the values already there. A result of 0 from MariaDB therefore does
    // not mean that no row matched, while the other two count the 3 rows matched.
    EXPECT_EQ(execute(kNameFill), onMariaDB() ? 0 : 3) << "MariaDB counts the rows whose values changed";
    EXPECT_EQ(execute("delete from bas_item_master where item_no = 'none'"), 0);
    // A statement that changes no rows gives 0, and so does a select, although this one finds
    // three rows.
    EXPECT_EQ(execute("create index items_by_name on bas_item_master (item_name)"), 0);
    EXPECT_EQ(execute("select item_no from bas_item_master"), 0);
}

TEST_P(OdbcCommand, ANameThatDoesNotFitChangesNoRowInStrictModeOrOutsideIt)
{
    if (onSQLite())
        GTEST_SKIP() << "SQLite keeps a text of any length whatever its column's declared width";
    writeThreeItems(kNarrowItem7);
    const Rows before = database.itemRows();
    const std::string refused = "The database '" + label() + "' refused the change: ";
    // MariaDB names the column and the row, PostgreSQL only the type, so the expected texts differ
    // in what they can tell.
    EXPECT_EQ(errorOf([&] { execute(kNameFill); }),
              refused
                  + (onMariaDB() ? "Data too long for column 'item_7' at row 3."
                                 : "value too long for type character varying(10)."));
    EXPECT_EQ(database.itemRows(), before);
    if (!onMariaDB())
        return;
    // Outside strict mode MariaDB would cut the name and only warn.
    reconnectWith("INITSTMT={SET SESSION sql_mode = ''}");
    // The cut has to come back as an error and be undone, though the server itself treats it as a
    // warning. The server's wording differs too: "Data truncated" here, "Data too long" in strict
    // mode.
    EXPECT_EQ(errorOf([&] { execute(kNameFill); }), refused + "Data truncated for column 'item_7' at row 3.");
    EXPECT_EQ(database.itemRows(), before);
    // No item_1 equals its item_no ("1", "a" and "x" against "A1", "A2" and "A3"), so MariaDB also
    // counts all 3 rows as changed.
    EXPECT_EQ(execute("update bas_item_master set item_1 = item_no"), 3) << "the connection is still usable";
}

TEST_P(OdbcCommand, ATableOrRowLockedByAnotherSessionFailsAfterTheWaitAndWorksOnceReleased)
{
    if (onSQLite())
        GTEST_SKIP() << "a file's locks are another program's, in SQLiteOdbcLock";
    writeThreeItems();
    const std::string locked = "The database '" + label() + "' is locked by another program.";
    // In each list the last statement releases the lock, and the one before it takes the lock.
    // Each server is tried with a lock on the table and one on the row A2 alone, which is enough
    // to stop a fill of every row.
    const std::vector<std::vector<std::string>> locks = onMariaDB()
        ? std::vector<std::vector<std::string>>{{"start transaction",
                                                 "select * from bas_item_master where item_no = 'A2' for update",
                                                 "commit"},
                                                {"lock tables bas_item_master write", "unlock tables"}}
        : std::vector<std::vector<std::string>>{
            {"begin", "lock table bas_item_master in access exclusive mode", "commit"},
            {"begin", "select * from bas_item_master where item_no = 'A2' for update", "commit"}};
    for (const auto& lock : locks) {
        // Runs all but the last statement: two of the three in a transaction, or just "lock
        // tables" where there are two. The lock lasts from one call to the next because it belongs
        // to the session that database keeps.
        for (std::size_t i = 0; i + 1 < lock.size(); ++i)
            database.exec(lock[i]);
        EXPECT_EQ(errorOf([&] { execute(kNameFill); }), locked) << lock[lock.size() - 2];
        database.exec(lock.back());
        // The count is not compared, because in the second round MariaDB finds the values already
        // filled and would give 0.
        EXPECT_NO_THROW(execute(kNameFill)) << lock[lock.size() - 2];
    }
    // A plain select reads past a row lock on both servers, so a query needs a table lock to be
    // stopped. PostgreSQL takes one only inside a transaction, hence the "begin".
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
    // The first half would be valid alone. If it ran before the second was refused, item_1 would
    // hold 'x' and the comparison with the earlier rows would fail.
    const std::string two = "update bas_item_master set item_1 = 'x'; update bas_item_master set item_2 = 'y'";
    const Case cases[] = {
        {two,
         onMariaDB() ? "The database '" + label()
                 + "' cannot run the statement: You have an error in your SQL syntax; check the manual "
                   "that corresponds to your MariaDB server version for the right syntax to use near "
                   "'update bas_item_master set item_2 = 'y'' at line 1."
             : onSQLite() ? "The database '" + label() + "' cannot run the statement: only one SQL statement allowed."
                          : "The SQL text holds more than one statement; a command runs one at a time."},
        {"update bas_item_master set item_1 = 'x', item_9 = 'y'",
         "Column 'item_9' not found in database '" + label() + "'."},
        {"update bas_item set item_1 = 'x'", "Table 'bas_item' not found in database '" + label() + "'."},
        {"", "The SQL statement is empty."},
    };
    for (const Case& c : cases) {
        // errorOf gives the message alone; the exception itself is caught here because it must
        // also carry the statement as it was passed in.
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
    if (onSQLite())
        GTEST_SKIP() << "the SQLite3 driver has no read-only setting, and the tests may run as root";
    writeThreeItems();
    // MariaDB's setting binds just the tool's session. PostgreSQL's belongs to the database and is
    // taken up by sessions that start after it, so it is set before the tool opens its query. In
    // both cases the rows have to be written first.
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

// SQLite is among these backends, which is why tests that need a server's behaviour skip
// themselves with onSQLite().
ODBC_ALL_BACKENDS(OdbcCommand);

// A database file of the SQLite3 driver while another program holds a lock on it: a
// process of its own, since one process shares its locks among its connections.
// The change waits for the lock for a bounded time, then is rolled back whole and
// reported; once the lock is gone it commits.
class SQLiteOdbcLock : public ::testing::Test {
protected:
    SQLiteOdbcLock()
    {
        database.writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                             item({"A2", "Nut", "a", "b", "c", "d", "e", "f", "g", "h"})});
        // Gives the other program something to write, so that its commit does not alter the item
        // rows the tests compare.
        database.exec("create table other(a)");
        // The command and the query share one connection, so a lock left behind by either would
        // show in othersCanWrite().
        connection.SetConnectionString(database.connectionString());
        command.SetConnection(&connection);
        query.SetConnection(&connection);
    }
    std::int64_t fill()
    {
        // Execute opens the connection if it is still closed; the test of a lock held at opening
        // depends on that.
        command.SetCommandText(kNameFill);
        return command.Execute();
    }
    std::size_t rowsLoaded()
    {
        // Closing first lets the method be called again after a failed load, and clearing the text
        // matters because Add appends to it. The query is read to its end and closed, so that no
        // read lock outlives the call.
        query.Close();
        query.SQL().Clear();
        query.SQL().Add("select item_no from bas_item_master");
        query.Open();
        std::size_t rows = 0;
        for (; !query.Eof(); query.Next())
            ++rows;
        query.Close();
        return rows;
    }
    // Whether another program can have the file to itself at once: the tool holds no lock.
    bool othersCanWrite()
    {
        // An exclusive transaction cannot start while another connection holds even a read lock on
        // the file, so exit code 0 means that nobody does.
        return adotest::OtherProgram::runOnce(database.file(), "BEGIN EXCLUSIVE", "COMMIT", work_ / "check").exitCode
            == 0;
    }
    std::string locked() const { return "The database '" + database.label() + "' is locked by another program."; }
    std::filesystem::path work(const std::string& name) const { return work_ / name; }

    // The order of the members counts: work_ is taken from the database's file, and on destruction
    // the query and the command go before the connection they point to, with the database last.
    odbctest::OdbcDatabase database{odbctest::Backend::SQLite};
    std::filesystem::path work_ = database.file().parent_path();
    ado::TADOConnection connection;
    ado::TADOCommand command;
    ado::TADOQuery query;
};

struct HeldLock {
    const char* name;
    // The SQL that takes the lock; the tests pair it with a "COMMIT" that releases it.
    const char* hold;
};

// Adds the parameter to the same fixture, so that plain tests and tests run once per kind of lock
// share their set-up.
class SQLiteOdbcHeldLock : public SQLiteOdbcLock, public ::testing::WithParamInterface<HeldLock> {};

TEST_P(SQLiteOdbcHeldLock, ANameFillIsRolledBackWholeAndReportedAfterTheWaitAndCommitsOnceReleased)
{
    const Rows before = database.itemRows();
    connection.Open(); // connected before the lock, as the window is when Button3 meets one
    adotest::OtherProgram other(database.file(), GetParam().hold, "COMMIT", work("other"));
    // Without this check the fill could run before the lock is taken and pass for the wrong
    // reason.
    ASSERT_TRUE(other.holds());
    EXPECT_EQ(errorOf([&] { fill(); }), locked());
    // The other program's commit must succeed as well: the tool's failed attempt may not have got
    // in its way.
    EXPECT_EQ(other.finish().exitCode, 0);
    // Checked before the next fill, which would hide a transaction left open by the failed one.
    EXPECT_TRUE(othersCanWrite()) << "the tool still holds a lock";
    EXPECT_EQ(database.itemRows(), before);
    EXPECT_EQ(fill(), 2);
    EXPECT_EQ(database.itemRows()[1],
              (std::vector<std::string>{"A2", "Nut", "a", "b", "c", "d", "Nut", "Nut", "Nut", "Nut"}));
}

TEST_P(SQLiteOdbcHeldLock, ALockHeldWhenTheConnectionOpensIsWaitedForWithTheSameBound)
{
    const Rows before = database.itemRows();
    adotest::OtherProgram other(database.file(), GetParam().hold, "COMMIT", work("other"));
    ASSERT_TRUE(other.holds());
    // The connection is still closed here, so this call both opens it and runs the change while
    // the lock is held.
    EXPECT_EQ(errorOf([&] { fill(); }), locked());
    EXPECT_EQ(other.finish().exitCode, 0);
    EXPECT_EQ(database.itemRows(), before);
    EXPECT_EQ(fill(), 2);
}

// Another program that writes (its lock taken, its change not committed yet), and
// one that reads, which the change's commit must wait for.
INSTANTIATE_TEST_SUITE_P(Of, SQLiteOdbcHeldLock,
                         ::testing::Values(HeldLock{"Writer", "BEGIN IMMEDIATE; INSERT INTO other VALUES (1)"},
                                           HeldLock{"Reader", "BEGIN; SELECT count(*) FROM bas_item_master"},
                                           HeldLock{"Exclusive", "BEGIN EXCLUSIVE"}),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

TEST_F(SQLiteOdbcLock, ALockThatEndsWithinTheWaitIsWaitedFor)
{
    connection.Open();
    using namespace std::chrono_literals;
    // The other program lets go by itself after 300 ms; nothing releases it while fill() is
    // waiting on this thread.
    adotest::OtherProgram other(database.file(), "BEGIN IMMEDIATE; INSERT INTO other VALUES (1)", "COMMIT",
                                work("other"), 300ms);
    ASSERT_TRUE(other.holds());
    EXPECT_EQ(fill(), 2);
    EXPECT_EQ(other.finish().exitCode, 0);
    // One text shows both results: "Bolt,Nut" from the filled item_5, then 1 for the row the other
    // program committed.
    EXPECT_EQ(database.scalar("select group_concat(item_5, ',') || (select count(*) from other) from bas_item_master"),
              "Bolt,Nut1");
}

TEST_F(SQLiteOdbcLock, AQueryOfAFileAnotherProgramHoldsWholeFailsAsLockedAndReadsOnceReleased)
{
    connection.Open();
    // The lock must be an exclusive one, since a writer that has not begun to commit still lets
    // others read.
    adotest::OtherProgram other(database.file(), "BEGIN EXCLUSIVE", "COMMIT", work("other"));
    ASSERT_TRUE(other.holds());
    EXPECT_EQ(errorOf([&] { rowsLoaded(); }), locked());
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(other.finish().exitCode, 0);
    EXPECT_EQ(rowsLoaded(), 2u);
}

// A data source of the SQLite3 driver in odbc.ini gets the provider's wait, unless it sets one of its own.
class SQLiteOdbcDataSource : public SQLiteOdbcLock {
protected:
    // The base class's command outlives viaSource_, a member of this class, so it is pointed back
    // to a connection that lives longer before viaSource_ is destroyed.
    ~SQLiteOdbcDataSource() override { command.SetConnection(&connection); }
    // A file and a name of their own each time: the driver manager keeps what it read of a file.
    void useSource(const std::string& name, const std::string& setting)
    {
        const std::filesystem::path sources = work(name + ".ini");
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the driver manager reads it. An empty setting leaves just a blank line.
        std::ofstream(sources) << "[" << name << "]\nDriver=SQLite3\nDatabase=" << database.file().string() << "\n"
                               << setting << "\n";
        // ODBCINI tells the driver manager which file to read for the user's data sources, so it
        // has to be set before the connection opens.
        odbcIni_.emplace("ODBCINI", sources.string());
        viaSource_.SetConnectionString("Provider=ODBC;DSN=" + name);
        command.SetConnection(&viaSource_);
        viaSource_.Open();
    }
    std::string lockedSource(const std::string& name) const
    {
        return "The database '" + name + "' is locked by another program.";
    }

    // Empty until useSource knows the path. It is declared before viaSource_ and so outlives that
    // connection.
    std::optional<testsupport::EnvironmentVariable> odbcIni_;
    ado::TADOConnection viaSource_;
};

TEST_F(SQLiteOdbcDataSource, WaitsForALockAsLongAsAConnectionStringOfTheDriver)
{
    useSource("items_file", "");
    adotest::OtherProgram other(database.file(), "BEGIN IMMEDIATE; INSERT INTO other VALUES (1)", "COMMIT",
                                work("other"));
    ASSERT_TRUE(other.holds());
    // The message names the data source, because the connection string holds no file name.
    EXPECT_EQ(errorOf([&] { fill(); }), lockedSource("items_file"));
    EXPECT_EQ(other.finish().exitCode, 0);
    EXPECT_EQ(fill(), 2);
}

TEST_F(SQLiteOdbcDataSource, ATimeoutOfItsOwnIsTheDriversWait)
{
    using namespace std::chrono_literals;
    useSource("items_file_timed", "Timeout=1");
    // The lock ends by itself after 800 ms. A wait longer than that would let the fill succeed, so
    // the error shows that the source's 1 ms was used.
    adotest::OtherProgram other(database.file(), "BEGIN IMMEDIATE; INSERT INTO other VALUES (1)", "COMMIT",
                                work("other"), 800ms);
    ASSERT_TRUE(other.holds());
    EXPECT_EQ(errorOf([&] { fill(); }), lockedSource("items_file_timed"))
        << "a wait of 1 ms does not outlast the other program's 800 ms";
    EXPECT_EQ(other.finish().exitCode, 0);
}

// A wait of the connection string's own is the driver's, not the provider's.
TEST_F(SQLiteOdbcLock, ATimeoutOfTheConnectionStringIsTheDriversWait)
{
    // Replaces the string set by the fixture, and must come before Open because the driver takes
    // its timeout as it connects.
    connection.SetConnectionString(database.connectionString("Timeout=1"));
    connection.Open();
    using namespace std::chrono_literals;
    adotest::OtherProgram other(database.file(), "BEGIN IMMEDIATE; INSERT INTO other VALUES (1)", "COMMIT",
                                work("other"), 800ms);
    ASSERT_TRUE(other.holds());
    EXPECT_EQ(errorOf([&] { fill(); }), locked()) << "a wait of 1 ms does not outlast the other program's 800 ms";
    EXPECT_EQ(other.finish().exitCode, 0);
}

} // namespace
