#include "LoadBench.h"

#include "DatabaseScan.h"

#include "app/Form1.h"
#include "dataset/ClientDataSet.h"
#include "ui/Button.h"
#include "ui/DBGrid.h"

#include <QApplication>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <stdlib.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

template <class F> double timed(F&& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The window looks for a bare db1.mdb in its current folder; this folder holds a link to the database.
class DatabaseFolder {
public:
    explicit DatabaseFolder(const std::filesystem::path& database) : previous_(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "itemload-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder in " + pattern);
        folder_ = pattern;
        std::filesystem::create_symlink(database, folder_ / "db1.mdb");
        std::filesystem::current_path(folder_);
    }
    ~DatabaseFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

std::int64_t rssGrowthOfLoad(app::TForm1& form, ui::TButton& button)
{
    form.cd1->EmptyDataSet();
    malloc_trim(0);
    const std::int64_t before = residentBytes();
    button.Click();
    return residentBytes() - before;
}

} // namespace

DatabaseResult measureDatabase(const std::filesystem::path& database, int repeat)
{
    if (!std::filesystem::exists(database))
        throw std::runtime_error("no database at " + database.string());
    DatabaseResult result;
    const std::filesystem::path file = std::filesystem::absolute(database);
    result.database = file.string();
    DatabaseFolder folder(file);

    auto form = std::make_unique<app::TForm1>();
    form->Show();
    QApplication::processEvents();

    std::vector<double> scan, bulk, rowByRow;
    for (int i = 0; i < repeat; ++i) {
        ScanResult scanned;
        scan.push_back(timed([&] { scanned = scanItems(file); }));
        result.rows = scanned.rows;
        result.payloadBytes = scanned.payloadBytes;

        bulk.push_back(timed([&] { form->Button5->Click(); }));
        result.bulkCacheBytes = form->cd1->CacheBytes();

        rowByRow.push_back(timed([&] { form->Button1->Click(); }));
        result.rowByRowCacheBytes = form->cd1->CacheBytes();
    }
    result.scanSeconds = median(scan);
    result.bulkSeconds = median(bulk);
    result.rowByRowSeconds = median(rowByRow);

    result.rowByRowRssGrowthBytes = rssGrowthOfLoad(*form, *form->Button1);
    result.bulkRssGrowthBytes = rssGrowthOfLoad(*form, *form->Button5);

    // The grid painting the freshly loaded rows, then a jump to the middle row.
    QTableView* view = form->DBGrid1->view();
    result.firstPaintSeconds = timed([&] { view->viewport()->repaint(); });
    result.scrollPaintSeconds = timed([&] {
        view->scrollTo(view->model()->index(int(result.rows / 2), 0));
        view->viewport()->repaint();
    });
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
