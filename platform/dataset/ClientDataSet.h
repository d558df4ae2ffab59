#pragma once
#include "DataPacket.h"
#include "DataSet.h"
#include "RecordStore.h"

namespace ds {

// The in-memory dataset. Rows live in a RecordStore in the packet's row
// encoding, so a packet's rows are taken over as they are.
class TClientDataSet : public TDataSet {
public:
    explicit TClientDataSet(core::TComponent* owner = nullptr);
    ~TClientDataSet() override;

    std::size_t RecordCount() const override;
    void GetCellValue(std::size_t row, std::size_t column, core::Variant& out) const override;

    // Opens empty with FieldDefs() as its columns.
    void CreateDataSet();

    // Replaces columns and rows by the packet's in one assignment: the dataset
    // closes, keeps nothing of its old columns and rows, validates the packet,
    // builds its fields from the packet's column descriptions and opens on its
    // rows with the first row current. If anything fails the dataset stays
    // closed with no fields and FieldDefs() empty, and the error is thrown.
    // Views hear ActiveChanged (closed), ActiveChanged (open), DataSetChanged.
    void SetData(DataPacket packet);
    // The dataset's columns and stored rows as a packet.
    DataPacket Data() const;

    // Removes every row (a row being appended included) and keeps the columns.
    void EmptyDataSet();

    // Bytes the engine holds for the rows: storage blocks and row index by
    // capacity, and the buffers of the current and the pending row.
    std::size_t CacheBytes() const;

protected:
    void doOpen() override;
    void doClose() override;
    void doInsertRow(std::size_t row) override;
    std::size_t doAppendRow() override;
    void doRemoveRow(std::size_t row) override;
    void doLoadRow(std::size_t row, std::vector<core::Variant>& values) const override;
    void doStoreRow(std::size_t row, const std::vector<core::Variant>& values) override;

private:
    std::vector<FieldDesc> fieldDescs() const; // the fields' descriptions, code pages resolved
    void checkCell(std::size_t row, std::size_t column) const;

    RecordStore store_;
};

} // namespace ds
