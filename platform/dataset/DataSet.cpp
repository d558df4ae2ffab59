/*
 * Keeps a row cursor and an edit buffer over storage that a derived class supplies through the
 * do... hooks. Opening builds the fields, then the storage, then places the cursor. Changed values
 * wait in editValues_ until Post hands them to the storage, and cursor moves post them first.
 * Outside editing, fields read from currentValues_, a one-row cache labelled by decodedRow_, which
 * must be invalidated whenever rows shift or change. State and cursor are settled before views are
 * notified, so a handler reads the new situation.
 */
#include "DataSet.h"

#include "DataSource.h"
#include "DatabaseError.h"

#include <utility>

namespace ds {

TDataSet::TDataSet(core::TComponent* owner)
    : core::TComponent(owner), ansiCodePage_(core::systemAnsiCodePage())
{
}

TDataSet::~TDataSet()
{
    // When a derived destructor has already detached the sources, the list is empty and this call
    // tells no one.
    detachDataSources();
}

void TDataSet::detachDataSources()
{
    // The list is emptied before the loop, so a handler that attaches or detaches a source cannot
    // disturb the walk.
    const std::vector<TDataSource*> sources = std::move(dataSources_);
    dataSources_.clear();
    for (TDataSource* source : sources)
        source->dataSetGone();
}

// --- errors ------------------------------------------------------------------

void TDataSet::raise(const std::string& message) const
{
    throw EDatabaseError(namedErrorText(Name(), message));
}

void TDataSet::failClosed() const
{
    raise("Cannot perform this operation on a closed dataset");
}

// --- open and close ------------------------------------------------------------

void TDataSet::Open()
{
    if (Active())
        return;
    // The fields come first because doOpen() builds storage for them; if it throws, they are
    // dropped again and the state is still Inactive.
    buildFields(fieldDefs_);
    try {
        doOpen();
    } catch (...) {
        dropFields();
        throw;
    }
    openWithStorageReady();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    // A pending edit is discarded here, not posted.
    state_ = DataSetState::Inactive;
    modified_ = false;
    editValues_.clear();
    currentValues_.clear();
    invalidateCurrentRow();
    setCursor(-1, true, true);
    doClose();
    dropFields();
    notify({DataEvent::ActiveChanged});
}

void TDataSet::buildFields(const std::vector<FieldDesc>& defs)
{
    fields_.clear();
    if (defs.empty())
        raise("Cannot open a dataset without fields");
    for (std::size_t i = 0; i < defs.size(); ++i) {
        // Works on a copy, so a definition with code page 0 keeps the 0 and picks up whatever
        // ansiCodePage_ is at the next open.
        FieldDesc desc = defs[i];
        if (desc.name.empty() || !isKnownFieldType(static_cast<std::uint8_t>(desc.type))) {
            fields_.clear();
            raise("Field definition " + std::to_string(i + 1) + " needs a name and a known type");
        }
        if (desc.type == FieldType::String && desc.codePage == 0)
            desc.codePage = ansiCodePage_;
        // Tested after the default is filled in, so an unsupported default code page is reported
        // too.
        if (desc.type == FieldType::String && !core::iconvName(desc.codePage)) {
            fields_.clear();
            raise("Field '" + desc.name + "': code page " + std::to_string(desc.codePage) + " is not supported");
        }
        fields_.add(std::make_unique<TField>(*this, desc, i));
    }
}

void TDataSet::dropFields()
{
    fields_.clear();
}

void TDataSet::openWithStorageReady()
{
    state_ = DataSetState::Browse;
    modified_ = false;
    invalidateCurrentRow();
    if (RecordCount() == 0)
        setCursor(-1, true, true);
    else
        setCursor(0, true, false);
    notify({DataEvent::ActiveChanged});
}

void TDataSet::fieldNotFound(std::string_view name) const
{
    raise("Field '" + std::string(name) + "' not found");
}

// --- cursor ----------------------------------------------------------------------

void TDataSet::setCursor(std::ptrdiff_t row, bool bof, bool eof)
{
    current_ = row;
    bof_ = bof;
    eof_ = eof;
}

void TDataSet::moveCursor(std::size_t row, bool bof, bool eof)
{
    // Compared before setCursor() overwrites current_. The flags change even when the row does
    // not: Last() on the last row sets Eof without a Scrolled event.
    const bool moved = current_ != static_cast<std::ptrdiff_t>(row);
    setCursor(static_cast<std::ptrdiff_t>(row), bof, eof);
    if (moved)
        notify({DataEvent::Scrolled, row});
}

void TDataSet::checkBrowseMode()
{
    // If the store throws, the exception also ends the calling move, and the cursor stays on the
    // row still being edited.
    if (editing())
        Post();
}

void TDataSet::First()
{
    checkActive();
    checkBrowseMode();
    if (RecordCount() == 0)
        setCursor(-1, true, true);
    else
        moveCursor(0, true, false);
}

void TDataSet::Last()
{
    checkActive();
    checkBrowseMode();
    const std::size_t count = RecordCount();
    if (count == 0)
        setCursor(-1, true, true);
    else
        moveCursor(count - 1, false, true);
}

void TDataSet::Next()
{
    checkActive();
    checkBrowseMode();
    // With 3 rows and the cursor on row 1, the first call moves to row 2 with Eof false; the
    // second finds 3 < 3 false, stays on row 2 and sets Eof.
    const std::size_t count = RecordCount();
    if (count == 0)
        setCursor(-1, true, true);
    else if (static_cast<std::size_t>(current_ + 1) < count)
        moveCursor(static_cast<std::size_t>(current_ + 1), false, false);
    else
        setCursor(current_, false, true);
}

void TDataSet::Prior()
{
    checkActive();
    checkBrowseMode();
    if (RecordCount() == 0)
        setCursor(-1, true, true);
    else if (current_ > 0)
        moveCursor(static_cast<std::size_t>(current_ - 1), false, false);
    else
        setCursor(current_, true, false);
}

void TDataSet::MoveTo(std::size_t row)
{
    checkActive();
    checkBrowseMode();
    // Checked after a pending row has been posted, so an out-of-range row throws with that row
    // already stored.
    if (row >= RecordCount())
        raise("Row " + std::to_string(row) + " is out of range");
    moveCursor(row, false, false);
}

// --- editing ---------------------------------------------------------------------

void TDataSet::beginInsert(std::size_t row)
{
    const std::size_t count = fields_.Count();
    // Compared in bytes, which takes no division by a value's size.
    if (std::size_t(reinterpret_cast<const char*>(std::to_address(editValues_.end()))
                    - reinterpret_cast<const char*>(editValues_.data()))
        != count * sizeof(core::Variant)) [[unlikely]] {
        // Needed when the field count differs from the last use of the buffer, as in the first
        // insert after Close() cleared it.
        resizeEditValues(count);
    } else {
        core::Variant* const values = editValues_.data();
#pragma GCC unroll 4
        for (std::size_t c = 0; c < count; ++c)
            values[c].setNull(); // keeps the text buffers for the next row's values
    }
    state_ = DataSetState::Insert;
    modified_ = false;
    // An insert shifts the rows below it: after one at row 2, the old row 2 is row 3, so a cached
    // row number may name another row.
    invalidateCurrentRow();
    setCursor(static_cast<std::ptrdiff_t>(row), false, false);
    // Where no view hears the first, none hears the second either.
    if (viewsListen()) [[unlikely]]
        notifyInsertStarted(row);
}

void TDataSet::resizeEditValues(std::size_t count)
{
    editValues_.resize(count);
    for (core::Variant& value : editValues_)
        value.setNull();
}

// The caller has already tested viewsListen(), so the first event goes out directly. The second
// tests again, because a handler of the first may have suspended updates or detached its source.
void TDataSet::notifyInsertStarted(std::size_t row)
{
    notifyViews({DataEvent::RowInserted, row});
    notify(DataEvent::StateChanged, row);
}

void TDataSet::Append()
{
    checkActive();
    checkBrowseMode();
    beginInsert(doAppendRow());
}

void TDataSet::Insert()
{
    checkActive();
    checkBrowseMode();
    // Read after posting; an empty dataset has current_ at -1, and its new row goes in at 0.
    const std::size_t row = current_ < 0 ? 0 : static_cast<std::size_t>(current_);
    doInsertRow(row);
    beginInsert(row);
}

void TDataSet::Edit()
{
    checkActive();
    // A row already being edited or inserted keeps its pending values.
    if (state_ != DataSetState::Browse)
        return;
    if (current_ < 0) { // nothing to edit: start a new row instead
        Insert();
        return;
    }
    // Loaded before the state changes, so a failed load leaves the dataset in Browse.
    doLoadRow(static_cast<std::size_t>(current_), editValues_);
    state_ = DataSetState::Edit;
    modified_ = false;
    notify({DataEvent::StateChanged, static_cast<std::size_t>(current_)});
}

void TDataSet::Post()
{
    if (!editing()) [[unlikely]]
        notEditing(); // closed, or in Browse
    const auto row = static_cast<std::size_t>(current_);
    // If this throws, state and pending values remain, so the caller can correct them and post
    // again, or cancel.
    doStoreRow(row, editValues_);
    state_ = DataSetState::Browse;
    modified_ = false;
    // The cache may hold this same row as it was before the edit; without this, fields would show
    // the old values.
    invalidateCurrentRow();
    if (viewsListen()) [[unlikely]]
        notifyPosted(row);
}

void TDataSet::notifyPosted(std::size_t row)
{
    notifyViews({DataEvent::RecordChanged, row});
    notify(DataEvent::StateChanged, row);
}

// Expects the row to be gone from the storage already. Removing row 4 of 5 leaves a count of 4, so
// the cursor goes to row 3; removing row 1 leaves it on 1, now the former row 2.
void TDataSet::placeCursorAfterRemoval(std::size_t removedRow)
{
    const std::size_t count = RecordCount();
    if (count == 0)
        setCursor(-1, true, true);
    else if (removedRow >= count)
        setCursor(static_cast<std::ptrdiff_t>(count - 1), false, false);
    else
        setCursor(static_cast<std::ptrdiff_t>(removedRow), false, false);
}

void TDataSet::Cancel()
{
    checkActive();
    const auto row = static_cast<std::size_t>(current_);
    if (state_ == DataSetState::Insert) {
        doRemoveRow(row);
        abandonEditing();
        placeCursorAfterRemoval(row);
        notify({DataEvent::RowDeleted, row});
        notify({DataEvent::StateChanged, row});
    } else if (state_ == DataSetState::Edit) {
        // The storage was not touched while editing, so leaving the edit state is enough to bring
        // the old values back.
        abandonEditing();
        notify({DataEvent::RecordChanged, row});
        notify({DataEvent::StateChanged, row});
    }
}

void TDataSet::Delete()
{
    checkActive();
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (RecordCount() == 0)
        raise("Cannot perform this operation on an empty dataset");
    // Remembered now because abandonEditing() resets the state that decides whether StateChanged
    // is sent.
    const bool wasEditing = state_ == DataSetState::Edit;
    abandonEditing(); // pending changes of a row that goes away are moot
    const auto row = static_cast<std::size_t>(current_);
    doRemoveRow(row);
    placeCursorAfterRemoval(row);
    notify({DataEvent::RowDeleted, row});
    if (wasEditing)
        notify({DataEvent::StateChanged, row});
}

void TDataSet::abandonEditing()
{
    // The test keeps a closed dataset from turning into Browse. editValues_ may stay filled, as it
    // is read only while editing.
    if (editing())
        state_ = DataSetState::Browse;
    modified_ = false;
    invalidateCurrentRow();
}

// --- field values ------------------------------------------------------------------

const core::Variant& TDataSet::fieldValue(std::size_t column) const
{
    if (editing())
        return editValues_[column];
    if (current_ < 0)
        return nullValue_;
    // Reading ten fields of one row loads it once; later reads find decodedRow_ equal to current_.
    if (decodedRow_ != current_) {
        doLoadRow(static_cast<std::size_t>(current_), currentValues_);
        decodedRow_ = current_;
    }
    return currentValues_[column];
}

void TDataSet::notEditing() const
{
    // A closed dataset gets its own message; the one below is for Browse.
    checkActive();
    raise("Dataset not in edit or insert mode");
}

const core::Variant* TDataSet::pendingValue(std::size_t row, std::size_t column) const
{
    if (editing() && static_cast<std::ptrdiff_t>(row) == current_ && column < editValues_.size())
        return &editValues_[column];
    return nullptr;
}

std::string TDataSet::CellText(std::size_t row, std::size_t column) const
{
    core::Variant value;
    GetCellValue(row, column, value);
    return value.toUnicode();
}

std::size_t TDataSet::bufferBytes() const
{
    // The extra 1 stands for nullValue_: capacities of 4 and 4 count as 9 variants. Text is added
    // by its current length.
    std::size_t total = (editValues_.capacity() + currentValues_.capacity() + 1) * sizeof(core::Variant);
    for (const core::Variant& value : editValues_)
        total += value.rawText().size();
    for (const core::Variant& value : currentValues_)
        total += value.rawText().size();
    return total;
}

// --- display updates ---------------------------------------------------------------

void TDataSet::DisableControls()
{
    ++disableCount_;
}

void TDataSet::EnableControls()
{
    if (disableCount_ == 0)
        return;
    // After two suspensions the first call goes from 2 to 1 silently; the second reaches 0 and
    // sends one DataSetChanged in place of the events held back.
    if (--disableCount_ == 0)
        notify({DataEvent::DataSetChanged});
}

void TDataSet::notifyViews(const DataChange& change)
{
    // By index: a view may detach its source while it handles the event.
    for (std::size_t i = 0; i < dataSources_.size(); ++i)
        dataSources_[i]->broadcast(change);
}

} // namespace ds
