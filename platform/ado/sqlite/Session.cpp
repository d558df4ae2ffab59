#include "Session.h"

#include "Cursor.h"
#include "PartitionedRead.h"
#include "WidthCheck.h"

#include "ado/OleException.h"

namespace ado::sqlite {

Session::Session(std::string path, std::optional<std::size_t> readers)
    : path_(path), database_(std::make_shared<Database>(std::move(path))), readers_(readers)
{
}

const std::shared_ptr<Database>& Session::database()
{
    if (!database_->pathNamesThisFile())
        database_ = std::make_shared<Database>(path_);
    return database_;
}

std::unique_ptr<ProviderCursor> Session::openQuery(std::string_view sql)
{
    const std::shared_ptr<Database>& database = this->database();
    StatementHandle statement = database->prepare(sql);
    // Checked before the first step, so that a statement that changes data is not run by a query.
    if (sqlite3_column_count(statement.get()) == 0)
        throw EOleException("The statement returns no rows, so it cannot be opened as a query.", 0, std::string(sql));
    if (auto cursor = openInParts(*database, statement.get(), sql, readers_, openResults_))
        return cursor;
    return std::make_unique<Cursor>(database, std::move(statement));
}

std::int64_t Session::execute(std::string_view sql)
{
    openResults_->readAllAhead(); // their readers' locks would hold the change back
    return runCheckingWidths(*database(), sql);
}

} // namespace ado::sqlite
