#include "DataSetProvider.h"

#include "DatabaseError.h"

namespace ds {

TDataSetProvider::TDataSetProvider(core::TComponent* owner) : core::TComponent(owner) {}

DataPacket TDataSetProvider::Data()
{
    if (!dataSet_)
        throw EDatabaseError("Missing DataSet property");
    RecordSource& source = *dataSet_;
    PacketWriter writer(source.describeColumns());
    while (!source.atEnd()) {
        source.writeCurrentRow(writer);
        source.moveNext();
    }
    return writer.finish();
}

} // namespace ds
