#pragma once
#include "DataPacket.h"
#include "RecordSource.h"

#include "core/Component.h"

namespace ds {

// Packs a record source's result into one data packet.
class TDataSetProvider : public core::TComponent {
public:
    explicit TDataSetProvider(core::TComponent* owner = nullptr);

    RecordSource* DataSet() const { return dataSet_; }
    // A source that is a component of the same owner is forgotten when it is deleted.
    void SetDataSet(RecordSource* dataSet);

    // The column descriptions and every row from the source's current row to
    // its last (no row limit). The source is left open where the rows ended.
    // Throws "Missing DataSet property" without a source.
    DataPacket Data();

protected:
    void notification(core::TComponent* component, Operation operation) override;

private:
    RecordSource* dataSet_ = nullptr;
    const core::TComponent* dataSetComponent_ = nullptr; // the same object, seen as a component

};

} // namespace ds
