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
    void SetDataSet(RecordSource* dataSet) { dataSet_ = dataSet; }

    // The column descriptions and every row from the source's current row to
    // its last (no row limit). The source is left open where the rows ended.
    // Throws "Missing DataSet property" without a source.
    DataPacket Data();

private:
    RecordSource* dataSet_ = nullptr;
};

} // namespace ds
