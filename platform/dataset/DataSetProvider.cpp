/*
 * Turns what is left of a record source into one packet: Data takes the source's columns, lets it
 * write its rows into a PacketWriter and returns the finished result. The source is borrowed, and
 * notification drops it on removal.
 */
#include "DataSetProvider.h"

#include "DatabaseError.h"

namespace ds {

TDataSetProvider::TDataSetProvider(core::TComponent* owner) : core::TComponent(owner) {}

void TDataSetProvider::SetDataSet(RecordSource* dataSet)
{
    dataSet_ = dataSet;
    // Null when the source is no component; its owner must then clear it by hand.
    dataSetComponent_ = dynamic_cast<const core::TComponent*>(dataSet);
}

void TDataSetProvider::notification(core::TComponent* component, Operation operation)
{
    // Only addresses are compared: the component is already half destroyed.
    if (operation == Operation::Remove && component == dataSetComponent_) {
        dataSet_ = nullptr;
        dataSetComponent_ = nullptr;
    }
}

DataPacket TDataSetProvider::Data()
{
    if (!dataSet_)
        throw EDatabaseError("Missing DataSet property");
    RecordSource& source = *dataSet_;
    PacketWriter writer(source.describeColumns());
    source.writeRemainingRows(writer);
    return writer.finish();
}

} // namespace ds
