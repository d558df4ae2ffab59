#pragma once
#include "RowValues.h"
#include "ServerConnection.h"

#include "ado/PartitionedCursor.h"

#include <memory>
#include <string>
#include <vector>

namespace ado::mariadb {

// Reads parts of a plain read, each a range of the table's primary key, over a
// connection of its own in a transaction begun WITH CONSISTENT SNAPSHOT while no
// commit to the table could happen, so that every reader sees the same rows.
// Errors name the statement as the program gave it.
class RangeReader final : public PartReader {
public:
    struct Shared {
        std::string sql; // the program's statement
        std::vector<std::string> rangeSql; // the statement of each part
        ResultColumns columns;
    };

    // `connection` is in its snapshot's transaction.
    RangeReader(std::unique_ptr<ServerConnection> connection, std::shared_ptr<const Shared> shared);

    void read(std::size_t part, PartRows& rows) override;
    void finished() noexcept override;

private:
    void readRows(const std::string& sql, PartRows& rows);
    void writeRow(PartRows& rows);

    std::unique_ptr<ServerConnection> connection_;
    std::shared_ptr<const Shared> shared_;
    bool allText_ = false; // every column is read as text: rows go the fast way
    std::vector<RowText> values_; // the row being written
};

} // namespace ado::mariadb
