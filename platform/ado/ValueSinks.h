#pragma once
#include "core/DateTime.h"
#include "core/Variant.h"
#include "dataset/DataPacket.h"

#include <cstdint>
#include <span>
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

// A row of texts (a null one is a view without data) of `bytes` in all, written into
// the packet in one go, with one check for room for the whole row.
inline void writeTextRow(ds::PacketWriter& writer, std::span<const std::string_view> texts, std::size_t bytes)
{
    char* out = writer.beginEncodedRow(bytes + texts.size() * ds::rowcodec::kMaxVarint);
    for (const std::string_view text : texts) {
        if (!text.data())
            *out++ = 0;
        else
            out = ds::rowcodec::putText(out, text);
    }
    writer.endEncodedRow(out, texts.size());
}

} // namespace ado
