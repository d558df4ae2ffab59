/*
 * Serves cells, edits and whole packets from one RecordStore, whose columns follow the fields of
 * the base dataset. Reads look at the pending row before the store, while the do... overrides pass
 * row operations on to it. SetData() fills the store by adopting a packet's blocks, and Data()
 * copies the encoded rows back out. Fields must exist before the store is reset or adopts rows,
 * because fieldDescs() is read from them.
 */
#include "ClientDataSet.h"

#include "DatabaseError.h"

#include "core/Invariant.h"

namespace ds {

TClientDataSet::TClientDataSet(core::TComponent* owner) : TDataSet(owner) {}

TClientDataSet::~TClientDataSet()
{
    // Done here because store_ and this class's overrides are already gone when the base
    // destructor runs.
    detachDataSources();
}

std::size_t TClientDataSet::RecordCount() const
{
    checkActive();
    return store_.rowCount();
}

// Both indexes are zero-based: with 3 rows, row 3 raises. A negative index converted to size_t
// becomes huge and raises too.
void TClientDataSet::checkCell(std::size_t row, std::size_t column) const
{
    checkActive();
    if (row >= store_.rowCount())
        raise("Row " + std::to_string(row) + " is out of range");
    if (column >= Fields().Count())
        raise("Column " + std::to_string(column) + " is out of range");
}

void TClientDataSet::GetCellValue(std::size_t row, std::size_t column, core::Variant& out) const
{
    checkCell(row, column);
    // A pending value hides the stored one, so a row being edited reads as edited so far.
    if (const core::Variant* pending = pendingValue(row, column))
        out = *pending;
    else
        store_.loadValue(row, column, out);
}

void TClientDataSet::CreateDataSet()
{
    Close();
    Open();
}

void TClientDataSet::SetData(DataPacket packet)
{
    Close();
    FieldDefs().clear();
    try {
#if ITEMLOAD_CHECKED_BUILD
        readPacket(packet.bytes()); // a written packet is right as written, which checked builds make sure of
#endif
        // Rows still in the writer's blocks are adopted with their known starts; otherwise the
        // packet's bytes are parsed to find them.
        if (std::unique_ptr<DataPacket::WrittenRows> rows = packet.takeWrittenRows()) {
            buildFields(rows->columns);
            store_.adopt(fieldDescs(), std::move(rows->blocks), std::move(rows->rowStarts));
            FieldDefs() = std::move(rows->columns);
        } else {
            // Frozen first: the row starts point into the bytes, which must never move after.
            ByteBuffer bytes = packet.takeBytes();
            bytes.freeze();
            std::vector<const char*> rowStarts;
            PacketContents contents = readPacket(bytes.view(), &rowStarts);
            buildFields(contents.columns);
            std::vector<ByteBuffer> blocks;
            blocks.push_back(std::move(bytes)); // moving the buffer keeps its bytes where they are
            store_.adopt(fieldDescs(), std::move(blocks), std::move(rowStarts));
            FieldDefs() = std::move(contents.columns);
        }
    } catch (...) {
        // Columns or rows may be half in place here, so store, fields and definitions are all
        // emptied before the error goes on.
        store_.reset({});
        dropFields();
        FieldDefs().clear();
        throw;
    }
    // doOpen() would reset the store and lose the rows just adopted, so opening takes the storage
    // as it stands.
    openWithStorageReady();
    notify({DataEvent::DataSetChanged});
}

DataPacket TClientDataSet::Data() const
{
    checkActive();
    PacketWriter writer(fieldDescs());
    writer.reserveRows(store_.rowCount());
    // A row still being inserted is not stored yet and stays out.
    const std::ptrdiff_t pendingRow = State() == DataSetState::Insert ? RecNo() : -1;
    // Inserting at row 1 of a store that then has 3 rows writes rows 0 and 2. A row in edit goes
    // out with its stored values.
    for (std::size_t row = 0; row < store_.rowCount(); ++row)
        if (static_cast<std::ptrdiff_t>(row) != pendingRow)
            writer.addEncodedRow(store_.encodedRow(row));
    return writer.finish();
}

void TClientDataSet::EmptyDataSet()
{
    checkActive();
    // Noted before editing is abandoned, as the notice below depends on the state at entry. Views
    // are told last, once store and cursor agree.
    const bool wasEditing = State() != DataSetState::Browse;
    abandonEditing();
    store_.clear();
    setCursor(-1, true, true);
    if (wasEditing)
        notify({DataEvent::StateChanged});
    notify({DataEvent::DataSetChanged});
}

std::size_t TClientDataSet::CacheBytes() const
{
    return store_.bytes() + bufferBytes();
}

std::vector<FieldDesc> TClientDataSet::fieldDescs() const
{
    std::vector<FieldDesc> descs;
    descs.reserve(Fields().Count());
    for (std::size_t i = 0; i < Fields().Count(); ++i)
        descs.push_back(Fields()[i].Desc());
    return descs;
}

void TClientDataSet::doOpen()
{
    store_.reset(fieldDescs());
}

void TClientDataSet::doClose()
{
    store_.reset({});
}

void TClientDataSet::doInsertRow(std::size_t row)
{
    store_.insertEmpty(row);
}

std::size_t TClientDataSet::doAppendRow()
{
    return store_.appendEmpty();
}

void TClientDataSet::doRemoveRow(std::size_t row)
{
    store_.remove(row);
}

void TClientDataSet::doLoadRow(std::size_t row, std::vector<core::Variant>& values) const
{
    store_.load(row, values);
}

void TClientDataSet::doStoreRow(std::size_t row, const std::vector<core::Variant>& values)
{
    store_.store(row, values);
}

} // namespace ds
