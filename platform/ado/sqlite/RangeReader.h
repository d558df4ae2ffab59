#pragma once
#include "Database.h"
#include "RowidRanges.h"

#include "ado/PartitionedCursor.h"
#include "dataset/FieldType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ado::sqlite {

// Reads parts of a plain read over a connection of its own that is in its read
// transaction already. Errors name the statement as the program gave it, and
// read as they would on the session's own connection.
class RangeReader final : public PartReader {
public:
    // One of several readers: part i is the rowids of ranges[i], read with the
    // range statement.
    RangeReader(std::unique_ptr<Database> database, StatementHandle rangeStatement,
                std::shared_ptr<const std::vector<RowidRange>> ranges, std::vector<ds::FieldDesc> columns,
                std::string sql);
    // The only reader: the table read front to back by the program's statement
    // itself, which spares every row the test against a range's end. It reads
    // the parts one after another as they are asked for, each about `partBytes`
    // of rows, the last of `parts` all that is left.
    RangeReader(std::unique_ptr<Database> database, StatementHandle statement, std::size_t parts,
                std::uint64_t partBytes, std::vector<ds::FieldDesc> columns, std::string sql);

    void read(std::size_t part, PartRows& rows) override;
    void finished() noexcept override;

private:
    bool step();
    void writeTextRow(PartRows& rows);
    void writeRow(PartRows& rows);

    std::unique_ptr<Database> database_;
    StatementHandle statement_;
    std::shared_ptr<const std::vector<RowidRange>> ranges_; // none for the only reader
    std::size_t parts_ = 0;
    std::uint64_t partBytes_ = 0;
    std::size_t nextPart_ = 0; // the only reader's
    bool stepping_ = true; // the only reader's statement has rows left
    std::vector<ds::FieldDesc> columns_;
    std::string sql_;
    bool allText_ = false;
    std::vector<std::string> floatTexts_;
};

} // namespace ado::sqlite
