// The figures the bench prints: each ratio is the load's median over the scan's, and
// none where the scan took no time, in the JSON and in both kinds of table.
#include "Report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct RatioCase {
    std::vector<double> scan, bulk, rowByRow; // seconds of each run
    std::optional<double> bulkVsScan, rowByRowVsScan;
    const char* bulkCell; // as the tables show the ratios
    const char* rowByRowCell;
};

bench::DatabaseResult resultOf(const RatioCase& c)
{
    bench::DatabaseResult r;
    r.database = "/x/db1.mdb";
    r.shape = gendb::ItemShape::Default;
    r.scanMode = "sqlite3_step";
    r.rows = 1000;
    r.scan.values = c.scan;
    r.bulk.values = c.bulk;
    r.rowByRow.values = c.rowByRow;
    return r;
}

bench::BenchReport reportOf(const RatioCase& c)
{
    bench::BenchReport report;
    report.repeat = int(c.scan.size());
    report.results.push_back(resultOf(c));
    return report;
}

// The cells of the table's line for 1000 rows.
std::vector<std::string> tableCells(const std::string& table)
{
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> cells;
        for (std::string word; words >> word;)
            cells.push_back(word);
        if (cells.size() > 2 && cells[1] == "1000")
            return cells;
    }
    return {};
}

const RatioCase kCases[] = {
    // Medians 0.2, 0.3 and 0.5; the loads' own order tells bulk and row by row apart.
    {{0.1, 0.2, 0.3}, {0.3, 0.4, 0.2}, {0.5, 0.5, 0.6}, 1.5, 2.5, "1.50", "2.50"},
    {{0.4}, {0.1}, {0.8}, 0.25, 2.0, "0.25", "2.00"},
    // A scan that took no measurable time: no ratio, rather than a zero that looks measured.
    {{0.0, 0.0, 0.0}, {0.1, 0.1, 0.1}, {0.2, 0.2, 0.2}, std::nullopt, std::nullopt, "-", "-"},
};

TEST(BenchReport, JsonRatiosAreTheLoadsMediansOverTheScansOrNull)
{
    for (const RatioCase& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.scan));
        std::ostringstream out;
        bench::printJson(out, reportOf(c));
        QJsonParseError error;
        const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(out.str()), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << out.str();
        const QJsonObject r = report["results"].toArray()[0].toObject();
        for (const auto& [key, expected] :
             {std::pair{"bulk_vs_scan", c.bulkVsScan}, std::pair{"row_by_row_vs_scan", c.rowByRowVsScan}}) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(r.contains(key)) << out.str();
            if (expected)
                EXPECT_NEAR(r[key].toDouble(), *expected, 1e-4);
            else
                EXPECT_TRUE(r[key].isNull()) << out.str();
        }
    }
}

TEST(BenchReport, TablesShowTheRatiosOrADash)
{
    for (const RatioCase& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.scan));
        std::ostringstream table;
        bench::printTable(table, reportOf(c));
        const std::vector<std::string> cells = tableCells(table.str());
        ASSERT_GE(cells.size(), 2u) << table.str();
        // bulk/scan and rbr/scan end the line of times.
        EXPECT_EQ(cells[cells.size() - 2], c.bulkCell) << table.str();
        EXPECT_EQ(cells.back(), c.rowByRowCell) << table.str();

        std::ostringstream markdown;
        bench::printMarkdown(markdown, reportOf(c));
        EXPECT_NE(markdown.str().find(std::string(" | ") + c.bulkCell + " | " + c.rowByRowCell + " |\n"),
                  std::string::npos)
            << markdown.str();
    }
}

} // namespace

namespace {

// The fresh process's peak and its growth over its baseline, each over the cache it left, or
// none without a cache.
TEST(BenchReport, FreshProcessPeakIsShownAgainstTheCacheItLeaves)
{
    struct Case {
        std::int64_t baseline, peak;
        std::size_t cache;
        std::optional<double> peakVsCache, growthVsCache;
        const char* cells; // the Markdown table's last two cells
    };
    const Case cases[] = {
        {20'000'000, 150'000'000, 100'000'000, 1.5, 1.3, " | 1.50 | 1.30 |\n"},
        {0, 0, 0, std::nullopt, std::nullopt, " | - | - |\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        bench::BenchReport report = reportOf(kCases[0]);
        report.results[0].freshBulkBaselineRssBytes = c.baseline;
        report.results[0].freshBulkPeakRssBytes = c.peak;
        report.results[0].freshBulkCacheBytes = c.cache;

        std::ostringstream json;
        bench::printJson(json, report);
        const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(json.str()))
                                  .object()["results"].toArray()[0].toObject();
        EXPECT_EQ(r["fresh_bulk_peak_rss_bytes"].toInteger(), c.peak) << json.str();
        EXPECT_EQ(r["fresh_bulk_baseline_rss_bytes"].toInteger(), c.baseline) << json.str();
        for (const auto& [key, expected] : {std::pair{"fresh_bulk_peak_vs_cache", c.peakVsCache},
                                            std::pair{"fresh_bulk_peak_growth_vs_cache", c.growthVsCache}}) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(r.contains(key)) << json.str();
            if (expected)
                EXPECT_NEAR(r[key].toDouble(), *expected, 1e-4);
            else
                EXPECT_TRUE(r[key].isNull()) << json.str();
        }

        std::ostringstream markdown;
        bench::printMarkdown(markdown, report);
        EXPECT_NE(markdown.str().find(c.cells), std::string::npos) << markdown.str();
    }
}

} // namespace
