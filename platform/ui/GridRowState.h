#pragma once
#include "dataset/DataSet.h"

namespace ui {

// The dataset's current row as the grid sees it.

// Being edited or inserted: Enter posts it, Escape cancels it.
inline bool isPendingRow(const ds::TDataSet& dataSet)
{
    return dataSet.State() == ds::DataSetState::Edit || dataSet.State() == ds::DataSetState::Insert;
}

// A row that Append or Insert started and that nothing has been stored into yet.
inline bool isUntouchedNewRow(const ds::TDataSet& dataSet)
{
    return dataSet.State() == ds::DataSetState::Insert && !dataSet.Modified();
}

inline void beginEditing(ds::TDataSet& dataSet)
{
    if (dataSet.State() == ds::DataSetState::Browse)
        dataSet.Edit();
}

} // namespace ui
