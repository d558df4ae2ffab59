#pragma once
#include "ConnectParameters.h"
#include "CopyText.h"
#include "KeptConnection.h"
#include "RowValues.h"
#include "ServerConnection.h"

#include "ado/PartitionedCursor.h"
#include "ado/ValueSinks.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ado::postgres {

// Blocks of a table from `first` up to, not including, `end`.
struct BlockRange {
    std::uint64_t first;
    std::uint64_t end;
};
// Past the last block a table can have: the end of a range open for blocks added since.
inline constexpr std::uint64_t kNoBlock = std::numeric_limits<std::uint32_t>::max();

// Reads parts of a plain read, each a range of the table's blocks, over a
// connection of its own in a REPEATABLE READ transaction under the snapshot the
// first reader exported, so that every reader sees the same rows. A part comes
// as the prepared range statement's rows, one at a time (libpq's single-row
// mode), or, where the readers fill the processors, as COPY's text of its rows:
// the texts the text protocol gives, without a result of libpq's for each row.
// Errors name the statement as the program gave it.
class RangeReader final : public PartReader {
public:
    struct Shared {
        std::string sql; // the program's statement
        std::string select; // the same up to the table's name
        std::string rangeSql; // the same over a range of blocks
        bool byCopy = false; // each part as COPY's text of its rows
        std::vector<BlockRange> ranges;
        ResultColumns columns;
    };

    // The reader whose connection exported the snapshot; it is in its transaction
    // and has the range statement prepared. Once done, it leaves its connection to `kept`.
    RangeReader(std::unique_ptr<ServerConnection> connection, std::shared_ptr<const Shared> shared,
                std::shared_ptr<KeptConnection> kept);
    // A reader that connects, takes up `snapshot` and prepares the range statement (to
    // stream its parts) on its own thread.
    RangeReader(ConnectParameters parameters, std::string snapshot, std::shared_ptr<const Shared> shared);

    bool begin() noexcept override;
    void read(std::size_t part, PartRows& rows) override;
    void finished() noexcept override;

    // Begins on `connection` the kind of transaction every reader reads in.
    static void beginReadTransaction(ServerConnection& connection);
    // Prepares the range statement on a connection in the snapshot's transaction.
    static void prepareRange(ServerConnection& connection, const std::string& rangeSql);

private:
    void streamPart(std::size_t part, PartRows& rows);
    void copyPart(std::size_t part, PartRows& rows);
    void writeRow(std::span<const RowText> values, PartRows& rows);
    [[noreturn]] void failCopy(ServerConnection& connection);

    std::unique_ptr<ServerConnection> connection_;
    std::optional<ConnectParameters> parameters_; // for a reader that connects itself
    std::string snapshot_;
    std::shared_ptr<const Shared> shared_;
    std::shared_ptr<KeptConnection> kept_; // the first reader's, where its connection goes once the read is over
    std::string bytes_; // a decoded bytea
    bool allText_ = false; // every column is read as text: rows go the fast way
    CopyTextRow copiedRow_; // the row being written, as copied
    std::vector<RowText> values_; // the row being written, as streamed
};

} // namespace ado::postgres
