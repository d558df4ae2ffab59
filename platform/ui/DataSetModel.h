#pragma once
#include "dataset/DataLink.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

namespace ds { class TDataSet; }

namespace ui {

// A table model over the dataset of a data source: one column per field in
// field order, one line per row. Cells are read from the dataset when a view
// asks for them; the model keeps only the shape it last announced (rows,
// column titles, current row), so a view sees no change while the dataset's
// display updates are suspended, and the rows appear anew when they resume.
// The vertical header carries the record indicator of the current row. Cells
// are editable while the dataset is open and its display updates run; the
// edits themselves go to the dataset's fields (see DBGridView).
class DataSetModel : public QAbstractTableModel, public ds::TDataLink {
    Q_OBJECT
public:
    enum class RowIndicator { None, Current, Editing, Inserting };

    explicit DataSetModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int currentRow() const { return currentRow_; }
    // True while the model passes a change of the dataset on to its views.
    bool followingDataSet() const { return followingDataSet_; }
    RowIndicator indicator(int row) const;
    static QString indicatorText(RowIndicator indicator);
    // What a screen reader says for the marker: words, not its symbol.
    static QString indicatorWords(RowIndicator indicator);

signals:
    // The dataset's current row moved to `row` (-1: none), or lines came or went around it.
    void currentRowChanged(int row);

protected:
    void dataEvent(const ds::DataChange& change) override;

private:
    class FollowingScope;
    ds::TDataSet* activeDataSet() const;
    void reset();
    void insertRow(int row);
    void removeRow(int row);
    void rowChanged(int row);
    void followCursor(bool linesShifted);
    int dataSetRow(int row) const;

    int rowCount_ = 0;
    QStringList titles_;
    QVector<Qt::Alignment> alignments_;
    int currentRow_ = -1;
    RowIndicator currentIndicator_ = RowIndicator::None;
    bool followingDataSet_ = false;
    // The dataset has gained or lost a row that the views hear of only now:
    // until they have, rows from `shiftFrom` on are `shiftBy` away in the dataset.
    int shiftFrom_ = -1;
    int shiftBy_ = 0;
};

} // namespace ui
