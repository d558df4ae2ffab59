/*
 * Ties a view's link to a data source, keeping the source's record of its links in step and
 * reporting each change of source.
 */
#include "DataLink.h"

#include "DataSet.h"
#include "DataSource.h"

namespace ds {

TDataLink::~TDataLink()
{
    if (dataSource_)
        dataSource_->detach(this);
}

void TDataLink::SetDataSource(TDataSource* dataSource)
{
    if (dataSource == dataSource_)
        return;
    if (dataSource_)
        dataSource_->detach(this);
    dataSource_ = dataSource;
    if (dataSource_)
        dataSource_->attach(this);
    // Sent last, so a handler that calls Active() already gets the new source's answer.
    dataEvent({DataEvent::ActiveChanged});
}

TDataSet* TDataLink::DataSet() const
{
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

bool TDataLink::Active() const
{
    const TDataSet* dataSet = DataSet();
    return dataSet && dataSet->Active();
}

} // namespace ds
