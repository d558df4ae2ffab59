#include "OtherProgram.h"
#include "TestDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/ADOQuery.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"

#include <memory>

namespace {

using adotest::OtherProgram;
namespace fs = std::filesystem;

// The file stays shared with other programs while the tool has it open: a read
// in parts keeps every lock the engine holds on it, so another program that opens
// it, reads and exits leaves the write-ahead log alone, and the commits of both
// are in the file after the tool has gone.
class SharedFileTest : public adotest::DatabaseTest {
protected:
    void createTable(std::string_view journalMode)
    {
        createDatabase("pragma journal_mode=" + std::string(journalMode)
                       + "; create table t(id integer primary key, name text, note text);"
                         "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000)"
                         " insert into t select i, 'name ' || i, printf('%.200c', 'x') from n;");
        connection.SetConnectionString(adotest::connectionStringFor(file()) + ";Readers=4");
    }

    std::unique_ptr<ado::TADOQuery> open(const std::string& sql)
    {
        auto query = std::make_unique<ado::TADOQuery>();
        query->SetConnection(&connection);
        query->SQL().Add(sql);
        query->Open();
        return query;
    }
    // A bulk load of the whole table, read in parts.
    std::size_t bulkLoad()
    {
        const auto query = open("select id, name, note from t");
        EXPECT_GT(query->Readers(), 1u);
        ds::TDataSetProvider provider;
        provider.SetDataSet(query.get());
        ds::TClientDataSet cache;
        cache.SetData(provider.Data());
        return cache.RecordCount();
    }
    void run(const std::string& sql)
    {
        ado::TADOCommand command;
        command.SetConnection(&connection);
        command.SetCommandText(sql);
        command.Execute();
    }
    testsupport::ToolResult other(const std::string& sql, const std::string& close, const std::string& name)
    {
        return OtherProgram::runOnce(file(), sql, close, folder.path() / name);
    }
    std::string stored(const std::string& sql) { return adotest::DirectConnection(file()).scalar(sql); }
    fs::path wal() const { return fs::path(file().string() + "-wal"); }
};

TEST_F(SharedFileTest, AnotherProgramThatReadsAndExitsAfterALoadLeavesTheLogAndEveryCommitStays)
{
    createTable("wal");
    EXPECT_EQ(bulkLoad(), 4000u);
    EXPECT_EQ(other("SELECT count(*) FROM t", "SELECT 1", "reader").exitCode, 0);
    EXPECT_TRUE(fs::exists(wal())) << "the other program took the log for its own";
    // Nobody may have the file to itself while the tool has it open.
    EXPECT_NE(other("PRAGMA locking_mode=exclusive; BEGIN EXCLUSIVE", "COMMIT", "exclusive").exitCode, 0);

    EXPECT_EQ(other("UPDATE t SET note = 'theirs' WHERE id = 1", "SELECT 1", "writer").exitCode, 0);
    EXPECT_EQ(bulkLoad(), 4000u);
    run("UPDATE t SET name = 'ours' WHERE id = 2");
    connection.Close();

    EXPECT_EQ(stored("SELECT note FROM t WHERE id = 1"), "theirs");
    EXPECT_EQ(stored("SELECT name FROM t WHERE id = 2"), "ours");
    EXPECT_EQ(stored("PRAGMA integrity_check"), "ok");
}

TEST_F(SharedFileTest, ALoadInPartsDuringAnOpenReadKeepsItsLockInRollbackMode)
{
    createTable("delete");
    // Not a plain read, so read as it comes on the session's connection, which
    // holds the file's read lock while rows are left.
    const auto reading = open("select id from t where id > 0 order by name");
    ASSERT_FALSE(reading->Eof());
    EXPECT_EQ(bulkLoad(), 4000u);
    EXPECT_NE(other("BEGIN EXCLUSIVE", "COMMIT", "writer").exitCode, 0) << "the open read lost its lock";
    reading->Close();
    EXPECT_EQ(other("BEGIN EXCLUSIVE", "COMMIT", "after").exitCode, 0);
}

} // namespace
