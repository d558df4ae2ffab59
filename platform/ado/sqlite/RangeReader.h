#pragma once
#include "Database.h"
#include "RowidRanges.h"

#include "ado/PartitionedCursor.h"
#include "dataset/FieldType.h"

#include <memory>
#include <string>
#include <vector>

namespace ado::sqlite {

// Reads parts of a plain read, each a range of rowids, over a connection of its
// own that is in its read transaction already. Errors name the statement as the
// program gave it, and read as they would on the session's own connection.
class RangeReader final : public PartReader {
public:
    RangeReader(std::unique_ptr<Database> database, StatementHandle statement,
                std::shared_ptr<const std::vector<RowidRange>> ranges, std::vector<ds::FieldDesc> columns,
                std::string sql);

    void read(std::size_t part, PartRows& rows) override;
    void finished() noexcept override;

private:
    void writeTextRow(PartRows& rows);
    void writeRow(PartRows& rows);

    std::unique_ptr<Database> database_;
    StatementHandle statement_;
    std::shared_ptr<const std::vector<RowidRange>> ranges_;
    std::vector<ds::FieldDesc> columns_;
    std::string sql_;
    bool allText_ = false;
    std::vector<std::string_view> texts_; // the row being written; no data for a null
    std::vector<std::string> floatTexts_;
};

} // namespace ado::sqlite
