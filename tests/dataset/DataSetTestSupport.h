#pragma once
// Helpers of the dataset tests: packets built from plain values, and a link that records what it hears.
#include "dataset/DataLink.h"
#include "dataset/DataPacket.h"
#include "dataset/DatabaseError.h"

#include "core/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dstest {

using Row = std::vector<core::Variant>;

// Writes one value of a column of `type`; the value must already have that type's kind.
inline void writeValue(ds::PacketWriter& writer, ds::FieldType type, const core::Variant& value)
{
    if (value.isNull()) {
        writer.addNull();
        return;
    }
    switch (type) {
    case ds::FieldType::Integer: writer.addInteger(value.integerValue()); return;
    case ds::FieldType::Float: writer.addFloat(value.floatValue()); return;
    case ds::FieldType::Boolean: writer.addBoolean(value.booleanValue()); return;
    case ds::FieldType::DateTime: writer.addDateTime(value.dateTimeValue()); return;
    default: writer.addText(value.rawText()); return;
    }
}

inline ds::DataPacket packetOf(const std::vector<ds::FieldDesc>& columns, const std::vector<Row>& rows)
{
    ds::PacketWriter writer(columns);
    for (const Row& row : rows) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            writeValue(writer, columns[c].type, row[c]);
        writer.endRow();
    }
    return writer.finish();
}

inline ds::DataPacket packetOfBytes(std::string_view bytes)
{
    return ds::DataPacket{ds::ByteBuffer(bytes.data(), bytes.size())};
}

class RecordingLink : public ds::TDataLink {
public:
    std::vector<ds::DataChange> changes;

    std::vector<ds::DataEvent> events() const
    {
        std::vector<ds::DataEvent> out;
        for (const auto& change : changes)
            out.push_back(change.event);
        return out;
    }
    std::size_t count(ds::DataEvent event) const
    {
        std::size_t n = 0;
        for (const auto& change : changes)
            n += change.event == event;
        return n;
    }

protected:
    void dataEvent(const ds::DataChange& change) override { changes.push_back(change); }
};

// Runs `action` and checks it throws an EDatabaseError (or a subclass) with exactly `message`.
template <typename Action>
void expectDatabaseError(Action&& action, const std::string& message)
{
    try {
        action();
        ADD_FAILURE() << "no error; expected: " << message;
    } catch (const ds::EDatabaseError& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
}

} // namespace dstest
