#include "Report.h"

#include <cstdio>
#include <string>

namespace bench {
namespace {

std::string format(const char* pattern, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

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

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

} // namespace

void printTable(std::ostream& out, const BenchReport& report)
{
    out << "medians of " << report.repeat << " interleaved runs (seconds)\n";
    out << "      rows  payload MB      scan      bulk  row-by-row  bulk/scan  rbr/scan  bulk cache MB  rbr cache MB"
           "  cache/payload  paint ms  scroll ms\n";
    for (const DatabaseResult& r : report.results) {
        const double values = double(r.rows) * 10;
        out << format("%10.0f", double(r.rows)) << format("  %10.1f", r.payloadBytes / 1e6)
            << format("  %8.4f", r.scanSeconds) << format("  %8.4f", r.bulkSeconds)
            << format("  %10.4f", r.rowByRowSeconds) << format("  %9.2f", ratio(r.bulkSeconds, r.scanSeconds))
            << format("  %8.2f", ratio(r.rowByRowSeconds, r.scanSeconds))
            << format("  %13.1f", r.bulkCacheBytes / 1e6) << format("  %12.1f", r.rowByRowCacheBytes / 1e6)
            << format("  %13.2f", ratio(double(r.rowByRowCacheBytes), double(r.payloadBytes) + 8 * values))
            << format("  %8.2f", r.firstPaintSeconds * 1e3) << format("  %9.2f", r.scrollPaintSeconds * 1e3) << '\n';
    }
    out << "cache/payload: the row-by-row cache's bytes over payload + 8 bytes per value (target <= 1)\n";
    out << "start-up to the window shown: " << format("%.1f", report.startUpSeconds * 1e3) << " ms\n";
}

void printJson(std::ostream& out, const BenchReport& report)
{
    out << "{\"repeat\": " << report.repeat << ", \"startup_seconds\": " << format("%.6f", report.startUpSeconds)
        << ", \"results\": [";
    for (std::size_t i = 0; i < report.results.size(); ++i) {
        const DatabaseResult& r = report.results[i];
        out << (i ? ", " : "") << "{\"database\": " << jsonString(r.database) << ", \"rows\": " << r.rows
            << ", \"payload_bytes\": " << r.payloadBytes << ", \"scan_seconds\": " << format("%.6f", r.scanSeconds)
            << ", \"bulk_seconds\": " << format("%.6f", r.bulkSeconds)
            << ", \"row_by_row_seconds\": " << format("%.6f", r.rowByRowSeconds)
            << ", \"bulk_vs_scan\": " << format("%.4f", ratio(r.bulkSeconds, r.scanSeconds))
            << ", \"row_by_row_vs_scan\": " << format("%.4f", ratio(r.rowByRowSeconds, r.scanSeconds))
            << ", \"bulk_cache_bytes\": " << r.bulkCacheBytes << ", \"row_by_row_cache_bytes\": " << r.rowByRowCacheBytes
            << ", \"bulk_rss_growth_bytes\": " << r.bulkRssGrowthBytes
            << ", \"row_by_row_rss_growth_bytes\": " << r.rowByRowRssGrowthBytes
            << ", \"first_paint_seconds\": " << format("%.6f", r.firstPaintSeconds)
            << ", \"scroll_paint_seconds\": " << format("%.6f", r.scrollPaintSeconds) << "}";
    }
    out << "]}\n";
}

} // namespace bench
