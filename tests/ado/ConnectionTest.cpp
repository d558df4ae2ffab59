/*
 * Opens, closes and fails to open connections on real database files, alone and through queries
 * and commands, and checks the state and the exact message each time. The DatabaseTest fixture
 * supplies the folder, the file name and a connection pointed at it; the file exists only after
 * createDatabase, which several tests delay or omit on purpose. A DirectConnection reaches the
 * same file beside the ado classes, to hold a lock or to read what was really stored. Later tests
 * follow a password through the shown string, error messages and process memory, and the last one
 * asks the built-in providers what they can do.
 */
#include "TestDatabase.h"

#include "MemorySearch.h"

#include "ado/Provider.h"
#include "ado/ADOCommand.h"
#include "ado/ADOConnection.h"
#include "ado/ADOQuery.h"
#include "ado/OleException.h"

#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using adotest::DatabaseTest;
using adotest::expectError;
using ado::EOleException;

// Works in another folder for the life of the guard.
class CurrentFolder {
public:
    // The old folder is recorded in the initialiser list, before the body changes it; the other
    // way round there would be nothing to go back to.
    explicit CurrentFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    // Runs however the scope is left, also by a failed assertion or an exception. The current
    // folder belongs to the whole process, so a later test would otherwise start in this one's
    // folder.
    ~CurrentFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

// The same message serves for an unknown provider, for a string that names none and for a registry
// without providers.
const char* const kProviderMissing = "Provider cannot be found. It may not be properly installed.";

class ConnectionTest : public DatabaseTest {};

TEST_F(ConnectionTest, UnknownOrMissingProviderIsReported)
{
    for (const char* text : {"Provider=Microsoft.Jet.OLEDB.3.51;Data Source=db1.mdb", "Data Source=db1.mdb"}) {
        ado::TADOConnection unknown;
        unknown.SetConnectionString(text);
        expectError<EOleException>([&] { unknown.Open(); }, kProviderMissing);
        EXPECT_FALSE(unknown.Connected());
    }
}

TEST_F(ConnectionTest, ProviderNameIgnoresLetterCase)
{
    createDatabase("create table t(a text);");
    ado::TADOConnection lower;
    // Key and provider name are both in lower case; the path is kept as it is, since file names
    // may differ by case alone.
    lower.SetConnectionString("provider=microsoft.jet.oledb.4.0;data source=" + file().string());
    lower.Open();
    EXPECT_TRUE(lower.Connected());
}

TEST_F(ConnectionTest, MissingFileIsReportedAndNotCreated)
{
    // createDatabase has not been called, so file() names a file that does not exist.
    expectError<EOleException>([&] { connection.Open(); }, "Could not find file '" + file().string() + "'.");
    EXPECT_FALSE(connection.Connected());
    // SQLite can create a missing file when it opens one; a failed Open must not leave an empty
    // database behind.
    EXPECT_FALSE(std::filesystem::exists(file()));

    // A path through a file, not a folder, leads to no file either.
    const std::filesystem::path plain = folder.path() / "plain";
    // The temporary stream closes at the end of the statement, so the file is on disk before Open
    // meets it. The system reports such a path differently from a missing file, yet the message
    // must be the same.
    std::ofstream(plain) << "not a folder";
    ado::TADOConnection through;
    through.SetConnectionString(adotest::connectionStringFor(plain / "db1.mdb"));
    expectError<EOleException>([&] { through.Open(); }, "Could not find file '" + (plain / "db1.mdb").string() + "'.");
}

TEST_F(ConnectionTest, OpensOnceTheMissingFileExists)
{
    EXPECT_THROW(connection.Open(), EOleException);
    createDatabase("create table t(a text);");
    // The same object is used again: a failed Open must leave nothing behind that stops the next
    // one.
    connection.Open();
    EXPECT_TRUE(connection.Connected());
}

TEST_F(ConnectionTest, FileThatIsNotADatabaseFailsAtOpen)
{
    std::ofstream(file()) << std::string(4096, 'x') << "\nthis is a text file, not a database\n";
    try {
        // SQLite does not look at a file's content until it first reads from it, so Open has to
        // read something for the error to come here and not at the first query.
        connection.Open();
        ADD_FAILURE() << "opened a text file";
    } catch (const EOleException& error) {
        EXPECT_EQ(error.what(), "The file '" + file().string() + "' is not a database or is damaged.");
        // SQLite's extended result codes keep the primary code in their low byte; the mask accepts
        // any variant of it.
        EXPECT_EQ(error.code() & 0xFF, SQLITE_NOTADB);
    }
    EXPECT_FALSE(connection.Connected());
}

TEST_F(ConnectionTest, DatabaseLockedByAnotherProgramIsReported)
{
    createDatabase("create table t(a text);");
    adotest::DirectConnection other(file());
    // In SQLite's rollback journal mode an exclusive transaction keeps readers out too, so even an
    // Open that only reads runs into the lock.
    other.exec("begin exclusive;");
    expectError<EOleException>([&] { connection.Open(); },
                               "The database '" + file().string() + "' is locked by another program.");
    EXPECT_FALSE(connection.Connected());
    // Ends the transaction and with it the lock; the connection that was refused can then open.
    other.exec("commit;");
    connection.Open();
    EXPECT_TRUE(connection.Connected());
}

TEST_F(ConnectionTest, ReadOnlyFileLoadsButRefusesChanges)
{
    createDatabase("create table t(a text); insert into t values('kept');");
    // Removes every write bit. There is no skip for root here: with no bit set, a change must be
    // refused even to root, whom the system would let write.
    std::filesystem::permissions(file(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read
                                             | std::filesystem::perms::others_read);
    ado::TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().Add("select a from t");
    query.Open();
    EXPECT_EQ(query.FieldByName("a").AsString(), "kept");
    query.Close();

    ado::TADOCommand command;
    command.SetConnection(&connection);
    command.SetCommandText("update t set a='changed'");
    try {
        command.Execute();
        ADD_FAILURE() << "a read-only file was changed";
    } catch (const EOleException& error) {
        EXPECT_EQ(error.what(), "The database '" + file().string() + "' is read-only; it cannot be changed.");
        // The exception carries the statement that failed beside its message.
        EXPECT_EQ(error.sql(), "update t set a='changed'");
    }
    // Reads the file through a connection of its own, so the check does not rest on what the ado
    // classes report.
    EXPECT_EQ(adotest::DirectConnection(file()).scalar("select a from t"), "kept");
}

// Any write bit makes the file one to change, as root, whom the bits do not stop, sees.
TEST_F(ConnectionTest, AFileWithAnyWriteBitTakesChangesFromRoot)
{
    // An owner is judged by the owner bits alone, so a plain user who owns the file could not
    // write it in the rounds that set only the group's or the others' bit.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may write a file whose owner has no write bit";
    namespace fs = std::filesystem;
    createDatabase("create table t(a text); insert into t values('kept');");
    ado::TADOCommand command;
    command.SetConnection(&connection);
    for (const fs::perms writer : {fs::perms::owner_write, fs::perms::group_write, fs::perms::others_write}) {
        fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read | writer);
        // Makes Execute open the file again under the new permissions; a connection left open
        // would go on with what it found before. In the first round there is nothing open to
        // close.
        connection.Close();
        // The bit's own number is the new value: 128 for the owner, 16 for the group, 2 for
        // others. Each round writes a different one, so a value left from the round before cannot
        // pass.
        command.SetCommandText("update t set a = '" + std::to_string(int(writer)) + "'");
        EXPECT_NO_THROW(command.Execute()) << int(writer);
        EXPECT_EQ(adotest::DirectConnection(file()).scalar("select a from t"), std::to_string(int(writer)));
    }
}

TEST_F(ConnectionTest, RelativeDataSourceIsTakenFromTheCurrentFolder)
{
    createDatabase("create table t(a text);");
    // Stays in force to the end of the test, as both Open calls below resolve their names against
    // it.
    const CurrentFolder inFolder(folder.path());
    ado::TADOConnection relative;
    relative.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=db1.mdb");
    EXPECT_NO_THROW(relative.Open());
    ado::TADOConnection missing;
    missing.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=other.mdb");
    // The message gives the full path, though the string holds only the bare name.
    expectError<EOleException>([&] { missing.Open(); },
                               "Could not find file '" + (folder.path() / "other.mdb").string() + "'.");
}

TEST_F(ConnectionTest, QueryOpensTheConnectionWhichOutlivesIt)
{
    createDatabase("create table t(a text);");
    {
        // The inner block destroys the query while the connection lives on. KeepConnection is left
        // at its default, under which the connection stays open without any result.
        ado::TADOQuery query;
        query.SetConnection(&connection);
        query.SQL().Add("select a from t");
        query.Open();
        EXPECT_TRUE(connection.Connected());
    }
    EXPECT_TRUE(connection.Connected());
}

TEST_F(ConnectionTest, WithoutKeepConnectionItClosesWhenTheLastResultGoes)
{
    createDatabase("create table t(a text);");
    connection.SetKeepConnection(false);
    ado::TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().Add("select a from t");
    query.Open();
    EXPECT_TRUE(connection.Connected());
    // No one closes the connection itself; the end of its only open result does it.
    query.Close();
    EXPECT_FALSE(connection.Connected());
}

TEST_F(ConnectionTest, ClosingOrDestroyingTheConnectionClosesItsQueries)
{
    createDatabase("create table t(a text); insert into t values('x');");
    // Held by pointer so that it can be destroyed while the query still exists.
    auto owned = std::make_unique<ado::TADOConnection>();
    owned->SetConnectionString(connection.ConnectionString());
    ado::TADOQuery query;
    query.SetConnection(owned.get());
    query.SQL().Add("select a from t");
    query.Open();
    owned->Close();
    EXPECT_FALSE(query.Active());

    // The query still refers to the closed connection and opens it again along with itself.
    query.Open();
    owned.reset();
    EXPECT_FALSE(query.Active());
    // The query outlives its connection, so the reference must be cleared; otherwise a later use
    // would reach a destroyed object.
    EXPECT_EQ(query.Connection(), nullptr);
}

TEST_F(ConnectionTest, ConnectionStringIsFixedWhileOpen)
{
    createDatabase("create table t(a text);");
    connection.Open();
    EXPECT_THROW(connection.SetConnectionString("Provider=Other"), EOleException);
    connection.Close();
    // Once closed, any string is taken: the provider is looked up at Open, not here.
    connection.SetConnectionString("Provider=Other");
    EXPECT_EQ(connection.ConnectionString(), "Provider=Other");
}

TEST_F(ConnectionTest, CustomRegistryReplacesTheBuiltInProviders)
{
    ado::ProviderRegistry empty;
    connection.SetProviderRegistry(empty);
    // The file exists and the string is valid, so only the empty registry can be the reason for
    // the failure.
    createDatabase("create table t(a text);");
    expectError<EOleException>([&] { connection.Open(); }, kProviderMissing);
}

TEST_F(ConnectionTest, APasswordLeavesTheConnectionStringOnceOpenUnlessSecurityInfoPersists)
{
    createDatabase("create table t(a text);");
    const std::string base = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file().string();
    struct Case {
        std::string given;
        std::string shownOnceOpen;
    };
    // With a password that has a value and no persisting, the shown string ends just before it: in
    // the second case Persist Security Info and Mode go too, leaving `base`. An empty password is
    // dropped alone, so Mode stays. Persisting keeps the whole string, even when it is asked for
    // after the password.
    const Case cases[] = {
        {base + ";Persist Security Info=False;Password=s3cret", base + ";Persist Security Info=False"},
        // What follows a password may be the rest of it.
        {base + ";Password=s3cret;Persist Security Info=False;Mode=Read", base},
        {base + ";Password=;Mode=Read", base + ";Mode=Read"},
        {base + ";PASSWORD=s3cret", base},
        {base + ";Password=s3cret;Persist Security Info=true", base + ";Password=s3cret;Persist Security Info=true"},
        {base, base},
    };
    for (const Case& c : cases) {
        ado::TADOConnection withPassword;
        withPassword.SetConnectionString(c.given);
        EXPECT_EQ(withPassword.ConnectionString(), c.given) << "not before it has opened";
        withPassword.Open();
        EXPECT_EQ(withPassword.ConnectionString(), c.shownOnceOpen);
        withPassword.Close();
        // The shown string may have lost its password by now, but the connection must still open a
        // second time.
        EXPECT_NO_THROW(withPassword.Open()) << c.given;
    }
}

TEST_F(ConnectionTest, PersistSecurityInfoOtherThanTrueOrFalseIsRefused)
{
    createDatabase("create table t(a text);");
    // The value is accepted when set and refused only at Open.
    connection.SetConnectionString(adotest::connectionStringFor(file()) + ";Persist Security Info=Maybe");
    expectError<EOleException>([&] { connection.Open(); },
                               "The connection string's Persist Security Info is 'Maybe'; it must be True or False.");
    EXPECT_FALSE(connection.Connected());
}

TEST_F(ConnectionTest, AFileNameOfEveryKindOfCharacterReachesTheEngineExactly)
{
    createDatabase("create table t(a text);");
    // The name holds ';', '=', both kinds of quotes and unbalanced braces, each of which means
    // something in a connection string.
    const std::filesystem::path odd = file().parent_path() / "a}b;c=d \"e\" 'f' {g} h}.mdb";
    std::filesystem::copy_file(file(), odd);
    // One path written in two ways: within double quotes only the double quotes are doubled,
    // within single quotes only the single ones.
    for (const std::string& source : {"\"" + file().parent_path().string() + "/a}b;c=d \"\"e\"\" 'f' {g} h}.mdb\"",
                                      "'" + file().parent_path().string() + "/a}b;c=d \"e\" ''f'' {g} h}.mdb'"}) {
        ado::TADOConnection connection;
        connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + source);
        ado::TADOQuery query;
        query.SetConnection(&connection);
        // Finding table t shows that the copied file itself was opened, not another or a new empty
        // one under a shortened name.
        query.SQL().Add("select name from sqlite_master");
        EXPECT_NO_THROW(query.Open()) << source;
        EXPECT_EQ(query.Fields(0).AsString(), "t") << source;
    }
}

TEST_F(ConnectionTest, NoSettingAfterThePasswordIsNamedInAMessage)
{
    createDatabase("create table t(a text);");
    const std::string base = adotest::connectionStringFor(file());
    struct Case {
        std::string given;
        std::string message;
    };
    const std::string hidden = ado::ConnectionString::kHiddenSettingMessage;
    // A faulty setting before the password is named with its value; after it, only the fixed text
    // may appear. In the third case the password is unquoted and holds ';', so its rest is parsed
    // as settings of their own, Readers among them.
    const Case cases[] = {
        {base + ";Persist Security Info=Maybe;Password=Autumn2026", "The connection string's Persist Security Info is "
                                                                    "'Maybe'; it must be True or False."},
        {base + ";Password=Autumn2026;Persist Security Info=Maybe4711", hidden},
        {base + ";Password=Autumn;2026=Readers;Readers=4711", hidden},
        {base + ";Readers=4711;Password=Autumn2026",
         "The connection string's Readers is '4711'; it must be a whole number from 1 to 64."},
        // The file provider names its file in every message: it cannot be named after the password.
        {"Provider=Microsoft.Jet.OLEDB.4.0;Password=Autumn2026;Data Source=" + file().string(), hidden},
    };
    for (const Case& c : cases) {
        ado::TADOConnection failing;
        failing.SetConnectionString(c.given);
        expectError<EOleException>([&] { failing.Open(); }, c.message);
        EXPECT_FALSE(failing.Connected()) << c.given;
    }
    ado::TADOConnection emptyPassword;
    emptyPassword.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=" + file().string());
    EXPECT_NO_THROW(emptyPassword.Open()) << "an empty password hides nothing";
}

TEST_F(ConnectionTest, AnOpenConnectionLeavesNoCopyOfThePasswordInMemory)
{
    createDatabase("create table t(a text);");
    // A short password lives inside its strings, a long one beside them.
    for (const auto& [length, persist] : {std::pair{12, "False"}, {12, "True"}, {28, "False"}, {28, "True"}}) {
        // With libstdc++ 12 characters fit inside a string object and 28 need the heap. The last
        // count expects none while this object still lives, so its own form of the password is not
        // counted.
        const testsupport::MaskedText password(length);
        {
            ado::TADOConnection connection;
            const std::string base = adotest::connectionStringFor(file()) + ";Persist Security Info=" + persist;
            std::string text;
            // The pieces added around the password, ;Password=" and ";Mode=Read, come to 22
            // characters, well within the 64 to spare.
            text.reserve(base.size() + password.size() + 64); // no copy left behind by growing
            text += base;
            text += ";Password=\"";
            password.appendTo(text);
            text += "\";Mode=Read";
            // Moved rather than copied, since a password left behind in `text` would raise the
            // next count above one.
            connection.SetConnectionString(std::move(text));
            EXPECT_EQ(password.placesInMemory().size(), 1u) << "the connection string as given, until it opens";
            // Kept, the string is shown as given.
            const std::size_t whileOpen = persist == std::string("True") ? 1 : 0;
            connection.Open();
            EXPECT_EQ(password.placesInMemory().size(), whileOpen) << "open";
            connection.Close();
            // Without persisting no readable copy is left at this point, yet the connection must
            // open again, and doing so must not leave one either.
            connection.Open();
            EXPECT_EQ(password.placesInMemory().size(), whileOpen) << "open again";
        }
        // The block has ended, so the connection and the strings are gone; memory given back must
        // not hold the password either, even where it was kept while open.
        EXPECT_EQ(password.placesInMemory().size(), 0u) << "destroyed";
    }
}

} // namespace

namespace {

// What each built-in provider says it can do, which callers ask instead of its name.
TEST(BuiltInProviders, SayWhetherTheyReadInPartsInOneStateAndStream)
{
    struct Case {
        const char* name;
        bool inParts;
        bool consistent;
        bool streams;
    };
    // Only ODBC answers no, and to all three questions. The lower-case mysql must be found like
    // the other names.
    const Case cases[] = {
        {"Microsoft.Jet.OLEDB.4.0", true, true, true},
        {"PostgreSQL", true, true, true},
        {"MariaDB", true, true, true},
        {"mysql", true, true, true},
        {"ODBC", false, false, false},
    };
    for (const Case& c : cases) {
        // Asks the provider itself without opening a connection, so no database server has to run
        // for this test.
        const ado::ProviderCapabilities can = ado::ProviderRegistry::builtIn().find(c.name).capabilities();
        EXPECT_EQ(can.readsInParts, c.inParts) << c.name;
        EXPECT_EQ(can.consistentParts, c.consistent) << c.name;
        EXPECT_EQ(can.streams, c.streams) << c.name;
    }
}

} // namespace
