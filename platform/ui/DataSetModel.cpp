#include "DataSetModel.h"

#include "dataset/DataSet.h"

namespace ui {
namespace {

Qt::Alignment alignmentFor(ds::FieldType type)
{
    const bool number = type == ds::FieldType::Integer || type == ds::FieldType::Float;
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

DataSetModel::RowIndicator indicatorForState(ds::DataSetState state)
{
    switch (state) {
    case ds::DataSetState::Edit:
        return DataSetModel::RowIndicator::Editing;
    case ds::DataSetState::Insert:
        return DataSetModel::RowIndicator::Inserting;
    default:
        return DataSetModel::RowIndicator::Current;
    }
}

} // namespace

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// Puts back the flag's earlier value rather than false, so if one dataEvent ran inside another,
// followingDataSet() would stay true until the outer one ended.
class DataSetModel::FollowingScope {
public:
    explicit FollowingScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~FollowingScope() { flag_ = previous_; }
    FollowingScope(const FollowingScope&) = delete;
    FollowingScope& operator=(const FollowingScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

// Gives null for a closed dataset as well as for none, so callers need a single test.
ds::TDataSet* DataSetModel::activeDataSet() const
{
    ds::TDataSet* dataSet = DataSet();
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rowCount_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(titles_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount_ || index.column() >= titles_.size())
        return {};
    // Answered from the announced shape, before the dataset is looked at, so alignment holds even
    // when the cell can't be read.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignments_.at(index.column()));
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};

    // While display updates are suspended the dataset may hold fewer rows or
    // other columns than the view was told of.
    const ds::TDataSet* dataSet = activeDataSet();
    const int row = dataSetRow(index.row());
    if (!dataSet || row < 0 || std::size_t(row) >= dataSet->RecordCount()
        || std::size_t(index.column()) >= dataSet->Fields().Count())
        return {};
    return QString::fromStdString(dataSet->CellText(std::size_t(row), std::size_t(index.column())));
}

// The dataset's row for a row of the model; -1 for a row the dataset no longer has.
int DataSetModel::dataSetRow(int row) const
{
    // While insertRow announces a new row 2, the view's row 3 is already row 4 in the dataset.
    // While removeRow announces the loss of row 2, the view's row 5 is row 4 there and row 2
    // itself has no counterpart. A negative shiftFrom_ means that no shift is in progress.
    if (shiftFrom_ < 0 || row < shiftFrom_)
        return row;
    if (shiftBy_ < 0 && row == shiftFrom_)
        return -1;
    return row + shiftBy_;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < titles_.size())
            return titles_.at(section);
        return {};
    }
    if (role == Qt::DisplayRole)
        return indicatorText(indicator(section));
    if (role == Qt::AccessibleTextRole)
        return indicatorWords(indicator(section));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // While display updates are suspended the lines shown are not the dataset's.
    const ds::TDataSet* dataSet = activeDataSet();
    return dataSet && !dataSet->ControlsDisabled() ? flags | Qt::ItemIsEditable : flags;
}

DataSetModel::RowIndicator DataSetModel::indicator(int row) const
{
    return row == currentRow_ ? currentIndicator_ : RowIndicator::None;
}

QString DataSetModel::indicatorText(RowIndicator indicator)
{
    switch (indicator) {
    case RowIndicator::Current:
        return QStringLiteral("\u25B6");
    case RowIndicator::Editing:
        return QStringLiteral("\u270E");
    case RowIndicator::Inserting:
        return QStringLiteral("*");
    case RowIndicator::None:
        break;
    }
    return {};
}

QString DataSetModel::indicatorWords(RowIndicator indicator)
{
    switch (indicator) {
    case RowIndicator::Current:
        return QStringLiteral("current row");
    case RowIndicator::Editing:
        return QStringLiteral("row being edited");
    case RowIndicator::Inserting:
        return QStringLiteral("new row");
    case RowIndicator::None:
        break;
    }
    return {};
}

void DataSetModel::dataEvent(const ds::DataChange& change)
{
    FollowingScope following(followingDataSet_);
    const int row = int(change.row);
    switch (change.event) {
    case ds::DataEvent::ActiveChanged:
    case ds::DataEvent::DataSetChanged:
        // reset reads the cursor and state itself and emits currentRowChanged, so followCursor is
        // not needed after it.
        reset();
        return;
    case ds::DataEvent::RowInserted:
        insertRow(row);
        // The views' current line moved with the lines, the dataset's cursor may not have.
        followCursor(true);
        return;
    case ds::DataEvent::RowDeleted:
        removeRow(row);
        followCursor(true);
        return;
    case ds::DataEvent::RecordChanged:
        rowChanged(row);
        break;
    case ds::DataEvent::Scrolled:
    case ds::DataEvent::StateChanged:
        break;
    }
    followCursor(false);
}

void DataSetModel::reset()
{
    // Everything between beginResetModel and endResetModel is replaced as one step. Without an
    // open dataset the model ends up with no rows, no columns and current row -1. The current row
    // is announced last, when the views already know the new shape.
    beginResetModel();
    titles_.clear();
    alignments_.clear();
    rowCount_ = 0;
    currentRow_ = -1;
    currentIndicator_ = RowIndicator::None;
    if (const ds::TDataSet* dataSet = activeDataSet()) {
        const ds::TFields& fields = dataSet->Fields();
        for (std::size_t i = 0; i < fields.Count(); ++i) {
            titles_.append(QString::fromStdString(fields[i].FieldName()));
            alignments_.append(alignmentFor(fields[i].DataType()));
        }
        rowCount_ = int(dataSet->RecordCount());
        currentRow_ = int(dataSet->RecNo());
        currentIndicator_ = currentRow_ >= 0 ? indicatorForState(dataSet->State()) : RowIndicator::None;
    }
    endResetModel();
    emit currentRowChanged(currentRow_);
}

void DataSetModel::insertRow(int row)
{
    // A row equal to rowCount_ is allowed and means a line added at the end. Any other row outside
    // the range shows that the announced shape no longer fits, so the model is rebuilt instead.
    if (row < 0 || row > rowCount_) {
        reset();
        return;
    }
    // The dataset already holds the new row, but views may read cells while beginInsertRows
    // signals them, still counting in old rows. The shift must therefore be set before that call.
    shiftFrom_ = row;
    shiftBy_ = 1;
    beginInsertRows(QModelIndex(), row, row);
    ++rowCount_;
    // Cleared before endInsertRows, since views that react to it already use the new row numbers.
    shiftFrom_ = -1;
    endInsertRows();
}

void DataSetModel::removeRow(int row)
{
    // Unlike in insertRow, a row equal to rowCount_ is out of range here, as there is no such line
    // to remove.
    if (row < 0 || row >= rowCount_) {
        reset();
        return;
    }
    shiftFrom_ = row;
    shiftBy_ = -1;
    beginRemoveRows(QModelIndex(), row, row);
    --rowCount_;
    shiftFrom_ = -1;
    endRemoveRows();
}

void DataSetModel::rowChanged(int row)
{
    // Without columns the right-hand index would be column -1, so nothing is emitted.
    if (row >= 0 && row < rowCount_ && !titles_.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(titles_.size()) - 1));
}

// Moves the record indicator to the dataset's current row and state; after
// lines came or went the views hear of the current row even when its number stayed.
void DataSetModel::followCursor(bool linesShifted)
{
    const ds::TDataSet* dataSet = activeDataSet();
    const int row = dataSet ? int(dataSet->RecNo()) : -1;
    const RowIndicator state = dataSet && row >= 0 ? indicatorForState(dataSet->State()) : RowIndicator::None;
    if (row == currentRow_ && state == currentIndicator_ && !linesShifted)
        return;

    const int previous = currentRow_;
    // The dataset's cursor may lie beyond the rows announced so far; such a row counts as none,
    // and the indicator is dropped with it.
    currentRow_ = row >= 0 && row < rowCount_ ? row : -1;
    currentIndicator_ = currentRow_ >= 0 ? state : RowIndicator::None;
    // The old line is redrawn to lose its mark, or to change it when just the state moved, say
    // from Current to Editing. The range test matters after a removal: if the last of five rows
    // was current and went, previous is 4 and rowCount_ is 4, so there is no header left to
    // redraw.
    if (previous >= 0 && previous < rowCount_)
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (currentRow_ >= 0 && currentRow_ != previous)
        emit headerDataChanged(Qt::Vertical, currentRow_, currentRow_);
    if (currentRow_ != previous || linesShifted)
        emit currentRowChanged(currentRow_);
}

} // namespace ui
