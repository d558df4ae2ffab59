/*
 * Runs the SQL text through the connection's session and shows the resulting cursor as fields and
 * as a source of packet rows. The cursor owns the result, the fields refer to it and to the shared
 * row counter, and the name list points to the fields, so they are built in that order and
 * released in reverse.
 */
#include "ADOQuery.h"

#include "core/AsciiCase.h"
#include "dataset/DatabaseError.h"

#include <string>

namespace ado {

TADOQuery::TADOQuery(core::TComponent* owner) : core::TComponent(owner) {}

TADOQuery::~TADOQuery()
{
    Close();
}

void TADOQuery::Open()
{
    if (Active())
        return;
    ProviderSession& session = this->session(Name());
    std::unique_ptr<ProviderCursor> cursor = session.openQuery(sql_.Text());
    // Built in locals first: if a field cannot be made, the query stays closed.
    std::vector<std::unique_ptr<TADOField>> fields;
    fields.reserve(cursor->columns().size());
    for (std::size_t i = 0; i < cursor->columns().size(); ++i)
        fields.push_back(std::make_unique<TADOField>(*cursor, currentRow_, i));
    currentRow_ = 0;
    // Moving the pointer leaves the cursor where it is, so the fields' references to it still
    // hold.
    cursor_ = std::move(cursor);
    inParts_ = dynamic_cast<PartitionedCursor*>(cursor_.get());
    fields_ = std::move(fields);
    fieldNames_.clear();
    for (const auto& field : fields_)
        fieldNames_.add(field->FieldName(), field.get());
}

void TADOQuery::Close()
{
    if (!Active())
        return;
    // connectionClosing() takes this step alone; resultReleased() may close the connection, which
    // is already under way there.
    closeResult();
    resultReleased();
}

void TADOQuery::closeResult()
{
    fieldNames_.clear();
    fields_.clear(); // fields refer to the cursor
    inParts_ = nullptr;
    cursor_.reset();
}

void TADOQuery::failClosed() const
{
    throw ds::EDatabaseError(ds::namedErrorText(Name(), "Cannot perform this operation on a closed dataset"));
}

TADOField& TADOQuery::Fields(std::size_t index)
{
    requireActive();
    if (index >= fields_.size())
        throw ds::EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
    return *fields_[index];
}

void TADOQuery::fieldNotFound(std::string_view name)
{
    throw ds::EDatabaseError("Field '" + std::string(name) + "' not found");
}

std::vector<ds::FieldDesc> TADOQuery::describeColumns() const
{
    requireActive();
    return cursor_->columns();
}

void TADOQuery::writeCurrentRow(ds::PacketWriter& writer) const
{
    requireActive();
    cursor_->writeRow(writer);
}

void TADOQuery::writeRemainingRows(ds::PacketWriter& writer)
{
    requireActive();
    // Moves the counter past the rows written, so a field does not take its kept value for the
    // current one.
    currentRow_ += cursor_->writeRemainingRows(writer);
}

} // namespace ado
