#include "TestDatabase.h"
#include "ToolProcess.h"

#include "ado/ADOQuery.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>

namespace {

using Clock = std::chrono::steady_clock;

// Loads that read a table through several connections while another program
// commits to it without pause: every load must hold one committed state of the
// table, never rows of one commit beside rows of another. Each commit gives every
// row the next generation, so a mix shows as two generations in one load.
class ConsistentReadTest : public adotest::DatabaseTest, public ::testing::WithParamInterface<const char*> {
protected:
    static constexpr int kRows = 4000;

    ConsistentReadTest()
    {
        createDatabase("create table t(id integer primary key, gen integer, pad text);"
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000)"
                       " insert into t select i, 0, printf('%.200c', 'x') from n;");
        adotest::DirectConnection(file()).scalar(std::string("pragma journal_mode = ") + GetParam());
        connection.SetConnectionString(adotest::connectionStringFor(file()) + ";Readers=4");
    }

    // The generations one load read, and how many connections read it.
    struct Load {
        std::map<std::string, int> generations; // generation -> rows
        std::size_t readers = 0;
        std::size_t rows = 0;
    };

    std::unique_ptr<ado::TADOQuery> openTable(Load& load)
    {
        auto query = std::make_unique<ado::TADOQuery>();
        query->SetConnection(&connection);
        query->SQL().Add("select id, gen, pad from t");
        query->Open();
        load.readers = query->Readers();
        return query;
    }

    Load bulkLoad()
    {
        Load load;
        const auto query = openTable(load);
        ds::TDataSetProvider provider;
        provider.SetDataSet(query.get());
        ds::TClientDataSet cache;
        cache.SetData(provider.Data());
        load.rows = cache.RecordCount();
        core::Variant value;
        for (std::size_t row = 0; row < load.rows; ++row) {
            cache.GetCellValue(row, 1, value);
            ++load.generations[value.toUnicode()];
        }
        return load;
    }

    Load rowByRowLoad()
    {
        Load load;
        const auto query = openTable(load);
        for (; !query->Eof(); query->Next(), ++load.rows)
            ++load.generations[query->FieldByName("gen").AsString()];
        return load;
    }
};

TEST_P(ConsistentReadTest, EveryLoadReadsOneCommittedStateWhileAnotherProgramCommits)
{
    testsupport::TempFolder output;
    testsupport::ToolProcess committer(COMMIT_LOOP_EXECUTABLE, {file().string()}, folder.path(), output.path());
    adotest::DirectConnection watch(file());
    sqlite3_busy_timeout(watch.handle(), 10000);
    const auto started = Clock::now();
    while (watch.scalar("select max(gen) from t") == "0" && Clock::now() - started < std::chrono::seconds(20)) {
    }
    ASSERT_NE(watch.scalar("select max(gen) from t"), "0") << "the other program commits nothing";

    // Until enough loads were read in parts over enough commits, within a bound.
    std::set<std::string> seen;
    int inParts = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(25);
    for (int i = 0; (inParts < 20 || seen.size() < 10) && Clock::now() < deadline; ++i) {
        const Load load = i % 2 == 0 ? bulkLoad() : rowByRowLoad();
        ASSERT_EQ(load.rows, std::size_t(kRows)) << "load " << i;
        ASSERT_EQ(load.generations.size(), 1u)
            << "load " << i << " (" << load.readers << " readers) mixes generations " << load.generations.begin()->first
            << " (" << load.generations.begin()->second << " rows) and " << load.generations.rbegin()->first << " ("
            << load.generations.rbegin()->second << " rows)";
        seen.insert(load.generations.begin()->first);
        inParts += load.readers > 1;
    }
    EXPECT_GE(inParts, 20) << "too few loads could be read in parts";
    EXPECT_GE(seen.size(), 10u) << "too few commits fell between the loads";
}

INSTANTIATE_TEST_SUITE_P(JournalModes, ConsistentReadTest, ::testing::Values("delete", "wal"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
