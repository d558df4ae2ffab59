/*
 * Checks that a statement run through TADOCommand is refused when it would leave a text longer
 * than its column's declared width, and that a refusal undoes the whole statement. The database
 * tests build their schema outside the layer, where texts of any length can be stored, then run
 * statements through the fixture's connection and read the file back through a connection of their
 * own. The parameterized cases compare the outcome with plain SQLite or try widths written in
 * different notations. The last test needs no file: it compares the character count with SQLite's
 * length().
 */
#include "CaseName.h"
#include "TestDatabase.h"
#include "WidthOracle.h"

#include "ado/ADOCommand.h"
#include "ado/OleException.h"
#include "ado/sqlite/StoredLength.h"

#include <random>
#include <sqlite3.h>

namespace {

using adotest::expectError;
namespace fs = std::filesystem;

// Text columns declared with a width hold at most that many characters: a
// statement that would store a longer text fails whole, naming the column.
class WidthCheckTest : public adotest::DatabaseTest {
protected:
    // The connection lives in the base class, so it is built before the command is bound to it and
    // outlives the command at the end of the test.
    WidthCheckTest() { command.SetConnection(&connection); }

    // Makes the table with four columns of small or middling widths and item_8, a text column
    // without one. The rows go into the same script, so an empty string leaves the table empty.
    void createItems(std::string_view rows)
    {
        // The script does not pass through the width check, which is how a test can begin with
        // texts that are already too long for their columns.
        createDatabase("create table bas_item_master(item_no varchar(20), item_name varchar(50), item_5 varchar(3),"
                       " item_6 varchar(3), item_7 nvarchar(3), item_8 text);"
                       + std::string(rows));
    }
    // The rows as "<expression>;<expression>...", "<null>" for none.
    std::string contents(std::string_view table = "bas_item_master",
                         std::string_view expression = "item_no || '=' || ifnull(item_5, '-')")
    {
        // Over no rows group_concat gives null, which scalar turns into "<null>". It also skips
        // null values: ifnull keeps a row with an empty item_5 visible as "A2=-", but a row whose
        // item_no is null would drop out of the result. There is no order by, so the expected
        // strings rely on the rows being read in the order they were inserted.
        return adotest::DirectConnection(file()).scalar("select group_concat(r, ';') from (select "
                                                        + std::string(expression) + " as r from " + std::string(table)
                                                        + ")");
    }
    // Returns the number of rows the command reports as changed, which the tests compare with the
    // rows their where clause matches.
    std::int64_t run(const std::string& sql)
    {
        command.SetCommandText(sql);
        return command.Execute();
    }
    // The message is compared whole, so the column, the length and the width must all be right. A
    // statement that runs without an error fails the test too.
    void expectRefused(const std::string& sql, const std::string& message)
    {
        expectError<ado::EOleException>([&] { run(sql); }, message);
    }

    // One command serves the whole test, transaction statements included; each run replaces its
    // text.
    ado::TADOCommand command;
};

// 'Cap' and 'Nut' fit in three characters and 'LongName' does not, so one bad row among three must
// fail the update.
TEST_F(WidthCheckTest, NameTooLongForATargetColumnFailsAndChangesNothing)
{
    createItems("insert into bas_item_master(item_no, item_name, item_5) values ('A1', 'Cap', 'a'),"
                " ('A2', 'LongName', 'b'), ('A3', 'Nut', 'c');");
    // Three target columns are too narrow for the eight characters, and the error names item_5,
    // the first of them. item_8 has no width and could take the name.
    expectRefused("update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,item_8=item_name",
                  "The value of 'item_5' is 8 characters long; the column 'bas_item_master.item_5' holds at most 3.");
    // A1 would have become 'Cap' if the rows before the bad one had been kept.
    EXPECT_EQ(contents(), "A1=a;A2=b;A3=c");
}

// The first name is 3 characters in 9 bytes and the second 4 characters in 12 bytes, so a check
// that counted bytes would refuse both.
TEST_F(WidthCheckTest, WidthCountsCharactersNotBytes)
{
    createItems("insert into bas_item_master(item_no, item_name) values ('A1', '結束了'), ('A2', '結束了嗎');");
    EXPECT_EQ(run("update bas_item_master set item_5=item_name where item_no='A1'"), 1);
    EXPECT_EQ(contents(), "A1=結束了;A2=-");
    // Without a where clause the update reaches A2, whose four characters are one too many. The
    // nvarchar column is held to its width just as the varchar ones are.
    expectRefused("update bas_item_master set item_7=item_name",
                  "The value of 'item_7' is 4 characters long; the column 'bas_item_master.item_7' holds at most 3.");
}

// A1 starts with 12 characters in columns of width 3, so a check that scanned the whole table
// after a statement would fail both updates.
TEST_F(WidthCheckTest, OnlyWhatTheStatementStoresIsChecked)
{
    // Other programs may have stored longer texts; rows and columns the statement leaves alone pass.
    createItems("insert into bas_item_master(item_no, item_name, item_5, item_6) values"
                " ('A1', 'x', 'far too long', 'far too long'), ('A2', 'y', 'ok', 'ok');");
    EXPECT_EQ(run("update bas_item_master set item_6='new' where item_no='A2'"), 1);
    // This update does touch the row A1, but writes only item_8. The long item_5 and item_6 are
    // carried along unchanged and must not count against it.
    EXPECT_EQ(run("update bas_item_master set item_8='any length at all' "), 2);
    EXPECT_EQ(contents(), "A1=far too long;A2=ok");
}

// The varchar column has text affinity, so the number 12345 is stored as the text '12345' and
// counts as 5 characters.
TEST_F(WidthCheckTest, InsertsAndValuesOfOtherKindsAreChecked)
{
    createItems("");
    expectRefused("insert into bas_item_master(item_no, item_5) values ('A1', 'ok'), ('A2', 12345)",
                  "The value of 'item_5' is 5 characters long; the column 'bas_item_master.item_5' holds at most 3.");
    // The first row of the insert was fine by itself, but goes with the second: the table is empty
    // again.
    EXPECT_EQ(contents(), "<null>");
    // 123 becomes a text of exactly three characters, the most the column takes, and a null has no
    // length to check.
    EXPECT_EQ(run("insert into bas_item_master(item_no, item_5, item_6) values ('A1', 123, null)"), 1);
    EXPECT_EQ(contents(), "A1=123");
}

// The statement itself writes only item_8, which has no width. The trigger then copies 'short', 5
// characters, into a column for 4, and that must fail the update and name the trigger's table.
TEST_F(WidthCheckTest, RowsWrittenByTriggersAndTablesWithoutRowidAreChecked)
{
    createItems("create table log(note varchar(4)) ;"
                "create table codes(code varchar(2) primary key) without rowid;"
                "create trigger keep after update on bas_item_master begin insert into log values(new.item_name); end;"
                "insert into bas_item_master(item_no, item_name) values ('A1', 'short');");
    expectRefused("update bas_item_master set item_8='x'",
                  "The value of 'note' is 5 characters long; the column 'log.note' holds at most 4.");
    // The trigger's own row is undone together with the update that fired it.
    EXPECT_EQ(contents("log", "note"), "<null>");
    // A table without rowid identifies its rows by the primary key, and here the key column is the
    // one with the width.
    expectRefused("insert into codes values('abc')",
                  "The value of 'code' is 3 characters long; the column 'codes.code' holds at most 2.");
    EXPECT_EQ(run("insert into codes values('ab')"), 1);
}

// The refusal must undo one statement and not the transaction around it: 'abc' is stored, the
// eight-character name is refused, and the commit still has 'abc' to keep.
TEST_F(WidthCheckTest, ARefusedStatementInsideATransactionLeavesTheEarlierChanges)
{
    createItems("insert into bas_item_master(item_no, item_name) values ('A1', 'LongName');");
    run("begin");
    EXPECT_EQ(run("update bas_item_master set item_5='abc'"), 1);
    expectRefused("update bas_item_master set item_5=item_name",
                  "The value of 'item_5' is 8 characters long; the column 'bas_item_master.item_5' holds at most 3.");
    // The commit is run after the refusal, so it would fail if the refusal had ended the
    // transaction.
    run("commit");
    EXPECT_EQ(contents(), "A1=abc");
}

// The name fill where a trigger moves each row it fills to another rowid or
// key: the values it wrote are judged where the rows went.
class NameFillMovedTest : public WidthCheckTest, public ::testing::WithParamInterface<const char*> {};

// Of the three names 'Cap' fits, while the second has 16 characters and the third 9. The error
// must give the 16, from the first row that is too long, although the trigger has moved that row
// away from where the update wrote it.
TEST_P(NameFillMovedTest, RefusesANameTooLongAndChangesNothing)
{
    createDatabase(std::string(GetParam())
                   + "insert into bas_item_master(item_no, item_name, item_5) values ('A1', 'Cap', 'a'),"
                     " ('A2', 'A name sixteen c', 'b'), ('A3', 'Nine char', 'c');");
    // The dump is taken after the rows are in and before the update, so a row left at its new
    // rowid or key would show as a difference.
    const std::string before = adotest::databaseDump(file());
    expectRefused("update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,item_8=item_name",
                  "The value of 'item_5' is 16 characters long; the column 'bas_item_master.item_5' holds at most 3.");
    EXPECT_EQ(adotest::databaseDump(file()), before);
}

// In the first table the row with rowid 2 ends at 1002; in the second the key 'A2' becomes 'A2m'.
// A check that looked for written rows only under their old rowid or key would find nothing there
// and let the long names through.
INSTANTIATE_TEST_SUITE_P(
    Tables, NameFillMovedTest,
    ::testing::Values("create table bas_item_master(item_no varchar(20) primary key, item_name varchar(50),"
                      " item_5 varchar(3), item_6 varchar(3), item_7 varchar(3), item_8 varchar(3));"
                      "create trigger mv after update on bas_item_master begin"
                      " update bas_item_master set rowid = new.rowid + 1000 where rowid = new.rowid; end;",
                      "create table bas_item_master(item_no varchar(20) primary key, item_name varchar(50),"
                      " item_5 varchar(3), item_6 varchar(3), item_7 varchar(3), item_8 varchar(3)) without rowid;"
                      "create trigger mv after update on bas_item_master begin"
                      " update bas_item_master set item_no = new.item_no || 'm' where item_no = new.item_no; end;"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        // The parameter is the schema's whole text, too long for a test name, so the name is
        // chosen by whether "without rowid" occurs in it.
        return testsupport::caseName(
            info.index,
            std::string_view(info.param).find("without rowid") == std::string_view::npos ? "rowid" : "without rowid");
    });

} // namespace

namespace {

// The small cases the width check once got wrong, each on its own file: what
// it must refuse (a value the statement wrote and left longer than its width),
// and what it must run as plain SQLite does (no such value).
struct WidthCase {
    // Goes to gtest unchanged, so it may hold only letters, digits and underscores and must differ
    // from the other cases' names.
    const char* name;
    // Run outside the layer, so it can also store the old, too long values that a statement must
    // not be blamed for.
    const char* schema;
    // Has to be valid in plain SQLite even where a refusal is expected, since it is run there
    // first.
    const char* statement;
    const char* refusal; // empty: the statement runs
};

// Several cases turn on telling rows apart. The keys ('a' || char(3), 'b') and ('a', char(3) ||
// 'b') join to the same bytes but are different keys, so the row moved from one to the other must
// still be found. Where a trigger deletes the new row and moves an old one into its place, the old
// 'far too long' now sits at a written row's position, yet the statement never wrote that value,
// so it passes.
class WidthCaseTest : public adotest::DatabaseTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(WidthCaseTest, RefusesOnlyAValueTheStatementWrites)
{
    createDatabase(GetParam().schema);
    const fs::path plain = folder.path() / "plain.mdb";
    // The copy is made before the statement runs, so that both files start from the same content.
    fs::copy_file(file(), plain);
    const std::string before = adotest::databaseDump(file());
    // A failure here fails the test, which shows that a refusal expected below comes from the
    // width and not from an error in the SQL.
    adotest::DirectConnection(plain).exec(GetParam().statement);

    ado::TADOCommand command;
    command.SetConnection(&connection);
    command.SetCommandText(GetParam().statement);
    if (*GetParam().refusal) {
        expectError<ado::EOleException>([&] { command.Execute(); }, GetParam().refusal);
        // A refused statement must leave nothing behind, neither its own rows nor those its
        // triggers wrote, moved or deleted.
        EXPECT_EQ(adotest::databaseDump(file()), before);
    } else {
        EXPECT_NO_THROW(command.Execute());
        // Comparing with the copy also covers what the triggers did, so the check may not alter
        // the result of a statement it lets through.
        EXPECT_EQ(adotest::databaseDump(file()), adotest::databaseDump(plain));
    }
}

// What counts is the value left at the end of the statement: 'toolong' passes if a trigger cuts it
// to 'too', but is refused if a trigger only moves its row from rowid 1 to 101. A generated column
// counts as written, so 'abcd' || 'xx' gives 6. A text is counted up to its first NUL, so
// x'6162006364656667' has 2 characters. Four bytes 0x80 count as 4, while 0xC3 takes the 0x80
// bytes after it and counts as 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, WidthCaseTest,
    ::testing::Values(
        WidthCase{"AColumnOfTheUserNamedRowid",
                  "create table t(rowid varchar(3), a varchar(3)); insert into t values ('x9', 'ok');",
                  "update t set a = 'toolong'",
                  "The value of 'a' is 7 characters long; the column 't.a' holds at most 3."},
        WidthCase{"AStoredGeneratedColumn", "create table t(a text, g varchar(3) as (a || 'xx') stored);",
                  "insert into t(a) values ('abcd')",
                  "The value of 'g' is 6 characters long; the column 't.g' holds at most 3."},
        WidthCase{"AStoredGeneratedColumnOfAnUpdate",
                  "create table t(a text, g varchar(3) as (a || 'x') stored); insert into t values ('a');",
                  "update t set a = 'abc'", "The value of 'g' is 4 characters long; the column 't.g' holds at most 3."},
        WidthCase{"AnAddedColumnWhoseDefaultEveryRowGets", "create table t(a text); insert into t values ('x');",
                  "alter table t add column n varchar(3) default 'toolong'",
                  "The value of 'n' is 7 characters long; the column 't.n' holds at most 3."},
        WidthCase{"AnAddedColumnOfATableWithoutRows", "create table t(a text);",
                  "alter table t add column n varchar(3) default 'toolong'", ""},
        WidthCase{"AnOldValueInAnotherRowOfATableWithoutRowid",
                  "create table w(k text primary key, c varchar(3)) without rowid; insert into w values ('k1', 'far "
                  "too long');",
                  "insert into w values ('k2', 'ok')", ""},
        WidthCase{"ATriggerLoggingIntoATableWithoutRowid",
                  "create table items(a text); create table log(k text primary key, note varchar(4)) without rowid;"
                  "insert into log values ('old', 'far too long');"
                  "create trigger keep after insert on items begin insert into log values (new.a, 'ok'); end;",
                  "insert into items values ('new')", ""},
        WidthCase{"ATriggerLoggingTooMuch",
                  "create table items(a text); create table log(k text primary key, note varchar(4)) without rowid;"
                  "create trigger keep after insert on items begin insert into log values (new.a, new.a); end;",
                  "insert into items values ('toolong')",
                  "The value of 'note' is 7 characters long; the column 'log.note' holds at most 4."},
        WidthCase{"AnUpsertLeavingTheColumnsItDoesNotSet",
                  "create table u(k text unique, x varchar(3), y varchar(3)); insert into u values ('k1', 'old', 'far "
                  "too long');",
                  "insert into u values ('k1', 'new', 'new') on conflict(k) do update set x = excluded.x", ""},
        WidthCase{"AnUpsertSettingTooMuch",
                  "create table u(k text unique, x varchar(3), y varchar(3)); insert into u values ('k1', 'old', 'far "
                  "too long');",
                  "insert into u values ('k1', 'new', 'new') on conflict(k) do update set x = 'toolong'",
                  "The value of 'x' is 7 characters long; the column 'u.x' holds at most 3."},
        WidthCase{"ATextWithANulCountedUpToIt", "create table t(c varchar(3));",
                  "insert into t values (cast(x'6162006364656667' as text))", ""},
        WidthCase{"BytesThatAreNoUtf8CountedOneByOne", "create table t(c varchar(3));",
                  "insert into t values (cast(x'80808080' as text))",
                  "The value of 'c' is 4 characters long; the column 't.c' holds at most 3."},
        WidthCase{"ALeadByteTakingItsContinuations", "create table t(c varchar(3));",
                  "insert into t values (cast(x'c3808080' as text))", ""},
        WidthCase{"AValueRewrittenUnchanged", "create table t(c varchar(3)); insert into t values ('far too long');",
                  "update t set c = c", ""},
        WidthCase{
            "AValueWrittenThenCutByATrigger",
            "create table t(c varchar(3));"
            "create trigger cut after insert on t begin update t set c = substr(c, 1, 3) where rowid = new.rowid; end;",
            "insert into t values ('toolong')", ""},
        WidthCase{"AKeyAfterAVirtualColumnWithoutRowid",
                  "create table w(v as (x || 'v'), x varchar(3), k text primary key) without rowid; insert into w(x, "
                  "k) values ('a', 'k1');",
                  "update w set x = 'abcd'",
                  "The value of 'x' is 4 characters long; the column 'w.x' holds at most 3."},
        WidthCase{"AnIntegerKeyAfterAVirtualColumn",
                  "create table t(v as (c || 'v'), c text, id integer primary key, n varchar(3));",
                  "insert into t(c, id, n) values ('a', 1, 'toolong')",
                  "The value of 'n' is 7 characters long; the column 't.n' holds at most 3."},
        WidthCase{"AnIntegerKeyAfterAVirtualColumnWithAFittingValue",
                  "create table t(v as (c || 'v'), c text, id integer primary key, n varchar(3));",
                  "insert into t(c, id, n) values ('a', 1, 'ok')", ""},
        WidthCase{"AnInsertedRowATriggerMoves",
                  "create table t(c varchar(3)); create trigger mv after insert on t begin"
                  " update t set rowid = new.rowid + 100 where rowid = new.rowid; end;",
                  "insert into t values ('toolong')",
                  "The value of 'c' is 7 characters long; the column 't.c' holds at most 3."},
        WidthCase{"AnUpdatedRowATriggerMoves",
                  "create table t(c varchar(3)); insert into t values ('ok'); create trigger mv after update of c on t"
                  " begin update t set rowid = new.rowid + 100 where rowid = new.rowid; end;",
                  "update t set c = 'toolong'",
                  "The value of 'c' is 7 characters long; the column 't.c' holds at most 3."},
        WidthCase{"ARowWithoutRowidATriggerMoves",
                  "create table w(k text primary key, c varchar(3)) without rowid; create trigger mv after insert on w"
                  " begin update w set k = new.k || 'm' where k = new.k; end;",
                  "insert into w values ('k1', 'toolong')",
                  "The value of 'c' is 7 characters long; the column 'w.c' holds at most 3."},
        WidthCase{"ARowNotedAfterAnotherMoved",
                  "create table t(c varchar(3), d varchar(3)); create trigger mv after insert on t begin"
                  " update t set rowid = new.rowid + 100 where rowid = new.rowid;"
                  " update t set c = substr(c, 1, 3) where rowid = new.rowid + 100; end;",
                  "insert into t values ('toolong', 'ok'), ('ok', 'toolong')",
                  "The value of 'd' is 7 characters long; the column 't.d' holds at most 3."},
        WidthCase{"ARowMovedTwice",
                  "create table t(c varchar(3)); create trigger mv after insert on t begin"
                  " update t set rowid = new.rowid + 100 where rowid = new.rowid;"
                  " update t set rowid = new.rowid + 200 where rowid = new.rowid + 100; end;",
                  "insert into t values ('toolong')",
                  "The value of 'c' is 7 characters long; the column 't.c' holds at most 3."},
        WidthCase{"ARowMovedTwiceAndCutWhereItWent",
                  "create table t(c varchar(3)); create trigger mv after insert on t begin"
                  " update t set rowid = new.rowid + 100 where rowid = new.rowid;"
                  " update t set rowid = new.rowid + 200 where rowid = new.rowid + 100;"
                  " update t set c = substr(c, 1, 3) where rowid = new.rowid + 200; end;",
                  "insert into t values ('toolong')", ""},
        WidthCase{"ARowWithoutRowidMovedAndCutWhereItWent",
                  "create table w(k text primary key, c varchar(3)) without rowid; create trigger mv after insert on w"
                  " begin update w set k = new.k || 'm' where k = new.k;"
                  " update w set c = substr(c, 1, 3) where k = new.k || 'm'; end;",
                  "insert into w values ('k1', 'toolong')", ""},
        WidthCase{"AKeyMovedToAnotherKindOfTheSameBytes",
                  "create table w(k primary key, c varchar(3)) without rowid; create trigger mv after insert on w"
                  " begin update w set k = 4607182418800017408 where k = new.k; end;",
                  "insert into w values (1.0, 'toolong')",
                  "The value of 'c' is 7 characters long; the column 'w.c' holds at most 3."},
        WidthCase{"AKeyOfTwoColumnsMovedToTheSameBytesSplitElsewhere",
                  "create table w(k1 text, k2 text, c varchar(3), primary key(k1, k2)) without rowid;"
                  "create trigger mv after insert on w begin"
                  " update w set k1 = 'a', k2 = char(3) || 'b' where k1 = new.k1 and k2 = new.k2; end;",
                  "insert into w values ('a' || char(3), 'b', 'toolong')",
                  "The value of 'c' is 7 characters long; the column 'w.c' holds at most 3."},
        WidthCase{"AnOldValueMovedWhereADeletedRowWas",
                  "create table t(c varchar(3)); insert into t(rowid, c) values (5, 'far too long');"
                  "create trigger mv after insert on t begin delete from t where rowid = new.rowid;"
                  " update t set rowid = new.rowid where rowid = 5; end;",
                  "insert into t(rowid, c) values (1, 'toolong')", ""},
        WidthCase{"AnOldValueMovedWhereADeletedRowWithoutRowidWas",
                  "create table w(k text primary key, c varchar(3)) without rowid; insert into w values ('old', 'far "
                  "too long'); create trigger mv after insert on w begin delete from w where k = new.k;"
                  " update w set k = new.k where k = 'old'; end;",
                  "insert into w values ('k1', 'toolong')", ""},
        WidthCase{"AnOldValueMovedThroughADeletedRowsPlace",
                  "create table t(c varchar(3)); insert into t(rowid, c) values (5, 'far too long');"
                  "create trigger mv after insert on t begin delete from t where rowid = new.rowid;"
                  " update t set rowid = new.rowid where rowid = 5; update t set rowid = 9 where rowid = new.rowid;"
                  " end;",
                  "insert into t(rowid, c) values (1, 'toolong')", ""},
        WidthCase{"ADescendingIntegerKeyAfterAVirtualColumn",
                  "create table t(v as (c || 'v'), c text, id integer primary key desc, n varchar(3));"
                  " insert into t(c, id, n) values ('a', 1, 'far too long');",
                  "update t set n = n", ""},
        WidthCase{"AnIntegerKeyDescendingIsNoRowid",
                  "create table t(id integer primary key desc, rowid text, _rowid_ text, oid text, c varchar(3));"
                  " insert into t(id, c) values (5, 'ok');",
                  "update t set c = 'toolong'",
                  "The value of 'c' is 7 characters long; the column 't.c' holds at most 3."},
        WidthCase{"AKeyDeclaredDescendingApartIsTheRowid",
                  "create table t(id integer, rowid text, _rowid_ text, oid text, c varchar(3), primary key(id desc));"
                  " insert into t(id, c) values (5, 'ok'); create trigger cut after update of c on t begin"
                  " update t set c = substr(new.c, 1, 3) where id = new.id; end;",
                  "update t set c = 'toolong'", ""}),
    [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

// A width declared in any way SQL writes a number: the value of the literal,
// in whole characters.
struct DeclaredSize {
    // Put into the create table statement as it stands, with its spaces, signs and comments.
    const char* type;
    std::uint32_t width; // 0: no width
};

class DeclaredSizeTest : public adotest::DatabaseTest, public ::testing::WithParamInterface<DeclaredSize> {};

// Tries the longest text that must fit and then one character more. For a width of 3 these are
// 'aaa', which is stored, and 'bbbb', which is refused.
TEST_P(DeclaredSizeTest, HoldsTextsToTheNumberDeclared)
{
    createDatabase("create table t(c " + std::string(GetParam().type) + ");");
    ado::TADOCommand command;
    command.SetConnection(&connection);
    const std::uint32_t width = GetParam().width;
    // Without a width there is no limit to test against, so 64 and 65 characters stand in as
    // lengths that must both be stored.
    const std::uint32_t fits = width == 0 ? 64 : width;
    command.SetCommandText("insert into t values ('" + std::string(fits, 'a') + "')");
    EXPECT_EQ(command.Execute(), 1);
    command.SetCommandText("insert into t values ('" + std::string(fits + 1, 'b') + "')");
    if (width == 0) {
        EXPECT_EQ(command.Execute(), 1);
    } else {
        expectError<ado::EOleException>([&] { command.Execute(); },
                                        "The value of 'c' is " + std::to_string(width + 1)
                                            + " characters long; the column 't.c' holds at most "
                                            + std::to_string(width) + ".");
        // One row means that the fitting text stayed and the longer one was not stored.
        EXPECT_EQ(adotest::DirectConnection(file()).scalar("select count(*) from t"), "1");
    }
}

// Fractions are cut off, so 2.5 gives 2 and 0.5 gives 0, which means no width. Exponents are
// worked out first: .5e1 is 5 and 10e-1 is 1. Of two numbers the first counts. Values too large
// for 32 bits also mean no width; 4294967299 is 2^32 + 3 and would turn into 3 if it were simply
// cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(Types, DeclaredSizeTest,
                         ::testing::Values(DeclaredSize{"varchar(3)", 3}, DeclaredSize{"varchar(+3)", 3},
                                           DeclaredSize{"varchar(  + 3 )", 3}, DeclaredSize{"varchar(0x3)", 3},
                                           DeclaredSize{"varchar(0X1f)", 31}, DeclaredSize{"varchar(1e1)", 10},
                                           DeclaredSize{"varchar(1E+1)", 10}, DeclaredSize{"varchar(.5e1)", 5},
                                           DeclaredSize{"varchar(3.0)", 3}, DeclaredSize{"varchar(2.5)", 2},
                                           DeclaredSize{"varchar(10e-1)", 1}, DeclaredSize{"varchar(003)", 3},
                                           DeclaredSize{"varchar(/* n */ 4)", 4}, DeclaredSize{"varchar(3, 2)", 3},
                                           DeclaredSize{"char(-3)", 0}, DeclaredSize{"varchar(0)", 0},
                                           DeclaredSize{"varchar(0.5)", 0}, DeclaredSize{"varchar(1e400)", 0},
                                           DeclaredSize{"varchar(99999999999)", 0},
                                           DeclaredSize{"varchar(4294967299)", 0}),
                         [](const ::testing::TestParamInfo<DeclaredSize>& info) {
                             // The types hold brackets, signs and spaces, which gtest does not
                             // allow in a test name, so they go through caseName with the index.
                             return testsupport::caseName(info.index, info.param.type);
                         });

// The width is held against what SQLite's length() counts, byte strings that
// are no UTF-8 and embedded NULs included.
TEST(StoredLengthTest, CountsAsSqlitesLengthDoes)
{
    // The database in memory holds no tables; it is there to run length() and to supply the
    // sqlite3_value that storedLength takes.
    sqlite3* raw = nullptr;
    sqlite3_open(":memory:", &raw);
    sqlite3_stmt* length = nullptr;
    // Both columns use the parameter ?1, so a single bind gives the value and SQLite's count of
    // the same bytes.
    sqlite3_prepare_v2(raw, "select ?1, length(?1)", -1, &length, nullptr);
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(15);
    // With 0x00 among them the texts get embedded NULs, and the bytes from 0x80 up, put together
    // at random, make many sequences that are not valid UTF-8.
    const unsigned char kBytes[] = {0x00, 'a', 0x7F, 0x80, 0xBF, 0xC3, 0xE7, 0xF0, 0xFF};
    for (int n = 0; n < 3000; ++n) {
        // Lengths run from 0 to 23 bytes, so the empty text comes up as well.
        std::string text(std::size_t(random() % 24), '\0');
        for (char& c : text)
            c = char(kBytes[random() % sizeof kBytes]);
        // A statement that has been stepped must be reset before it can be bound again; without
        // this the second bind would fail.
        sqlite3_reset(length);
        // The length is passed so that bytes after a NUL are bound too. SQLITE_STATIC means SQLite
        // keeps the pointer without copying, so the text must stay alive and unchanged until both
        // columns have been read.
        sqlite3_bind_text(length, 1, text.data(), int(text.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(length), SQLITE_ROW);
        // Column 0 is the bound text and column 1 is what SQLite counted for it; the bytes are
        // printed on a mismatch.
        ASSERT_EQ(ado::sqlite::storedLength(sqlite3_column_value(length, 0)),
                  std::size_t(sqlite3_column_int(length, 1)))
            << ::testing::PrintToString(text);
    }
    // Finalized before the close, because sqlite3_close refuses to close a connection that still
    // has a prepared statement.
    sqlite3_finalize(length);
    sqlite3_close(raw);
}

} // namespace
