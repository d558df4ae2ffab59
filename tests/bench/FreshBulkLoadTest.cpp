// The fresh process of one bulk load: its figures come back, and every way it can fail is
// told, never lost.
#include "EnvironmentVariable.h"
#include "FreshBulkLoad.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// The program a shell command runs in place of the bench's fresh process.
std::vector<std::string> shell(const std::string& command)
{
    return {"/bin/sh", "-c", command};
}

TEST(FreshBulkLoad, FiguresComeFromItsReportLineWithTheConnectionItWasGiven)
{
    const bench::FreshBulkLoad load = bench::measureFreshBulkLoad(
        shell("test \"$ITEMLOAD_CONNECTION\" = 'Data Source=a b.mdb;Readers=2' || exit 7\n"
              "echo some note; echo 'fresh-bulk-load: 1000 3000 2000 5'"),
        "Data Source=a b.mdb;Readers=2", 60s);
    EXPECT_EQ(load.baselineRssBytes, 1000);
    EXPECT_EQ(load.peakRssBytes, 3000);
    EXPECT_EQ(load.cacheBytes, 2000u);
    EXPECT_EQ(load.rows, 5u);
}

TEST(FreshBulkLoad, EveryFailureSaysWhy)
{
    const std::pair<std::string, std::string> cases[] = {
        {"echo 'Column item_1 holds abc'; exit 1", "Column item_1 holds abc"},
        {"exit 3", "it ended with exit status 3"},
        {"echo half; kill -SEGV $$", "it was ended by signal 11 (Segmentation fault): half"},
        {"echo 'fresh-bulk-load: 1 2'", "it reported no figures: fresh-bulk-load: 1 2"},
        {"echo started; exec sleep 30", "it took longer than 0 s and was stopped: started"},
        {"echo 'on stderr' >&2; exit 1", "on stderr"},
        {"kill -KILL $$", "it was ended by signal 9 (Killed)"},
    };
    for (const auto& [command, message] : cases) {
        SCOPED_TRACE(command);
        try {
            bench::measureFreshBulkLoad(shell(command), "", 300ms);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

// The last report line counts, and the process gets the connection string in place of
// the bench's own, every other variable as it is.
TEST(FreshBulkLoad, TheLastReportCountsAndOnlyTheConnectionIsReplaced)
{
    const testsupport::EnvironmentVariable own("ITEMLOAD_CONNECTION", "Data Source=own.mdb");
    const testsupport::EnvironmentVariable longer("ITEMLOAD_CONNECTIONS", "kept");
    const bench::FreshBulkLoad load = bench::measureFreshBulkLoad(
        shell("test \"$ITEMLOAD_CONNECTION\" = 'Data Source=given.mdb' || exit 7\n"
              "test \"$ITEMLOAD_CONNECTIONS\" = kept || exit 8\n"
              "echo 'fresh-bulk-load: 1 1 1 1'; echo 'fresh-bulk-load: 10 30 20 2'"),
        "Data Source=given.mdb", 60s);
    EXPECT_EQ(load.baselineRssBytes, 10);
    EXPECT_EQ(load.rows, 2u);
}

} // namespace
