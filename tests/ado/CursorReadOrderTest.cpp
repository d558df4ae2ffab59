// The values of a row read through a partitioned cursor in any order, again, or
// past its columns, are the row's: the quick way for values read in their order
// must agree with the checked way for all others.
#include "CaseName.h"

#include "ado/OleException.h"
#include "ado/PartitionedCursor.h"
#include "ado/ValueSinks.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRowsAPart = 300;
constexpr std::size_t kParts = 2;
constexpr std::size_t kColumns = 4;
// A value that did not read: in the first part, where every value is then read the checked way, and
// the second part the quick way.
constexpr std::size_t kFailedRow = 7;
constexpr std::size_t kFailedColumn = 2;

core::Variant valueAt(std::size_t row, std::size_t column)
{
    if ((row + column) % 5 == 0)
        return core::Variant();
    switch (column) {
    case 0: return core::Variant::unicode("品" + std::to_string(row));
    case 1: return core::Variant::integer(std::int64_t(row) * 1000);
    case 2: return core::Variant::unicode(std::string(row % 200, 'x')); // lengths of one and of two bytes
    default: return core::Variant::unicode(std::to_string(row % 7));
    }
}

class NumberedRows : public ado::PartReader {
public:
    void read(std::size_t part, ado::PartRows& rows) override
    {
        for (std::size_t r = part * kRowsAPart; r < (part + 1) * kRowsAPart; ++r) {
            char* out = rows.beginRow(512);
            ado::EncodedRowSink sink{out};
            for (std::size_t c = 0; c < kColumns; ++c) {
                const core::Variant value = valueAt(r, c);
                if (r == kFailedRow && c == kFailedColumn) {
                    rows.valueFailed(c, std::make_exception_ptr(std::runtime_error("did not convert")));
                    sink.null();
                } else if (value.isNull()) {
                    sink.null();
                } else if (value.type() == core::VarType::Integer) {
                    sink.integer(value.integerValue());
                } else {
                    sink.text(value.rawText());
                }
            }
            rows.endRow(out);
        }
    }
};

struct Order {
    const char* name;
    std::vector<std::size_t> columns; // read one after another on each row
};

class CursorReadOrder : public ::testing::TestWithParam<Order> {};

TEST_P(CursorReadOrder, EveryValueReadIsTheRowsOwn)
{
    const std::vector<ds::FieldDesc> columns = {{"a", ds::FieldType::WideString},
                                                {"b", ds::FieldType::Integer},
                                                {"c", ds::FieldType::WideString},
                                                {"d", ds::FieldType::WideString}};
    std::vector<std::unique_ptr<ado::PartReader>> readers;
    readers.push_back(std::make_unique<NumberedRows>());
    ado::PartitionedCursor cursor(columns, kParts, 0, std::move(readers));

    core::Variant value;
    std::size_t row = 0;
    for (; !cursor.atEnd(); cursor.next(), ++row) {
        for (std::size_t column : GetParam().columns) {
            if (row == kFailedRow && column == kFailedColumn) {
                EXPECT_THROW(cursor.readValue(column, value), std::runtime_error);
                continue;
            }
            cursor.readValue(column, value);
            ASSERT_EQ(value, valueAt(row, column)) << "row " << row << ", column " << column;
        }
        EXPECT_THROW(cursor.readValue(kColumns, value), std::out_of_range) << "row " << row;
    }
    EXPECT_EQ(row, kRowsAPart * kParts);
    try {
        cursor.readValue(0, value);
        ADD_FAILURE() << "a value read at the end";
    } catch (const ado::EOleException& e) {
        EXPECT_EQ(e.kind(), ado::ErrorKind::NoRow);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, CursorReadOrder,
                         ::testing::Values(Order{"InOrder", {0, 1, 2, 3}}, Order{"Backwards", {3, 2, 1, 0}},
                                           Order{"EachTwice", {0, 0, 1, 1, 2, 2, 3, 3}},
                                           Order{"SkippingThenBack", {0, 2, 3, 1}},
                                           Order{"LastFirstThenInOrder", {3, 0, 1, 2, 3}},
                                           Order{"FromTheMiddle", {1, 2, 3}}, Order{"None", {}}),
                         [](const ::testing::TestParamInfo<Order>& info) {
                             return testsupport::caseName(info.index, info.param.name);
                         });

} // namespace
