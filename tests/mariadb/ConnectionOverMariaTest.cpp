/*
 * Opens connections through the MariaDB provider and checks what the connection string shows
 * afterwards, how the session is set up, and the exact message for each setting or server that
 * fails. Strings come from mariatest::connectionString, with extra settings after the password, or
 * are put together by hand where a fault must stand before it. Expected failures mostly use a new
 * TADOConnection for each case, so that nothing carries over from one to the next. The password is
 * searched for in the shown string and in every message of the fault table.
 */
#include "MariaFixture.h"

namespace {

using mariatest::errorOf;

class MariaDBConnection : public mariatest::MariaFixture {
protected:
    std::string password() const { return server_.password(); }
    std::string socketFolder() const { return server_.folder().string(); }
    // The usual string with its password setting cut out: "...;User ID=itemload;Password=pw;A=1"
    // becomes "...;User ID=itemload;A=1". The search has to succeed, as erase throws when given
    // npos; it does because connectionString writes the setting in just this form.
    std::string shown(const std::string& more = {}) const
    {
        std::string text = mariatest::connectionString(server_, database.name(), more);
        const std::string secret = ";Password=" + password();
        return text.erase(text.find(secret), secret.size());
    }
};

TEST_F(MariaDBConnection, OpensAndThenShowsItsConnectionStringWithoutThePassword)
{
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.ConnectionString(), shown());
    EXPECT_EQ(connection.ConnectionString().find(password()), std::string::npos);
    connection.Close();
    connection.Open(); // with the password the connection kept to itself
    EXPECT_TRUE(connection.Connected());
}

TEST_F(MariaDBConnection, PersistSecurityInfoTrueKeepsThePasswordAndBothProviderNamesInAnyCase)
{
    for (const char* provider : {"provider=mariadb", "PROVIDER=MySQL"}) {
        ado::TADOConnection persisting;
        std::string text = mariatest::connectionString(server_, database.name(), "Persist Security Info=True");
        // Relies on the string beginning with "Provider=MariaDB", whose 16 characters are
        // replaced; "PROVIDER=MySQL" is two shorter.
        text.replace(0, std::string("Provider=MariaDB").size(), provider);
        persisting.SetConnectionString(text);
        persisting.Open();
        // Compared as a whole, so the letter case of the provider's name comes back as it was
        // given, and the password with it.
        EXPECT_EQ(persisting.ConnectionString(), text) << provider;
    }
}

TEST_F(MariaDBConnection, TheSessionWaitsForLocksAsTheOtherProvidersDoAndReadsFourByteText)
{
    // Both waits are in seconds: the first is for InnoDB row locks, the second for table and
    // metadata locks. MariaDB's older utf8 holds at most three bytes a character, so an emoji
    // needs utf8mb4.
    open("select @@session.innodb_lock_wait_timeout, @@session.lock_wait_timeout, @@character_set_results");
    EXPECT_EQ(query.Fields(0).AsString(), "2");
    EXPECT_EQ(query.Fields(1).AsString(), "2");
    EXPECT_EQ(query.Fields(2).AsString(), "utf8mb4");
}

TEST_F(MariaDBConnection, FaultsAreClearAndNeverShowThePassword)
{
    const std::string socket = "Provider=MariaDB;Socket=" + server_.socket();
    const std::string login = ";User ID=itemload;Password=" + password();
    // Names a server and database that work, so a case built on it can fail only by the setting it
    // adds or the login it alters. Login comes last in the cases whose message names the bad
    // value.
    const std::string here = socket + ";Initial Catalog=" + database.name();
    struct Case {
        const char* fault;
        std::string connectionString;
        std::string message;
    };
    // A path in the server's own folder where no socket is expected.
    const std::string nowhere = socketFolder() + "/nowhere.sock";
    const std::string port = std::to_string(odbctest::freePort());
    const Case cases[] = {
        {"no server", "Provider=MariaDB;Socket=" + nowhere + ";Initial Catalog=db" + login,
         "The database '" + nowhere + "/db' cannot be reached: no server answers at that address."},
        {"no server at the port", "Provider=MariaDB;Data Source=127.0.0.1;Port=" + port + ";Initial Catalog=db" + login,
         "The database '127.0.0.1:" + port + "/db' cannot be reached: no server answers at that address."},
        {"wrong password", here + ";User ID=itemload;Password=not-" + password(),
         "The database '" + label() + "' refused the login of user 'itemload': the password is wrong."},
        {"no password", here + ";User ID=itemload",
         "The database '" + label() + "' needs a password for user 'itemload'."},
        {"unknown database", socket + ";Initial Catalog=no_such_database" + login,
         "The database '" + server_.label("no_such_database") + "' does not exist."},
        {"unknown key", here + ";Passwort=" + password() + login,
         "The MariaDB provider does not know the connection string key 'Passwort'."},
        {"bad port", here + ";Port=70000" + login, "The port '70000' is not a number from 1 to 65535."},
        {"bad switch", here + ";tls-verify-peer=maybe" + login,
         "The connection string's tls-verify-peer is 'maybe'; it must be True or False."},
        {"timeout", here + ";Network Timeout=0" + login,
         "The Network Timeout '0' is not a number of seconds from 1 to 86400."},
        {"readers", here + ";Readers=0" + login,
         "The connection string's Readers is '0'; it must be a whole number from 1 to 64."},
        // After the password, what cannot be used may be part of it, and is not named.
        {"bad port after the password", here + login + ";Port=70000",
         "The connection string has a setting after the password that cannot be used; it is not shown, since it may "
         "be part of the password (a password that holds ';' goes in quotes)."},
    };
    // Setting the string does not fail; every fault, even a misspelt key, comes out of Open().
    for (const Case& c : cases) {
        ado::TADOConnection failing;
        failing.SetConnectionString(c.connectionString);
        const std::string message = errorOf([&] { failing.Open(); });
        EXPECT_EQ(message, c.message) << c.fault;
        // Two cases would give the password away if their value were quoted: 'Passwort' carries it
        // under an unknown key, and the wrong password contains it after "not-".
        EXPECT_EQ(message.find(password()), std::string::npos) << c.fault;
        EXPECT_FALSE(failing.Connected()) << c.fault;
    }
}

TEST_F(MariaDBConnection, TlsKeysAreTheLibrarysOwnInEitherSpelling)
{
    // Over a socket the library uses no TLS (see MariaDBTls for a server that takes it).
    connectWith("ssl-enforce=False;tls-ca=/nonexistent/ca.pem;TLS-Version=TLSv1.3;ssl-verify-server-cert=no");
    // Both prefixes and mixed letter case are in one string. A key the provider did not know would
    // fail the open, as 'Passwort' does above.
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    // A key given without a value is as if it were not given.
    connectWith("Data Source=;Port=;tls-cert=;tls-enforce=");
    // An empty Port would otherwise fall outside 1 to 65535, and an empty Data Source would
    // compete with the socket.
    connection.Open();
    EXPECT_TRUE(connection.Connected());
}

TEST_F(MariaDBConnection, AFailedOpenTriesAgainNextTime)
{
    // Derived from the test's own database name, so that it does not exist yet and does not clash
    // with that database.
    const std::string later = database.name() + "_later";
    connection.SetConnectionString(mariatest::connectionString(server_, later));
    EXPECT_THROW(connection.Open(), ado::EOleException);
    database.exec("create database " + later);
    // The string is not set again, so the connection must have kept its settings and password
    // through the failed open.
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    connection.Close();
    // The fixture knows only its own database, so this one is dropped here, after its connection
    // is closed.
    database.exec("drop database " + later);
}

} // namespace
