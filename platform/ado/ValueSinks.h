#pragma once
#include "core/DateTime.h"
#include "core/Variant.h"
#include "dataset/DataPacket.h"
#include "dataset/RowCodec.h"

#include <bit>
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

// Writes one value after another at `out`, in the row encoding, with room enough
// for each (a converted number takes at most 9 bytes).
struct EncodedRowSink {
    char*& out;
    void null() { out = ds::rowcodec::putNull(out); }
    void text(std::string_view text) { out = ds::rowcodec::putText(out, text); }
    void integer(std::int64_t value) { out = ds::rowcodec::putFixed8(out, static_cast<std::uint64_t>(value)); }
    void floating(double value) { out = ds::rowcodec::putFixed8(out, std::bit_cast<std::uint64_t>(value)); }
    void boolean(bool value) { out = ds::rowcodec::putBoolean(out, value); }
    void dateTime(core::DateTime value) { out = ds::rowcodec::putFixed8(out, std::uint64_t(value.microseconds)); }
    void bytes(std::string_view data) { out = ds::rowcodec::putText(out, data); }
};

// One value of a row of texts: a text, or a null, which is a state of its own
// and never an empty text.
struct RowText {
    std::string_view text;
    bool null = true;

    static RowText of(std::string_view text) { return {text, false}; }
};

// A row of texts in the row encoding at `out`, which has room for them all;
// returns where the row ends.
inline char* putTexts(char* out, std::span<const RowText> texts)
{
    for (const RowText& value : texts)
        out = value.null ? ds::rowcodec::putNull(out) : ds::rowcodec::putText(out, value.text);
    return out;
}

// A row of texts of `bytes` in all, written into the packet in one go, with one
// check for room for the whole row.
inline void writeTextRow(ds::PacketWriter& writer, std::span<const RowText> texts, std::size_t bytes)
{
    char* const out = writer.beginEncodedRow(bytes + texts.size() * ds::rowcodec::kMaxVarint);
    writer.endEncodedRow(putTexts(out, texts), texts.size());
}

} // namespace ado
