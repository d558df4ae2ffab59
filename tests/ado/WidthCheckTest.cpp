#include "TestDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/OleException.h"

#include <sqlite3.h>

namespace {

using adotest::expectError;

// Text columns declared with a width hold at most that many characters: a
// statement that would store a longer text fails whole, naming the column.
class WidthCheckTest : public adotest::DatabaseTest {
protected:
    WidthCheckTest() { command.SetConnection(&connection); }

    void createItems(std::string_view rows)
    {
        createDatabase("create table bas_item_master(item_no varchar(20), item_name varchar(50), item_5 varchar(3),"
                       " item_6 varchar(3), item_7 nvarchar(3), item_8 text);"
                       + std::string(rows));
    }
    // The rows as "<expression>;<expression>...", "<null>" for none.
    std::string contents(std::string_view table = "bas_item_master",
                         std::string_view expression = "item_no || '=' || ifnull(item_5, '-')")
    {
        return adotest::DirectConnection(file()).scalar("select group_concat(r, ';') from (select "
                                                        + std::string(expression) + " as r from "
                                                        + std::string(table) + ")");
    }
    std::int64_t run(const std::string& sql)
    {
        command.SetCommandText(sql);
        return command.Execute();
    }
    void expectRefused(const std::string& sql, const std::string& message)
    {
        expectError<ado::EOleException>([&] { run(sql); }, message);
    }

    ado::TADOCommand command;
};

TEST_F(WidthCheckTest, NameTooLongForATargetColumnFailsAndChangesNothing)
{
    createItems("insert into bas_item_master(item_no, item_name, item_5) values ('A1', 'Cap', 'a'),"
                " ('A2', 'LongName', 'b'), ('A3', 'Nut', 'c');");
    expectRefused("update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,item_8=item_name",
                  "The value of 'item_5' is 8 characters long; the column 'bas_item_master.item_5' holds at most 3.");
    EXPECT_EQ(contents(), "A1=a;A2=b;A3=c");
}

TEST_F(WidthCheckTest, WidthCountsCharactersNotBytes)
{
    createItems("insert into bas_item_master(item_no, item_name) values ('A1', '結束了'), ('A2', '結束了嗎');");
    EXPECT_EQ(run("update bas_item_master set item_5=item_name where item_no='A1'"), 1);
    EXPECT_EQ(contents(), "A1=結束了;A2=-");
    expectRefused("update bas_item_master set item_7=item_name",
                  "The value of 'item_7' is 4 characters long; the column 'bas_item_master.item_7' holds at most 3.");
}

TEST_F(WidthCheckTest, OnlyWhatTheStatementStoresIsChecked)
{
    // Other programs may have stored longer texts; rows and columns the statement leaves alone pass.
    createItems("insert into bas_item_master(item_no, item_name, item_5, item_6) values"
                " ('A1', 'x', 'far too long', 'far too long'), ('A2', 'y', 'ok', 'ok');");
    EXPECT_EQ(run("update bas_item_master set item_6='new' where item_no='A2'"), 1);
    EXPECT_EQ(run("update bas_item_master set item_8='any length at all' "), 2);
    EXPECT_EQ(contents(), "A1=far too long;A2=ok");
}

TEST_F(WidthCheckTest, InsertsAndValuesOfOtherKindsAreChecked)
{
    createItems("");
    expectRefused("insert into bas_item_master(item_no, item_5) values ('A1', 'ok'), ('A2', 12345)",
                  "The value of 'item_5' is 5 characters long; the column 'bas_item_master.item_5' holds at most 3.");
    EXPECT_EQ(contents(), "<null>");
    EXPECT_EQ(run("insert into bas_item_master(item_no, item_5, item_6) values ('A1', 123, null)"), 1);
    EXPECT_EQ(contents(), "A1=123");
}

TEST_F(WidthCheckTest, RowsWrittenByTriggersAndTablesWithoutRowidAreChecked)
{
    createItems("create table log(note varchar(4)) ;"
                "create table codes(code varchar(2) primary key) without rowid;"
                "create trigger keep after update on bas_item_master begin insert into log values(new.item_name); end;"
                "insert into bas_item_master(item_no, item_name) values ('A1', 'short');");
    expectRefused("update bas_item_master set item_8='x'",
                  "The value of 'note' is 5 characters long; the column 'log.note' holds at most 4.");
    EXPECT_EQ(contents("log", "note"), "<null>");
    expectRefused("insert into codes values('abc')",
                  "The value of 'code' is 3 characters long; the column 'codes.code' holds at most 2.");
    EXPECT_EQ(run("insert into codes values('ab')"), 1);
}

TEST_F(WidthCheckTest, ARefusedStatementInsideATransactionLeavesTheEarlierChanges)
{
    createItems("insert into bas_item_master(item_no, item_name) values ('A1', 'LongName');");
    run("begin");
    EXPECT_EQ(run("update bas_item_master set item_5='abc'"), 1);
    expectRefused("update bas_item_master set item_5=item_name",
                  "The value of 'item_5' is 8 characters long; the column 'bas_item_master.item_5' holds at most 3.");
    run("commit");
    EXPECT_EQ(contents(), "A1=abc");
}

} // namespace
