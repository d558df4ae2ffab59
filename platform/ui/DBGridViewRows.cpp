// The grid's row operations: post, cancel, insert, append and delete the current row.
#include "DBGridView.h"

#include "Application.h"
#include "GridRowState.h"

#include <QMessageBox>

namespace ui {

void DBGridView::postRow()
{
    if (ds::TDataSet* dataSet = editableDataSet(); dataSet && isPendingRow(*dataSet))
        runStep([dataSet] { dataSet->Post(); });
}

void DBGridView::cancelRow()
{
    if (ds::TDataSet* dataSet = editableDataSet(); dataSet && isPendingRow(*dataSet))
        runStep([dataSet] { dataSet->Cancel(); });
}

// Another Insert or down arrow on a new row the user has not filled in keeps that one row.
void DBGridView::insertRow()
{
    if (ds::TDataSet* dataSet = editableDataSet(); dataSet && !isUntouchedNewRow(*dataSet))
        runStep([dataSet] { dataSet->Insert(); });
}

void DBGridView::appendRow()
{
    if (ds::TDataSet* dataSet = editableDataSet(); dataSet && !isUntouchedNewRow(*dataSet))
        runStep([dataSet] { dataSet->Append(); });
}

void DBGridView::deleteRow()
{
    ds::TDataSet* dataSet = editableDataSet();
    if (!dataSet || dataSet->RecordCount() == 0 || !confirmDeletion())
        return;
    cellEditing_.close();
    // Other actions may have run while the question was open.
    dataSet = editableDataSet();
    if (dataSet && dataSet->RecordCount() > 0)
        runStep([dataSet] { dataSet->Delete(); });
}

bool DBGridView::confirmDeletion()
{
    QMessageBox box(QMessageBox::Question, QString::fromStdString(Application().Title()),
                    QStringLiteral("Delete record?"), QMessageBox::Ok | QMessageBox::Cancel, window());
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

} // namespace ui
