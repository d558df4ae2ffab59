// The fresh process of one bulk load: its figures come back, and every way it can fail is
// told, never lost.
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

} // namespace
