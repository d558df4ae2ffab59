/*
 * Opens the provider's connection against a real server and checks what callers get to see: the
 * connection string after an open, and the exact message when an open fails. The fixture supplies
 * a connection, a database and a direct session; the tests read the server's folder and password
 * from it to build connection strings of their own. Roles and databases made through the direct
 * session are dropped by the test that made them, after its connection is closed.
 */
#include "EnvironmentVariable.h"
#include "ProviderFixture.h"

#include <unistd.h>

namespace {

using pgtest::errorOf;

class ConnectionOverServer : public pgtest::ProviderFixture {
protected:
    std::string password() const { return database.server().password(); }
    std::string folder() const { return database.server().folder().string(); }
};

TEST_F(ConnectionOverServer, OpensAndThenShowsItsConnectionStringWithoutThePassword)
{
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.ConnectionString(), "Provider=PostgreSQL;Data Source=" + folder()
                                                 + ";Port=5432;Initial Catalog=" + database.name()
                                                 + ";User ID=itemload");
    connection.Close();
    connection.Open(); // with the password the connection kept to itself
    EXPECT_TRUE(connection.Connected());
}

TEST_F(ConnectionOverServer, PersistSecurityInfoTrueKeepsThePasswordAndTheProviderNameIgnoresCase)
{
    ado::TADOConnection persisting;
    // Leaves out the port and writes the provider's name in lower case: the text must come back
    // character for character, with no default filled in and no spelling changed.
    const std::string text = "provider=postgresql;Data Source=" + folder() + ";Initial Catalog=" + database.name()
                             + ";User ID=itemload;Password=" + password() + ";Persist Security Info=True";
    persisting.SetConnectionString(text);
    persisting.Open();
    EXPECT_EQ(persisting.ConnectionString(), text);
}

TEST_F(ConnectionOverServer, FaultsAreClearAndNeverShowThePassword)
{
    // No password file or variable may answer for a connection string without one.
    const testsupport::EnvironmentVariable passwordFile("PGPASSFILE",
                                                        (database.server().folder() / "no-password-file").string());
    const testsupport::EnvironmentVariable passwordVariable("PGPASSWORD", std::nullopt);
    // Ends with the password, so whatever a case appends after it stands where an unquoted ';' in
    // a password would have put the password's own tail.
    const std::string login = ";User ID=itemload;Password=" + password();
    const std::string here = "Provider=PostgreSQL;Data Source=" + folder() + ";Port=5432";
    const std::string hidden = ado::ConnectionString::kHiddenSettingMessage;
    struct Case {
        // Names the case in a failure's output, since the loop runs them all in one test.
        const char* fault;
        std::string connectionString;
        std::string message;
    };
    // The place of a setting decides how much a message may tell. Before the login, 'Command
    // Timeout' and the value 'soon' are quoted back; after it, an unknown key or a bad value gives
    // only the hidden-setting message. A setting after the password that is valid still takes
    // effect but is masked: Port=4711 is tried and shown as ':***'. That case names no Initial
    // Catalog, so the database shown is the user's name, itemload. Without a Port, 5432 is used,
    // as the first case's message shows.
    const Case cases[] = {
        {"no server", "Provider=PostgreSQL;Data Source=" + folder() + "/nowhere;Initial Catalog=db" + login,
         "The database '" + folder() + "/nowhere:5432/db' cannot be reached: no server answers at that address."},
        {"no server on that port", "Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=db" + login,
         "The database '127.0.0.1:1/db' cannot be reached: no server answers at that address."},
        {"wrong password",
         here + ";Initial Catalog=" + database.name() + ";User ID=itemload;Password=not-" + password(),
         "The database '" + label() + "' refused the login of user 'itemload': the password is wrong."},
        {"no password", here + ";Initial Catalog=" + database.name() + ";User ID=itemload",
         "The database '" + label() + "' needs a password for user 'itemload'."},
        {"unknown database", here + ";Initial Catalog=no_such_database" + login,
         "The database '" + folder() + ":5432/no_such_database' does not exist."},
        {"unknown key", here + ";Command Timeout=5" + login,
         "The PostgreSQL provider does not know the connection string key 'Command Timeout'."},
        {"no network timeout", here + ";Network Timeout=0" + login,
         "The Network Timeout '0' is not a number of seconds from 1 to 86400."},
        {"connect timeout in words", here + ";connect timeout=soon" + login,
         "The Connect Timeout 'soon' is not a number of seconds from 1 to 86400."},
        {"port", "Provider=PostgreSQL;Port=http" + login, "The port 'http' is not a number from 1 to 65535."},
        // What follows a password may be the rest of it (a ';' in it, unquoted): it is never shown.
        {"unknown key after the password", here + login + ";MyBankPin=4711", hidden},
        {"timeout after the password", here + login + ";Network Timeout=4711x", hidden},
        {"port after the password", here + login + ";Port=4711x", hidden},
        {"port after the password that serves", here + login + ";Port=4711",
         "The database '" + folder() + ":***/itemload' cannot be reached: no server answers at that address."},
        {"readers after the password", here + login + ";Readers=4711", hidden},
        {"malformed after the password", here + login + ";4711", "Invalid connection string attribute"},
        {"database after the password", here + login + ";Initial Catalog=no_such_4711",
         "The database '" + folder() + ":5432/***' does not exist."},
        {"user after the password", here + ";Initial Catalog=" + database.name() + ";Password=" + password()
                                        + ";User ID=no_such_4711",
         "The database '" + label() + "' refused the login of user '***': the password is wrong."},
        // The password, where it stands inside a name.
        {"password in the user name", here + ";Initial Catalog=" + database.name() + ";User ID=x" + password()
                                          + ";Password=" + password(),
         "The database '" + label() + "' refused the login of user 'x***': the password is wrong."},
        {"password in the database name", here + ";Initial Catalog=db" + password() + login,
         "The database '" + folder() + ":5432/db***' does not exist."},
    };
    for (const Case& c : cases) {
        // A fresh connection for each case, so no password or state kept from one can help the
        // next.
        ado::TADOConnection failing;
        failing.SetConnectionString(c.connectionString);
        const std::string message = errorOf([&] { failing.Open(); });
        EXPECT_EQ(message, c.message) << c.fault;
        // Holds apart from the exact comparison above: an expected text that itself contained the
        // password would still fail here. It also covers the cases that wrap the password, as
        // 'not-' or 'x' followed by it.
        EXPECT_EQ(message.find(password()), std::string::npos) << c.fault;
        // The cases use 4711 in each setting placed after the password, so this one search shows
        // that none of them leaks.
        EXPECT_EQ(message.find("4711"), std::string::npos) << c.fault;
        EXPECT_FALSE(failing.Connected()) << c.fault;
    }
}

TEST_F(ConnectionOverServer, APasswordOfEveryKindOfCharacterReachesTheServerExactly)
{
    // Roles belong to the whole server and not to one database, so the process id keeps test
    // processes that share a server from colliding.
    const std::string role = "odd_" + std::to_string(::getpid());
    // The SQL literal doubles its single quotes, so the password is a}b;c=d "e" 'f' {g} h} and
    // holds separators, both quotes and unbalanced braces.
    database.direct().exec("create role " + role + " login password 'a}b;c=d \"e\" ''f'' {g} h}'");
    ado::TADOConnection odd;
    // The same password under the connection string's quoting: inside double quotes only the
    // double quote is doubled, while ';', '=', braces and single quotes stand as they are.
    odd.SetConnectionString("Provider=PostgreSQL;Data Source=" + folder() + ";Initial Catalog=" + database.name()
                            + ";User ID=" + role + ";Password=\"a}b;c=d \"\"e\"\" 'f' {g} h}\"");
    // Expectations and not assertions, so that a failed open still goes on to the drop of the role
    // below.
    EXPECT_NO_THROW(odd.Open());
    EXPECT_TRUE(odd.Connected());
    odd.Close();
    database.direct().exec("drop role " + role);
}

TEST_F(ConnectionOverServer, AFailedOpenTriesAgainNextTime)
{
    const std::string later = database.name() + "_later";
    connection.SetConnectionString(database.server().connectionString(later));
    // The database does not exist yet. The second Open below uses the same object without setting
    // its string again, so the failure must leave the settings, password included, in place.
    EXPECT_THROW(connection.Open(), ado::EOleException);
    database.direct().exec("create database " + later);
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    // PostgreSQL refuses to drop a database while a session is connected to it.
    connection.Close();
    database.direct().exec("drop database " + later);
}

} // namespace
