/*
 * Writes the item table into a new SQLite file, from given rows or from generated ones. Both
 * public writers hand writeRows a RowMaker, which fills one row at a time, so a large generated
 * table is never in memory as a whole. The rows go into a temporary file in one transaction, and
 * that file takes the target's place only after the commit and after the database is closed.
 */
#include "ItemDatabase.h"

#include "DiskRoom.h"
#include "Sqlite.h"
#include "TableDefinition.h"
#include "TemporaryFile.h"

#include <string_view>
#include <system_error>

namespace gendb {
namespace {

// Rows go in by statements of this many rows each, which saves most of a statement's own cost per row.
constexpr std::size_t kRowsPerInsert = 64;

// insertMany has kRowsPerInsert * columnCount parameters, numbered row after row.
struct TableStatements {
    std::size_t columnCount = 0;
    std::string create;
    std::string insertOne;
    std::string insertMany; // kRowsPerInsert rows
};

TableStatements statementsFor(const TableOptions& options)
{
    const TableDefinition definition(options);
    TableStatements statements;
    statements.columnCount = definition.columns.size();
    statements.create = definition.create;
    std::string parameters;
    for (std::size_t i = 0; i < statements.columnCount; ++i)
        parameters.append(i == 0 ? "?" : ", ?");
    const std::string insert = "INSERT INTO " + definition.table + " " + definition.columnList() + " VALUES ";
    const std::string oneRow = "(" + parameters + ")";
    statements.insertOne = insert + oneRow;
    statements.insertMany = insert + oneRow;
    // Starts at 1, as the first row is already in the text.
    for (std::size_t i = 1; i < kRowsPerInsert; ++i)
        statements.insertMany.append(", ").append(oneRow);
    return statements;
}

bool fileExists(const std::filesystem::path& file)
{
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link counts as existing. If the
    // status cannot be read the answer is false, and the later steps meet the problem.
    return std::filesystem::exists(std::filesystem::symlink_status(file, error));
}

[[noreturn]] void failAlreadyExists(const std::filesystem::path& file)
{
    throw GenDbError("'" + file.string() + "' already exists; use --force to replace it");
}

// SQLite numbers parameters from 1. A null is bound explicitly, since skipping it could leave the
// value of an earlier run in place.
void bindRow(SqliteStatement& insert, int firstParameter, const ItemRow& row, std::size_t columnCount)
{
    for (std::size_t c = 0; c < columnCount; ++c) {
        const int parameter = firstParameter + int(c);
        if (row.values[c])
            insert.bindText(parameter, *row.values[c]);
        else
            insert.bindNull(parameter);
    }
}

// `bytesNeeded` is checked against the room on the file system before anything is written.
void writeRows(const std::filesystem::path& file, std::size_t count, const RowMaker& makeRow,
               const TableOptions& options, Overwrite overwrite, std::uint64_t bytesNeeded,
               const RowsWritten& progress)
{
    const TableStatements statements = statementsFor(options);
    // Checked first so that a refusal costs nothing; the final rename checks again.
    if (overwrite == Overwrite::No && fileExists(file))
        failAlreadyExists(file);
    ensureRoomFor(file, bytesNeeded);

    TemporaryFile temporary(file);
    try {
        // Declared inside the try block, with the statements after it, so that they are destroyed
        // first and the database next, all before the file is moved.
        SqliteDatabase db(temporary.path());
        // The file is thrown away on any failure, so neither a journal nor syncing is needed.
        db.execute("PRAGMA journal_mode=OFF");
        db.execute("PRAGMA synchronous=OFF");
        db.execute("BEGIN");
        db.execute(statements.create);
        SqliteStatement insertMany(db, statements.insertMany);
        SqliteStatement insertOne(db, statements.insertOne);
        const std::size_t columns = statements.columnCount;
        // One slot per row of the statement, so the bound texts stay untouched until insertMany
        // runs.
        std::vector<ItemRow> batch(kRowsPerInsert);
        std::size_t next = 0;
        static_assert(kRowsPerProgress % kRowsPerInsert == 0);
        // With 200 rows this runs 3 times, for 192 rows, and leaves 8 to the loop below.
        for (; count - next >= kRowsPerInsert; next += kRowsPerInsert) {
            // Tested before the batch, when `next` rows are already in. A table of exactly 65,536
            // rows is thus reported once, by the call after COMMIT, and not twice.
            if (progress && next > 0 && next % kRowsPerProgress == 0)
                progress(next);
            for (std::size_t k = 0; k < kRowsPerInsert; ++k) {
                makeRow(next + k, batch[k]);
                // With 10 columns, row 2 of the batch starts at parameter 21.
                bindRow(insertMany, 1 + int(k * columns), batch[k], columns);
            }
            insertMany.run();
        }
        for (; next < count; ++next) {
            makeRow(next, batch[0]);
            bindRow(insertOne, 1, batch[0], columns);
            insertOne.run();
        }
        db.execute("COMMIT");
        if (progress)
            progress(count);
    } catch (const GenDbError& error) {
        // Adds the name of the target, as the user does not know the temporary file.
        throw GenDbError("cannot write '" + file.string() + "': " + error.what());
    }
    if (!temporary.moveOntoTarget(overwrite))
        failAlreadyExists(file);
}

} // namespace

// Passes 0 bytes as the need, so the check for room cannot refuse for lack of space.
void writeItemDatabase(const std::filesystem::path& file, const std::vector<ItemRow>& rows,
                       const TableOptions& options, Overwrite overwrite)
{
    writeRows(
        file, rows.size(), [&rows](std::size_t i, ItemRow& row) { row = rows[i]; }, options, overwrite, 0, {});
}

void generateItemDatabase(const std::filesystem::path& file, std::size_t count, std::uint64_t seed,
                          Overwrite overwrite, const TableOptions& options, const RowsWritten& progress)
{
    // Comes before the estimate and before any file is touched.
    if (count > kMaxGeneratedRows)
        throw GenDbError("at most " + std::to_string(kMaxGeneratedRows) + " items can be generated, not "
                         + std::to_string(count));
    writeRows(
        file, count,
        [seed, shape = options.shape](std::size_t i, ItemRow& row) { generateItemInto(i, seed, row, shape); },
        options, overwrite, estimatedDatabaseBytes(count, options.shape), progress);
}

std::uint64_t estimatedDatabaseBytes(std::size_t count, ItemShape shape)
{
    // Measured on 10,000,000 items of each shape, plus a tenth.
    const std::uint64_t bytesPerItem = shape == ItemShape::ItemMaster ? 250 : 120;
    // Computed in 64 bits: the default 1000 items need 65,536 + 120,000 = 185,536 bytes, but
    // 100,000,000 of the larger shape about 25 GB.
    return 64 * 1024 + std::uint64_t(count) * bytesPerItem;
}

} // namespace gendb
