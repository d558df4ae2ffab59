#include "OtherProgram.h"
#include "TestDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/ADOQuery.h"
#include "ado/OleException.h"

#include <sys/stat.h>

namespace {

using adotest::expectError;
using adotest::OtherProgram;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A change while another program holds the file either commits whole, after
// waiting for the lock for at most the action's wait, or is rolled back whole
// and reported; after it no lock, journal or transaction of the tool is left.
class OtherProgramTest : public adotest::DatabaseTest {
protected:
    OtherProgramTest()
    {
        command.SetConnection(&connection);
        query.SetConnection(&connection);
    }

    // item_5 is checked for its width, note is not.
    void createItems(std::string_view journalMode)
    {
        createDatabase("pragma journal_mode=" + std::string(journalMode)
                       + "; create table items(no text, name text, item_5 varchar(10), note text);"
                         "insert into items values ('1', 'Cap', 'old', 'old'), ('2', 'Nut', 'old', 'old');"
                         "create table other(a);");
    }
    void run(const std::string& sql)
    {
        command.SetCommandText(sql);
        command.Execute();
    }
    // The rows as another connection sees them.
    std::string stored() { return adotest::DirectConnection(file()).scalar(kContents); }
    // The rows as the tool's own connection sees them.
    std::string loaded()
    {
        query.Close();
        query.SQL().Clear();
        query.SQL().Add(kContents);
        query.Open();
        std::string rows = query.Fields(0).AsString();
        query.Close();
        return rows;
    }
    // Whether another program can have the file to itself at once.
    bool othersCanWrite()
    {
        return OtherProgram::runOnce(file(), "BEGIN EXCLUSIVE", "COMMIT", work("check")).exitCode == 0;
    }
    fs::path work(const std::string& name) { return folder.path() / name; }
    // Until the file's last change is older than the file stamps' two seconds, so
    // that the tool keeps its connection from one action to the next.
    void letTheFileAge()
    {
        struct stat status {};
        ASSERT_EQ(::stat(file().c_str(), &status), 0);
        const auto aged = std::chrono::seconds(status.st_ctim.tv_sec + 3);
        while (std::chrono::system_clock::now().time_since_epoch() < aged)
            std::this_thread::sleep_for(20ms);
    }
    std::string locked() const { return "The database '" + file().string() + "' is locked by another program."; }

    static constexpr const char* kOtherWrite = "BEGIN IMMEDIATE; INSERT INTO other VALUES (1);";
    static constexpr const char* kContents
        = "select group_concat(no || ':' || item_5 || ',' || note, ';') from (select * from items order by no)";

    ado::TADOCommand command;
    ado::TADOQuery query;
};

struct WriteCase {
    const char* name;
    const char* statement;
    const char* after; // the rows once it committed
};

class WriteWhileAnotherProgramReads : public OtherProgramTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteWhileAnotherProgramReads, IsRolledBackWholeWhenTheReaderOutlastsTheWait)
{
    createItems("delete");
    OtherProgram reader(file(), "BEGIN; SELECT count(*) FROM items;", "COMMIT", work("reader"));
    ASSERT_TRUE(reader.holds());
    expectError<ado::EOleException>([&] { run(GetParam().statement); }, locked());
    EXPECT_EQ(reader.finish().exitCode, 0);

    EXPECT_FALSE(fs::exists(file().string() + "-journal"));
    EXPECT_TRUE(othersCanWrite()) << "the tool still holds a lock";
    EXPECT_EQ(stored(), "1:old,old;2:old,old");
    EXPECT_EQ(loaded(), "1:old,old;2:old,old") << "the tool sees a change it never committed";

    run(GetParam().statement);
    EXPECT_EQ(stored(), GetParam().after);
    EXPECT_TRUE(othersCanWrite());
}

TEST_P(WriteWhileAnotherProgramReads, WaitsForAReaderThatEndsWithinTheWait)
{
    createItems("delete");
    OtherProgram reader(file(), "BEGIN; SELECT count(*) FROM items;", "COMMIT", work("reader"), 300ms);
    ASSERT_TRUE(reader.holds());
    run(GetParam().statement);
    EXPECT_EQ(stored(), GetParam().after);
    EXPECT_EQ(reader.finish().exitCode, 0);
    EXPECT_TRUE(othersCanWrite());
}

// The wait is each action's own: one that spent it all and was refused leaves
// the next action on the same connection the whole wait again.
TEST_F(OtherProgramTest, TheNextActionAfterOneRefusedForALockWaitsAgain)
{
    createItems("delete");
    letTheFileAge();
    {
        OtherProgram reader(file(), "BEGIN; SELECT count(*) FROM items;", "COMMIT", work("reader"));
        ASSERT_TRUE(reader.holds());
        expectError<ado::EOleException>([&] { run("update items set note = 'first'"); }, locked());
        EXPECT_EQ(reader.finish().exitCode, 0);
    }
    OtherProgram reader(file(), "BEGIN; SELECT count(*) FROM items;", "COMMIT", work("second"), 300ms);
    ASSERT_TRUE(reader.holds());
    run("update items set note = 'second'");
    EXPECT_EQ(stored(), "1:old,second;2:old,second");
    EXPECT_EQ(reader.finish().exitCode, 0);
}

// A read that cannot have the file within the wait is reported, never taken for a table without rows.
TEST_F(OtherProgramTest, AQueryWhileAnotherProgramHoldsTheFileIsReportedLocked)
{
    createItems("delete");
    letTheFileAge(); // so that the connection is kept and the lock is met by the read itself
    EXPECT_EQ(loaded(), "1:old,old;2:old,old");
    OtherProgram writer(file(), "BEGIN EXCLUSIVE", "COMMIT", work("writer"));
    ASSERT_TRUE(writer.holds());
    expectError<ado::EOleException>([&] { loaded(); }, locked());
    EXPECT_EQ(writer.finish().exitCode, 0);
}

class WriteWhileAnotherProgramWritesInWalMode : public OtherProgramTest,
                                                public ::testing::WithParamInterface<WriteCase> {};

// The write lock is taken first, so the wait is for it, as in the other journal
// mode; a read begun first would have to be upgraded, which fails at once.
TEST_P(WriteWhileAnotherProgramWritesInWalMode, WaitsForAShortTransaction)
{
    createItems("wal");
    OtherProgram writer(file(), kOtherWrite, "COMMIT", work("writer"), 800ms);
    ASSERT_TRUE(writer.holds());
    run(GetParam().statement);
    EXPECT_EQ(writer.finish().exitCode, 0);
    EXPECT_EQ(stored(), GetParam().after);
    EXPECT_EQ(adotest::DirectConnection(file()).scalar("select count(*) from other"), "1");
}

TEST_P(WriteWhileAnotherProgramWritesInWalMode, IsReportedWhenTheWriterOutlastsTheWait)
{
    createItems("wal");
    OtherProgram writer(file(), kOtherWrite, "COMMIT", work("writer"));
    ASSERT_TRUE(writer.holds());
    expectError<ado::EOleException>([&] { run(GetParam().statement); }, locked());
    EXPECT_EQ(writer.finish().exitCode, 0);
    EXPECT_TRUE(othersCanWrite());
    EXPECT_EQ(loaded(), "1:old,old;2:old,old");
    run(GetParam().statement);
    EXPECT_EQ(stored(), GetParam().after);
}

const auto kWrites = ::testing::Values(
    WriteCase{"WidthChecked", "update items set item_5 = name", "1:Cap,old;2:Nut,old"},
    WriteCase{"Unchecked", "update items set note = name", "1:old,Cap;2:old,Nut"},
    WriteCase{"Insert", "insert into items values ('3', 'Pin', 'new', 'new')", "1:old,old;2:old,old;3:new,new"},
    WriteCase{"Delete", "delete from items where no = '2'", "1:old,old"});
const auto kWriteName = [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Statements, WriteWhileAnotherProgramReads, kWrites, kWriteName);
INSTANTIATE_TEST_SUITE_P(Statements, WriteWhileAnotherProgramWritesInWalMode, kWrites, kWriteName);

} // namespace
