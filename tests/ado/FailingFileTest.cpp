#include "FaultVfs.h"
#include "OtherProgram.h"
#include "TestDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/OleException.h"

namespace {

using adotest::expectError;
using adotest::FaultyCall;
namespace fs = std::filesystem;

// The file itself fails while a change ends: what the change did is undone
// all the same, and never made part of the database by the way out.
class FailingFileTest : public adotest::DatabaseTest {
protected:
    FailingFileTest()
    {
        command.SetConnection(&connection);
        createDatabase("create table t(a varchar(3), pad text);"
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < 200)"
                       " insert into t select 'old', printf('%.300c', 'x') from n;");
    }
    void run(const std::string& sql)
    {
        command.SetCommandText(sql);
        command.Execute();
    }
    std::string stored()
    {
        return adotest::DirectConnection(file()).scalar("select group_concat(distinct a) || ' ' || count(*) from t");
    }
    bool othersCanWrite()
    {
        return adotest::OtherProgram::runOnce(file(), "BEGIN EXCLUSIVE", "COMMIT", folder.path() / "check").exitCode
            == 0;
    }

    adotest::FaultVfs faults;
    ado::TADOCommand command;
};

// Undoing a refused statement inside the caller's transaction goes back to its
// savepoint. When that fails, the whole transaction is rolled back, since
// releasing the savepoint would keep the half-made change for the COMMIT: an
// I/O error makes SQLite end the transaction itself, a read of the journal
// that comes back damaged leaves it to the tool.
class FailedRollbackToTheSavepoint : public FailingFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailedRollbackToTheSavepoint, RollsTheWholeTransactionBack)
{
    run("begin");
    run("insert into t values ('new', '')");
    faults.arm(FaultyCall::Read, SQLITE_OPEN_MAIN_JOURNAL, GetParam());
    expectError<ado::EOleException>([&] { run("update t set a = a || 'long'"); },
                                    "The value of 'a' is 7 characters long; the column 't.a' holds at most 3.");
    EXPECT_TRUE(faults.fired()) << "the rollback to the savepoint read nothing back";
    expectError<ado::EOleException>([&] { run("commit"); },
                                    "The database '" + file().string()
                                        + "' cannot run the statement: cannot commit - no "
                                          "transaction is active");
    EXPECT_EQ(stored(), "old 200");
    EXPECT_TRUE(othersCanWrite());
    EXPECT_FALSE(fs::exists(file().string() + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedRollbackToTheSavepoint, ::testing::Values(SQLITE_IOERR_READ, SQLITE_CORRUPT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SQLITE_CORRUPT ? "DamagedRead" : "ReadError");
                         });

struct CommitFault {
    const char* name;
    FaultyCall call;
    int fileKind;
};

class FailingCommit : public FailingFileTest, public ::testing::WithParamInterface<CommitFault> {};

TEST_P(FailingCommit, LeavesTheFileAsItWasAndUnlocked)
{
    faults.arm(GetParam().call, GetParam().fileKind);
    expectError<ado::EOleException>([&] { run("update t set a = 'new'"); },
                                    "The database '" + file().string()
                                        + "' could not be read or written: input/output error");
    EXPECT_TRUE(faults.fired());
    EXPECT_EQ(stored(), "old 200");
    EXPECT_TRUE(othersCanWrite());
    EXPECT_FALSE(fs::exists(file().string() + "-journal"));
    run("update t set a = 'new'");
    EXPECT_EQ(stored(), "new 200");
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingCommit,
                         ::testing::Values(CommitFault{"JournalSync", FaultyCall::Sync, SQLITE_OPEN_MAIN_JOURNAL},
                                           CommitFault{"DatabaseWrite", FaultyCall::Write, SQLITE_OPEN_MAIN_DB},
                                           CommitFault{"DatabaseSync", FaultyCall::Sync, SQLITE_OPEN_MAIN_DB}),
                         [](const ::testing::TestParamInfo<CommitFault>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
