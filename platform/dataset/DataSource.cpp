#include "DataSource.h"

#include "DataSet.h"

#include <algorithm>

namespace ds {

TDataSource::TDataSource(core::TComponent* owner) : core::TComponent(owner) {}

TDataSource::~TDataSource()
{
    if (dataSet_)
        std::erase(dataSet_->dataSources_, this);
    dataSet_ = nullptr;
    // Links first forget this source, then hear that their data went away.
    const std::vector<TDataLink*> links = std::move(links_);
    links_.clear();
    for (TDataLink* link : links)
        link->dataSource_ = nullptr;
    for (TDataLink* link : links)
        link->dataEvent({DataEvent::ActiveChanged});
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        std::erase(dataSet_->dataSources_, this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->dataSources_.push_back(this);
    broadcast({DataEvent::ActiveChanged});
}

void TDataSource::attach(TDataLink* link)
{
    links_.push_back(link);
}

void TDataSource::detach(TDataLink* link)
{
    std::erase(links_, link);
}

void TDataSource::dataSetGone()
{
    dataSet_ = nullptr;
    broadcast({DataEvent::ActiveChanged});
}

void TDataSource::broadcast(const DataChange& change)
{
    // By index: a link may detach itself while it handles the event.
    for (std::size_t i = 0; i < links_.size(); ++i)
        links_[i]->dataEvent(change);
}

} // namespace ds
