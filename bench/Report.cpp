/*
 * Turns one BenchReport into aligned text, Markdown or JSON on a stream. The text and Markdown
 * outputs share the builders that lay the results out as tables of ready-made string cells, so
 * they differ in the printer and the prose around it. JSON is written straight from the results,
 * with more digits, and shows a missing figure as null where the tables show "-". Ratios stay
 * optional until they are turned into text, so each output picks its own mark for a missing one. A
 * report with a failure is still printed with the results it holds, and each output tells what was
 * not measured.
 */
#include "Report.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace bench {
namespace {

// The pattern has to take exactly one double; it comes in at run time, so a wrong one is easily
// missed. format("%.2f", 1.256) gives "1.26".
std::string format(const char* pattern, double value)
{
    char buffer[64];
    // snprintf cuts a longer number at 63 characters and the closing zero, so a huge value loses
    // its tail but never runs past the buffer.
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// None where there is nothing to compare with: a zero would look measured.
std::optional<double> ratio(double a, double b)
{
    // The comparison turns away a zero, a negative and a NaN divisor alike, so dividing by zero
    // cannot put "inf" or "nan" into a report.
    return b > 0 ? std::optional<double>(a / b) : std::nullopt;
}

// Two digits for a person to read, with a dash for a ratio that does not exist.
std::string shownRatio(const std::optional<double>& value)
{
    return value ? format("%.2f", *value) : std::string("-");
}

// Four digits for programs to read; null is written bare, without quotes, so that it is JSON's own
// null.
std::string jsonRatio(const std::optional<double>& value)
{
    return value ? format("%.4f", *value) : std::string("null");
}

// A median with the spread of its samples: "0.0098 (0.0095-0.0102)".
std::string spread(const Samples& samples, double scale, const char* pattern)
{
    // The scale changes the unit of all three numbers alike: 1 keeps seconds, 1e3 makes
    // milliseconds, so a median of 0.0123 with 1e3 and "%.2f" begins "12.30 (".
    return format(pattern, samples.median() * scale) + " (" + format(pattern, samples.min() * scale) + "-"
           + format(pattern, samples.max() * scale) + ")";
}

// Megabytes of 10^6 bytes, not 2^20: 1572864 bytes show as "1.6". The count is signed, so memory
// that shrank shows as a negative figure.
std::string megabytes(std::int64_t bytes) { return format("%.1f", double(bytes) / 1e6); }

// Keeps a size that is absent apart from a size of zero, which would print as "0.0".
std::string optionalMegabytes(const std::optional<std::int64_t>& bytes)
{
    return bytes ? megabytes(*bytes) : std::string("-");
}

std::string microsecondsPerRow(const Samples& samples, std::size_t rows)
{
    // The samples are in seconds: a median of 0.5 s over 100000 rows gives "5.000". A table
    // without rows gets a dash instead of a division by zero.
    return rows ? format("%.3f", samples.median() / double(rows) * 1e6) : std::string("-");
}

// A table as cells; the first column is text, the others are figures.
struct Table {
    // Each row needs exactly as many cells as the header: printAligned reads a cell of every row
    // for each header column, and looks up a width for each cell it prints.
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// Counts characters rather than bytes, for the "µ" in the headers takes two bytes in UTF-8 and
// padding by bytes would shift its column. A character that is drawn double width still counts as
// one.
std::size_t displayWidth(const std::string& text)
{
    std::size_t width = 0;
    // Bytes of the form 10xxxxxx continue a character already counted, so only the others add to
    // the width: "µs" is three bytes and gives 2.
    for (unsigned char c : text)
        width += (c & 0xC0) != 0x80 ? 1 : 0;
    return width;
}

void printAligned(std::ostream& out, const Table& table)
{
    // The widths are settled over the header and all rows before anything is printed, since a long
    // cell in the last row widens the column from the top.
    std::vector<std::size_t> widths(table.header.size());
    for (std::size_t c = 0; c < widths.size(); ++c) {
        widths[c] = displayWidth(table.header[c]);
        for (const auto& row : table.rows)
            widths[c] = std::max(widths[c], displayWidth(row[c]));
    }
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // The subtraction is unsigned, and cannot wrap because each width is the largest of
            // its column, this cell included.
            const std::string padding(widths[c] - displayWidth(cells[c]), ' ');
            // The first column is padded on the right, so text lines up at the left; the others
            // are padded on the left behind a gap of two spaces, so figures line up at the right.
            text += c == 0 ? cells[c] + padding : "  " + padding + cells[c];
        }
        // Blanks can be left at the end when the last cell is empty or the table has a single
        // column.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out << text << '\n';
    };
    line(table.header);
    for (const auto& row : table.rows)
        line(row);
}

// Cells are written without padding, since the Markdown renderer does the aligning.
void printMarkdownTable(std::ostream& out, const Table& table)
{
    auto line = [&](const std::vector<std::string>& cells) {
        out << '|';
        for (const auto& cell : cells)
            out << ' ' << cell << " |";
        out << '\n';
    };
    line(table.header);
    // The row under the header sets the alignment: the first column keeps the default, and "---:"
    // puts each further one to the right, as printAligned does.
    out << "|---|";
    for (std::size_t c = 1; c < table.header.size(); ++c)
        out << "---:|";
    out << '\n';
    for (const auto& row : table.rows)
        line(row);
}

Table timesTable(const BenchReport& report)
{
    Table table;
    // The headings and the cells below are matched by position alone, so a new column has to go
    // into both lists at the same place.
    table.header = {"shape", "rows", "scan s", "bulk s", "row-by-row s", "scan µs/row", "bulk µs/row",
                    "rbr µs/row", "bulk/scan", "rbr/scan"};
    // Both ratios divide by the median of the plain scan, so they tell what a load costs beyond
    // reading: a bulk median of 0.30 s over a scan of 0.20 s shows 1.50.
    for (const DatabaseResult& r : report.results)
        table.rows.push_back({shapeLabel(r), std::to_string(r.rows), spread(r.scan, 1, "%.4f"),
                              spread(r.bulk, 1, "%.4f"), spread(r.rowByRow, 1, "%.4f"),
                              microsecondsPerRow(r.scan, r.rows), microsecondsPerRow(r.bulk, r.rows),
                              microsecondsPerRow(r.rowByRow, r.rows),
                              shownRatio(ratio(r.bulk.median(), r.scan.median())),
                              shownRatio(ratio(r.rowByRow.median(), r.scan.median()))});
    return table;
}

// The same loads read by one connection, beside those read by as many as the provider chose.
Table readersTable(const BenchReport& report)
{
    Table table;
    // Like is compared with like: the pscan ratios take the loads with all their readers over the
    // parallel scan, the last two take the loads with one reader over the plain scan.
    table.header = {"shape",
                    "rows",
                    "readers",
                    "parallel scan s",
                    "bulk 1 reader s",
                    "rbr 1 reader s",
                    "bulk/pscan",
                    "rbr/pscan",
                    "bulk 1 reader/scan",
                    "rbr 1 reader/scan"};
    // A result without parallel samples shows a dash in the scan's column instead of a spread made
    // of nothing.
    for (const DatabaseResult& r : report.results)
        table.rows.push_back({shapeLabel(r), std::to_string(r.rows), std::to_string(r.readers),
                              r.parallelScan.values.empty() ? std::string("-") : spread(r.parallelScan, 1, "%.4f"),
                              spread(r.bulkOneReader, 1, "%.4f"), spread(r.rowByRowOneReader, 1, "%.4f"),
                              shownRatio(ratio(r.bulk.median(), r.parallelScan.median())),
                              shownRatio(ratio(r.rowByRow.median(), r.parallelScan.median())),
                              shownRatio(ratio(r.bulkOneReader.median(), r.scan.median())),
                              shownRatio(ratio(r.rowByRowOneReader.median(), r.scan.median()))});
    return table;
}

// Memory of one load, and the grid's paint after a bulk load.
Table memoryTable(const BenchReport& report)
{
    Table table;
    table.header = {"shape", "rows", "payload MB", "bulk cache MB", "rbr cache MB", "cache/payload",
                    "bulk peak MB", "rbr peak MB", "bulk rss MB", "rbr rss MB", "paint ms", "scroll ms"};
    for (const DatabaseResult& r : report.results) {
        // Ten values are counted for each row, in floating point from the start so that a large
        // table cannot overflow.
        const double values = double(r.rows) * 10;
        // The cache ratio judges the row-by-row cache alone. With 1000 rows and 500000 bytes of
        // payload its divisor is 500000 + 8 * 10000 = 580000 bytes, so a cache of 522000 bytes
        // shows 0.90. The paints are scaled to milliseconds, unlike the loads' times in seconds.
        table.rows.push_back({shapeLabel(r), std::to_string(r.rows), megabytes(std::int64_t(r.payloadBytes)),
                              megabytes(std::int64_t(r.bulkCacheBytes)), megabytes(std::int64_t(r.rowByRowCacheBytes)),
                              shownRatio(ratio(double(r.rowByRowCacheBytes), double(r.payloadBytes) + 8 * values)),
                              optionalMegabytes(r.bulkPeakRssBytes), optionalMegabytes(r.rowByRowPeakRssBytes),
                              megabytes(r.bulkRssGrowthBytes), megabytes(r.rowByRowRssGrowthBytes),
                              spread(r.firstPaint, 1e3, "%.2f"), spread(r.scrollPaint, 1e3, "%.2f")});
    }
    return table;
}

// One bulk load in a fresh process: the whole process's resident memory before it and at its
// peak, against the cache it leaves.
Table freshProcessTable(const BenchReport& report)
{
    Table table;
    table.header = {"shape", "rows", "readers", "fresh cache MB", "fresh base MB", "fresh peak MB",
                    "fresh peak/cache", "(peak-base)/cache"};
    for (const DatabaseResult& r : report.results) {
        // The divisor of both ratios below; a cache of zero bytes turns both into dashes.
        const double cache = double(r.freshBulkCacheBytes);
        // The first ratio charges the cache with the whole process, the second with just what the
        // load added. A base of 40 MB, a peak of 140 MB and a cache of 80 MB give 1.75 and 1.25.
        table.rows.push_back({shapeLabel(r), std::to_string(r.rows), std::to_string(r.readers),
                              megabytes(std::int64_t(r.freshBulkCacheBytes)), megabytes(r.freshBulkBaselineRssBytes),
                              megabytes(r.freshBulkPeakRssBytes),
                              shownRatio(ratio(double(r.freshBulkPeakRssBytes), cache)),
                              shownRatio(ratio(double(r.freshBulkPeakRssBytes - r.freshBulkBaselineRssBytes), cache))});
    }
    return table;
}

std::string runsLine(const BenchReport& report)
{
    // Has no full stop or line end, because the text output follows it with a blank line and
    // Markdown with a full stop.
    return "medians of " + std::to_string(report.repeat) + " interleaved runs, (min-max) beside them";
}

// What each scan mode means, as the table's header names it.
std::string scanModeText(const std::string& mode)
{
    // The mode is matched by its exact text, so a mode renamed where the results are filled in has
    // to be renamed here too.
    if (mode == "sqlite3_step")
        return "the item query prepared and stepped with the SQLite C API, each value read as text";
    if (mode == "libpq single-row")
        return "the item query on a connection of its own in libpq's single-row mode (PQsetSingleRowMode), "
               "each value's text and length read";
    if (mode == "ODBC block fetch")
        return "the item query on a connection of its own through the same ODBC driver, its rows fetched in "
               "blocks into bound arrays, each value's text and length read";
    // A mode not listed above explains itself by its name, so the report still has a line for it.
    return mode;
}

// " (PostgreSQL 15.5)", " (MariaDB 10.11.000019, ODBC driver libmaodbc.so 03.01.0015)", or nothing for a file.
std::string serverText(const DatabaseResult& r)
{
    // The name decides: without one, a version or driver is not shown either.
    if (!r.serverName)
        return {};
    std::string text = " (" + *r.serverName + (r.serverVersion ? " " + *r.serverVersion : std::string());
    if (r.driver)
        text += ", ODBC driver " + *r.driver;
    return text + ")";
}

// The databases the user gave, which the tables show as shape "-", and the scans' modes.
std::string givenDatabases(const BenchReport& report)
{
    std::string lines;
    std::vector<std::string> modes;
    for (const DatabaseResult& r : report.results) {
        // A result with a shape is already told apart by it in the tables, so just those without
        // one are listed by database.
        if (!r.shape)
            lines += "database: " + r.database + serverText(r) + "\n";
        // Each mode is explained once, in the order in which the results first use it, however
        // many results share it.
        if (std::find(modes.begin(), modes.end(), r.scanMode) == modes.end())
            modes.push_back(r.scanMode);
    }
    for (const std::string& mode : modes)
        lines += "scan (" + mode + "): " + scanModeText(mode) + "\n";
    // The explanation is left out when no result has parallel samples, as the column then holds
    // nothing but dashes.
    if (std::any_of(report.results.begin(), report.results.end(),
                    [](const DatabaseResult& r) { return !r.parallelScan.values.empty(); }))
        lines += "parallel scan (pscan): the same read by the loads' readers at once, over the ranges the loads"
                 " read, under one snapshot\n  (a file: a connection a reader over rowid ranges; PostgreSQL: binary"
                 " COPY over block ranges;\n  MariaDB and MySQL: mysql_use_result over primary-key ranges), nothing kept\n";
    return lines;
}

// Broken into lines for the terminal, with no line end after the last: printTable adds that, while
// printMarkdown turns the breaks into spaces and closes with a full stop.
const char* const kMemoryNote =
    "one load into an empty cache: cache = bytes the cache holds; peak and rss = the process's resident\n"
    "memory at its peak during the load and after it, over what was resident before it;\n"
    "cache/payload = the row-by-row cache over payload + 8 bytes per value (target <= 1);\n"
    "paint = the grid's paint right after a bulk load, scroll = a jump to the last row and its paint";

// Follows the same rule as the note above: breaks inside, none at the end.
const char* const kFreshProcessNote =
    "fresh = one bulk load into an empty cache in a process of its own (the bench run again), the item\n"
    "query through a provider into a client dataset: base = its resident memory before it loads anything,\n"
    "peak = its resident memory at its highest (VmHWM), the whole process, libraries included (target\n"
    "peak/cache <= 1.3)";

// Adds the quotes itself, so callers must not. Bytes from 0x20 up pass unchanged apart from the
// quote and the backslash, which keeps UTF-8 text as it is and requires the input to be valid
// UTF-8.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonSamples(const Samples& samples)
{
    // The samples keep their stored order, which lets a reader of the JSON work out other
    // statistics; no samples give "[]".
    std::string out = "[";
    for (std::size_t i = 0; i < samples.values.size(); ++i)
        out += (i ? ", " : "") + format("%.6f", samples.values[i]);
    return out + "]";
}

std::string jsonOptional(const std::optional<std::int64_t>& value)
{
    // Zero stays a number here, so a reader can tell it from a size that was not obtained.
    return value ? std::to_string(*value) : std::string("null");
}

// "name_seconds", "name_seconds_min", "name_seconds_max", "name_seconds_per_row" and "name_samples".
std::string jsonFigure(const std::string& name, const Samples& samples, std::size_t rows)
{
    // Makes a run of members without braces or a comma at either end, so the caller has to put the
    // separators around it.
    std::string out = "\"" + name + "_seconds\": " + format("%.6f", samples.median());
    out += ", \"" + name + "_seconds_min\": " + format("%.6f", samples.min());
    out += ", \"" + name + "_seconds_max\": " + format("%.6f", samples.max());
    // Left out when rows is 0, which is also how the paint figures, having no use for it, ask to
    // be without it. The exponent form keeps the digits of small times: 1.2345e-06 would shrink to
    // 0.000001 with six decimals.
    if (rows)
        out += ", \"" + name + "_seconds_per_row\": " + format("%.4e", samples.median() / double(rows));
    return out + ", \"" + name + "_samples\": " + jsonSamples(samples);
}

} // namespace

std::string shapeLabel(const DatabaseResult& result)
{
    // The plot counts on this dash as well: it draws such results but gives them no entry in its
    // key of shapes. JSON tests the shape itself and writes null.
    return result.shape ? std::string(gendb::shapeName(*result.shape)) : std::string("-");
}

std::string measuredOn(const MachineInfo& machine)
{
    // One line without a line end, shared by the text, the Markdown and the plot's subtitle.
    // Nothing is escaped here; the plot escapes it for HTML itself.
    return "itemload-bench " + machine.programVersion + " (" + machine.buildType + ", SQLite " + machine.sqliteVersion
           + ", libpq " + machine.libpqVersion + ", Qt " + machine.qtVersion + ") on " + machine.cpu + ", "
           + std::to_string(machine.cores) + " cores";
}

std::string notMeasuredText(const RunFailure& failure)
{
    // Two entries a and b give "not measured: a; b", and an empty list leaves just the opening
    // words. The closing full stop is left to the caller.
    std::string text = "not measured:";
    for (std::size_t i = 0; i < failure.notMeasured.size(); ++i)
        text += (i ? "; " : " ") + failure.notMeasured[i];
    return text;
}

void printTable(std::ostream& out, const BenchReport& report)
{
    out << measuredOn(report.machine) << '\n';
    // Told before any table, so that nobody takes the figures of a run that stopped for a full
    // set.
    if (report.failure)
        out << "INCOMPLETE, the run stopped at a failure: " << report.failure->error << '\n'
            << notMeasuredText(*report.failure) << '\n';
    // Each of these lines brings its own line end, and the text may be empty, so none is added
    // here.
    out << givenDatabases(report);
    out << runsLine(report) << "\n\n";
    printAligned(out, timesTable(report));
    out << '\n';
    printAligned(out, readersTable(report));
    out << '\n';
    printAligned(out, memoryTable(report));
    out << kMemoryNote << '\n';
    out << '\n';
    printAligned(out, freshProcessTable(report));
    out << kFreshProcessNote << '\n';
    // Start-up is one figure for the whole report, not for a result, so it stands outside the
    // tables, in milliseconds.
    out << "start-up to the window shown: " << format("%.1f", report.startUpSeconds * 1e3) << " ms\n";
}

void printMarkdown(std::ostream& out, const BenchReport& report)
{
    out << measuredOn(report.machine) << "; " << runsLine(report) << ".\n\n";
    if (report.failure)
        out << "**Incomplete**, the run stopped at a failure: " << report.failure->error << "  \n"
            << notMeasuredText(*report.failure) << ".\n\n";
    // Two spaces before a line end make a hard break in Markdown. Each replacement writes three
    // characters, so the search goes on 3 further, past the line end just written; from 1 further
    // it would find that same one again and never finish.
    std::string given = givenDatabases(report);
    // Lines of their own in Markdown too.
    for (std::size_t at = given.find('\n'); at != std::string::npos; at = given.find('\n', at + 3))
        given.replace(at, 1, "  \n");
    // The extra line end makes the blank line that parts this paragraph from the table; without it
    // the header row would run on from the text.
    out << given << '\n';
    printMarkdownTable(out, timesTable(report));
    out << '\n';
    printMarkdownTable(out, readersTable(report));
    out << '\n';
    printMarkdownTable(out, memoryTable(report));
    out << '\n';
    // Works on a copy, since the constant also serves the text output, and joins its lines into
    // one paragraph that the renderer wraps.
    std::string note = kMemoryNote;
    std::replace(note.begin(), note.end(), '\n', ' ');
    out << note << ".\n\n";
    printMarkdownTable(out, freshProcessTable(report));
    out << '\n';
    note = kFreshProcessNote;
    std::replace(note.begin(), note.end(), '\n', ' ');
    out << note << ".\n\n";
    out << "Start-up to the window shown: " << format("%.1f", report.startUpSeconds * 1e3) << " ms.\n";
}

void printJson(std::ostream& out, const BenchReport& report)
{
    const MachineInfo& m = report.machine;
    // Strings go through jsonString and fractions through format, while whole numbers go straight
    // to the stream and so follow its flags: it has to be set to decimal.
    out << "{\"program\": \"itemload-bench\", \"version\": " << jsonString(m.programVersion)
        << ", \"build_type\": " << jsonString(m.buildType) << ", \"sqlite_version\": " << jsonString(m.sqliteVersion)
        << ", \"libpq_version\": " << jsonString(m.libpqVersion)
        << ", \"qt_version\": " << jsonString(m.qtVersion) << ", \"machine\": {\"cpu\": " << jsonString(m.cpu)
        << ", \"cores\": " << m.cores << "}, \"repeat\": " << report.repeat
        << ", \"startup_seconds\": " << format("%.6f", report.startUpSeconds) << ", \"results\": [";
    // The comma goes in front of each result but the first, so none is left after the last and an
    // empty list gives "[]".
    for (std::size_t i = 0; i < report.results.size(); ++i) {
        const DatabaseResult& r = report.results[i];
        // Readers find the figures by these key names, so a renamed key breaks them. A result
        // without a parallel scan keeps the key "parallel_scan_seconds" as null but has none of
        // its min, max, per-row and samples keys. The ratios are computed anew from the medians
        // rather than taken from the rounded cells of the tables.
        out << (i ? ", " : "") << "{\"database\": " << jsonString(r.database) << ", \"shape\": "
            << (r.shape ? jsonString(shapeLabel(r)) : std::string("null"))
            << ", \"scan_mode\": " << jsonString(r.scanMode) << ", \"server\": "
            << (r.serverName ? jsonString(*r.serverName) : std::string("null")) << ", \"server_version\": "
            << (r.serverVersion ? jsonString(*r.serverVersion) : std::string("null")) << ", \"odbc_driver\": "
            << (r.driver ? jsonString(*r.driver) : std::string("null")) << ", \"rows\": " << r.rows
            << ", \"payload_bytes\": " << r.payloadBytes << ", " << jsonFigure("scan", r.scan, r.rows) << ", "
            << "\"readers\": " << r.readers << ", "
            << (r.parallelScan.values.empty() ? std::string("\"parallel_scan_seconds\": null")
                                              : jsonFigure("parallel_scan", r.parallelScan, r.rows))
            << ", \"bulk_vs_parallel_scan\": " << jsonRatio(ratio(r.bulk.median(), r.parallelScan.median()))
            << ", \"row_by_row_vs_parallel_scan\": "
            << jsonRatio(ratio(r.rowByRow.median(), r.parallelScan.median())) << ", "
            << jsonFigure("bulk", r.bulk, r.rows) << ", "
            << jsonFigure("row_by_row", r.rowByRow, r.rows) << ", "
            << jsonFigure("bulk_one_reader", r.bulkOneReader, r.rows) << ", "
            << jsonFigure("row_by_row_one_reader", r.rowByRowOneReader, r.rows)
            << ", \"bulk_vs_scan\": " << jsonRatio(ratio(r.bulk.median(), r.scan.median()))
            << ", \"row_by_row_vs_scan\": " << jsonRatio(ratio(r.rowByRow.median(), r.scan.median()))
            << ", \"bulk_one_reader_vs_scan\": " << jsonRatio(ratio(r.bulkOneReader.median(), r.scan.median()))
            << ", \"row_by_row_one_reader_vs_scan\": "
            << jsonRatio(ratio(r.rowByRowOneReader.median(), r.scan.median()))
            << ", \"bulk_cache_bytes\": " << r.bulkCacheBytes << ", \"row_by_row_cache_bytes\": " << r.rowByRowCacheBytes
            << ", \"bulk_rss_growth_bytes\": " << r.bulkRssGrowthBytes
            << ", \"row_by_row_rss_growth_bytes\": " << r.rowByRowRssGrowthBytes
            << ", \"bulk_peak_rss_bytes\": " << jsonOptional(r.bulkPeakRssBytes)
            << ", \"row_by_row_peak_rss_bytes\": " << jsonOptional(r.rowByRowPeakRssBytes)
            << ", \"fresh_bulk_baseline_rss_bytes\": " << r.freshBulkBaselineRssBytes
            << ", \"fresh_bulk_peak_rss_bytes\": " << r.freshBulkPeakRssBytes
            << ", \"fresh_bulk_cache_bytes\": " << r.freshBulkCacheBytes << ", \"fresh_bulk_peak_vs_cache\": "
            << jsonRatio(ratio(double(r.freshBulkPeakRssBytes), double(r.freshBulkCacheBytes)))
            << ", \"fresh_bulk_peak_growth_vs_cache\": "
            << jsonRatio(ratio(double(r.freshBulkPeakRssBytes - r.freshBulkBaselineRssBytes),
                               double(r.freshBulkCacheBytes)))
            << ", "
            << jsonFigure("first_paint", r.firstPaint, 0) << ", " << jsonFigure("scroll_paint", r.scrollPaint, 0)
            << "}";
    }
    // The key is there in a complete run too, as null, so a program can test one key to learn
    // whether the results are all there.
    out << "], \"failure\": ";
    if (const auto& failure = report.failure) {
        out << "{\"error\": " << jsonString(failure->error) << ", \"not_measured\": [";
        for (std::size_t i = 0; i < failure->notMeasured.size(); ++i)
            out << (i ? ", " : "") << jsonString(failure->notMeasured[i]);
        out << "]}";
    } else {
        out << "null";
    }
    // The whole report is one object on one line, as line ends inside strings are escaped.
    out << "}\n";
}

} // namespace bench
