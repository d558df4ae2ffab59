#include "Plot.h"

#include "BenchError.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace bench {
namespace {

constexpr QSize kSize(960, 600);

struct Load {
    const char* name;
    const Samples DatabaseResult::*samples;
    QColor colour;
};

const Load kLoads[] = {
    {"scan", &DatabaseResult::scan, QColor(0x55, 0x55, 0x55)},
    {"bulk", &DatabaseResult::bulk, QColor(0x1f, 0x77, 0xb4)},
    {"row by row", &DatabaseResult::rowByRow, QColor(0xff, 0x7f, 0x0e)},
};

// The powers of ten around [low, high], so that the log axes show whole decades.
std::pair<double, double> decades(double low, double high)
{
    return {std::pow(10.0, std::floor(std::log10(low))), std::pow(10.0, std::ceil(std::log10(high)))};
}

void save(QChartView& view, const std::filesystem::path& file)
{
    const QString name = QString::fromStdString(file.string());
    bool written = false;
    if (file.extension() == ".svg") {
        QSvgGenerator svg;
        svg.setFileName(name);
        svg.setSize(kSize);
        svg.setViewBox(QRect(QPoint(0, 0), kSize));
        svg.setTitle(view.chart()->title());
        QPainter painter;
        written = painter.begin(&svg);
        if (written) {
            view.render(&painter);
            written = painter.end();
        }
    } else {
        written = view.grab().save(name, "PNG");
    }
    if (!written)
        throw BenchError("cannot write the plot to '" + file.string() + "'");
}

} // namespace

void plotSecondsPerRow(const BenchReport& report, const std::filesystem::path& file)
{
    auto* chart = new QChart;
    chart->setTitle(QString::fromStdString(measuredOn(report.machine)));
    chart->legend()->setAlignment(Qt::AlignBottom);

    std::vector<std::string> shapes;
    for (const DatabaseResult& r : report.results)
        if (std::find(shapes.begin(), shapes.end(), shapeLabel(r)) == shapes.end())
            shapes.push_back(shapeLabel(r));

    auto* rowsAxis = new QLogValueAxis;
    rowsAxis->setTitleText("rows");
    rowsAxis->setLabelFormat("%.0f");
    auto* secondsAxis = new QLogValueAxis;
    secondsAxis->setTitleText("seconds per row (median)");
    secondsAxis->setLabelFormat("%.0e");
    secondsAxis->setMinorTickCount(8);
    chart->addAxis(rowsAxis, Qt::AlignBottom);
    chart->addAxis(secondsAxis, Qt::AlignLeft);

    double lowRows = 1e300, highRows = 0, lowSeconds = 1e300, highSeconds = 0;
    for (const Load& load : kLoads) {
        for (std::size_t s = 0; s < shapes.size(); ++s) {
            auto* line = new QLineSeries;
            const bool several = shapes.size() > 1 && shapes[s] != "-";
            line->setName(QString::fromUtf8(load.name) + (several ? ", " + QString::fromStdString(shapes[s]) : ""));
            // Later shapes dashed and lighter, so that the legend tells them apart too.
            QPen pen(s == 0 ? load.colour : load.colour.lighter(140 + 30 * int(s - 1)), 2.5,
                     s == 0 ? Qt::SolidLine : Qt::DashLine);
            line->setPen(pen);
            line->setPointsVisible(true);
            for (const DatabaseResult& r : report.results) {
                if (shapeLabel(r) != shapes[s] || r.rows == 0)
                    continue;
                const double perRow = (r.*load.samples).median() / double(r.rows);
                if (perRow <= 0)
                    continue;
                line->append(double(r.rows), perRow);
                lowRows = std::min(lowRows, double(r.rows));
                highRows = std::max(highRows, double(r.rows));
                lowSeconds = std::min(lowSeconds, perRow);
                highSeconds = std::max(highSeconds, perRow);
            }
            chart->addSeries(line);
            line->attachAxis(rowsAxis);
            line->attachAxis(secondsAxis);
        }
    }
    if (highRows > 0) {
        const auto [rowsLow, rowsHigh] = decades(lowRows, highRows);
        // A hair wider than the decades, so that their labels are not lost to rounding.
        rowsAxis->setRange(rowsLow * 0.999, std::max(rowsHigh, rowsLow * 10) * 1.001);
        const auto [secondsLow, secondsHigh] = decades(lowSeconds, highSeconds);
        secondsAxis->setRange(secondsLow * 0.999, std::max(secondsHigh, secondsLow * 10) * 1.001);
    }

    chart->setBackgroundRoundness(0);
    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing);
    view.setBackgroundBrush(Qt::white);
    view.resize(kSize);
    save(view, file);
}

} // namespace bench
