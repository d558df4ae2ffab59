/*
 * Checks what an update through the provider does to bas_item_master on each engine: the row count
 * it returns, that a failed one leaves the stored rows as they were, and how another session's
 * lock is reported. The cases write and read the table on the database's own connection, so the
 * provider's work is judged from outside it.
 */
#include "ConformanceFixture.h"

namespace {

using conformance::kNameFill;
using pgtest::item;
using pgtest::Rows;

// Only item_7 is narrow: "Bolt" fits its 10 characters, while "a name that is too long" has 23.
constexpr const char* kNarrowItem7
    = "item_no varchar(20), item_name varchar(100), item_1 varchar(255), item_2 varchar(255), item_3 varchar(255),"
      " item_4 varchar(255), item_5 varchar(255), item_6 varchar(255), item_7 varchar(10), item_8 varchar(255)";
// The order is fixed because an update may change the order in which an engine returns rows, and
// the cases compare whole results.
constexpr const char* kStoredItems
    = "select item_no, item_5, item_6, item_7, item_8 from bas_item_master order by item_no";

class Change : public conformance::Conformance {
protected:
    void writeThreeItems(std::string_view columns = pgtest::kItemTableColumns)
    {
        database->writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                              item({"A2", std::nullopt, "a", "b", "c", "d", "e", "f", "g", "h"}),
                              item({"A3", "螺帽 M4 長名稱", "x", "y", "z", "w", "v", "u", "t", "s"})},
                             columns);
    }
    std::string locked() const { return "The database '" + database->label() + "' is locked by another program."; }
};

TEST_P(Change, TheNameFillRewritesEveryRowAndCountsThem)
{
    writeThreeItems();
    EXPECT_EQ(execute(kNameFill), 3);
    // A2 has no name, so its "e" to "h" must be overwritten with null; the row still counts among
    // the 3.
    EXPECT_EQ(database->rows(kStoredItems),
              (Rows{{"A1", "Bolt", "Bolt", "Bolt", "Bolt"},
                    {"A2", "<null>", "<null>", "<null>", "<null>"},
                    {"A3", "螺帽 M4 長名稱", "螺帽 M4 長名稱", "螺帽 M4 長名稱", "螺帽 M4 長名稱"}}));
}

// A name too long for item_7 (10 characters) in the last row: nothing of the fill stays.
TEST_P(Change, ANameThatDoesNotFitChangesNoRowAtAll)
{
    database->writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                          item({"A2", "a name that is too long", "a", "b", "c", "d", "e", "f", "g", "h"})},
                         kNarrowItem7);
    const Rows before = database->rows(kStoredItems);
    const auto failure = failureOf([&] { execute(kNameFill); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), ado::ErrorKind::ChangeRefused) << failure->what();
    EXPECT_EQ(database->rows(kStoredItems), before);
    EXPECT_EQ(execute("update bas_item_master set item_1 = item_no"), 2) << "the connection is still usable";
}

// Another session's lock is waited for within the bound, reported, and gone with the lock.
TEST_P(Change, ALockOfAnotherSessionIsWaitedForThenReportedAndTheNextFillRuns)
{
    writeThreeItems();
    // Read before the lock is taken, since on some engines the lock bars reads too.
    const Rows before = database->rows(kStoredItems);
    {
        const auto lock = database->lockItems();
        EXPECT_FAILURE(failureOf([&] { execute(kNameFill); }), ado::ErrorKind::Locked, locked());
        // A second action waits its own full bound again, and fails the same way.
        EXPECT_FAILURE(failureOf([&] { execute(kNameFill); }), ado::ErrorKind::Locked, locked());
    }
    // The block above has ended the lock, so this read cannot be held up by it.
    EXPECT_EQ(database->rows(kStoredItems), before);
    EXPECT_EQ(execute(kNameFill), 3);
}

CONFORMANCE_ENGINES(Change);

} // namespace
