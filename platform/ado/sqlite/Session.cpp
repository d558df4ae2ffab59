#include "Session.h"

#include "Cursor.h"
#include "WidthCheck.h"

#include "ado/OleException.h"

namespace ado::sqlite {

Session::Session(std::string path) : path_(path), database_(std::make_shared<Database>(std::move(path))) {}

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
        throw EOleException("The statement returns no rows, so it cannot be opened as a query.", 0,
                            std::string(sql));
    return std::make_unique<Cursor>(database, std::move(statement));
}

std::int64_t Session::execute(std::string_view sql)
{
    return runCheckingWidths(*database(), sql);
}

} // namespace ado::sqlite
