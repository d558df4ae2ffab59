// The table a query's text ends in, found as SQLite reads names, quotes and comments.
#include "CaseName.h"

#include "ado/SqlTail.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One text and the result the search must give for it; the name goes into the test's name together
// with the case's index.
struct TailCase {
    const char* name;
    const char* sql;
    std::optional<ado::TableTail> tail; // none: no plain table at the end
};

// Builds an expected result in one expression. The names are given without their quotes, the flags
// say which part was quoted, and the end is a byte offset just past the table: in "select a from
// t$1" the name starts at 14 and ends at 17, while 品項 takes six bytes and ends at 20.
ado::TableTail tail(std::string schema, std::string table, bool schemaQuoted, bool tableQuoted, std::size_t end)
{
    ado::TableTail t;
    t.schema = std::move(schema);
    t.table = std::move(table);
    t.schemaQuoted = schemaQuoted;
    t.tableQuoted = tableQuoted;
    t.end = end;
    return t;
}

class SqlTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(SqlTail, FindsTheTableAtTheEnd)
{
    const std::optional<ado::TableTail> found = ado::tableTail(GetParam().sql);
    // Stops the test on a mismatch, because the comparisons below dereference both optionals.
    ASSERT_EQ(found.has_value(), GetParam().tail.has_value());
    if (!found)
        return;
    const ado::TableTail& expected = *GetParam().tail;
    EXPECT_EQ(found->schema, expected.schema);
    EXPECT_EQ(found->table, expected.table);
    EXPECT_EQ(found->schemaQuoted, expected.schemaQuoted);
    EXPECT_EQ(found->tableQuoted, expected.tableQuoted);
    EXPECT_EQ(found->end, expected.end);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SqlTail,
    ::testing::Values(
        TailCase{"a dollar in the name", "select a from t$1", tail("", "t$1", false, false, 17)},
        TailCase{"a name in Chinese", "select a from 品項", tail("", "品項", false, false, 20)},
        TailCase{"a name in backticks", "select a from `my t`", tail("", "my t", false, true, 20)},
        TailCase{"a doubled quote in a name", "select a from \"a\"\"b\"", tail("", "a\"b", false, true, 20)},
        TailCase{"brackets hold no doubled bracket", "select a from [a]]b]", std::nullopt},
        TailCase{"a quoted schema and a plain table", "select a from \"main\".t", tail("main", "t", true, false, 22)},
        TailCase{"a plain schema and a quoted table", "select a from main.\"t\"", tail("main", "t", false, true, 22)},
        TailCase{"semicolons and a comment after it", "select a from t ;; -- all", tail("", "t", false, false, 15)},
        TailCase{"a comment opened by its own star", "select a from t /*/ x */", tail("", "t", false, false, 15)},
        TailCase{"the table alone", "t", std::nullopt},
        TailCase{"a schema without from", "main.t", std::nullopt},
        TailCase{"a lone quote at the end", "select a from \"", std::nullopt},
        TailCase{"from alone before the table", "from t", tail("", "t", false, false, 6)}),
    [](const ::testing::TestParamInfo<TailCase>& info) { return testsupport::caseName(info.index, info.param.name); });

} // namespace
