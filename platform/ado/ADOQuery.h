#pragma once
#include "ADOConnection.h"
#include "ADOField.h"
#include "ConnectionClient.h"
#include "PartitionedCursor.h"
#include "Strings.h"

#include "core/Component.h"
#include "core/NameList.h"
#include "dataset/RecordSource.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ado {

// A forward-only query over a connection. Open() runs the SQL text and stands
// on the first row (an empty result is at Eof at once); Next() moves one row on
// and, past the last row, Eof() is true. Everything but Open, Close, Active and
// FieldCount throws "<Name>: Cannot perform this operation on a closed dataset"
// (the prefix only when named) while closed. Destroying an open query closes
// its result, never the connection.
class TADOQuery : public core::TComponent, public ds::RecordSource, public ConnectionClient {
public:
    explicit TADOQuery(core::TComponent* owner = nullptr);
    ~TADOQuery() override;

    // The statement's lines; a change takes effect at the next Open.
    TStrings& SQL() { return sql_; }
    const TStrings& SQL() const { return sql_; }

    // Opens the connection if needed and runs the SQL; does nothing when already open.
    void Open();
    void Close();
    bool Active() const { return cursor_ != nullptr; }

    bool Eof() const
    {
        requireActive();
        return inParts_ ? inParts_->atEnd() : cursor_->atEnd();
    }
    // Inline, and without a virtual call where the result is read in parts: every row takes one.
    void Next()
    {
        requireActive();
        if (inParts_)
            inParts_->next();
        else
            cursor_->next();
        ++currentRow_;
    }
    // How many connections read the open result at once (1 when read as it comes).
    std::size_t Readers() const
    {
        requireActive();
        return cursor_->readers();
    }

    // 0 while closed.
    std::size_t FieldCount() const { return fields_.size(); }
    TADOField& Fields(std::size_t index);
    // A fresh search on each call; letter case does not matter. nullptr when absent.
    TADOField* FindField(std::string_view name)
    {
        if (TADOField* field = fieldNames_.find(name))
            return field;
        requireActive(); // a closed query has no names
        return nullptr;
    }
    // As FindField, but throws ds::EDatabaseError("Field '<name>' not found").
    TADOField& FieldByName(std::string_view name)
    {
        if (TADOField* field = FindField(name))
            return *field;
        fieldNotFound(name);
    }

    // RecordSource
    std::vector<ds::FieldDesc> describeColumns() const override;
    bool atEnd() const override { return Eof(); }
    void moveNext() override { Next(); }
    void writeCurrentRow(ds::PacketWriter& writer) const override;
    void writeRemainingRows(ds::PacketWriter& writer) override;

private:
    void connectionClosing() override { closeResult(); }
    bool holdsResult() const override { return Active(); }
    void closeResult();
    void requireActive() const
    {
        if (!cursor_)
            failClosed();
    }
    [[noreturn]] void failClosed() const;
    [[noreturn]] static void fieldNotFound(std::string_view name);

    TStrings sql_;
    std::unique_ptr<ProviderCursor> cursor_;
    PartitionedCursor* inParts_ = nullptr; // the cursor, when it reads the result in parts
    std::vector<std::unique_ptr<TADOField>> fields_;
    core::NameList<TADOField> fieldNames_; // views of the fields' own names
    std::uint64_t currentRow_ = 0;
};

} // namespace ado
