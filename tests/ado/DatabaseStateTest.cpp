/*
 * Runs statements through a query and a command that share one connection, while the database file
 * under them is left half changed, replaced, deleted or held open. Errors are checked as whole
 * sentences, so a change of wording shows up here. What a statement did to the file is read back
 * through a separate direct connection, which sees only committed changes of the file now at the
 * path. The helpers build on each other: the database must be created before a statement runs, and
 * a held session must be set up before its file is replaced.
 */
#include "TestDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/ADOQuery.h"
#include "ado/OleException.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

using adotest::expectError;
using ado::EOleException;
namespace fs = std::filesystem;

// Errors of the database read as sentences that name it, and the connection
// follows the file as the user changes it on disk.
class DatabaseStateTest : public adotest::DatabaseTest {
protected:
    DatabaseStateTest()
    {
        query.SetConnection(&connection);
        command.SetConnection(&connection);
    }

    std::string firstValue(std::string_view sql)
    {
        query.Close();
        query.SQL().Clear();
        query.SQL().Add(sql);
        query.Open();
        return query.Eof() ? "<none>" : query.Fields(0).AsString();
    }
    void run(std::string_view sql)
    {
        command.SetCommandText(std::string(sql));
        command.Execute();
    }
    std::string database() const { return "The database '" + file().string() + "'"; }

    // A program that began changing the table and was killed before it finished,
    // leaving its journal behind with changed pages already in the file.
    void leaveAnUnfinishedChange()
    {
        // 500 rows with 200 characters of padding come to more than 100,000 bytes, so the update
        // below touches many pages and cannot stay within a cache of one.
        createDatabase("create table t(a text, pad text);"
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500)"
                       " insert into t select 'kept', printf('%.200c', 'x') from n;");
        // A real second process is needed: its locks vanish when it ends, as a killed program's
        // do, while its journal stays.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(file().c_str(), &db);
            // With one page of cache SQLite must write changed pages to the file before any
            // commit, and it writes the journal first so that they can be undone.
            sqlite3_exec(db, "pragma cache_size=1; begin; update t set a='changed';", nullptr, nullptr, nullptr);
            ::_exit(0);
        }
        // Only once the child has ended are its locks gone and its files final.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(fs::exists(file().string() + "-journal"));
    }

    ado::TADOQuery query;
    ado::TADOCommand command;
};

struct RefusedCase {
    const char* name;
    const char* schema;
    const char* statement;
    const char* sentence; // after "The database '<file>'"
};

// Each case creates its schema, runs one statement that must fail, and joins the sentence to the
// database's name.
class RefusedStatement : public DatabaseStateTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedStatement, IsReportedAsASentenceNamingTheDatabase)
{
    createDatabase(GetParam().schema);
    try {
        run(GetParam().statement);
        ADD_FAILURE() << "ran " << GetParam().statement;
    } catch (const EOleException& error) {
        EXPECT_EQ(error.what(), database() + GetParam().sentence);
        // The error also carries the statement exactly as it was given.
        EXPECT_EQ(error.sql(), GetParam().statement);
    }
}

// The empty trigger message shows that the colon goes too when the engine has nothing to add.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedStatement,
    ::testing::Values(RefusedCase{"TriggerMessage",
                                  "create table t(a); create trigger r before insert on t begin select raise(abort, "
                                  "'custom failure 42'); end;",
                                  "insert into t values(1)", " refused the change: custom failure 42"},
                      RefusedCase{
                          "EmptyTriggerMessage",
                          "create table t(a); create trigger r before insert on t begin select raise(abort, ''); end;",
                          "insert into t values(1)", " refused the change"},
                      RefusedCase{"Unique", "create table t(a unique); insert into t values(1);",
                                  "insert into t values(1)", " refused the change: UNIQUE constraint failed: t.a"},
                      RefusedCase{"NotNull", "create table t(a not null);", "insert into t values(null)",
                                  " refused the change: NOT NULL constraint failed: t.a"},
                      RefusedCase{"Syntax", "create table t(a);", "insert int t values(1)",
                                  " cannot run the statement: near \"int\": syntax error"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(DatabaseStateTest, AnUnfinishedChangeInAReadOnlyFileSaysWhatIsWrongAndHowToMendIt)
{
    leaveAnUnfinishedChange();
    fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const std::string message = database()
        + " holds an unfinished change of a program that stopped; it cannot be rolled back "
          "while the file or its folder '"
        + folder.path().string()
        + "' cannot be written. Make both writable and open the database again, which rolls "
          "the change back.";
    // Even a select fails, since SQLite must roll the leftover journal back before it may read,
    // and that means writing to the file.
    expectError<EOleException>([&] { firstValue("select a from t"); }, message);

    // Mended as the message says, the next action rolls the change back.
    fs::permissions(file(), fs::perms::owner_write, fs::perm_options::add);
    // All 500 rows read 'kept' again, including those whose changed pages had already reached the
    // file.
    EXPECT_EQ(firstValue("select count(*) from t where a = 'kept'"), "500");
    EXPECT_FALSE(fs::exists(file().string() + "-journal"));
}

TEST_F(DatabaseStateTest, AReplacedFileIsOpenedByTheNextActionAndADeletedOneIsMissing)
{
    createDatabase("create table t(a text); insert into t values('old file');");
    EXPECT_EQ(firstValue("select a from t"), "old file");

    const fs::path other = folder.path() / "other.mdb";
    adotest::runScript(other, "create table t(a text); insert into t values('new file');");
    // Renaming puts a different file at the same path, while a connection opened earlier would go
    // on reading the old one.
    fs::rename(other, file());
    EXPECT_EQ(firstValue("select a from t"), "new file");
    run("update t set a='changed'");
    EXPECT_EQ(adotest::DirectConnection(file()).scalar("select a from t"), "changed");

    query.Close();
    fs::remove(file());
    // A missing file is an error, not a reason to make an empty database at the path.
    expectError<EOleException>([&] { firstValue("select a from t"); },
                               "Could not find file '" + file().string() + "'.");
    createDatabase("create table t(a text); insert into t values('back again');");
    EXPECT_EQ(firstValue("select a from t"), "back again");
}

// While a query still reads or the user's own transaction is open, the session
// keeps its connection however recently the file changed (the file's lock is
// the connection's own), and only another file at the path opens it afresh.
class FileHeldBySession : public DatabaseStateTest, public ::testing::WithParamInterface<bool> {
protected:
    // With true a query stands on the first of three rows, with two still to read. With false a
    // transaction holds a fourth row that is not committed.
    void hold()
    {
        createDatabase("create table t(a text); insert into t values('old file'), ('old file'), ('old file');");
        if (GetParam()) {
            query.SQL().Clear();
            query.SQL().Add("select a from t");
            query.Open();
            ASSERT_FALSE(query.Eof());
        } else {
            run("begin");
            run("insert into t values('uncommitted')");
        }
    }
    // Uses a query of its own, because firstValue would close the one that holds the session.
    std::string secondQuery(std::string_view sql)
    {
        ado::TADOQuery second;
        second.SetConnection(&connection);
        second.SQL().Add(sql);
        second.Open();
        return second.Fields(0).AsString();
    }
};

TEST_P(FileHeldBySession, IsChangedOnTheSameConnection)
{
    hold();
    run("update t set a = 'changed'");
    if (!GetParam())
        run("commit");
    // Four values in the transaction's case prove that the uncommitted row was still there for the
    // update, so the connection had not been exchanged in between.
    EXPECT_EQ(adotest::DirectConnection(file()).scalar("select group_concat(a) from t"),
              GetParam() ? "changed,changed,changed" : "changed,changed,changed,changed");
}

TEST_P(FileHeldBySession, IsOpenedAfreshWhenReplacedByAnotherFile)
{
    hold();
    const fs::path other = folder.path() / "other.mdb";
    adotest::runScript(other, "create table t(a text); insert into t values('new file');");
    fs::rename(other, file());
    EXPECT_EQ(secondQuery("select group_concat(a) from t"), "new file");
    run("update t set a = 'changed'");
    // No commit is run here in either case, yet the direct connection sees the change: the
    // transaction begun on the old file was not carried over to the new one.
    EXPECT_EQ(adotest::DirectConnection(file()).scalar("select group_concat(a) from t"), "changed");
}

INSTANTIATE_TEST_SUITE_P(While, FileHeldBySession, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "AQueryReads" : "TheUsersTransactionIsOpen");
});

} // namespace
