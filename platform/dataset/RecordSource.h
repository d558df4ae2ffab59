#pragma once
#include "DataPacket.h"
#include "FieldType.h"

#include <vector>

namespace ds {

// What a provider reads a result from: column descriptions, and rows from the
// current one on. Implemented by data-access datasets.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual std::vector<FieldDesc> describeColumns() const = 0;
    virtual bool atEnd() const = 0;
    virtual void moveNext() = 0;
    // Writes the current row's values, in column order, and ends the row.
    virtual void writeCurrentRow(PacketWriter& writer) const = 0;
    // Writes every row from the current one to the last, leaving the source at
    // its end; a source may do it faster than row by row through the above.
    virtual void writeRemainingRows(PacketWriter& writer)
    {
        for (; !atEnd(); moveNext())
            writeCurrentRow(writer);
    }
};

} // namespace ds
