#include "AsUser.h"
#include "OtherProgram.h"
#include "TestDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/ADOQuery.h"

#include <functional>

namespace {

using adotest::User;
namespace fs = std::filesystem;

constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
    | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

constexpr fs::perms kReadWriteForAll = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
    | fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;

void closeToWrites(const fs::path& folder)
{
    fs::permissions(folder, kReadOnlyFolder);
}

// A database whose table t holds 500 rows 'kept', its files writable by anyone,
// so that only the folder can stand in the way.
void makeDatabase(const fs::path& file, std::string_view journalMode = "delete")
{
    fs::create_directories(file.parent_path());
    fs::permissions(file.parent_path(), fs::perms::all);
    {
        adotest::DirectConnection db(file);
        int persist = 1; // the WAL files stay when the last connection closes
        sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        db.exec("pragma journal_mode=" + std::string(journalMode)
                + "; create table t(a text, pad text);"
                  "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500)"
                  " insert into t select 'kept', printf('%.200c', 'x') from n;");
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        if (fs::exists(file.string() + suffix))
            fs::permissions(file.string() + suffix, kReadWriteForAll);
}

// Whether a change can be made is the engine's to find out, as it is for the
// sqlite3 shell: root writes in a folder without write permission, a WAL
// database writes through its existing files, a link's journal goes beside
// the file it leads to. Where the engine refuses, the message names the folder
// that refused and says what could not be done: a load's, reading.
class FolderPermission : public ::testing::Test {
protected:
    testsupport::TempFolder root;
};

// What a case does and what it must come to: "done" or the message, with
// {file} for the database's path and {folder} for the folder that refused.
struct PermissionCase {
    const char* name;
    std::function<fs::path(const fs::path& root)> setUp; // returns the path the connection names
    const char* folderOfJournal; // below the root
    bool change; // the name fill, else a load
    const char* asRoot;
    const char* asPlainUser;
};

std::string filledIn(std::string text, const fs::path& file, const fs::path& folder)
{
    for (auto [key, value] :
         {std::pair<std::string, std::string>{"{file}", file.string()}, {"{folder}", folder.string()}})
        for (std::size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    return text;
}

class FolderPermissionCase : public FolderPermission,
                             public ::testing::WithParamInterface<std::tuple<PermissionCase, User>> {};

TEST_P(FolderPermissionCase, ComesToWhatTheEngineCanDo)
{
    const auto& [which, user] = GetParam();
    if (!adotest::canActAs(user))
        GTEST_SKIP() << "only root can show what root may do";
    fs::permissions(root.path(), fs::perms::all);
    const fs::path file = which.setUp(root.path());
    const fs::path folder = fs::canonical(root.path() / which.folderOfJournal);
    const std::string answer = adotest::runAs(user, [&]() -> std::string {
        ado::TADOConnection connection;
        connection.SetConnectionString(adotest::connectionStringFor(file));
        if (which.change) {
            ado::TADOCommand command;
            command.SetConnection(&connection);
            command.SetCommandText("update t set a = 'changed'");
            command.Execute();
            return "done";
        }
        ado::TADOQuery query;
        query.SetConnection(&connection);
        query.SQL().Add("select count(*) from t where a = 'kept'");
        query.Open();
        return query.Fields(0).AsString() == "500" ? "done" : "read " + query.Fields(0).AsString();
    });
    const char* expected = user == User::Root ? which.asRoot : which.asPlainUser;
    EXPECT_EQ(answer, filledIn(expected, file, folder));

    fs::permissions(folder, fs::perms::all);
    if (which.change) {
        EXPECT_FALSE(fs::exists(folder / (fs::canonical(file).filename().string() + "-journal")));
    }
    const std::string left = adotest::DirectConnection(file).scalar("select group_concat(distinct a) from t");
    EXPECT_EQ(left, which.change && answer == "done" ? "changed" : "kept");
}

const char* const kFolderRefusesChange = "The database '{file}' cannot be changed: its folder '{folder}' cannot be "
                                         "written, and a change needs a journal file there.";

fs::path rollbackInReadOnlyFolder(const fs::path& root)
{
    makeDatabase(root / "shut" / "db1.mdb");
    closeToWrites(root / "shut");
    return root / "shut" / "db1.mdb";
}

fs::path walWithItsFilesInReadOnlyFolder(const fs::path& root)
{
    makeDatabase(root / "shut" / "db1.mdb", "wal");
    closeToWrites(root / "shut");
    return root / "shut" / "db1.mdb";
}

fs::path walWithoutItsFilesInReadOnlyFolder(const fs::path& root)
{
    makeDatabase(root / "shut" / "db1.mdb", "wal");
    fs::remove(root / "shut" / "db1.mdb-wal");
    fs::remove(root / "shut" / "db1.mdb-shm");
    closeToWrites(root / "shut");
    return root / "shut" / "db1.mdb";
}

// db1.mdb in `linkFolder` leads to the real file in `fileFolder`; `shut` of them refuses writes.
fs::path link(const fs::path& root, const char* shut)
{
    makeDatabase(root / "files" / "items.mdb");
    fs::create_directories(root / "links");
    fs::create_symlink("../files/items.mdb", root / "links" / "db1.mdb");
    closeToWrites(root / shut);
    return root / "links" / "db1.mdb";
}

// A program changed the table and was killed before it finished: its journal is left.
fs::path unfinishedChangeInReadOnlyFolder(const fs::path& root)
{
    const fs::path file = root / "shut" / "db1.mdb";
    makeDatabase(file);
    {
        adotest::OtherProgram killed(file, "pragma cache_size=1; begin; update t set a='changed';", "commit",
                                     root / "killed");
    } // the program is killed here, with its change half written
    fs::remove_all(root / "killed");
    if (!fs::exists(file.string() + "-journal"))
        ADD_FAILURE() << "no unfinished change was left";
    fs::permissions(file.string() + "-journal", kReadWriteForAll);
    closeToWrites(root / "shut");
    return file;
}

const PermissionCase kCases[] = {
    {"FillInAFolderThatRefusesTheJournal", rollbackInReadOnlyFolder, "shut", true, "done", kFolderRefusesChange},
    {"LoadInAFolderThatRefusesTheJournal", rollbackInReadOnlyFolder, "shut", false, "done", "done"},
    {"FillThroughTheWalFilesThatExist", walWithItsFilesInReadOnlyFolder, "shut", true, "done", "done"},
    {"LoadOfWalWithoutItsFiles", walWithoutItsFilesInReadOnlyFolder, "shut", false, "done",
     "The database '{file}' cannot be read: in WAL mode reading needs the file '{file}-shm', and its folder "
     "'{folder}' cannot be written to make it."},
    {"FillThroughALinkInAFolderThatRefusesWrites", [](const fs::path& root) { return link(root, "links"); }, "files",
     true, "done", "done"},
    {"FillThroughALinkToAFolderThatRefusesWrites", [](const fs::path& root) { return link(root, "files"); }, "files",
     true, "done", kFolderRefusesChange},
    {"LoadOfAnUnfinishedChangeThatCannotBeRolledBack", unfinishedChangeInReadOnlyFolder, "shut", false, "done",
     "The database '{file}' holds an unfinished change of a program that stopped; it cannot be rolled back while "
     "the file or its folder '{folder}' cannot be written. Make both writable and open the database again, which "
     "rolls the change back."},
};

INSTANTIATE_TEST_SUITE_P(Cases, FolderPermissionCase,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(User::Root, User::Plain)),
                         [](const ::testing::TestParamInfo<std::tuple<PermissionCase, User>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_As"
                                 + adotest::userName(std::get<1>(info.param));
                         });

} // namespace
