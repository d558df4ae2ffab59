/*
 * Checks how a connection string is parsed into ordered settings, looked up, written back as text
 * and cut down so that its password stays out of sight. Tables of cases drive the parsing, the
 * refusals and the hiding, and each case parses its own text, so no state passes between tests.
 * Later tests hand parsed strings to HiddenTexts, which masks their secrets inside a message, and
 * check that SealedText gives back its text and that wipe clears a string's storage.
 */
#include "ado/ConnectionString.h"
#include "ado/HiddenTexts.h"
#include "ado/SealedText.h"
#include "ado/OleException.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace {

using ado::ConnectionString;
using Settings = std::vector<std::pair<std::string, std::string>>;

struct ParseCase {
    const char* text;
    // Compared as a vector, so the order of the settings counts as well as their keys and values.
    Settings expected;
};

class ConnectionStringParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ConnectionStringParse, GivesTheSettings)
{
    EXPECT_EQ(ConnectionString::parse(GetParam().text).settings(), GetParam().expected);
}

TEST_P(ConnectionStringParse, WrittenAsTextAgainGivesTheSameSettings)
{
    // The rewritten text may differ from the one given, for instance in its kind of quotes; only
    // the settings it parses to must be equal. A failure prints the rewritten text.
    const std::string text = ConnectionString::parse(GetParam().text).text();
    EXPECT_EQ(ConnectionString::parse(text).settings(), GetParam().expected) << text;
}

// Blanks around keys and unquoted values are dropped, and so are empty pieces between semicolons.
// The first '=' ends the key, so Key=a=b gives the value a=b. Inside quotes a doubled quote stands
// for one: 'it''s.mdb' gives it's.mdb.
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
    // A key that is absent gives nullopt, not an empty string, so it can be told from a setting
    // such as Key= whose value is empty.
    EXPECT_EQ(settings.value("User ID"), std::nullopt);
}

TEST(ConnectionString, WithoutAKeyDropsItInAnyLetterCaseAndKeepsTheRest)
{
    const auto settings = ConnectionString::parse("Provider=X;password=\"a;b\";Data Source=' db '");
    // The value keeps the blanks its single quotes protected, so it must be quoted again when
    // written, this time with double quotes; bare, it would be read back as db.
    EXPECT_EQ(settings.without("Password").text(), "Provider=X;Data Source=\" db \"");
    EXPECT_EQ(settings.without("User ID").settings(), settings.settings());
}

TEST(ConnectionString, WithoutPasswordDropsPasswordAndPwdAlikeAndWhatFollowsThem)
{
    const auto settings = ConnectionString::parse("Provider=ODBC;UID=u;pwd={a;b};PASSWORD=c;Server=s");
    // Server=s is no password, yet it goes too: an unquoted password holding a ';' would spill
    // into the settings after it. The cut starts at pwd, the first password with a value, so only
    // Provider and UID stay.
    EXPECT_EQ(settings.withoutPassword().text(), "Provider=ODBC;UID=u");
    // Both empty password settings are dropped themselves, but UID stays although it follows one
    // of them.
    EXPECT_EQ(ConnectionString::parse("Provider=ODBC;Password=;UID=u;PWD=").withoutPassword().text(),
              "Provider=ODBC;UID=u")
        << "an empty password hides nothing";
    EXPECT_TRUE(ConnectionString::isPasswordKey(" Pwd "));
    // The whole key must match once blanks and letter case are set aside; beginning with PWD is
    // not enough.
    EXPECT_FALSE(ConnectionString::isPasswordKey("PWDS"));
}

class ConnectionStringInvalid : public ::testing::TestWithParam<const char*> {};

TEST_P(ConnectionStringInvalid, IsRefused)
{
    try {
        ConnectionString::parse(GetParam());
        // Reached only when parse throws nothing. An exception of another type passes the catch
        // below and fails the test as well.
        ADD_FAILURE() << "accepted: " << GetParam();
    } catch (const ado::EOleException& error) {
        EXPECT_STREQ(error.what(), "Invalid connection string attribute");
    }
}

// Refused are a piece without '=', an empty key, a quote or brace never closed, and text after the
// closing quote or brace. In PWD={open;UID=u the brace swallows the ';', so the text ends before
// it closes.
INSTANTIATE_TEST_SUITE_P(Texts, ConnectionStringInvalid,
                         ::testing::Values("Provider=X;db1.mdb", "justtext", "=value", "Data Source=\"open",
                                           "Data Source=\"a\"b", "PWD={open;UID=u", "PWD={a}b"),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param); });

struct HiddenCase {
    const char* text;
    const char* key;
    bool hidden;
};

class ConnectionStringHidden : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(ConnectionStringHidden, HidesThePasswordAndEverySettingAfterIt)
{
    const auto settings = ConnectionString::parse(GetParam().text);
    EXPECT_EQ(settings.isHidden(GetParam().key), GetParam().hidden);
    const std::string message = settings.messageAbout(GetParam().key, "named");
    // messageAbout passes the caller's message through for a setting that may be shown and
    // replaces it with the fixed text for a hidden one.
    EXPECT_EQ(message, GetParam().hidden ? ConnectionString::kHiddenSettingMessage : "named");
}

// Hiding goes by position: a setting is hidden from the first password with a value onwards, that
// password included. An empty password hides nothing, an empty one given later does not undo an
// earlier one, and an absent key is not hidden.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConnectionStringHidden,
    ::testing::Values(HiddenCase{"Provider=P;Password=Autumn2026;MyBankPin=4711", "MyBankPin", true},
                      HiddenCase{"Provider=P;Password=Autumn2026;MyBankPin=4711", "Password", true},
                      HiddenCase{"Provider=P;Password=Autumn2026;MyBankPin=4711", "Provider", false},
                      HiddenCase{"Port=x;PWD={a;b};Server=s", "Server", true},
                      HiddenCase{"Port=x;PWD={a;b};Server=s", "Port", false},
                      HiddenCase{"Password=\"q;r\";Readers=x", "Readers", true},
                      HiddenCase{"Password=;Readers=x", "Readers", false},
                      HiddenCase{"Password=;Readers=x", "Password", false},
                      HiddenCase{"UID=u;pwd=p", "UID", false},
                      // A value given again after the password is the one used.
                      HiddenCase{"Server=a;PWD=p;SERVER=b", "Server", true},
                      HiddenCase{"Server=a;PWD=p;Server=b;PWD=", "PWD", true},
                      HiddenCase{"Server=a", "Port", false}),
    [](const auto& info) { return testsupport::caseName(info.index, std::string(info.param.text) + info.param.key); });

TEST(ConnectionString, WithoutAKeyKeepsWhatIsHidden)
{
    const auto settings = ConnectionString::parse("Provider=X;PWD=p;Server=s").without("Provider");
    // Removing a setting in front of the password must not lose track of what came after it.
    EXPECT_TRUE(settings.isHidden("Server"));
    EXPECT_EQ(settings.withoutPassword().text(), "");
}

TEST(ConnectionString, UnbracesWhatIsWhollyBraced)
{
    EXPECT_EQ(ConnectionString::unbraced("{a}}b;c}"), "a}b;c");
    EXPECT_EQ(ConnectionString::unbraced("{}"), "");
    // A single } closes the brace, so here it closes before the end and the text comes back
    // unchanged; only }} stands for a } within.
    EXPECT_EQ(ConnectionString::unbraced("{a}b}"), "{a}b}");
    EXPECT_EQ(ConnectionString::unbraced("a}b"), "a}b");
    // One character cannot be both the opening and the closing brace.
    EXPECT_FALSE(ConnectionString::isWhollyBraced("{"));
}

TEST(HiddenTexts, PutThePasswordAndWhatFollowsItOutOfSight)
{
    const ado::HiddenTexts hidden(
        ConnectionString::parse("Provider=ODBC;Server=db.example;UID=clerk;PWD=Autumn2026;MyBankPin=4711;Port=5432"));
    EXPECT_EQ(hidden.hide("login of clerk at db.example with Autumn2026 failed"),
              "login of clerk at db.example with *** failed")
        << "what stands before the password is shown";
    // Keys after the password are masked like their values, as they may be pieces of it. The
    // lower-case word port stays, though Port is such a key.
    EXPECT_EQ(hidden.hide("unknown key MyBankPin=4711 on port 5432"), "unknown key ***=*** on port ***");
    // Each occurrence gets its own mask, so two side by side give six asterisks.
    EXPECT_EQ(hidden.hide("Autumn2026Autumn2026"), "******");
    EXPECT_EQ(hidden.hide(""), "");
}

TEST(HiddenTexts, HideTheLongestFirstBracedValuesBothWaysAndNothingTooShortToTell)
{
    const ado::HiddenTexts hidden(ConnectionString::parse("PWD={se;cr}}et};Key=se;DB=secretsecret;X=ab"));
    // The password is masked both as written, in braces with }}, and as the plain value se;cr}et,
    // since a message may hold either form.
    EXPECT_EQ(hidden.hide("secretsecret se;cr}et {se;cr}}et}"), "*** *** ***");
    EXPECT_EQ(hidden.hide("a ab b"), "a ab b") << "too short to tell from a word";
    // User ID stands before the password and would be shown, but its value equals the password,
    // and masking goes by the text found.
    EXPECT_EQ(ado::HiddenTexts(ConnectionString::parse("User ID=Autumn2026;Password=Autumn2026"))
                  .hide("user 'Autumn2026'"),
              "user '***'")
        << "the password, where it stands inside a name";
    EXPECT_EQ(ado::HiddenTexts(ConnectionString::parse("Password=;Data Source=db1.mdb")).hide("db1.mdb"), "db1.mdb");
}

TEST(SealedText, OpensToTheTextItWasMadeOf)
{
    // Covers no text at all, a single byte, and a long run of bytes outside ASCII.
    for (const std::string& text : std::vector<std::string>{"", "a", "Autumn2026;MyBankPin=4711", std::string(300, '\xff')}) {
        const ado::SealedText sealed(text);
        EXPECT_EQ(sealed.size(), text.size());
        EXPECT_EQ(sealed.open().text(), text);
        const ado::SealedText copy = sealed;
        EXPECT_EQ(copy.open().text(), text);
    }
}

TEST(SealedText, WipeLeavesNoByteOfTheText)
{
    // In libstdc++ a string of up to 15 characters lies inside the object and a longer one on the
    // heap; the lengths fall on both sides of that limit.
    for (std::size_t length : {5, 15, 16, 100}) {
        std::string text(length, 'p');
        const char* storage = text.data();
        const std::size_t room = text.capacity();
        ado::wipe(text);
        EXPECT_TRUE(text.empty());
        // Must stop the test on failure: had the string moved, `storage` would point at memory it
        // no longer owns, and the next check reads through it.
        ASSERT_EQ(text.data(), storage) << "wiped in place";
        // Looks at the whole capacity, not just the former length, so bytes beyond the text count
        // too.
        EXPECT_EQ(std::string(storage, room), std::string(room, '\0')) << length;
    }
}

} // namespace
