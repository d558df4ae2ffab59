#pragma once
#include "DataLink.h"
#include "Field.h"

#include "core/Component.h"
#include "core/Invariant.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TDataSource;

enum class DataSetState { Inactive, Browse, Edit, Insert };

// A table of rows with a cursor. Rows keep the order in which they were appended
// or inserted. The cursor stands on one row (RecNo() in 0..RecordCount()-1) or,
// in an empty dataset, on none (RecNo() == -1, Eof() and Bof() both true).
// While a row is appended or inserted it is part of the table at the cursor's
// position, unstored: Post stores it, Cancel takes it out again.
// First sets Bof and Last sets Eof; Next on the last row and Prior on the first
// stay where they are and set Eof or Bof; any other move clears both. A move,
// Append or Insert while a row is being edited or inserted posts that row first.
class TDataSet : public core::TComponent {
public:
    explicit TDataSet(core::TComponent* owner = nullptr);
    ~TDataSet() override;

    // --- open and close ---------------------------------------------------
    bool Active() const { return state_ != DataSetState::Inactive; }
    void Open();
    void Close();
    DataSetState State() const { return state_; }

    // --- columns ----------------------------------------------------------
    // Definitions the dataset opens with; what a packet brings replaces them.
    // The fields exist while the dataset is open: Close and SetData destroy them.
    std::vector<FieldDesc>& FieldDefs() { return fieldDefs_; }
    const std::vector<FieldDesc>& FieldDefs() const { return fieldDefs_; }
    const TFields& Fields() const { return fields_; }
    TField* FindField(std::string_view name) const { return fields_.FindField(name); }
    // Throws "<Name>: Field '<name>' not found" (no prefix when the dataset has no name).
    TField& FieldByName(std::string_view name) const
    {
        if (TField* field = fields_.FindField(name))
            return *field;
        fieldNotFound(name);
    }

    // --- rows and cursor (all throw "<Name>: Cannot perform this operation on a closed dataset" when closed)
    virtual std::size_t RecordCount() const = 0;
    std::ptrdiff_t RecNo() const { return current_; }
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveTo(std::size_t row);

    // --- editing ----------------------------------------------------------
    void Append(); // a new, empty row after the last; it becomes the current row
    void Insert(); // a new, empty row before the current one
    void Edit();   // start changing the current row (in an empty dataset: Insert)
    void Post();   // store the row being edited or inserted; it stays current (throws in Browse)
    void Cancel(); // drop pending changes; an inserted row goes away again
    void Delete(); // remove the current row (cancels an insert)
    bool Modified() const { return modified_; }

    // --- display updates ----------------------------------------------------
    // Suspensions nest; when the last one ends the views show the dataset anew.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // --- random access for views: does not move the cursor -----------------
    // The value of field `column` in row `row`; the pending values for the row being edited.
    virtual void GetCellValue(std::size_t row, std::size_t column, core::Variant& out) const = 0;
    std::string CellText(std::size_t row, std::size_t column) const;

    // Code page that String columns with code page 0 get when the dataset opens;
    // by default the system's ANSI code page.
    core::CodePage AnsiCodePage() const { return ansiCodePage_; }
    void SetAnsiCodePage(core::CodePage codePage) { ansiCodePage_ = codePage; }

protected:
    // Throws EDatabaseError with the message, "<Name>: " in front when the dataset is named.
    [[noreturn]] void raise(const std::string& message) const;
    [[noreturn]] void fieldNotFound(std::string_view name) const;
    void checkActive() const
    {
        if (!Active()) [[unlikely]]
            failClosed();
    }

    // Storage hooks implemented by a concrete dataset.
    virtual void doOpen() = 0;                          // builds storage for Fields()
    virtual void doClose() = 0;                         // drops storage
    virtual void doInsertRow(std::size_t row) = 0;      // an unstored empty row at `row`
    virtual std::size_t doAppendRow() = 0;              // one after the last; returns its row
    virtual void doRemoveRow(std::size_t row) = 0;
    virtual void doLoadRow(std::size_t row, std::vector<core::Variant>& values) const = 0;
    virtual void doStoreRow(std::size_t row, const std::vector<core::Variant>& values) = 0;

    // Fields for `defs`; a String column whose code page is 0 gets AnsiCodePage().
    void buildFields(const std::vector<FieldDesc>& defs);
    void dropFields();
    void openWithStorageReady(); // state to Browse, cursor to the first row, events
    // Tells the views, unless their updates are suspended.
    void notify(const DataChange& change) { notify(change.event, change.row); }
    // The change is made only where a view listens: the row-by-row load's every row posts one.
    void notify(DataEvent event, std::size_t row)
    {
        if (viewsListen()) [[unlikely]]
            notifyViews({event, row});
    }
    bool viewsListen() const { return disableCount_ == 0 && !dataSources_.empty(); }
    void setCursor(std::ptrdiff_t row, bool bof, bool eof);
    // Back to Browse without storing; for a concrete dataset that drops the pending row itself.
    void abandonEditing();
    // The row's pending value while it is being edited or inserted, else nullptr.
    const core::Variant* pendingValue(std::size_t row, std::size_t column) const;
    // Bytes held by the edit and current-row buffers.
    std::size_t bufferBytes() const;
    // Called first by a concrete dataset's destructor, so views let go while it is whole.
    void detachDataSources();

private:
    friend class TField;
    friend class TDataSource;
    const core::Variant& fieldValue(std::size_t column) const;
    // A row is being edited or inserted: the two states after the others, told in one compare.
    bool editing() const
    {
        static_assert(DataSetState::Edit > DataSetState::Browse && DataSetState::Insert > DataSetState::Edit);
        return state_ >= DataSetState::Edit;
    }
    void setFieldValue(const TField& field, const core::Variant& value)
    {
        if (!editing()) [[unlikely]]
            notEditing();
        // Straight into the pending value, whose text buffer the next rows reuse;
        // a value that is refused leaves it as it was.
        ITEMLOAD_ASSERT(field.Index() < editValues_.size());
        auto* const pending
            = reinterpret_cast<core::Variant*>(reinterpret_cast<char*>(editValues_.data()) + field.valueOffset_);
        assignToFieldType(value, field.Desc(), ansiCodePage_, *pending);
        modified_ = true;
        notify(DataEvent::RecordChanged, static_cast<std::size_t>(current_));
    }
    [[noreturn]] void notEditing() const;
    [[noreturn]] void failClosed() const;
    // Apart, so that the hooks that tell no view save no registers for it.
    [[gnu::noinline]] void notifyViews(const DataChange& change);
    void checkBrowseMode();                                    // posts a row being edited
    void moveCursor(std::size_t row, bool bof, bool eof);     // with a Scrolled event
    void beginInsert(std::size_t row); // on the row the storage has just inserted
    // Apart, so that an append saves no registers for them.
    [[gnu::noinline]] void resizeEditValues(std::size_t count); // all of them null
    [[gnu::noinline]] void notifyInsertStarted(std::size_t row);
    [[gnu::noinline]] void notifyPosted(std::size_t row);
    void invalidateCurrentRow() { decodedRow_ = -1; }
    void placeCursorAfterRemoval(std::size_t removedRow);

    std::vector<FieldDesc> fieldDefs_;
    TFields fields_;
    DataSetState state_ = DataSetState::Inactive;
    std::ptrdiff_t current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    int disableCount_ = 0;
    core::CodePage ansiCodePage_;
    mutable std::vector<core::Variant> currentValues_; // the current row, decoded on demand
    mutable std::ptrdiff_t decodedRow_ = -1;
    std::vector<core::Variant> editValues_;            // the row being edited or inserted
    const core::Variant nullValue_;                    // what fields show when there is no current row
    std::vector<TDataSource*> dataSources_;
};

inline void TField::SetValue(const core::Variant& value)
{
    dataSet_->setFieldValue(*this, value);
}

} // namespace ds
