#pragma once
#include "core/DateTime.h"
#include "core/Variant.h"
#include "dataset/DataPacket.h"

#include <cstdint>
#include <string_view>

namespace ado {

// Where a provider's cursor hands one value of the current row, converted to
// its column's kind: a variant for reading by field, or straight into a packet.
struct VariantSink {
    core::Variant& out;
    void null() { out.setNull(); }
    void text(std::string_view text) { out.unicodeBuffer().assign(text); }
    void integer(std::int64_t value) { out.setInteger(value); }
    void floating(double value) { out.setFloat(value); }
    void boolean(bool value) { out.setBoolean(value); }
    void dateTime(core::DateTime value) { out.setDateTime(value); }
    void bytes(std::string_view data) { out.setBytes(data); }
};

struct PacketSink {
    ds::PacketWriter& writer;
    void null() { writer.addNull(); }
    void text(std::string_view text) { writer.addText(text); }
    void integer(std::int64_t value) { writer.addInteger(value); }
    void floating(double value) { writer.addFloat(value); }
    void boolean(bool value) { writer.addBoolean(value); }
    void dateTime(core::DateTime value) { writer.addDateTime(value); }
    void bytes(std::string_view data) { writer.addText(data); }
};

} // namespace ado
