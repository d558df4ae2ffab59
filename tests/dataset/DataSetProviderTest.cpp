/*
 * Sends rows held in memory through a provider into a client data set and checks that columns,
 * values and nulls arrive unchanged. SetDataSet attaches the source, Data() reads it from its
 * current row to its end, and SetData loads the result. Reading moves the source's own position,
 * so what a call to Data() delivers depends on where the source stands. The last tests cover a
 * provider with no source and one whose source is destroyed first.
 */
#include "DataSetTestSupport.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "dataset/RecordSource.h"

using namespace ds;
using core::Variant;
using dstest::Row;

namespace {

// A query result held in memory, read from its current row on.
class VectorSource : public RecordSource {
public:
    VectorSource(std::vector<FieldDesc> columns, std::vector<Row> rows)
        : columns_(std::move(columns)), rows_(std::move(rows))
    {
    }

    // Public so that a test can start part-way; the end is reached once it equals the row count.
    std::size_t position = 0;

    std::vector<FieldDesc> describeColumns() const override { return columns_; }
    bool atEnd() const override { return position >= rows_.size(); }
    void moveNext() override { ++position; }
    // Call only while atEnd() is false, since the row index is not checked. The row must hold a
    // value for each column, and moving on is left to moveNext().
    void writeCurrentRow(PacketWriter& writer) const override
    {
        for (std::size_t c = 0; c < columns_.size(); ++c)
            dstest::writeValue(writer, columns_[c].type, rows_[position][c]);
        writer.endRow();
    }

private:
    std::vector<FieldDesc> columns_;
    std::vector<Row> rows_;
};

const std::vector<FieldDesc> kColumns = {
    {"item_no", FieldType::WideString, 20},
    {"item_7", FieldType::String, 50, 0, core::kCodePageBig5},
    {"qty", FieldType::Integer},
};

const std::vector<Row> kRows = {
    {Variant::unicode("A-1"), Variant::ansi("\xB5\xB2\xA7\xF4", core::kCodePageBig5), Variant::integer(3)},
    {Variant::unicode("A-2"), Variant(), Variant::integer(-1)},
    {Variant(), Variant::ansi("x", core::kCodePageBig5), Variant()},
};

TEST(DataSetProviderTest, PacketOfTheSourceIsTakenByAClientDataSet)
{
    VectorSource source(kColumns, kRows);
    TDataSetProvider provider;
    provider.SetDataSet(&source);

    TClientDataSet dataSet;
    dataSet.SetData(provider.Data());
    EXPECT_TRUE(source.atEnd());
    EXPECT_EQ(dataSet.FieldDefs(), kColumns);
    ASSERT_EQ(dataSet.RecordCount(), kRows.size());
    // Record numbers count from 0, so loading leaves the cursor on the first row.
    EXPECT_EQ(dataSet.RecNo(), 0);
    for (std::size_t r = 0; r < kRows.size(); ++r)
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            Variant value;
            dataSet.GetCellValue(r, c, value);
            EXPECT_EQ(value, kRows[r][c]) << r << "," << c;
        }
    EXPECT_EQ(dataSet.FieldByName("item_7").AsString(), "結束");
}

TEST(DataSetProviderTest, RowsStartAtTheSourcesCurrentRow)
{
    VectorSource source(kColumns, kRows);
    // Skips row 0, so 3 - 1 = 2 rows remain and the first one delivered is A-2.
    source.position = 1;
    TDataSetProvider provider;
    provider.SetDataSet(&source);
    TClientDataSet dataSet;
    dataSet.SetData(provider.Data());
    EXPECT_EQ(dataSet.RecordCount(), 2u);
    EXPECT_EQ(dataSet.CellText(0, 0), "A-2");

    // A source already at its end gives the columns and no rows.
    dataSet.SetData(provider.Data());
    EXPECT_EQ(dataSet.Fields().Count(), 3u);
    EXPECT_EQ(dataSet.RecordCount(), 0u);
}

TEST(DataSetProviderTest, ProviderWithoutSourceFails)
{
    TDataSetProvider provider;
    dstest::expectDatabaseError([&] { provider.Data(); }, "Missing DataSet property");
}

// A source that is also a component, as a query is.
class ComponentSource : public core::TComponent, public VectorSource {
public:
    explicit ComponentSource(core::TComponent* owner) : core::TComponent(owner), VectorSource(kColumns, {}) {}
};

TEST(DataSetProviderTest, ForgetsASourceDeletedBeforeIt)
{
    core::TComponent window;
    auto* provider = new TDataSetProvider(&window);
    auto* source = new ComponentSource(&window);
    provider->SetDataSet(source);
    // The provider still points at the source here; a stale pointer would make the calls below
    // read freed memory.
    delete source;
    EXPECT_EQ(provider->DataSet(), nullptr);
    dstest::expectDatabaseError([&] { provider->Data(); }, "Missing DataSet property");
}

} // namespace
