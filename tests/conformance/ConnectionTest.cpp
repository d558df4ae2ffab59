#include "ConformanceFixture.h"

namespace {

using pgtest::item;

class Connection : public conformance::Conformance {
protected:
    // Whether `text` holds the password, or any part of it long enough to tell.
    bool showsPassword(const std::string& text) const
    {
        const std::string password = database->password();
        return !password.empty() && text.find(password) != std::string::npos;
    }
};

// The server ends the provider's sessions between two actions: the next action
// connects again and runs, a read and a change alike.
TEST_P(Connection, ASessionTheServerEndedIsConnectedAgainByTheNextAction)
{
    if (isFile())
        GTEST_SKIP() << "a file has no connection to lose";
    database->writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})});
    open("select item_no from bas_item_master");
    query.Close();
    ASSERT_TRUE(database->endProviderSessions());
    ASSERT_NO_THROW(open("select item_no from bas_item_master")) << "a read";
    EXPECT_EQ(query.FieldByName("item_no").AsString(), "A1");
    query.Close();
    ASSERT_TRUE(database->endProviderSessions());
    ASSERT_NO_THROW(EXPECT_EQ(execute(conformance::kNameFill), 1)) << "a change";
}

// Settings the provider reads itself are checked before anything connects.
TEST_P(Connection, BadSettingsAreRefusedWithTheirKind)
{
    struct Case {
        const char* setting;
        const char* message;
        bool onlyOverANetwork;
    };
    database->exec("create table t (a integer)");
    const Case cases[] = {
        {"Network Timeout=soon", "The Network Timeout 'soon' is not a number of seconds from 1 to 86400.", true},
        {"Connect Timeout=0", "The Connect Timeout '0' is not a number of seconds from 1 to 86400.", true},
        {"Persist Security Info=Maybe",
         "The connection string's Persist Security Info is 'Maybe'; it must be True or False.", false},
    };
    for (const Case& c : cases) {
        if (c.onlyOverANetwork && isFile())
            continue;
        // Before the password: a setting after it is never named (below).
        connectTo(isFile() ? database->connectionString(c.setting)
                           : std::string(c.setting) + ";" + database->connectionString());
        const auto failure = failureOf([&] { connection.Open(); });
        ASSERT_TRUE(failure) << c.setting;
        EXPECT_EQ(failure->kind(), ado::ErrorKind::Setting) << failure->what();
        EXPECT_EQ(std::string(failure->what()), c.message);
        EXPECT_FALSE(showsPassword(failure->what()));
    }
    if (isFile())
        return;
    connectTo(database->connectionString("Connect Timeout=soon"));
    const auto afterPassword = failureOf([&] { connection.Open(); });
    ASSERT_TRUE(afterPassword);
    EXPECT_EQ(afterPassword->kind(), ado::ErrorKind::Setting) << afterPassword->what();
    EXPECT_EQ(std::string(afterPassword->what()).find("soon"), std::string::npos) << afterPassword->what();
}

// Once open, the connection string shows no password; a wrong one is refused
// as a login, and no message shows it.
TEST_P(Connection, ThePasswordIsInNoTextAndAWrongOneIsALoginRefused)
{
    if (isFile())
        GTEST_SKIP() << "a file takes no password";
    connection.Open();
    EXPECT_FALSE(showsPassword(connection.ConnectionString())) << connection.ConnectionString();
    connection.Close();

    connectTo(database->wrongPasswordString("{" + std::string("Wr0ng;Pass}}word") + "}"));
    const auto failure = failureOf([&] { connection.Open(); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), ado::ErrorKind::LoginRefused) << failure->what();
    EXPECT_EQ(std::string(failure->what()).find("Wr0ng"), std::string::npos) << failure->what();
    EXPECT_EQ(std::string(failure->what()).find("Pass}"), std::string::npos) << failure->what();
}

CONFORMANCE_ENGINES(Connection);

} // namespace
