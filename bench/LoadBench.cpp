#include "LoadBench.h"

#include "BenchError.h"
#include "DatabaseFolder.h"
#include "DatabaseScan.h"
#include "FreshBulkLoad.h"
#include "Memory.h"

#include "ado/ADOConnection.h"
#include "ado/ADOQuery.h"
#include "ado/ConnectionString.h"
#include "ado/Provider.h"
#include "app/Form1.h"
#include "core/AsciiCase.h"
#include "data/ItemQuery.h"
#include "dataset/ClientDataSet.h"
#include "ui/Button.h"
#include "ui/DBGrid.h"

#include <QApplication>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <malloc.h>
#include <memory>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

template <class F> double timed(F&& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct LoadMemory {
    std::int64_t growth = 0;
    std::optional<std::int64_t> peakGrowth;
};

LoadMemory memoryOfLoad(app::TForm1& form, ui::TButton& button)
{
    form.cd1->EmptyDataSet();
    malloc_trim(0);
    const bool peakReset = resetPeakResident();
    const std::int64_t before = residentBytes();
    button.Click();
    LoadMemory memory;
    memory.growth = residentBytes() - before;
    if (peakReset)
        memory.peakGrowth = peakResidentBytes() - before;
    return memory;
}

// The bytes of the texts the cache holds; none where it holds a value of another kind, whose
// bytes need not be those of the text the scan read.
std::optional<std::uint64_t> textPayloadOf(const ds::TClientDataSet& cache)
{
    std::uint64_t bytes = 0;
    const std::size_t rows = cache.RecordCount();
    const std::size_t columns = cache.Fields().Count();
    core::Variant value;
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t column = 0; column < columns; ++column) {
            cache.GetCellValue(row, column, value);
            if (value.isNull())
                continue;
            if (!value.isText())
                return std::nullopt;
            bytes += value.rawText().size();
        }
    return bytes;
}

// A load that brings other rows than the scan read is no fair comparison.
void checkBrought(const std::string& load, const std::string& shown, const std::string& what, std::uint64_t brought,
                  std::uint64_t scanned)
{
    if (brought != scanned)
        throw BenchError(load + " of '" + shown + "' brought " + std::to_string(brought) + " " + what
                         + ", the scan read " + std::to_string(scanned));
}

// The window's connection reading with `readers` connections (the provider's choice when
// none), opened at once, so that no load's time holds the connecting.
void readWith(ado::TADOConnection& connection, const std::string& given, std::optional<std::size_t> readers)
{
    connection.Close();
    connection.SetConnectionString(readers ? given + ";Readers=" + std::to_string(*readers) : given);
    connection.Open();
}

// Whether the connection's provider reads with as many connections as it is told (Readers=N).
bool takesReaders(const std::string& given)
{
    const std::string provider = ado::ConnectionString::parse(given).value("Provider").value_or("");
    return ado::ProviderRegistry::builtIn().find(provider).capabilities().readsInParts;
}

// The window's loads run on `connection` while this lives.
class WindowConnection {
public:
    WindowConnection(app::TForm1& form, ado::TADOConnection& connection) : form_(form), own_(form.ADOConnection1)
    {
        form.ADOConnection1 = &connection;
    }
    ~WindowConnection() { form_.ADOConnection1 = own_; }
    WindowConnection(const WindowConnection&) = delete;
    WindowConnection& operator=(const WindowConnection&) = delete;

private:
    app::TForm1& form_;
    ado::TADOConnection* own_;
};

// How many connections read the item query's result on `connection`.
std::size_t readersOf(ado::TADOConnection& connection)
{
    ado::TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().Add(data::kItemQuery);
    query.Open();
    return query.Readers();
}

// `shown` names the database in errors; `shownError` makes a load's error fit to show.
void measureLoads(DatabaseResult& result, ItemScan& scan, const std::string& shown, int repeat,
                  std::optional<std::size_t> readers, const ProgressReport& progress,
                  const std::function<std::string(std::string)>& shownError)
{
    std::string step = "the window";
    try {
        auto form = std::make_unique<app::TForm1>();
        form->Show();
        QApplication::processEvents();
        QTableView* view = form->DBGrid1->view();
        ado::TADOConnection& connection = *form->ADOConnection1;
        const std::string given = connection.ConnectionString(); // with its password: not opened yet
        const bool inParts = takesReaders(given);
        // The one-reader loads run in the window on a connection of their own. Each
        // connection is opened once and stays open between its loads, as the window's
        // own does through a series of loads: no load's time holds a connecting.
        ado::TADOConnection oneReader;
        oneReader.SetLoginPrompt(false);

        for (int i = 1; i <= repeat; ++i) {
            const std::string run = ", run " + std::to_string(i) + " of " + std::to_string(repeat);
            step = "the scan";
            progress("scan" + run);
            ScanResult scanned;
            result.scan.values.push_back(timed([&] { scanned = scan.run(); }));
            result.rows = scanned.rows;
            result.payloadBytes = scanned.payloadBytes;
            if (i == 1) { // after the scan, whose errors say more about a database that is none
                step = "opening the database";
                readWith(connection, given, inParts ? readers : std::nullopt);
                result.readers = readersOf(connection);
                if (inParts)
                    readWith(oneReader, given, 1);
            }

            step = "the bulk load (查詢 New)";
            progress("bulk load" + run);
            result.bulk.values.push_back(timed([&] { form->Button5->Click(); }));
            result.bulkCacheBytes = form->cd1->CacheBytes();
            checkBrought(step, shown, "rows", form->cd1->RecordCount(), scanned.rows);
            if (i == 1)
                if (const auto payload = textPayloadOf(*form->cd1))
                    checkBrought(step, shown, "bytes of values", *payload, scanned.payloadBytes);

            step = "the grid's paint";
            result.firstPaint.values.push_back(timed([&] { view->viewport()->repaint(); }));
            result.scrollPaint.values.push_back(timed([&] {
                view->scrollTo(view->model()->index(std::max(int(result.rows) - 1, 0), 0));
                view->viewport()->repaint();
            }));

            step = "the row-by-row load (查詢)";
            progress("row-by-row load" + run);
            result.rowByRow.values.push_back(timed([&] { form->Button1->Click(); }));
            result.rowByRowCacheBytes = form->cd1->CacheBytes();
            checkBrought(step, shown, "rows", form->cd1->RecordCount(), scanned.rows);

            if (!inParts)
                continue; // one connection is all it ever reads with
            const WindowConnection withOneReader(*form, oneReader);
            step = "the bulk load (查詢 New) with one reader";
            progress("bulk load, one reader" + run);
            result.bulkOneReader.values.push_back(timed([&] { form->Button5->Click(); }));
            checkBrought(step, shown, "rows", form->cd1->RecordCount(), scanned.rows);
            step = "the row-by-row load (查詢) with one reader";
            progress("row-by-row load, one reader" + run);
            result.rowByRowOneReader.values.push_back(timed([&] { form->Button1->Click(); }));
            checkBrought(step, shown, "rows", form->cd1->RecordCount(), scanned.rows);
        }

        if (!inParts) {
            result.bulkOneReader = result.bulk;
            result.rowByRowOneReader = result.rowByRow;
        }
        step = "the row-by-row load (查詢)";
        progress("row-by-row load, memory");
        const LoadMemory rowByRow = memoryOfLoad(*form, *form->Button1);
        step = "the bulk load (查詢 New)";
        progress("bulk load, memory");
        const LoadMemory bulk = memoryOfLoad(*form, *form->Button5);
        result.rowByRowRssGrowthBytes = rowByRow.growth;
        result.rowByRowPeakRssBytes = rowByRow.peakGrowth;
        result.bulkRssGrowthBytes = bulk.growth;
        result.bulkPeakRssBytes = bulk.peakGrowth;

        step = "the bulk load (查詢 New) in a fresh process";
        progress("bulk load, fresh process");
        const std::string readerCount = inParts && readers ? ";Readers=" + std::to_string(*readers) : "";
        // Bounded like any wait, far above the slowest of the window's bulk loads.
        const auto limit = std::chrono::milliseconds(60'000 + std::int64_t(result.bulk.max() * 20'000));
        const FreshBulkLoad fresh =
            measureFreshBulkLoad({"/proc/self/exe", kFreshBulkLoadOption}, given + readerCount, limit);
        checkBrought(step, shown, "rows", fresh.rows, result.rows);
        result.freshBulkBaselineRssBytes = fresh.baselineRssBytes;
        result.freshBulkPeakRssBytes = fresh.peakRssBytes;
        result.freshBulkCacheBytes = fresh.cacheBytes;
    } catch (const BenchError&) {
        throw;
    } catch (const std::exception& error) {
        throw BenchError(step + " of '" + shown + "' failed: " + shownError(error.what()));
    }
}

} // namespace

DatabaseResult measureDatabase(const MeasuredDatabase& database, int repeat, std::optional<std::size_t> readers,
                               const ProgressReport& progress)
{
    DatabaseResult result;
    result.shape = database.shape;
    if (database.connection) {
        const std::string& shown = database.connection->shown;
        result.database = shown;
        std::unique_ptr<ItemScan> scan;
        try {
            scan = scanFor(*database.connection);
        } catch (const std::exception& error) {
            throw BenchError("the scan of '" + shown + "' cannot start: " + error.what());
        }
        result.scanMode = scan->mode();
        result.serverName = scan->serverName();
        result.serverVersion = scan->serverVersion();
        result.driver = scan->driver();
        measureLoads(result, *scan, shown, repeat, readers, progress, [](std::string message) { return message; });
        return result;
    }

    const std::string& shown = database.shownPath;
    const std::filesystem::path file = std::filesystem::absolute(shown);
    result.database = file.string();
    DatabaseFolder folder(file, shown);
    FileScan scan(file, shown);
    result.scanMode = scan.mode();
    // What the window and the loads say names the link; the user knows only the path given.
    measureLoads(result, scan, shown, repeat, readers, progress,
                 [&](std::string message) { return replaced(std::move(message), folder.link().string(), shown); });
    return result;
}

double measureWindowStartUp()
{
    std::unique_ptr<app::TForm1> form;
    return timed([&] {
        form = std::make_unique<app::TForm1>();
        form->Show();
        form->widget()->window()->repaint();
    });
}

} // namespace bench
