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
    // A transaction the caller began, or a cursor still reading, keeps a file changed
    // in place: a second connection to it would wait for their own locks.
    const bool keep = database_->inTransaction() || database_->reading();
    if (database_->abandoned() || database_->replacedOnDisk() || (!keep && database_->changedOnDisk()))
        database_ = std::make_shared<Database>(path_);
    database_->beginAction();
    return database_;
}

std::unique_ptr<ProviderCursor> Session::openQuery(std::string_view sql)
{
    const std::shared_ptr<Database>& database = this->database();
    StatementHandle statement = database->prepare(sql);
    // Checked before the first step, so that a statement that changes data is not run by a query.
    if (sqlite3_column_count(statement.get()) == 0)
        throw EOleException(ErrorKind::StatementWrong,
                            "The statement returns no rows, so it cannot be opened as a query.", std::string(sql));
    std::unique_ptr<ProviderCursor> cursor = openInParts(*database, statement.get(), sql, readers_, openResults_);
    if (!cursor)
        cursor = std::make_unique<Cursor>(database, std::move(statement));
    database->noteUse();
    return cursor;
}

std::int64_t Session::execute(std::string_view sql)
{
    openResults_->readAllAhead(); // their readers' locks would hold the change back
    Database& database = *this->database();
    const std::int64_t changed = runCheckingWidths(database, sql);
    database.noteUse();
    return changed;
}

} // namespace ado::sqlite
