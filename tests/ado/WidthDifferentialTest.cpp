/*
 * Compares the width check with an independent judgement on generated databases. A seed gives
 * RandomCase a script that builds the schema and old rows, plus one write statement. The test
 * builds a base file from the script, copies it twice, and runs the statement by plain SQLite on
 * one copy and through TADOCommand on the other. Comparing the plain result with the base shows
 * whether too long values were gained, and that decides which of three outcomes the tool must
 * show. Because everything is drawn from one random generator, adding, removing or reordering a
 * draw changes the cases behind all seeds.
 */
#include "TestDatabase.h"
#include "WidthOracle.h"

#include "ado/ADOCommand.h"
#include "ado/OleException.h"

#include <random>

namespace {

namespace fs = std::filesystem;

// Random small schemas and random write statements, each run through
// TADOCommand::Execute and through plain SQLite on copies of one database.
// What plain SQLite left decides: where the statement left a value longer
// than its column's width in a row and column that did not hold it before, the
// tool must refuse it and change nothing; where it left none, the tool must
// run it and leave exactly what plain SQLite left; where plain SQLite refuses
// it, so must the tool.

struct Column {
    std::string name;
    std::string type;
    // 0 means that the column has no limit.
    std::uint32_t width = 0;
    std::string generated; // "" or "stored" or "virtual"
};

// The key and unique names are empty when the table has none. No column has an empty name, so
// comparing a column with them is then false and needs no extra check.
struct Table {
    std::string name;
    std::vector<Column> columns;
    bool withoutRowid = false;
    std::string key; // the primary key column of a WITHOUT ROWID table
    std::string unique; // a column with a UNIQUE constraint, for upserts
    // Set when a user column may hide the name rowid; a trigger that finds its row by rowid is
    // then not generated.
    bool rowidShadowed = false;
};

// Builds everything in its constructor; afterwards the script, the statement and the description
// of the tables are only read.
class RandomCase {
public:
    explicit RandomCase(unsigned seed) : random_(seed)
    {
        const int tables = pick(1, 3);
        for (int t = 0; t < tables; ++t)
            tables_.push_back(makeTable("t" + std::to_string(t)));
        for (const Table& table : tables_) {
            script_ += createTable(table);
            const int rows = pick(0, 4);
            for (int r = 0; r < rows; ++r)
                script_ += insertRow(table, true) + ";\n";
        }
        // Triggers come after the rows, which other programs stored earlier.
        if (chance(40) && tables_.size() > 1)
            script_ += logTrigger(tables_[0], tables_[1]);
        // This trigger finds its row by rowid, so it needs a table that has one and no user column
        // of that name.
        if (chance(20) && !tables_[0].withoutRowid && !tables_[0].rowidShadowed)
            script_ += shorteningTrigger(tables_[0]);
        // Made last, because an ALTER TABLE also adds its new column to tables_. The script is
        // already finished by then and still creates the table without that column, while widths()
        // includes it.
        statement_ = makeStatement();
    }

    const std::string& script() const { return script_; }
    const std::string& statement() const { return statement_; }
    // Lists the columns whose stored values have a limit. Virtual columns are left out because
    // their values are computed when read and not stored.
    std::vector<adotest::DeclaredWidth> widths() const
    {
        std::vector<adotest::DeclaredWidth> all;
        for (const Table& table : tables_)
            for (const Column& column : table.columns)
                if (column.width != 0 && column.generated != "virtual")
                    all.push_back({table.name, column.name, column.width});
        return all;
    }
    // Gives for each table an SQL expression that identifies a row, so that rows can be matched
    // between two files. It is quote("k") for a table without rowid, and otherwise _rowid_, which
    // still reaches the real rowid when a user column is called rowid.
    std::map<std::string, std::string> keys() const
    {
        std::map<std::string, std::string> keys;
        for (const Table& table : tables_)
            keys[table.name] = table.withoutRowid ? "quote(\"" + table.key + "\")" : "_rowid_";
        return keys;
    }

private:
    // Both ends are included. The mapping from generator to number is left to the standard
    // library, so a seed repeats its case with the same library but perhaps not with another.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template <class T> const T& any(const std::vector<T>& items)
    {
        // The list must not be empty, or the range would run from 0 to -1.
        return items[std::size_t(pick(0, int(items.size()) - 1))];
    }

    Column dataColumn(const std::string& name)
    {
        static const std::vector<std::pair<std::string, std::uint32_t>> kTypes
            = {{"varchar(2)", 2}, {"varchar(3)", 3}, {"char(4)", 4}, {"nvarchar(5)", 5}, {"character varying(3)", 3},
               {"text(4)", 4},    {"text", 0},       {"", 0},        {"integer", 0},     {"varchar", 0}};
        // The types without a number in brackets carry width 0 and so must never lead to a
        // refusal.
        const auto& [type, width] = any(kTypes);
        return {name, type, width, ""};
    }

    Table makeTable(const std::string& name)
    {
        Table table;
        table.name = name;
        table.withoutRowid = chance(35);
        std::vector<std::string> names = {"a", "b", "c", "Note"};
        if (chance(25)) {
            names.push_back("rowid"); // a column of the user's, not the rowid
            table.rowidShadowed = true;
        }
        std::shuffle(names.begin(), names.end(), random_);
        // At least two data columns remain, which later code relies on. If the name rowid is cut
        // off here, rowidShadowed stays set; that merely leaves out the shortening trigger.
        names.resize(std::size_t(pick(2, int(names.size()))));
        for (const std::string& column : names)
            table.columns.push_back(dataColumn(column));
        // A table without rowid must have a primary key, so one is put at a random place. An
        // ordinary table may get an integer key instead, so no table has both k and id.
        if (table.withoutRowid) {
            table.key = "k";
            Column key{"k", chance(50) ? "varchar(4)" : "text", 0, ""};
            key.width = key.type == "varchar(4)" ? 4 : 0;
            table.columns.insert(table.columns.begin() + pick(0, int(table.columns.size())), key);
        } else if (chance(30)) {
            table.columns.insert(table.columns.begin() + pick(0, int(table.columns.size())),
                                 Column{"id", "integer primary key", 0, ""});
        }
        // Generated columns are built from the first column, or from the second when the first is
        // id.
        const std::string source = table.columns[0].name == "id" ? table.columns[1].name : table.columns[0].name;
        // The suffix adds one character to a width of 3: a source of 'bc' gives 'bcx', which fits,
        // and 'xyz' gives 'xyzx', which is too long although the statement never names this
        // column.
        if (chance(30))
            table.columns.push_back({"g", "varchar(3) as (\"" + source + "\" || 'x') stored", 3, "stored"});
        if (chance(25)) {
            // Before the others, so that stored columns are numbered apart from their place; but not
            // before an INTEGER PRIMARY KEY, where SQLite 3.40's pre-update hook gives the rowid in
            // place of a value (the tool then reads the value afterwards and, for an update, cannot
            // tell an unchanged one from a new one: a case of its own below).
            auto at = std::find_if(table.columns.begin(), table.columns.end(),
                                   [](const Column& column) { return column.name == "id"; });
            at = at == table.columns.end() ? table.columns.begin() : at + 1;
            table.columns.insert(at, {"v", "varchar(2) as (\"" + source + "\" || 'v') virtual", 2, "virtual"});
        }
        if (chance(40)) {
            std::vector<std::string> candidates;
            // Generated columns are skipped because an upsert must be able to supply a value for
            // its conflict column, and id and k are unique already.
            for (const Column& column : table.columns)
                if (column.generated.empty() && column.name != "id" && column.name != table.key)
                    candidates.push_back(column.name);
            if (!candidates.empty())
                table.unique = any(candidates);
        }
        return table;
    }

    static std::string quoted(const std::string& name) { return "\"" + name + "\""; }

    std::string createTable(const Table& table)
    {
        std::string sql = "create table " + table.name + "(";
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const Column& column = table.columns[i];
            // The type text already carries the generated expression or the integer key clause, so
            // only k needs its primary key clause added below.
            sql += (i ? ", " : "") + quoted(column.name) + " " + column.type;
            if (column.name == table.key)
                sql += " primary key";
            if (column.name == table.unique)
                sql += " unique";
        }
        return sql + (table.withoutRowid ? ") without rowid;\n" : ");\n");
    }

    // A value of every kind that counts: short and long texts, Chinese,
    // an embedded NUL (length() stops there), bytes that are no UTF-8,
    // numbers (counted in their text), bytes, nothing.
    std::string value()
    {
        static const std::vector<std::string> kValues = {"'a'",
                                                         "'bc'",
                                                         "'xyz'",
                                                         "'toolong'",
                                                         "'abcdefgh'",
                                                         "'結束'",
                                                         "'結束了嗎'",
                                                         "cast(x'6162006364656667' as text)",
                                                         "cast(x'80808080' as text)",
                                                         "cast(x'c3808080' as text)",
                                                         "12345",
                                                         "12",
                                                         "1.5",
                                                         "x'0102030405'",
                                                         "null",
                                                         "''"};
        return any(kValues);
    }
    // Values only an earlier program stored: each one of its kind, never written again.
    std::string oldValue() { return "'old" + std::to_string(++stored_) + "-far-too-long'"; }

    // Six possible keys make collisions frequent, which replacing and upserting statements need in
    // order to do anything special. Each key fits in varchar(4).
    std::string keyValue() { return "'k" + std::to_string(pick(1, 6)) + "'"; }

    // Leaves out generated columns, which SQL does not allow to be assigned. The pointers lead
    // into the table's own vector and become invalid when a column is added.
    std::vector<const Column*> writable(const Table& table) const
    {
        std::vector<const Column*> columns;
        for (const Column& column : table.columns)
            if (column.generated.empty())
                columns.push_back(&column);
        return columns;
    }

    // Builds an insert that names a random part of the columns; a key column k is never left out,
    // since it may not be null. The text must begin with "insert or ignore", exactly 16
    // characters, because makeStatement replaces that many to get another kind of insert. With the
    // ignore form, a duplicate key in the setup script skips the row instead of stopping the
    // script.
    std::string insertRow(const Table& table, bool old)
    {
        std::string names, values;
        for (const Column* column : writable(table)) {
            if (column->name != table.key && chance(20))
                continue;
            names += (names.empty() ? "" : ", ") + quoted(column->name);
            const std::string v = column->name == table.key ? keyValue()
                : column->name == "id"                      ? std::to_string(pick(1, 6))
                : old && chance(40)                         ? oldValue()
                                                            : value();
            values += (values.empty() ? "" : ", ") + v;
        }
        // Every column may have been skipped, and an empty column list would not be valid SQL.
        if (names.empty())
            return "insert or ignore into " + table.name + " default values";
        return "insert or ignore into " + table.name + "(" + names + ") values (" + values + ")";
    }

    std::string logTrigger(const Table& on, const Table& log)
    {
        const std::vector<const Column*> from = writable(on);
        std::string names, values;
        for (const Column* column : writable(log)) {
            names += (names.empty() ? "" : ", ") + quoted(column->name);
            // The key is made from a value of the new row plus a letter, so it varies with the
            // row. A null for id lets SQLite choose the number. Other columns copy from the new
            // row half of the time, which can carry a long text into a narrower column.
            values += (values.empty() ? "" : ", ")
                + (column->name == log.key    ? "new." + quoted(any(from)->name) + " || 'k'"
                       : column->name == "id" ? std::string("null")
                       : chance(50)           ? "new." + quoted(any(from)->name)
                                              : value());
        }
        return "create trigger log after " + std::string(chance(50) ? "insert" : "update") + " on " + on.name
            + " begin insert or ignore into " + log.name + "(" + names + ") values (" + values + "); end;\n";
    }

    // Cuts what was just inserted to fit: the value is written, but not left.
    std::string shorteningTrigger(const Table& table)
    {
        std::string sets;
        for (const Column* column : writable(table))
            if (column->width != 0)
                sets += (sets.empty() ? "" : ", ") + quoted(column->name) + " = substr(" + quoted(column->name)
                    + ", 1, " + std::to_string(column->width) + ")";
        // Without a limited column there is nothing to cut, and a SET list may not be empty.
        if (sets.empty())
            return "";
        return "create trigger shorten after insert on " + table.name + " begin update " + table.name + " set " + sets
            + " where rowid = new.rowid; end;\n";
    }

    std::string expressionFor(const Table& table, const Column& target)
    {
        const std::vector<const Column*> columns = writable(table);
        // Cases 4 and 5 both reach the default, so a third of the expressions are fresh values.
        // Rewriting an old long text unchanged must pass, but upper() turns 'old1-far-too-long'
        // into a different text of the same length, which counts as newly written.
        switch (pick(0, 5)) {
        case 0: return quoted(target.name); // rewritten unchanged
        case 1: return quoted(any(columns)->name);
        case 2: return "upper(" + quoted(target.name) + ")";
        case 3: return "substr(" + quoted(any(columns)->name) + ", 1, 3)";
        default: return value();
        }
    }

    std::string setList(const Table& table, bool excluded)
    {
        std::string sets;
        for (const Column* column : writable(table)) {
            if (column->name == table.key || column->name == "id" || !chance(50))
                continue;
            // The name excluded stands for the row that could not be inserted and exists only
            // inside an upsert, hence the flag.
            sets += (sets.empty() ? "" : ", ") + quoted(column->name) + " = "
                + (excluded && chance(50) ? "excluded." + quoted(column->name) : expressionFor(table, *column));
        }
        // If every column was passed over, one is set anyway to keep the SQL valid. Should the
        // last writable column be k or id, the first is taken; it cannot be one as well, because a
        // table has at most one of them.
        if (sets.empty()) {
            const Column* column = writable(table).back();
            if (column->name == table.key || column->name == "id")
                column = writable(table).front();
            sets = quoted(column->name) + " = " + value();
        }
        return sets;
    }

    std::string where(const Table& table)
    {
        if (chance(40))
            return "";
        // The comparison picks out some rows by content: 'toolong' is greater than 'm' and 'bc' is
        // not.
        return " where " + quoted(any(writable(table))->name) + (chance(50) ? " is not null" : " > 'm'");
    }

    std::string makeStatement()
    {
        const Table& table = any(tables_);
        // Of ten equal draws, two give an insert, one an insert from a select, one an upsert,
        // three an update, one a delete and two an added column.
        switch (pick(0, 9)) {
        case 0:
        case 1: {
            std::string sql = insertRow(table, false);
            // Swapping the ignore prefix means that a collision either replaces the old row or
            // makes the statement fail in the engine.
            return chance(30) ? sql.replace(0, 16, "insert or replace") : sql.replace(0, 16, "insert");
        }
        case 2: {
            // The source may be the target table itself, so rows can be copied within one table.
            const Table& from = any(tables_);
            std::string names, values;
            for (const Column* column : writable(table)) {
                names += (names.empty() ? "" : ", ") + quoted(column->name);
                values += (values.empty() ? "" : ", ")
                    + (column->name == table.key  ? quoted(any(writable(from))->name) + " || 'n'"
                           : column->name == "id" ? std::string("null")
                           : chance(60)           ? quoted(any(writable(from))->name)
                                                  : value());
            }
            return "insert or ignore into " + table.name + "(" + names + ") select " + values + " from " + from.name;
        }
        case 3: {
            // ON CONFLICT needs a column that is known to be unique: the key k or the UNIQUE
            // column. A table with neither gets a plain update instead.
            const std::string target = table.withoutRowid ? table.key : table.unique;
            if (target.empty())
                return "update " + table.name + " set " + setList(table, false) + where(table);
            std::string sql = insertRow(table, false).replace(0, 16, "insert");
            // The insert may have left the conflict column out, in which case an update of all
            // rows is generated. The search includes the quotation marks, so a short name like a
            // does not match inside other words.
            if (sql.find(quoted(target)) == std::string::npos)
                return "update " + table.name + " set " + setList(table, false);
            return sql + " on conflict(" + quoted(target) + ") do "
                + (chance(20) ? "nothing" : "update set " + setList(table, true));
        }
        case 4:
        case 5:
        case 6:
            return "update " + std::string(chance(20) ? "or replace " : "") + table.name + " set "
                + setList(table, false) + where(table);
        case 7: return "delete from " + table.name + where(table);
        default: {
            static const std::vector<std::string> kDefaults = {"'toolong'", "'ok'", "null", "12345", "'結束了嗎'"};
            // The reference is const, so its index in tables_ is computed to reach the same table
            // for writing. The new column must be recorded, or a default such as 'toolong' in
            // existing rows would not be held against its width of 3.
            Table& altered = tables_[std::size_t(&table - tables_.data())];
            Column added{"added", chance(70) ? "varchar(3)" : "text", 0, ""};
            added.width = added.type == "varchar(3)" ? 3 : 0;
            altered.columns.push_back(added);
            return "alter table " + table.name + " add column added " + added.type + " default " + any(kDefaults);
        }
        }
    }

    std::mt19937 random_;
    std::vector<Table> tables_;
    std::string script_;
    std::string statement_;
    int stored_ = 0;
};

// The message is filled when the statement fails and the count when it runs.
struct Outcome {
    bool ran = false;
    std::string message;
    std::int64_t changed = 0;
};

Outcome runPlain(const fs::path& file, const std::string& sql)
{
    // A connection of its own keeps the count of changed rows limited to this statement.
    adotest::DirectConnection db(file);
    char* error = nullptr;
    Outcome outcome;
    outcome.ran = sqlite3_exec(db.handle(), sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    outcome.message = error ? error : "";
    outcome.changed = outcome.ran ? sqlite3_changes64(db.handle()) : 0;
    // The message was copied above; freeing a null pointer does nothing.
    sqlite3_free(error);
    return outcome;
}

Outcome runThroughTheTool(const fs::path& file, const std::string& sql)
{
    ado::TADOConnection connection;
    connection.SetConnectionString(adotest::connectionStringFor(file));
    ado::TADOCommand command;
    command.SetConnection(&connection);
    command.SetCommandText(sql);
    Outcome outcome;
    try {
        // When Execute throws, neither this assignment nor the next takes place, so the outcome
        // keeps false and 0. Exceptions of other types are not caught and fail the test.
        outcome.changed = command.Execute();
        outcome.ran = true;
    } catch (const ado::EOleException& error) {
        outcome.message = error.what();
    }
    return outcome;
}

class WidthDifferential : public ::testing::TestWithParam<int> {
protected:
    // Each shard has its own folder, so shards running at the same time do not overwrite each
    // other's files.
    testsupport::TempFolder folder;
};

// Each shard runs its own seeds, so that the shards run side by side.
constexpr int kCasesPerShard = 100;

TEST_P(WidthDifferential, ToolAgreesWithWhatPlainSqliteLeaves)
{
    int accepted = 0, refusedForWidth = 0, refusedByEngine = 0;
    for (int n = 0; n < kCasesPerShard; ++n) {
        // Shard 0 takes seeds 0 to 99 and shard 3 takes 300 to 399, so no seed is run twice.
        const unsigned seed = unsigned(GetParam() * kCasesPerShard + n);
        const RandomCase random(seed);
        const fs::path base = folder.path() / "base.mdb", plain = folder.path() / "plain.mdb",
                       tool = folder.path() / "tool.mdb";
        // The names are used again for each case, and copy_file fails when its target exists.
        for (const fs::path& file : {base, plain, tool})
            fs::remove(file);
        adotest::runScript(base, random.script());
        fs::copy_file(base, plain);
        fs::copy_file(base, tool);
        const std::string before = adotest::databaseDump(base);

        const Outcome expected = runPlain(plain, random.statement());
        const Outcome got = runThroughTheTool(tool, random.statement());
        // What was gained is worked out only if plain SQLite ran the statement; otherwise there is
        // no result to judge.
        const std::vector<std::string> gained = expected.ran
            ? adotest::gainedTooLong(base, plain, random.widths(), random.keys())
            : std::vector<std::string>{};
        // Holds the seed, the full SQL and both results, so that a failure can be repeated from
        // its output alone.
        const std::string context = "seed " + std::to_string(seed) + "\n" + random.script() + random.statement()
            + "\nplain SQLite: " + (expected.ran ? "ran" : expected.message)
            + "\ntool: " + (got.ran ? "ran" : got.message);
        if (!expected.ran) {
            ++refusedByEngine;
            EXPECT_FALSE(got.ran) << context;
            EXPECT_EQ(adotest::databaseDump(tool), before) << context;
        } else if (!gained.empty()) {
            ++refusedForWidth;
            EXPECT_FALSE(got.ran) << "a false accept: " << gained.front() << "\n" << context;
            // Finding the text at position 0 makes this a test of the beginning. It ensures that
            // the refusal is about a width and not some unrelated error.
            EXPECT_EQ(got.message.rfind("The value of '", 0), 0u) << context;
            EXPECT_EQ(adotest::databaseDump(tool), before) << context;
        } else {
            ++accepted;
            EXPECT_TRUE(got.ran) << "a false reject\n" << context;
            // The count must agree as well, since callers receive it from Execute.
            EXPECT_EQ(got.changed, expected.changed) << context;
            EXPECT_EQ(adotest::databaseDump(tool), adotest::databaseDump(plain)) << context;
        }
        // Stops at the first case that disagrees, so that its context is not buried under later
        // ones.
        if (HasFailure())
            return;
    }
    // A generator gone wrong would make every case alike and prove nothing.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refusedForWidth, 0);
    RecordProperty("accepted", accepted);
    RecordProperty("refusedForWidth", refusedForWidth);
    // Only recorded, because a shard without any refusal by the engine is still a valid run.
    RecordProperty("refusedByEngine", refusedByEngine);
}

// Four shards of 100 cases make 400 in all.
INSTANTIATE_TEST_SUITE_P(Seeds, WidthDifferential, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Shard" + std::to_string(info.param);
                         });

} // namespace
