/*
 * Checks how a connection string is taken apart into ordered pairs of key and value and written
 * back as text. One table of cases feeds two tests: the first compares the parsed settings with
 * the expected ones, the second writes them out, parses that text and compares again, so quoting
 * is tested without fixing its form. The other tests cover key lookup, dropping keys and
 * passwords, and malformed texts, which must raise EOleException.
 */
#include "ado/ConnectionString.h"
#include "ado/OleException.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace {

using ado::ConnectionString;
using Settings = std::vector<std::pair<std::string, std::string>>;

struct ParseCase {
    const char* text;
    // Compared as a vector, so the order of the settings counts as well as their content.
    Settings expected;
};

class ConnectionStringParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ConnectionStringParse, GivesTheSettings)
{
    EXPECT_EQ(ConnectionString::parse(GetParam().text).settings(), GetParam().expected);
}

TEST_P(ConnectionStringParse, WrittenAsTextAgainGivesTheSameSettings)
{
    const std::string text = ConnectionString::parse(GetParam().text).text();
    EXPECT_EQ(ConnectionString::parse(text).settings(), GetParam().expected) << text;
}

// Blanks around keys and unquoted values go, those inside quotes stay, and a doubled quote inside
// quotes stands for one. Only the first '=' splits, so Key=a=b gives the value a=b. Empty pieces
// between semicolons give no setting, but Key= gives one with an empty value.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConnectionStringParse,
    ::testing::Values(
        ParseCase{
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=db1.mdb;Persist Security Info=False",
            {{"Provider", "Microsoft.Jet.OLEDB.4.0"}, {"Data Source", "db1.mdb"}, {"Persist Security Info", "False"}}},
        ParseCase{"", {}}, ParseCase{" ; ;;", {}},
        ParseCase{"  Data Source  =  my file.mdb  ;", {{"Data Source", "my file.mdb"}}},
        ParseCase{"Data Source=\"a;b=c.mdb\"", {{"Data Source", "a;b=c.mdb"}}},
        ParseCase{"Data Source='it''s.mdb' ; Mode=Read", {{"Data Source", "it's.mdb"}, {"Mode", "Read"}}},
        ParseCase{"Password=\"say \"\"hi\"\"\"", {{"Password", "say \"hi\""}}},
        ParseCase{"Data Source=\" padded \"", {{"Data Source", " padded "}}}, ParseCase{"Key=", {{"Key", ""}}},
        ParseCase{"Key=a=b", {{"Key", "a=b"}}},
        // ODBC's braces hold ';' and '=' and stay with the value, as the driver reads them.
        ParseCase{"Driver={MariaDB Unicode};PWD={a;b=c}", {{"Driver", "{MariaDB Unicode}"}, {"PWD", "{a;b=c}"}}},
        ParseCase{"PWD={x}}y} ; UID=u", {{"PWD", "{x}}y}"}, {"UID", "u"}}},
        ParseCase{"Data Source=\"{not braced\"", {{"Data Source", "{not braced"}}},
        ParseCase{"Data Source='{a}b'", {{"Data Source", "{a}b"}}},
        // A later duplicate wins, whatever its letter case; the first spelling of the key stays.
        ParseCase{"Data Source=a.mdb;DATA SOURCE=b.mdb", {{"Data Source", "b.mdb"}}}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.text); });

TEST(ConnectionString, LooksKeysUpWithoutRegardToCaseOrBlanks)
{
    const auto settings = ConnectionString::parse("Provider=X;Data Source=db1.mdb");
    EXPECT_EQ(settings.value("data source"), "db1.mdb");
    EXPECT_EQ(settings.value(" PROVIDER "), "X");
    EXPECT_EQ(settings.value("User ID"), std::nullopt);
}

TEST(ConnectionString, WithoutAKeyDropsItInAnyLetterCaseAndKeepsTheRest)
{
    const auto settings = ConnectionString::parse("Provider=X;password=\"a;b\";Data Source=' db '");
    // The value came in single quotes and is written in double ones; without quotes its outer
    // blanks would be lost at the next parse.
    EXPECT_EQ(settings.without("Password").text(), "Provider=X;Data Source=\" db \"");
    EXPECT_EQ(settings.without("User ID").settings(), settings.settings());
}

TEST(ConnectionString, WithoutPasswordDropsPasswordAndPwdAlike)
{
    // The semicolon inside {a;b} must not end the password, or b} would be read as a piece of its
    // own.
    const auto settings = ConnectionString::parse("Provider=ODBC;pwd={a;b};UID=u;PASSWORD=c;Server=s");
    EXPECT_EQ(settings.withoutPassword().text(), "Provider=ODBC;UID=u;Server=s");
    EXPECT_TRUE(ConnectionString::isPasswordKey(" Pwd "));
    EXPECT_FALSE(ConnectionString::isPasswordKey("PWDS"));
}

class ConnectionStringInvalid : public ::testing::TestWithParam<const char*> {};

TEST_P(ConnectionStringInvalid, IsRefused)
{
    try {
        ConnectionString::parse(GetParam());
        ADD_FAILURE() << "accepted: " << GetParam();
    } catch (const ado::EOleException& error) {
        EXPECT_STREQ(error.what(), "Invalid connection string attribute");
    }
}

// Refused are a piece without '=', an empty key, a quote or brace left open, and text after the
// closing one, as in PWD={a}b.
INSTANTIATE_TEST_SUITE_P(Texts, ConnectionStringInvalid,
                         ::testing::Values("Provider=X;db1.mdb", "justtext", "=value", "Data Source=\"open",
                                           "Data Source=\"a\"b", "PWD={open;UID=u", "PWD={a}b"),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param); });

} // namespace
