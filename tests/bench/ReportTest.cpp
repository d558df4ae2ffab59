// The figures the bench prints: each ratio is the load's median over the scan's, and
// none where the scan took no time, in the JSON and in both kinds of table.
#include "Report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

// Builds bench reports by hand from chosen run times, prints them as JSON, plain table and
// Markdown, and reads the text back to check each figure. JSON goes through Qt's parser; a plain
// table is cut into words at its blanks, and Markdown is searched for exact pieces of a line.
// Nothing is measured, so the expected values can be worked out from the samples. A ratio case
// supplies the times of three figures and the ratios expected from them, and the helpers below
// turn it into a report with one result. A separate fixture fills nearly every figure to check
// medians and spreads.
struct RatioCase {
    std::vector<double> scan, bulk, rowByRow; // seconds of each run
    std::optional<double> bulkVsScan, rowByRowVsScan;
    const char* bulkCell; // as the tables show the ratios
    const char* rowByRowCell;
};

// Sets just what the ratio tests need. Figures left alone, such as the one-reader loads and the
// paints, keep no samples. The 1000 rows matter: tableCells finds its line by that number.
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
    // The scan has one sample per run, so its count stands for the number of runs.
    report.repeat = int(c.scan.size());
    report.results.push_back(resultOf(c));
    return report;
}

// The cells of the table's line for 1000 rows.
std::vector<std::string> tableCells(const std::string& table)
{
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        // Splitting at blanks makes the padding between columns irrelevant. A spread such as
        // "(0.1000-0.4000)" holds no blank and so stays one cell.
        std::istringstream words(line);
        std::vector<std::string> cells;
        for (std::string word; words >> word;)
            cells.push_back(word);
        // The second cell is the row count, after the shape's name. The first line that fits is
        // returned, so a caller who wants a later table must cut the text before it, as lineAfter
        // does.
        if (cells.size() > 2 && cells[1] == "1000")
            return cells;
    }
    // An empty result means no such line; callers check the size or compare the whole list, so
    // this shows up as a failure.
    return {};
}

// In the first case the ratios are 0.3 / 0.2 = 1.5 and 0.5 / 0.2 = 2.5; in the second 0.1 / 0.4 =
// 0.25 and 0.8 / 0.4 = 2. The first case's samples are partly out of order, so taking the middle
// run without sorting would give 0.4 for bulk and a ratio of 2.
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
        // Checked before any value is read, because text that does not parse gives an empty
        // object, and each lookup would then fail with a less helpful message.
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
        // Guards the index size() - 2 below, which would wrap around for an empty line.
        ASSERT_GE(cells.size(), 2u) << table.str();
        // bulk/scan and rbr/scan end the line of times.
        EXPECT_EQ(cells[cells.size() - 2], c.bulkCell) << table.str();
        EXPECT_EQ(cells.back(), c.rowByRowCell) << table.str();

        std::ostringstream markdown;
        bench::printMarkdown(markdown, reportOf(c));
        // The line end is part of the searched text, so the two ratios must be the last cells of
        // their row.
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
    // Peak and baseline are signed byte counts and the cache is unsigned, like the figures they
    // are copied into; a ratio without a value is expected as null in JSON and as a dash in
    // Markdown.
    struct Case {
        std::int64_t baseline, peak;
        std::size_t cache;
        std::optional<double> peakVsCache, growthVsCache;
        const char* cells; // the Markdown table's last two cells
    };
    // With a cache of 100 MB the peak gives 150 / 100 = 1.5, and the growth (150 - 20) / 100 =
    // 1.3. With a cache of 0 there is nothing to divide by, so both ratios are absent.
    const Case cases[] = {
        {20'000'000, 150'000'000, 100'000'000, 1.5, 1.3, " | 1.50 | 1.30 |\n"},
        {0, 0, 0, std::nullopt, std::nullopt, " | - | - |\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        // Starts from a complete ratio case so that the rest of the report prints normally, then
        // sets the three memory figures by hand.
        bench::BenchReport report = reportOf(kCases[0]);
        report.results[0].freshBulkBaselineRssBytes = c.baseline;
        report.results[0].freshBulkPeakRssBytes = c.peak;
        report.results[0].freshBulkCacheBytes = c.cache;

        std::ostringstream json;
        bench::printJson(json, report);
        const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(json.str()))
                                  .object()["results"].toArray()[0].toObject();
        // The byte counts are read as 64-bit integers and compared exactly; the tolerance below is
        // for the ratios alone.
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

namespace {

// Samples with the three values expected from them.
struct SamplesCase {
    std::vector<double> values; // in the order the runs took them
    double median, min, max;
};

// The median of an odd count is the middle sample, of an even count the mean of the
// two in the middle, whatever order the runs took them in.
TEST(BenchSamples, MedianMinAndMaxOfTheRuns)
{
    // In the second case the sorted samples are 0.1, 0.2, 0.3 and 0.4, so the median is (0.2 +
    // 0.3) / 2 = 0.25. With no samples all three values are 0 rather than an error, so a printer
    // has to look at the samples themselves to tell "not measured" from a real zero.
    const SamplesCase cases[] = {
        {{0.3, 0.1, 0.2}, 0.2, 0.1, 0.3},
        {{0.4, 0.1, 0.3, 0.2}, 0.25, 0.1, 0.4},
        {{0.5, 0.9}, 0.7, 0.5, 0.9},
        {{0.6}, 0.6, 0.6, 0.6},
        {{}, 0, 0, 0},
    };
    for (const SamplesCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        const bench::Samples samples{c.values};
        EXPECT_DOUBLE_EQ(samples.median(), c.median);
        EXPECT_DOUBLE_EQ(samples.min(), c.min);
        EXPECT_DOUBLE_EQ(samples.max(), c.max);
        // The median needs sorted values but must not sort the stored ones, because the JSON lists
        // the samples in the order the runs took them.
        EXPECT_EQ(samples.values, c.values) << "the samples keep their order";
    }
}

// Every figure is its median with its spread beside it: each table's cells, and the JSON's
// median, min, max, per row and every sample in the order taken.
class BenchSpread : public ::testing::Test {
protected:
    // The medians come out as scan 0.25, bulk 0.03, row by row 0.7, bulk with one reader 0.08, row
    // by row with one reader 0.6, first paint 0.003 and scroll paint 0.002. They all differ, so a
    // figure printed in another's place is noticed. Sample counts differ too, and several do not
    // match `repeat`, so each median must come from its own samples. The parallel scan is left
    // without samples on purpose: tests rely on that to see how an unmeasured figure is shown.
    BenchSpread()
    {
        report.repeat = 4;
        bench::DatabaseResult& r = report.results.emplace_back();
        r.database = "/x/db1.mdb";
        r.shape = gendb::ItemShape::ItemMaster;
        r.scanMode = "sqlite3_step";
        r.rows = 1000;
        r.readers = 3;
        r.scan.values = {0.4, 0.1, 0.3, 0.2};
        r.bulk.values = {0.05, 0.01, 0.03};
        r.rowByRow.values = {0.8, 0.6};
        r.bulkOneReader.values = {0.09, 0.07};
        r.rowByRowOneReader.values = {1.0, 0.2, 0.6};
        r.firstPaint.values = {0.004, 0.002};
        r.scrollPaint.values = {0.003, 0.001, 0.002};
    }
    // The words of the table's line that ends `header`'s table, for 1000 rows.
    static std::vector<std::string> lineAfter(const std::string& table, const std::string& header)
    {
        // The first occurrence counts, so `header` must be text that does not appear earlier in
        // the output than the table wanted.
        const std::size_t at = table.find(header);
        if (at == std::string::npos)
            return {};
        // Cutting the text here makes tableCells skip the lines of earlier tables, which also show
        // 1000 rows.
        return tableCells(table.substr(at));
    }

    bench::BenchReport report;
};

TEST_F(BenchSpread, TablesShowEachMedianWithItsMinAndMax)
{
    std::ostringstream out;
    bench::printTable(out, report);
    const std::string table = out.str();
    EXPECT_NE(table.find("medians of 4 interleaved runs, (min-max) beside them"), std::string::npos) << table;
    // After the three medians with their spreads come the times per row in microseconds: 0.25 s
    // over 1000 rows is 250.000. The last two cells are ratios to the scan, 0.03 / 0.25 = 0.12 and
    // 0.7 / 0.25 = 2.80.
    EXPECT_EQ(lineAfter(table, "scan s"),
              (std::vector<std::string>{"item-master", "1000", "0.2500", "(0.1000-0.4000)", "0.0300",
                                        "(0.0100-0.0500)", "0.7000", "(0.6000-0.8000)", "250.000", "30.000",
                                        "700.000", "0.12", "2.80"}))
        << table;
    // No parallel scan measured: neither its time nor a ratio to it.
    EXPECT_EQ(lineAfter(table, "bulk 1 reader s"),
              (std::vector<std::string>{"item-master", "1000", "3", "-", "0.0800", "(0.0700-0.0900)", "0.6000",
                                        "(0.2000-1.0000)", "-", "-", "0.32", "2.40"}))
        << table;
    // Just the last four cells are compared, the two paints in milliseconds: a median of 0.003 s
    // is shown as 3.00. The cells before them are not checked here.
    const std::vector<std::string> memory = lineAfter(table, "paint ms");
    ASSERT_GE(memory.size(), 4u) << table;
    EXPECT_EQ(std::vector<std::string>(memory.end() - 4, memory.end()),
              (std::vector<std::string>{"3.00", "(2.00-4.00)", "2.00", "(1.00-3.00)"}))
        << table;

    std::ostringstream markdown;
    bench::printMarkdown(markdown, report);
    // In Markdown a median and its spread share one cell, while the plain table keeps them as
    // separate words; the numbers are the same.
    EXPECT_NE(markdown.str().find("| item-master | 1000 | 0.2500 (0.1000-0.4000) | 0.0300 (0.0100-0.0500) | "
                                  "0.7000 (0.6000-0.8000) | 250.000 | 30.000 | 700.000 | 0.12 | 2.80 |\n"),
              std::string::npos)
        << markdown.str();
}

// The loads against the same read by their readers at once, in the tables and the JSON,
// and null in the JSON where it was not measured.
TEST_F(BenchSpread, TheParallelScanIsShownWithTheLoadsAgainstIt)
{
    // A reference into the fixture's report, so samples added through it further down appear in
    // the next print.
    bench::DatabaseResult& r = report.results.front();
    {
        // Printed before the parallel scan has samples. The keys must still be present, with null
        // as their value, so a reader of the JSON can rely on them.
        std::ostringstream json;
        bench::printJson(json, report);
        const QJsonObject result
            = QJsonDocument::fromJson(QByteArray::fromStdString(json.str())).object()["results"].toArray()[0].toObject();
        for (const char* key : {"parallel_scan_seconds", "bulk_vs_parallel_scan", "row_by_row_vs_parallel_scan"}) {
            ASSERT_TRUE(result.contains(key)) << key;
            EXPECT_TRUE(result[key].isNull()) << key;
        }
    }
    // The median is 0.02, so the loads' ratios are 0.03 / 0.02 = 1.5 and 0.7 / 0.02 = 35. They use
    // the loads with several readers; the one-reader loads keep their ratios to the plain scan,
    // 0.32 and 2.40, in the same line.
    r.parallelScan.values = {0.02, 0.01, 0.06};
    std::ostringstream out;
    bench::printTable(out, report);
    EXPECT_EQ(lineAfter(out.str(), "bulk 1 reader s"),
              (std::vector<std::string>{"item-master", "1000", "3", "0.0200", "(0.0100-0.0600)", "0.0800",
                                        "(0.0700-0.0900)", "0.6000", "(0.2000-1.0000)", "1.50", "35.00", "0.32",
                                        "2.40"}))
        << out.str();
    // The line explaining the abbreviation is expected once there is a parallel scan to explain.
    EXPECT_NE(out.str().find("parallel scan (pscan): "), std::string::npos) << out.str();

    std::ostringstream json;
    bench::printJson(json, report);
    const QJsonObject result
        = QJsonDocument::fromJson(QByteArray::fromStdString(json.str())).object()["results"].toArray()[0].toObject();
    // Times are held to a much tighter tolerance than ratios, which may be rounded more coarsely
    // when printed.
    EXPECT_NEAR(result["parallel_scan_seconds"].toDouble(), 0.02, 1e-9);
    EXPECT_NEAR(result["parallel_scan_seconds_max"].toDouble(), 0.06, 1e-9);
    EXPECT_NEAR(result["bulk_vs_parallel_scan"].toDouble(), 1.5, 1e-4);
    EXPECT_NEAR(result["row_by_row_vs_parallel_scan"].toDouble(), 35.0, 1e-4);
}

TEST_F(BenchSpread, JsonGivesEveryFiguresMedianMinMaxPerRowAndSamples)
{
    std::ostringstream out;
    bench::printJson(out, report);
    const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(out.str()))
                              .object()["results"].toArray()[0].toObject();
    // A figure's name is the common start of its JSON keys: "scan" leads to "scan_seconds",
    // "scan_seconds_min", "scan_samples" and so on.
    struct Figure {
        const char* name;
        double median, min, max;
        std::vector<double> samples;
    };
    const Figure figures[] = {
        {"scan", 0.25, 0.1, 0.4, {0.4, 0.1, 0.3, 0.2}},
        {"bulk", 0.03, 0.01, 0.05, {0.05, 0.01, 0.03}},
        {"row_by_row", 0.7, 0.6, 0.8, {0.8, 0.6}},
        {"bulk_one_reader", 0.08, 0.07, 0.09, {0.09, 0.07}},
        {"row_by_row_one_reader", 0.6, 0.2, 1.0, {1.0, 0.2, 0.6}},
        {"first_paint", 0.003, 0.002, 0.004, {0.004, 0.002}},
        {"scroll_paint", 0.002, 0.001, 0.003, {0.003, 0.001, 0.002}},
    };
    for (const Figure& f : figures) {
        SCOPED_TRACE(f.name);
        const std::string name = f.name;
        EXPECT_NEAR(r[QString::fromStdString(name + "_seconds")].toDouble(), f.median, 1e-9) << out.str();
        EXPECT_NEAR(r[QString::fromStdString(name + "_seconds_min")].toDouble(), f.min, 1e-9);
        EXPECT_NEAR(r[QString::fromStdString(name + "_seconds_max")].toDouble(), f.max, 1e-9);
        std::vector<double> samples;
        for (const QJsonValue& value : r[QString::fromStdString(name + "_samples")].toArray())
            samples.push_back(value.toDouble());
        // Compared exactly and in order, so the printed samples need enough digits to read back as
        // the same doubles.
        EXPECT_EQ(samples, f.samples);
        const QString perRow = QString::fromStdString(name + "_seconds_per_row");
        // The loads and scans also have a time per row, for bulk 0.03 / 1000 = 0.00003 s. A new
        // figure whose name contains "paint" would be expected to have none.
        if (name.find("paint") == std::string::npos)
            EXPECT_NEAR(r[perRow].toDouble(), f.median / 1000, 1e-9);
        else
            EXPECT_FALSE(r.contains(perRow)) << "a paint has no rows";
    }
    EXPECT_EQ(r["readers"].toInt(), 3);
    EXPECT_EQ(r["rows"].toInt(), 1000);
    EXPECT_EQ(r["shape"].toString(), "item-master");
    // Both one-reader ratios divide by the plain scan's median: 0.08 / 0.25 = 0.32 and 0.6 / 0.25
    // = 2.4.
    EXPECT_NEAR(r["bulk_one_reader_vs_scan"].toDouble(), 0.32, 1e-4);
    EXPECT_NEAR(r["row_by_row_one_reader_vs_scan"].toDouble(), 2.4, 1e-4);
}

} // namespace

namespace {

// The databases the user gave are named with their server and driver, each scan's mode
// is told once, and the lines carry no blanks after their last cell.
TEST(BenchReport, NamesTheGivenDatabasesAndTheScanModesOnce)
{
    bench::BenchReport report = reportOf(kCases[0]);
    // A result without a shape stands for a database the user gave, which the table then names by
    // its connection text instead.
    report.results[0].shape.reset();
    report.results[0].database = "Provider=ODBC;DSN=items";
    report.results[0].scanMode = "ODBC block fetch";
    report.results[0].serverName = "MariaDB";
    report.results[0].serverVersion = "10.11.6";
    report.results[0].driver = "libmaodbc.so 03.01.0015";
    // Two results with the same scan mode, after one with another mode, so a note printed per
    // result instead of per mode would appear twice.
    report.results.push_back(reportOf(kCases[1]).results[0]);
    report.results.push_back(reportOf(kCases[1]).results[0]);

    std::ostringstream out;
    bench::printTable(out, report);
    const std::string table = out.str();
    EXPECT_NE(table.find("\ndatabase: Provider=ODBC;DSN=items (MariaDB 10.11.6, ODBC driver libmaodbc.so 03.01.0015)\n"),
              std::string::npos)
        << table;
    EXPECT_EQ(table.find("database: /x/db1.mdb"), std::string::npos) << "a generated database is named by its shape";
    for (const char* mode : {"\nscan (ODBC block fetch): the item query on a connection of its own through the same",
                             "\nscan (sqlite3_step): the item query prepared and stepped with the SQLite C API"}) {
        const std::size_t at = table.find(mode);
        EXPECT_NE(at, std::string::npos) << table;
        // The search goes on one character past the first hit. If there was no hit, npos + 1 wraps
        // to 0 and the search finds nothing again, so just the check above fails.
        EXPECT_EQ(table.find(mode, at + 1), std::string::npos) << "told twice: " << mode;
    }
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "'" << line << "'";
}

TEST(BenchReport, MarkdownTablesAlignTheFiguresRight)
{
    std::ostringstream markdown;
    bench::printMarkdown(markdown, reportOf(kCases[0]));
    // The first column holds the shape's name and stays left-aligned; the colon at the end of the
    // other nine aligns them right.
    EXPECT_NE(markdown.str().find("\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n"), std::string::npos)
        << markdown.str();
}

// Every text stands in the JSON as it is, whatever quotes, backslashes and control
// characters it holds.
TEST(BenchReport, JsonTextsComeBackAsTheyAre)
{
    bench::BenchReport report = reportOf(kCases[0]);
    // Mixes characters JSON escapes with a backslash, such as the quote, tab and newline, with
    // control characters that have no short form and need a numeric escape.
    const std::string database = "/x/a \"quoted\" \\ name\x01\x1f\t\n.mdb";
    report.results[0].database = database;
    report.failure = bench::RunFailure{"it said \"no\" \\ \x1f", {"default, 60 rows"}};
    std::ostringstream out;
    bench::printJson(out, report);
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(out.str()), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << out.str();
    const std::string text = out.str();
    // The last character is left out because the output ends with a newline; everything before it
    // must therefore be one line. The cast matters where char is signed: a byte of 0x80 or more
    // would be negative there and wrongly count as a control character.
    EXPECT_TRUE(std::none_of(text.begin(), text.end() - 1, [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        << "a control character stands unescaped";
    // Comparing the parsed text with the original shows that escaping loses and adds nothing,
    // which the check for raw control characters alone could not.
    EXPECT_EQ(json["results"].toArray()[0].toObject()["database"].toString().toStdString(), database);
    EXPECT_EQ(json["failure"].toObject()["error"].toString().toStdString(), "it said \"no\" \\ \x1f");
    EXPECT_EQ(json["failure"].toObject()["not_measured"].toArray()[0].toString(), "default, 60 rows");
}

} // namespace
