#pragma once
#include "Database.h"

#include "ado/PartitionedCursor.h"
#include "ado/Provider.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace ado::sqlite {

// An open database file. It stays open between statements; when the file has
// changed on disk since the session last used it (replaced by another file, or
// overwritten in place, by anyone), the next statement opens it afresh, so
// that nothing of the old file's pages is read or written back; a deleted
// file gives the missing-file error. A cursor keeps the file it was opened on
// until it is destroyed. A plain read of a table may be read by `readers`
// connections of its own at once (by as many as pay off when not given).
class Session final : public ProviderSession {
public:
    explicit Session(std::string path, std::optional<std::size_t> readers = std::nullopt);

    std::unique_ptr<ProviderCursor> openQuery(std::string_view sql) override;
    std::int64_t execute(std::string_view sql) override;

private:
    // The database for the next action, opened afresh where needed.
    const std::shared_ptr<Database>& database();

    std::string path_;
    std::shared_ptr<Database> database_;
    std::optional<std::size_t> readers_;
    std::shared_ptr<OpenResults> openResults_ = std::make_shared<OpenResults>();
};

} // namespace ado::sqlite
