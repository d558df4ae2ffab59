#pragma once
#include "Database.h"

#include "ado/Provider.h"
#include "ado/ValueSinks.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ado::sqlite {

// The rows of one prepared SELECT, stepped one by one. Column types are worked
// out once from the declared types; each value is converted as it is read.
class Cursor final : public ProviderCursor {
public:
    // Takes a prepared statement that returns columns and steps to its first row.
    Cursor(std::shared_ptr<const Database> database, StatementHandle statement);

    const std::vector<ds::FieldDesc>& columns() const override { return columns_; }
    bool atEnd() const override { return atEnd_; }
    void next() override;
    void readValue(std::size_t column, core::Variant& out) const override;
    void writeRow(ds::PacketWriter& writer) const override;
    std::uint64_t writeRemainingRows(ds::PacketWriter& writer) override;

private:
    void step();
    void requireRow() const;
    void writeTextRow(ds::PacketWriter& writer) const;

    std::shared_ptr<const Database> database_; // kept open while its statement lives
    StatementHandle statement_;
    std::vector<ds::FieldDesc> columns_;
    bool allText_ = false; // every column is Unicode text: rows go the fast way
    mutable std::vector<RowText> rowTexts_; // the row being written
    mutable std::vector<std::string> floatTexts_;
    bool atEnd_ = false;
};

} // namespace ado::sqlite
