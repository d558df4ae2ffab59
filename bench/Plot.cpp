#include "Plot.h"

#include "BenchError.h"
#include "OutputFile.h"

#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace bench {
namespace {

constexpr QSize kSize(1200, 760);
const QString kTitle = "Time per row of each load, by the number of rows";

// The loads drawn, each in its own colour; another load is one more entry. A load
// without samples in a report is left out.
struct PlottedLoad {
    const char* name;
    const Samples DatabaseResult::*samples;
    QColor colour;
};

// Colours that stay apart for every kind of colour vision.
const PlottedLoad kPlottedLoads[] = {
    {"scan (the database's own read)", &DatabaseResult::scan, QColor(0x22, 0x22, 0x22)},
    {"bulk load", &DatabaseResult::bulk, QColor(0x00, 0x72, 0xb2)},
    {"row-by-row load", &DatabaseResult::rowByRow, QColor(0xd5, 0x5e, 0x00)},
    {"bulk, 1 reader", &DatabaseResult::bulkOneReader, QColor(0x56, 0xb4, 0xe9)},
    {"row by row, 1 reader", &DatabaseResult::rowByRowOneReader, QColor(0xe6, 0x9f, 0x00)},
};

// The line of each shape, in the order the shapes come in the report.
const Qt::PenStyle kShapeLines[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
const QColor kKeyColour(0x66, 0x66, 0x66);

struct Point {
    std::string shape;
    double rows;
    double microseconds;
};

std::vector<Point> pointsOf(const BenchReport& report, const PlottedLoad& load)
{
    std::vector<Point> points;
    for (const DatabaseResult& r : report.results) {
        const Samples& samples = r.*load.samples;
        // A table without rows has no time per row, and no place on a logarithmic axis.
        if (r.rows > 0 && !samples.values.empty())
            points.push_back({shapeLabel(r), double(r.rows), samples.median() / double(r.rows) * 1e6});
    }
    return points;
}

// 10000 as "10k", 1000000 as "1M", 300000 as "300k".
QString rowsLabel(double rows)
{
    const std::pair<double, const char*> units[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}};
    for (const auto& [unit, suffix] : units)
        if (rows >= unit)
            return QString::number(rows / unit, 'g', 3) + suffix;
    return QString::number(rows, 'g', 6);
}

// The rows axis is logarithmic: it carries log10(rows), labelled with the decades and
// with every size measured.
QCategoryAxis* rowsAxis(const std::vector<double>& sizes)
{
    auto* axis = new QCategoryAxis;
    axis->setTitleText("rows in the table (logarithmic)");
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const double low = std::floor(std::log10(sizes.front()));
    const double high = std::max(std::ceil(std::log10(sizes.back())), low + 1);
    std::vector<double> marks = sizes;
    for (double decade = low; decade <= high; ++decade)
        marks.push_back(std::pow(10.0, decade));
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    for (double rows : marks)
        axis->append(rowsLabel(rows), std::log10(rows));
    axis->setStartValue(low);
    axis->setRange(low, high);
    return axis;
}

// A step of 1, 2, 2.5 or 5 times a power of ten that cuts [0, top] into about eight.
double tickStep(double top)
{
    const double rough = top / 8;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 2.5, 5.0})
        if (rough <= factor * power)
            return factor * power;
    return 10 * power;
}

QValueAxis* microsecondsAxis(double highest, int repeat)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(QString::fromUtf8("µs per row (median of %1 run%2)").arg(repeat).arg(repeat == 1 ? "" : "s"));
    const double step = tickStep(highest > 0 ? highest : 1);
    const double top = std::ceil(highest * 1.05 / step) * step;
    axis->setRange(0, std::max(top, step));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setMinorTickCount(1);
    int decimals = 0; // as many as the step needs: 0.25 has two
    while (decimals < 6
           && std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    axis->setLabelFormat(QString("%.%1f").arg(decimals));
    return axis;
}

// One entry of the key under the chart: a stretch of line and what it stands for.
struct KeyEntry {
    QString name;
    QPen pen;
};

constexpr int kKeyRowHeight = 24;
constexpr qreal kKeyLineLength = 44;

// The key under the chart, a row for each group: the loads by their colours, then the
// shapes by their lines. The built-in legend draws too short a stretch of line to tell
// a dashed one from a dotted one.
void drawKey(QChart& chart, const std::vector<std::pair<QString, std::vector<KeyEntry>>>& groups)
{
    QFont font = chart.legend()->font();
    font.setPointSizeF(10.5);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(font), boldMetrics(bold);

    qreal headingWidth = 0;
    for (const auto& [heading, entries] : groups)
        headingWidth = std::max(headingWidth, boldMetrics.horizontalAdvance(heading));
    std::vector<qreal> rowWidths;
    for (const auto& [heading, entries] : groups) {
        qreal width = headingWidth + 12;
        for (const KeyEntry& entry : entries)
            width += kKeyLineLength + 6 + metrics.horizontalAdvance(entry.name) + 24;
        rowWidths.push_back(width);
    }
    const qreal keyWidth = *std::max_element(rowWidths.begin(), rowWidths.end());
    const QRectF area(QPointF(0, 0), chart.size());
    qreal y = area.bottom() - kKeyRowHeight * qreal(groups.size()) - 8;
    for (const auto& [heading, entries] : groups) {
        qreal x = area.center().x() - keyWidth / 2;
        auto* title = new QGraphicsSimpleTextItem(heading, &chart);
        title->setFont(bold);
        title->setBrush(QColor(0x33, 0x33, 0x33));
        title->setPos(x, y);
        x += headingWidth + 12;
        for (const KeyEntry& entry : entries) {
            const qreal middle = y + metrics.height() / 2;
            auto* line = new QGraphicsLineItem(QLineF(x, middle, x + kKeyLineLength, middle), &chart);
            line->setPen(entry.pen);
            x += kKeyLineLength + 6;
            auto* name = new QGraphicsSimpleTextItem(entry.name, &chart);
            name->setFont(font);
            name->setBrush(QColor(0x33, 0x33, 0x33));
            name->setPos(x, y);
            x += metrics.horizontalAdvance(entry.name) + 24;
        }
        y += kKeyRowHeight;
    }
}

void styleAxis(QAbstractAxis& axis)
{
    QFont font = axis.labelsFont();
    font.setPointSizeF(10.5);
    axis.setLabelsFont(font);
    font.setPointSizeF(11);
    font.setBold(true);
    axis.setTitleFont(font);
    axis.setGridLineColor(QColor(0xdd, 0xdd, 0xdd));
    axis.setMinorGridLineColor(QColor(0xf0, 0xf0, 0xf0));
}

void save(QChartView& view, const std::filesystem::path& file)
{
    // Drawn into memory first, then written whole, so that a failed write leaves no half a
    // plot and is told by the file's own error.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (file.extension() == ".svg") {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(kSize);
        svg.setViewBox(QRect(QPoint(0, 0), kSize));
        svg.setTitle(kTitle);
        QPainter painter(&svg);
        view.render(&painter);
    } else {
        // Grabbing lays the chart out at the view's size, which rendering alone does not.
        view.grab().save(&buffer, "PNG");
    }
    if (bytes.isEmpty())
        throw BenchError("cannot write the plot to '" + file.string() + "': it could not be drawn");
    writeOutputFile(file, "the plot", std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace

void plotMicrosecondsPerRow(const BenchReport& report, const std::filesystem::path& file)
{
    auto* chart = new QChart;
    // The machine and the version as a subtitle, and what a run that failed has not measured.
    QString title
        = QString("<p align=\"center\" style=\"font-size:15pt; font-weight:bold\">%1</p>"
                  "<p align=\"center\" style=\"font-size:10pt\">%2</p>")
              .arg(kTitle.toHtmlEscaped(), QString::fromStdString(measuredOn(report.machine)).toHtmlEscaped());
    if (report.failure)
        title += QString("<p align=\"center\" style=\"font-size:10pt; color:#b00000\">INCOMPLETE, %1</p>")
                     .arg(QString::fromStdString(notMeasuredText(*report.failure)).toHtmlEscaped());
    chart->setTitle(title);
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();

    std::vector<std::string> shapes;
    std::vector<double> sizes;
    double highest = 0;
    for (const PlottedLoad& load : kPlottedLoads)
        for (const Point& point : pointsOf(report, load)) {
            if (std::find(shapes.begin(), shapes.end(), point.shape) == shapes.end())
                shapes.push_back(point.shape);
            sizes.push_back(point.rows);
            highest = std::max(highest, point.microseconds);
        }
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    if (sizes.empty())
        sizes.push_back(1e4); // nothing to draw: an empty frame

    QCategoryAxis* xAxis = rowsAxis(sizes);
    QValueAxis* yAxis = microsecondsAxis(highest, report.repeat);
    styleAxis(*xAxis);
    styleAxis(*yAxis);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);

    std::vector<KeyEntry> loadKeys;
    auto lineOf = [&](const std::string& shape) {
        const auto at = std::size_t(std::find(shapes.begin(), shapes.end(), shape) - shapes.begin());
        return kShapeLines[at % std::size(kShapeLines)];
    };
    for (const PlottedLoad& load : kPlottedLoads) {
        const std::vector<Point> points = pointsOf(report, load);
        if (points.empty())
            continue;
        loadKeys.push_back({load.name, QPen(load.colour, 3)});
        for (const std::string& shape : shapes) {
            auto* line = new QLineSeries;
            QPen pen(load.colour, 2.5, lineOf(shape));
            pen.setCapStyle(Qt::FlatCap);
            line->setPen(pen);
            line->setPointsVisible(true);
            line->setMarkerSize(6);
            for (const Point& point : points)
                if (point.shape == shape)
                    line->append(std::log10(point.rows), point.microseconds);
            chart->addSeries(line);
            line->attachAxis(xAxis);
            line->attachAxis(yAxis);
        }
    }
    std::vector<KeyEntry> shapeKeys;
    for (const std::string& shape : shapes)
        if (shape != "-")
            shapeKeys.push_back({QString::fromStdString(shape), QPen(kKeyColour, 2.5, lineOf(shape))});
    std::vector<std::pair<QString, std::vector<KeyEntry>>> key = {{"load (colour)", loadKeys}};
    if (!shapeKeys.empty())
        key.push_back({"shape (line)", shapeKeys});
    chart->setMargins(QMargins(16, 8, 28, 12 + kKeyRowHeight * int(key.size())));

    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing);
    view.setBackgroundBrush(Qt::white);
    view.resize(kSize);
    view.grab(); // lays the chart out, so that the key finds its place
    drawKey(*chart, key);
    save(view, file);
}

} // namespace bench
