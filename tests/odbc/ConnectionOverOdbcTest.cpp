/*
 * Opens connections to MariaDB and PostgreSQL through ODBC and checks what reaches the driver,
 * what the connection shows of its string afterwards, and how each failure is worded. The
 * connection strings are put together from the server's settings, a database name and a login, and
 * their order matters: what stands after the password is hidden in messages. The password may
 * appear in no message, and in the shown string only if the string itself asks for that. A last
 * test connects through a named data source.
 */
#include "EnvironmentVariable.h"
#include "OdbcFixture.h"

#include <unistd.h>

namespace {

using odbctest::Backend;
using odbctest::errorOf;

class OdbcConnection : public odbctest::OdbcFixture {
protected:
    std::string password() const { return database.password(); }
    // The settings that reach the server without the database and the login.
    std::string server() const
    {
        // Both servers are reached through a local socket: MariaDB's by the path of the socket
        // itself, PostgreSQL's by its folder, with the port telling which socket in it.
        if (onMariaDB())
            return "Provider=ODBC;Driver={MariaDB Unicode};Socket=" + odbctest::sharedMariaServer().socket();
        return "Provider=ODBC;Driver={PostgreSQL Unicode};Servername=" + folder() + ";Port=5432";
    }
    std::string folder() const
    {
        const std::string label = database.label();
        // Cuts at the last separator, since the path before it has slashes of its own:
        // "/tmp/pg:5432/items" gives "/tmp/pg" on PostgreSQL.
        return label.substr(0, label.rfind(onMariaDB() ? "/" : ":5432/"));
    }
    // How messages name a database `name` on the test's server.
    std::string labelOf(const std::string& name) const
    {
        return onMariaDB() ? odbctest::sharedMariaServer().label(name) : folder() + ":5432/" + name;
    }
};

TEST_P(OdbcConnection, OpensAndThenShowsItsConnectionStringWithoutThePassword)
{
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    // Reading the string back gives the version without the password, so saving that text and
    // setting it again would lose the login.
    EXPECT_EQ(connection.ConnectionString(), database.shownConnectionString());
    EXPECT_EQ(connection.ConnectionString().find(password()), std::string::npos);
    connection.Close();
    connection.Open(); // with the password the connection kept to itself
    EXPECT_TRUE(connection.Connected());
}

TEST_P(OdbcConnection, PersistSecurityInfoTrueKeepsThePasswordProviderAnyCase)
{
    ado::TADOConnection persisting;
    std::string text = database.connectionString("Persist Security Info=True");
    // Swaps the first 13 characters, which relies on the fixture's string beginning with
    // "Provider=ODBC".
    text.replace(0, std::string("Provider=ODBC").size(), "provider=odbc");
    persisting.SetConnectionString(text);
    persisting.Open();
    // The text comes back exactly as set, password and lower-case provider included.
    EXPECT_EQ(persisting.ConnectionString(), text);
}

TEST_P(OdbcConnection, SettingsReachTheDriverAsWrittenBracesAndAll)
{
    // Each driver's own statement-at-connect key, its value braced as it holds ';' or '}'
    // (PostgreSQL's driver splits its value at each ';' itself).
    const std::string setting
        = onMariaDB() ? "INITSTMT={SET @said = 'a;b}}c'}" : "ConnSettings={SET application_name = 'a=b}}c'}";
    connection.Close();
    // The timeouts stand after the braced value on purpose: if the value were taken to end at its
    // inner ';' or '}', what follows would be misread.
    connection.SetConnectionString(database.connectionString(setting + ";Connect Timeout=5;Network Timeout=7"));
    open(onMariaDB() ? "select @said" : "select current_setting('application_name')");
    // Inside braces "}}" stands for one '}', so a;b}}c arrives as a;b}c.
    EXPECT_EQ(query.Fields(0).AsString(), onMariaDB() ? "a;b}c" : "a=b}c");
}

TEST_P(OdbcConnection, FaultsAreClearAndNeverShowThePassword)
{
    // Kept apart from the rest so that a case can put a setting before the password, where
    // messages may show it, or after it, where they may not.
    const std::string login = ";UID=itemload;PWD=" + password();
    const std::string here = server() + ";Database=" + database.name();
    struct Case {
        const char* fault;
        std::string connectionString;
        std::string message;
    };
    // A socket path that does not exist, so the failure comes from the address before any login is
    // tried.
    const std::string nowhere = onMariaDB()
        ? "Provider=ODBC;Driver={MariaDB Unicode};Socket=" + folder() + "/nowhere.sock"
        : "Provider=ODBC;Driver={PostgreSQL Unicode};Servername=" + folder() + "/nowhere;Port=5432";
    const std::string nowhereLabel = onMariaDB() ? folder() + "/nowhere.sock/db" : folder() + "/nowhere:5432/db";
    // The place of a name decides how it is shown. "no_such_database" stands before the password
    // and appears in full; "no_such_4711" stands after it and becomes "***". A password inside an
    // earlier name is cut out alone, so "x" followed by the password gives "x***".
    const Case cases[] = {
        {"no server", nowhere + ";Database=db" + login,
         "The database '" + nowhereLabel + "' cannot be reached: no server answers at that address."},
        {"wrong password", here + ";UID=itemload;PWD=not-" + password(),
         "The database '" + label() + "' refused the login of user 'itemload': the password is wrong."},
        {"no password", here + ";UID=itemload", "The database '" + label() + "' needs a password for user 'itemload'."},
        {"unknown database", server() + ";Database=no_such_database" + login,
         "The database '" + labelOf("no_such_database") + "' does not exist."},
        {"unknown driver", "Provider=ODBC;Driver={No Such Driver};Server=db.example;Database=items" + login,
         "The ODBC driver 'No Such Driver' for the database 'db.example/items' is not installed."},
        {"driver file missing", "Provider=ODBC;Driver=/nonexistent/libnone.so;Server=db.example" + login,
         "The ODBC driver '/nonexistent/libnone.so' for the database 'db.example' is not installed."},
        {"unknown data source", "Provider=ODBC;DSN=no_such_source" + login,
         "There is no ODBC data source named 'no_such_source'."},
        {"timeout", here + ";Network Timeout=0" + login,
         "The Network Timeout '0' is not a number of seconds from 1 to 86400."},
        // What follows a password may be the rest of it (a ';' in it, unquoted): it is never shown.
        {"timeout after the password", here + login + ";Network Timeout=4711x",
         ado::ConnectionString::kHiddenSettingMessage},
        {"malformed after the password", here + login + ";4711", "Invalid connection string attribute"},
        {"database after the password", server() + login + ";Database=no_such_4711",
         "The database '" + labelOf("***") + "' does not exist."},
        {"user after the password", here + ";PWD=" + password() + ";UID=no_such_4711",
         "The database '" + label() + "' refused the login of user '***': the password is wrong."},
        // The password, where it stands inside a name.
        {"password in the user name", here + ";UID=x" + password() + ";PWD=" + password(),
         "The database '" + label() + "' refused the login of user 'x***'"
             + (onMariaDB() ? "." : ": the password is wrong.")},
        {"password in the database name", server() + ";Database=db" + password() + login,
         "The database '" + labelOf("db***") + "' does not exist."},
    };
    for (const Case& c : cases) {
        // A new connection for each case, so that no password or state is carried over from the
        // one before.
        ado::TADOConnection failing;
        failing.SetConnectionString(c.connectionString);
        const std::string message = errorOf([&] { failing.Open(); });
        EXPECT_EQ(message, c.message) << c.fault;
        // The comparison above would still pass if an expected message held the password itself;
        // this one would not.
        EXPECT_EQ(message.find(password()), std::string::npos) << c.fault;
        // 4711 marks the settings written after a password, which could be a part of it.
        EXPECT_EQ(message.find("4711"), std::string::npos) << c.fault;
        EXPECT_FALSE(failing.Connected()) << c.fault;
    }
}

TEST_P(OdbcConnection, APasswordOfEveryKindOfCharacterReachesTheDriverExactly)
{
    // ';' '=' quotes, blanks and braces, a '}' last: quoted in the connection string, braced for the driver.
    const std::string user = "odd_" + std::to_string(::getpid());
    // In the SQL literal a doubled single quote stands for one, so the password is a}b;c=d "e" 'f'
    // {g} h} and both spellings below must come out as that.
    const std::string literal = "'a}b;c=d \"e\" ''f'' {g} h}'";
    if (onMariaDB()) {
        database.exec("create user '" + user + "'@'localhost' identified by " + literal);
        // A new MariaDB user has no right to the database until it is granted; PostgreSQL lets any
        // role connect by default.
        database.exec("grant all on `" + database.name() + "`.* to '" + user + "'@'localhost'");
    } else
        database.exec("create role " + user + " login password " + literal);
    const std::string here = server() + ";Database=" + database.name() + ";UID=" + user;
    // The first spelling is in double quotes, with each inner one doubled. The second is in
    // braces, with each '}' doubled, so its last three are one '}' of the password and the closing
    // brace.
    for (const std::string& pwd : {std::string("\"a}b;c=d \"\"e\"\" 'f' {g} h}\""),
                                   std::string("{a}}b;c=d \"e\" 'f' {g}} h}}}")}) {
        ado::TADOConnection odd;
        odd.SetConnectionString(here + ";PWD=" + pwd);
        EXPECT_NO_THROW(odd.Open()) << pwd;
        EXPECT_TRUE(odd.Connected()) << pwd;
    }
    // Users and roles belong to the server, not to the test's database, so they would stay after
    // it is dropped.
    database.exec(onMariaDB() ? "drop user '" + user + "'@'localhost'" : "drop role " + user);
}

TEST_P(OdbcConnection, AFailedOpenTriesAgainNextTime)
{
    const std::string later = database.name() + "_later";
    std::string text = database.connectionString();
    // Replaces the first place where the name stands, so the settings before Database must not
    // contain it.
    text.replace(text.find(database.name()), database.name().size(), later);
    connection.SetConnectionString(text);
    EXPECT_THROW(connection.Open(), ado::EOleException);
    database.exec("create database " + later);
    // The string is not set again: after a failure the connection must still have it, password
    // included.
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    // PostgreSQL refuses to drop a database while a session is connected to it.
    connection.Close();
    database.exec("drop database " + later);
}

ODBC_BACKENDS(OdbcConnection);

// The data source the fixture wrote into its odbc.ini for the run's MariaDB server.
TEST(OdbcDataSource, OpensByItsNameAndNamesTheDatabaseByIt)
{
    odbctest::OdbcDatabase database(Backend::MariaDB);
    database.writeItems({pgtest::item({"A1", "Bolt"})});
    ado::TADOConnection connection;
    // The source supplies the driver and the server; the database and the login are given here.
    connection.SetConnectionString("Provider=ODBC;DSN=itemload_maria;Database=" + database.name()
                                   + ";UID=itemload;PWD=" + database.password());
    ado::TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().Add("select item_name from bas_item_master");
    query.Open();
    EXPECT_EQ(query.Fields(0).AsString(), "Bolt");
    EXPECT_EQ(connection.ConnectionString(),
              "Provider=ODBC;DSN=itemload_maria;Database=" + database.name() + ";UID=itemload");
    query.Close();
    // Add appends, so without this the old select would stay in front of the new one.
    query.SQL().Clear();
    query.SQL().Add("select item_name from no_such_table");
    // The name of the source stands where a server's address would, followed by the database from
    // the connection string.
    EXPECT_EQ(errorOf([&] { query.Open(); }),
              "Table 'no_such_table' not found in database 'itemload_maria/" + database.name() + "'.");
}

} // namespace
