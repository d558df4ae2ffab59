/*
 * Checks how a statement is judged fit to be read in parts, and how its table is then cut into
 * ranges of rowids. A statement's text goes to plainRead together with an open database, and an
 * accepted one comes back with its table, a usable name for the rowid and the SQL for one range.
 * RowidSplit works from the other side, taking a b-tree's root page or a smallest and largest
 * rowid and giving ranges that are tested for gaps and overlaps by one shared helper. Tests that
 * need a file create it first and then open their own connection to it.
 */
#include "CaseName.h"
#include "TestDatabase.h"

#include "ado/sqlite/Database.h"
#include "ado/sqlite/PlainRead.h"
#include "ado/sqlite/RowidRanges.h"
#include "ado/SqlTail.h"

#include <limits>
#include <optional>

namespace {

using ado::sqlite::RowidRange;
using ado::sqlite::RowidSplit;

// One statement and the expected verdict: plain is true where plainRead must accept it. The name
// only labels the test.
struct PlainCase {
    const char* name;
    const char* sql;
    bool plain;
};

// Only a statement that reads columns of every row of one rowid table in its b-tree's order can be read in parts.
const PlainCase kPlainCases[] = {
    {"ColumnsOfATable", "select a, b from t", true},
    {"EveryColumnInTheMainSchemaWithASemicolon", "SELECT * FROM main.t;", true},
    {"QuotedNameAndCommentsAfter", "select \"a\", b from \"T\" -- all of it\n/* done */", true},
    {"RealColumnsAndTheIntegerKey", "select id, r, b from t", true},
    {"AView", "select a from v", false},
    {"AViewThatReadsEveryRowOfTheTable", "select * from everything", false},
    {"AWithoutRowidTable", "select k from w", false},
    {"AVirtualTable", "select body from notes", false},
    {"ATemporaryTable", "select a from tt", false},
    {"ATemporaryTableNamedAsTheSchema", "select a from temp.tt", false},
    {"ACondition", "select a from t where a > 'b'", false},
    {"AConditionAlwaysTrue", "select a from t where 1", false},
    {"AnOrder", "select a from t order by a", false},
    {"ALimit", "select a from t limit 5", false},
    {"Distinct", "select distinct a from t", false},
    {"AJoin", "select t.a, u.x from t, u", false},
    {"ACount", "select count(*) from t", false},
    {"AComputedColumn", "select a || 'x' from t", false},
    {"AConstant", "select 1, a from t", false},
    {"ACoveringIndexInsteadOfTheTable", "select b from t indexed by t_b", false},
    {"AColumnTheIndexCovers", "select b from t", false},
    {"ASubquery", "select a from (select a from t)", false},
    {"AnAlias", "select x.a from t as x", false},
    {"AnotherDatabase", "select a from other.t", false},
    {"NotASelect", "pragma table_info(t)", false},
};

class PlainReadTest : public adotest::DatabaseTest, public ::testing::WithParamInterface<PlainCase> {};
class TableFileTest : public adotest::DatabaseTest {};

TEST_P(PlainReadTest, KnowsWhichStatementsReadOneTableWhole)
{
    // The index on b is what makes two similar statements differ: "select b from t" can be
    // answered from t_b alone, in that index's order, while "select a, b from t" needs the table
    // itself. The other objects each serve a case that must be refused.
    createDatabase("create table t(id integer primary key, a text, b text, r real);"
                   "create index t_b on t(b);"
                   "create table u(x);"
                   "create view v as select a from t where a > 'b';"
                   "create view everything as select * from t;"
                   "create table w(k text primary key, n) without rowid;"
                   "create virtual table notes using fts5(body);"
                   "insert into t(a, b, r) values('a', 'b', 1.5);");
    ado::sqlite::Database database(file().string());
    // Temporary tables and attached databases belong to one connection, so they are made on the
    // very handle that plainRead is given. Made through another connection, they would be unknown
    // here and their cases would test nothing but a missing table.
    sqlite3_exec(database.handle(), "create temp table tt(a); attach ':memory:' as other;", nullptr, nullptr, nullptr);
    const PlainCase& c = GetParam();
    const std::optional<ado::sqlite::PlainRead> read = ado::sqlite::plainRead(database, c.sql);
    ASSERT_EQ(read.has_value(), c.plain) << c.sql;
    // A refused statement has nothing more to check, and the lines below read through the
    // optional.
    if (!read)
        return;
    // The name comes back as the schema spells it: the case that selects from "T" in quotes must
    // also give "t".
    EXPECT_EQ(read->table, "t");
    // The range statement is the same read over rowids from ?1 to ?2, and prepares.
    EXPECT_TRUE(ado::sqlite::readsRange(database, *read)) << read->rangeSql;
    // No column of t is called _rowid_, so that name still reaches the rowid.
    EXPECT_EQ(read->rowid, "_rowid_");
}

INSTANTIATE_TEST_SUITE_P(Statements, PlainReadTest, ::testing::ValuesIn(kPlainCases),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// A temporary table of the same name hides the file's, and only the session's connection sees it.
TEST_F(TableFileTest, PlainReadIsNotATemporaryTableThatHidesTheFilesTable)
{
    createDatabase("create table t(a text); insert into t values('x');");
    ado::sqlite::Database database(file().string());
    ASSERT_TRUE(ado::sqlite::plainRead(database, "select a from t"));
    sqlite3_exec(database.handle(), "create temp table t(a)", nullptr, nullptr, nullptr);
    // An unqualified name finds the temporary table first, so the same text that was accepted two
    // lines up is now refused, while main.t still names the file's table.
    EXPECT_FALSE(ado::sqlite::plainRead(database, "select a from t"));
    EXPECT_TRUE(ado::sqlite::plainRead(database, "select a from main.t"));
}

// A table's own column may be named like the rowid; the range must then use another of its names.
TEST_F(TableFileTest, PlainReadRangesOverTheRowidNotAColumnOfItsName)
{
    createDatabase("create table t(_rowid_ text, b text); create table all3(rowid, _rowid_, oid);"
                   "insert into t values('x', 'y');");
    ado::sqlite::Database database(file().string());
    const auto read = ado::sqlite::plainRead(database, "select * from t");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rowid, "rowid");
    // The columns of all3 take all three names SQLite has for the rowid, so no range could be
    // written and the read is refused.
    EXPECT_FALSE(ado::sqlite::plainRead(database, "select * from all3"));
}

TEST(SqlTailTest, FindsTheTableNameAtTheEndWithSQLitesQuotingRules)
{
    // The "from" inside the string literal must not be taken for the clause. Brackets and double
    // quotes both come off the names, a doubled quote inside a name becomes a single one, and the
    // semicolon and comment at the end are passed over.
    const auto tail = ado::tableTail("select 'from x', \"y\" from [main].\"a \"\"b\"\"\" ; -- c");
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->schema, "main");
    EXPECT_EQ(tail->table, "a \"b\"");
    // None of these ends in a table's name: a literal that merely looks like the clause, a
    // condition that follows once the line comment ends, a quote left open, and a "from" with
    // nothing after it.
    EXPECT_FALSE(ado::tableTail("select a from t where b = 'from t'"));
    EXPECT_FALSE(ado::tableTail("select a from t -- x\n where 1"));
    EXPECT_FALSE(ado::tableTail("select a from \"t"));
    EXPECT_FALSE(ado::tableTail("from"));
}

// Ranges must cover every rowid, whatever the table holds, with no rowid in two.
void expectCoverEveryRowid(const std::vector<RowidRange>& ranges)
{
    // Ends the helper before front() and back() are called on an empty vector, which would be
    // undefined.
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.front().first, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(ranges.back().last, std::numeric_limits<std::int64_t>::max());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_LE(ranges[i].first, ranges[i].last) << "range " << i;
        if (i > 0) {
            // Starting exactly one after the previous end rules out both a gap, which would lose
            // rows, and an overlap, which would give them twice.
            EXPECT_EQ(ranges[i].first, ranges[i - 1].last + 1) << "range " << i;
        }
    }
}

TEST(RowidSplitTest, EvenRangesCoverEveryRowidUpToTheExtremes)
{
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The span from kMin to kMax doesn't fit in a signed 64-bit number, so the division must cope
    // with that. Fewer rowids than parts give fewer ranges: 1 to 3 asked for in 8 parts gives 3,
    // and the single rowid 5 gives 1.
    const struct {
        std::int64_t smallest, largest;
        std::size_t parts, expected;
    } cases[] = {{1, 1000, 4, 4}, {kMin, kMax, 7, 7}, {5, 5, 4, 1}, {1, 3, 8, 3}, {-10, 10, 1, 1}};
    for (const auto& c : cases) {
        const std::vector<RowidRange> ranges = RowidSplit::evenRanges(c.smallest, c.largest, c.parts);
        EXPECT_EQ(ranges.size(), c.expected) << c.smallest << ".." << c.largest;
        // The outer ranges must reach the extremes of the type, not just the smallest and largest
        // given.
        expectCoverEveryRowid(ranges);
    }
}

// The b-tree's top keys give parts of about equal rows, also where rowids are far from dense.
TEST_F(TableFileTest, RowidSplitGivesEvenPartsOfASparseTable)
{
    // Half the rowids are 1 to 10000, the other half run from about 10 to 20 million million.
    // Cutting that span into 8 equal widths would put 10000 rows in the first range and none in
    // the next three, so only the tree's own keys can give even parts.
    createDatabase("create table t(id integer primary key, pad text);"
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000)"
                   " insert into t select case when i <= 10000 then i else i * 1000000000 end,"
                   " printf('%.100c', 'x') from n;");
    ado::sqlite::Database database(file().string());
    const std::string root
        = adotest::DirectConnection(file()).scalar("select rootpage from sqlite_schema where name='t'");
    const RowidSplit split(database.handle(), std::uint32_t(std::stoul(root)));
    // The texts alone come to 20000 times 100 bytes, so 2,000,000 is the least a sound estimate
    // can give.
    EXPECT_GT(split.estimatedBytes(), 2'000'000u);
    EXPECT_LT(split.estimatedBytes(), 5'000'000u);
    const std::vector<RowidRange> ranges = split.ranges(8);
    ASSERT_EQ(ranges.size(), 8u);
    expectCoverEveryRowid(ranges);
    adotest::DirectConnection direct(file());
    for (const RowidRange& range : ranges) {
        const int rows = std::stoi(direct.scalar("select count(*) from t where id between "
                                                 + std::to_string(range.first) + " and " + std::to_string(range.last)));
        // An even share is 2500 rows; a part may hold from 1251 to 4999, since the keys near the
        // top of the tree only allow a rough cut.
        EXPECT_GT(rows, 20000 / 8 / 2) << range.first << ".." << range.last;
        EXPECT_LT(rows, 20000 / 8 * 2) << range.first << ".." << range.last;
    }
}

// Whatever the file holds where the table's pages should be, the ranges still cover every rowid.
TEST_F(TableFileTest, RowidSplitOfPagesThatAreNoTableStillCoversEveryRowid)
{
    createDatabase("create table t(id integer primary key, pad text);"
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000)"
                   " insert into t select i, printf('%.100c', 'x') from n;");
    ado::sqlite::Database database(file().string());
    // Page 1 belongs to the schema and not to t, and page 1000000 lies far past the end of a file
    // with about half a megabyte of rows.
    for (std::uint32_t page : {1u, 2u, 3u, 1000000u}) {
        const RowidSplit split(database.handle(), page);
        expectCoverEveryRowid(split.ranges(4));
    }
    // A database with no file at all.
    sqlite3* memory = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &memory), SQLITE_OK);
    const RowidSplit missing(memory, 2);
    // The handle is closed before the split is asked anything, so the constructor must have taken
    // all it needs from it.
    sqlite3_close(memory);
    EXPECT_EQ(missing.estimatedBytes(), 0u);
    expectCoverEveryRowid(missing.ranges(4));
}

} // namespace
