#include "ItemDatabase.h"

#include "Sqlite.h"
#include "TemporaryFile.h"

#include <functional>
#include <string_view>
#include <system_error>

namespace gendb {
namespace {

std::string quoteIdentifier(std::string_view name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string_view defaultType(std::size_t column)
{
    return column == 0 ? "varchar(20)" : column == 1 ? "varchar(100)" : "varchar(255)";
}

struct TableStatements {
    std::size_t columnCount = 0;
    std::string create;
    std::string insert;
};

TableStatements statementsFor(const TableOptions& options)
{
    std::vector<std::string_view> names(options.columnNames.begin(), options.columnNames.end());
    if (names.empty())
        names.assign(kItemColumns.begin(), kItemColumns.end());
    if (names.size() > kItemColumns.size())
        throw GenDbError("the item table has at most " + std::to_string(kItemColumns.size()) + " columns, not "
                         + std::to_string(names.size()));
    if (!options.declaredTypes.empty() && options.declaredTypes.size() != names.size())
        throw GenDbError(std::to_string(options.declaredTypes.size()) + " column types given for "
                         + std::to_string(names.size()) + " columns");

    TableStatements statements;
    statements.columnCount = names.size();
    const std::string table = quoteIdentifier(options.tableName);
    statements.create = "CREATE TABLE " + table + " (";
    statements.insert = "INSERT INTO " + table + " (";
    std::string parameters;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view separator = i == 0 ? "" : ", ";
        const std::string_view type = options.declaredTypes.empty() ? defaultType(i) : options.declaredTypes[i];
        const std::string column = quoteIdentifier(names[i]);
        statements.create.append(separator).append(column);
        if (!type.empty())
            statements.create.append(" ").append(type);
        statements.insert.append(separator).append(column);
        parameters.append(separator).append("?");
    }
    statements.create.append(")");
    statements.insert.append(") VALUES (").append(parameters).append(")");
    return statements;
}

bool fileExists(const std::filesystem::path& file)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(file, error));
}

[[noreturn]] void failAlreadyExists(const std::filesystem::path& file)
{
    throw GenDbError("'" + file.string() + "' already exists; use --force to replace it");
}

// `rowAt(i)` gives row i; the row it returns must stay valid until it is asked for the next one.
void writeRows(const std::filesystem::path& file, std::size_t count,
               const std::function<const ItemRow&(std::size_t)>& rowAt, const TableOptions& options,
               Overwrite overwrite)
{
    const TableStatements statements = statementsFor(options);
    // Checked first so that a refusal costs nothing; the final rename checks again.
    if (overwrite == Overwrite::No && fileExists(file))
        failAlreadyExists(file);

    TemporaryFile temporary(file);
    try {
        SqliteDatabase db(temporary.path());
        // The file is thrown away on any failure, so neither a journal nor syncing is needed.
        db.execute("PRAGMA journal_mode=OFF");
        db.execute("PRAGMA synchronous=OFF");
        db.execute("BEGIN");
        db.execute(statements.create);
        SqliteStatement insert(db, statements.insert);
        for (std::size_t i = 0; i < count; ++i) {
            const ItemRow& row = rowAt(i);
            for (std::size_t c = 0; c < statements.columnCount; ++c) {
                const int parameter = int(c) + 1;
                if (row.values[c])
                    insert.bindText(parameter, *row.values[c]);
                else
                    insert.bindNull(parameter);
            }
            insert.run();
        }
        db.execute("COMMIT");
    } catch (const GenDbError& error) {
        throw GenDbError("cannot write '" + file.string() + "': " + error.what());
    }
    if (!temporary.moveOntoTarget(overwrite))
        failAlreadyExists(file);
}

} // namespace

void writeItemDatabase(const std::filesystem::path& file, const std::vector<ItemRow>& rows,
                       const TableOptions& options, Overwrite overwrite)
{
    writeRows(
        file, rows.size(), [&rows](std::size_t i) -> const ItemRow& { return rows[i]; }, options, overwrite);
}

void generateItemDatabase(const std::filesystem::path& file, std::size_t count, std::uint64_t seed,
                          Overwrite overwrite, const TableOptions& options)
{
    ItemRow row;
    writeRows(
        file, count,
        [&row, seed](std::size_t i) -> const ItemRow& {
            generateItemInto(i, seed, row);
            return row;
        },
        options, overwrite);
}

} // namespace gendb
