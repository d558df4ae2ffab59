/*
 * Relays a dataset's changes to the attached links: broadcast hands them on, and a changed or
 * vanished dataset reaches them as ActiveChanged. Dataset and links are borrowed, so the
 * destructor unhooks both sides.
 */
#pragma once
#include "DataLink.h"

#include "core/Component.h"

#include <vector>

namespace ds {

// Binds a dataset to the views that show it.
class TDataSource : public core::TComponent {
public:
    explicit TDataSource(core::TComponent* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);

private:
    friend class TDataSet;
    friend class TDataLink;
    void attach(TDataLink* link);
    void detach(TDataLink* link);
    void dataSetGone();
    void broadcast(const DataChange& change);

    TDataSet* dataSet_ = nullptr;
    std::vector<TDataLink*> links_;
};

} // namespace ds
