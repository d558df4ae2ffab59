// A row in the row encoding reads alike wherever it is read: through a cursor whose
// readers wrote it, from the packet that cursor writes, and from a dataset's store.
#include "CaseName.h"

#include "ado/PartitionedCursor.h"
#include "ado/ValueSinks.h"
#include "core/CodePage.h"
#include "core/Variant.h"
#include "dataset/DataPacket.h"
#include "dataset/RecordStore.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

namespace {

// The column must describe the same kind as the value, since the encoded row is read back
// according to the column.
struct Case {
    const char* name;
    ds::FieldDesc column;
    core::Variant value;
};

// Writes one row: the case's value, then a null in a column of the same kind.
class OneRowReader : public ado::PartReader {
public:
    explicit OneRowReader(const core::Variant& value) : value_(value) {}

    // The part number is ignored because the cursor is given a single part, and so a single row.
    void read(std::size_t, ado::PartRows& rows) override
    {
        char* out = rows.beginRow(64);
        ado::EncodedRowSink sink{out};
        // Each kind has its own call on the sink. Both text kinds pass their raw bytes alone; the
        // code page is not written with them and has to come from the column description when the
        // row is read.
        switch (value_.type()) {
        case core::VarType::UnicodeString:
        case core::VarType::AnsiString: sink.text(value_.rawText()); break;
        case core::VarType::Bytes: sink.bytes(value_.rawText()); break;
        case core::VarType::Integer: sink.integer(value_.integerValue()); break;
        case core::VarType::Float: sink.floating(value_.floatValue()); break;
        case core::VarType::Boolean: sink.boolean(value_.booleanValue()); break;
        case core::VarType::DateTime: sink.dateTime(value_.dateTimeValue()); break;
        case core::VarType::Null: sink.null(); break;
        }
        sink.null();
        // The sink was set up on out, so endRow may be called only after both columns have been
        // written.
        rows.endRow(out);
    }

private:
    core::Variant value_;
};

class RowDecoding : public ::testing::TestWithParam<Case> {
protected:
    // The second column copies the first and changes only its name, so the null is tested in a
    // column of the same kind as the value.
    std::vector<ds::FieldDesc> columns() const
    {
        ds::FieldDesc nullable = GetParam().column;
        nullable.name = "n";
        return {GetParam().column, nullable};
    }

    std::unique_ptr<ado::PartitionedCursor> openCursor() const
    {
        // Filled with push_back because an initializer list would have to copy the unique_ptr,
        // which cannot be copied.
        std::vector<std::unique_ptr<ado::PartReader>> readers;
        readers.push_back(std::make_unique<OneRowReader>(GetParam().value));
        return std::make_unique<ado::PartitionedCursor>(columns(), 1, 0, std::move(readers));
    }
};

TEST_P(RowDecoding, TheCursorThePacketAndTheStoreReadTheSameValueAndTheNull)
{
    std::unique_ptr<ado::PartitionedCursor> cursor = openCursor();
    core::Variant value;
    // Starts as a non-null value, so that the check below passes only if readValue really sets the
    // null.
    core::Variant null = core::Variant::integer(1);
    cursor->readValue(0, value);
    cursor->readValue(1, null);
    EXPECT_EQ(value, GetParam().value) << "through the cursor";
    EXPECT_TRUE(null.isNull()) << "through the cursor";

    ds::PacketWriter writer(columns());
    // Writes the cursor's current row, the one just read above, so all three readings go back to
    // one encoding.
    cursor->writeRow(writer);
    std::unique_ptr<ds::DataPacket::WrittenRows> rows = writer.finish().takeWrittenRows();
    // The rows are handed over by pointer and used at once below, so the test must stop here if
    // there are none.
    ASSERT_TRUE(rows);
    ds::RecordStore store;
    // The store takes over the packet's blocks and row starts by move; rows must not be used for
    // them afterwards.
    store.adopt(columns(), std::move(rows->blocks), std::move(rows->rowStarts));
    ASSERT_EQ(store.rowCount(), 1u);
    std::vector<core::Variant> stored;
    store.load(0, stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], GetParam().value) << "from the store";
    EXPECT_TRUE(stored[1].isNull()) << "from the store";
    // value still holds the case's value from the cursor, so a null here must come from this call.
    // The arguments are the row, then the column.
    store.loadValue(0, 1, value);
    EXPECT_TRUE(value.isNull()) << "one value from the store";
}

using ds::FieldType;

// The integer is too large for 32 bits, and the date-time is one day and 123 microseconds, which
// shows that neither range nor precision is lost. The bytes carry an explicit length of 3 because
// the first is zero.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RowDecoding,
    ::testing::Values(
        Case{"Unicode text", {"v", FieldType::WideString, 0, 0, core::kCodePageUtf8}, core::Variant::unicode("螺絲 M6")},
        Case{"empty Unicode text", {"v", FieldType::WideString, 0, 0, core::kCodePageUtf8}, core::Variant::unicode("")},
        Case{"8-bit text keeps the column's code page",
             {"v", FieldType::String, 50, 0, core::kCodePageBig5},
             core::Variant::ansi("\xBF\xB9\xB5\xB7", core::kCodePageBig5)},
        Case{"integer", {"v", FieldType::Integer, 0, 0, 0}, core::Variant::integer(-1234567890123)},
        Case{"float", {"v", FieldType::Float, 0, 0, 0}, core::Variant::floating(-2.5e-7)},
        Case{"boolean", {"v", FieldType::Boolean, 0, 0, 0}, core::Variant::boolean(true)},
        Case{"date-time", {"v", FieldType::DateTime, 0, 0, 0}, core::Variant::dateTime(core::DateTime{86'400'000'123})},
        Case{"bytes", {"v", FieldType::Blob, 0, 0, 0}, core::Variant::bytes(std::string_view("\0\x01\xFF", 3))}),
    [](const ::testing::TestParamInfo<Case>& info) { return testsupport::caseName(info.index, info.param.name); });

} // namespace
