/*
 * Calls the database writer in this process and reads the result back as a SQLite table, comparing
 * columns, rows and the names left in the folder. writeItemDatabase takes given rows, while
 * generateItemDatabase makes its own. A file being written has a temporary name beside the target,
 * so many tests check that the target alone remains, or that its old content does. Further tests
 * cover the room estimate and which temporary files of earlier writers are removed. Where a test
 * needs another user or a small file system, it works in a forked child and judges by the exit
 * code.
 */
#include "SmallFileSystem.h"
#include "SqliteReader.h"
#include "TempFolder.h"

#include "gendb/DiskRoom.h"
#include "gendb/ItemDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

using namespace gendb;
using gendbtest::Column;
using gendbtest::fileNames;
using gendbtest::readTable;
using gendbtest::rowsOf;

namespace {

// Values not given stay as ItemRow leaves them. std::copy does not check the target, so the list
// must hold no more values than a row has, which is ten.
ItemRow item(std::initializer_list<std::optional<std::string>> values)
{
    ItemRow row;
    std::copy(values.begin(), values.end(), row.values.begin());
    return row;
}

// The rows cover cases a writer could mix up: plain text, then NULL, an empty text and Chinese in
// one row (item_1 is NULL, item_3 is empty), then a row with an item number and nine empty texts.
const std::vector<ItemRow> kSampleRows = {
    item({"A0000001", "Hex bolt M6x20", "M6x20", "PCS", "Silver", "ACME Industrial", "A-01-03", "SUS304", "Stock item",
          "4710000000001"}),
    item({"A0000002", "不鏽鋼螺絲 M6", std::nullopt, "個", "", std::nullopt, "一號倉", "鋁合金",
          "本品為客戶指定規格，交貨時須附出廠檢驗報告及材質證明書", std::nullopt}),
    item({"A0000003", "", "", "", "", "", "", "", "", ""}),
};

void writeFile(const std::filesystem::path& file, const std::string& content)
{
    std::ofstream(file, std::ios::binary) << content;
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ItemDatabaseTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    const std::filesystem::path file = folder / "db1.mdb";
};

TEST_F(ItemDatabaseTest, WritesTheItemTableWithNullsEmptyTextsAndChinese)
{
    writeItemDatabase(file, kSampleRows);

    const auto table = readTable(file);
    const std::vector<Column> expectedColumns = {
        {"item_no", "varchar(20)"},  {"item_name", "varchar(100)"}, {"item_1", "varchar(255)"},
        {"item_2", "varchar(255)"},  {"item_3", "varchar(255)"},    {"item_4", "varchar(255)"},
        {"item_5", "varchar(255)"},  {"item_6", "varchar(255)"},    {"item_7", "varchar(255)"},
        {"item_8", "varchar(255)"},
    };
    EXPECT_EQ(table.columns, expectedColumns);
    EXPECT_EQ(table.rows, rowsOf(kSampleRows));
    EXPECT_EQ(fileNames(folder.path()), std::vector<std::string>{"db1.mdb"});
}

TEST_F(ItemDatabaseTest, EmptyRowListGivesAnEmptyTable)
{
    writeItemDatabase(file, {});

    const auto table = readTable(file);
    EXPECT_EQ(table.columns.size(), 10u);
    EXPECT_TRUE(table.rows.empty());
}

TEST_F(ItemDatabaseTest, CustomTableAndColumnsAreQuotedAndExtraValuesIgnored)
{
    TableOptions options;
    // A quote inside a name has to be escaped and a space kept. Three names for ten values mean
    // that the rest of each row is left out, and an empty declared type makes a column without a
    // type.
    options.tableName = "item \"master\"";
    options.columnNames = {"ITEM_NO", "item name", "it\"em"};
    options.declaredTypes = {"nvarchar(10)", "", "memo"};

    writeItemDatabase(file, kSampleRows, options);

    const auto table = readTable(file, options.tableName);
    const std::vector<Column> expectedColumns = {{"ITEM_NO", "nvarchar(10)"}, {"item name", ""}, {"it\"em", "memo"}};
    EXPECT_EQ(table.columns, expectedColumns);
    EXPECT_EQ(table.rows, rowsOf(kSampleRows, 3));
}

TEST_F(ItemDatabaseTest, RejectsTableOptionsThatDoNotFitTheRows)
{
    // Eleven names ask for more than the ten values of a row, and two types do not match the ten
    // default names. Both are refused without leaving a file.
    TableOptions tooManyColumns;
    tooManyColumns.columnNames.assign(11, "c");
    TableOptions typesMismatch;
    typesMismatch.declaredTypes = {"text", "text"};

    for (const TableOptions& options : {tooManyColumns, typesMismatch}) {
        EXPECT_THROW(writeItemDatabase(file, kSampleRows, options), GenDbError);
        EXPECT_TRUE(fileNames(folder.path()).empty());
    }
}

TEST_F(ItemDatabaseTest, RefusesToReplaceAnExistingFile)
{
    writeFile(file, "old content");

    try {
        writeItemDatabase(file, kSampleRows);
        FAIL() << "an existing file was replaced";
    } catch (const GenDbError& error) {
        EXPECT_EQ(error.what(), "'" + file.string() + "' already exists; use --force to replace it");
    }
    EXPECT_EQ(readFile(file), "old content");
    EXPECT_EQ(fileNames(folder.path()), std::vector<std::string>{"db1.mdb"});
}

TEST_F(ItemDatabaseTest, ReplacesAnExistingDatabaseWhenAllowed)
{
    generateItemDatabase(file, 30);

    writeItemDatabase(file, {kSampleRows[0]}, {}, Overwrite::Yes);

    EXPECT_EQ(readTable(file).rows, rowsOf(std::vector<ItemRow>{kSampleRows[0]}));
    EXPECT_EQ(fileNames(folder.path()), std::vector<std::string>{"db1.mdb"});
}

TEST_F(ItemDatabaseTest, FailedWriteKeepsTheOldFileAndLeavesNothingBehind)
{
    writeFile(file, "old content");
    TableOptions duplicateColumns;
    // SQLite compares column names without regard to case, so these two clash and the table cannot
    // be made. The old file must survive that failure even though replacing it is allowed.
    duplicateColumns.columnNames = {"item_no", "ITEM_NO"};

    EXPECT_THROW(writeItemDatabase(file, kSampleRows, duplicateColumns, Overwrite::Yes), GenDbError);

    EXPECT_EQ(readFile(file), "old content");
    EXPECT_EQ(fileNames(folder.path()), std::vector<std::string>{"db1.mdb"});
}

TEST_F(ItemDatabaseTest, MissingFolderIsAnError)
{
    const auto missing = folder / "no-such-folder" / "db1.mdb";
    try {
        writeItemDatabase(missing, kSampleRows);
        FAIL() << "wrote into a missing folder";
    } catch (const GenDbError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("cannot write '" + missing.string() + "': ", 0), 0u)
            << error.what();
    }
}

TEST_F(ItemDatabaseTest, GeneratedDatabaseHoldsTheGeneratedItemsInOrder)
{
    constexpr std::size_t kCount = 500;
    constexpr std::uint64_t kSeed = 42;

    generateItemDatabase(file, kCount, kSeed);

    std::vector<ItemRow> expected;
    for (std::size_t i = 0; i < kCount; ++i)
        expected.push_back(generateItem(i, kSeed));
    EXPECT_EQ(readTable(file).rows, rowsOf(expected));
}

TEST_F(ItemDatabaseTest, GeneratedDatabaseTakesTableOptions)
{
    TableOptions withoutItem8;
    withoutItem8.columnNames.assign(kItemColumns.begin(), kItemColumns.end() - 1);

    generateItemDatabase(file, 5, 1, Overwrite::No, withoutItem8);

    const auto table = readTable(file);
    ASSERT_EQ(table.columns.size(), 9u);
    EXPECT_EQ(table.columns.back().name, "item_7");
    EXPECT_EQ(table.rows, rowsOf(std::vector<ItemRow>{generateItem(0, 1), generateItem(1, 1), generateItem(2, 1),
                                                      generateItem(3, 1), generateItem(4, 1)},
                                 9));
}

TEST_F(ItemDatabaseTest, ItemMasterShapeIsDeclaredAsARealItemMaster)
{
    TableOptions itemMaster;
    itemMaster.shape = ItemShape::ItemMaster;

    generateItemDatabase(file, 300, 9, Overwrite::No, itemMaster);

    const auto table = readTable(file);
    // item_no alone has its third field set to true and keeps varchar(20); the loop starts at 1 to
    // add the other nine with varchar(50).
    std::vector<Column> expectedColumns = {{"item_no", "varchar(20)", true}};
    for (std::size_t i = 1; i < kItemColumns.size(); ++i)
        expectedColumns.push_back({std::string(kItemColumns[i]), "varchar(50)"});
    EXPECT_EQ(table.columns, expectedColumns);
    std::vector<ItemRow> expected;
    for (std::size_t i = 0; i < 300; ++i)
        expected.push_back(generateItem(i, 9, ItemShape::ItemMaster));
    EXPECT_EQ(table.rows, rowsOf(expected));
}

TEST_F(ItemDatabaseTest, RefusesMoreItemsThanTheLimitBeforeWritingAnything)
{
    EXPECT_THROW(generateItemDatabase(file, kMaxGeneratedRows + 1), GenDbError);
    EXPECT_TRUE(fileNames(folder.path()).empty());
}

TEST_F(ItemDatabaseTest, TooLittleRoomIsAnErrorNamingTheFileAndItsFolder)
{
    try {
        ensureRoomFor(file, std::numeric_limits<std::uint64_t>::max());
        FAIL() << "no file system has that much room";
    } catch (const GenDbError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("not enough room for '" + file.string() + "': it needs about ", 0), 0u) << message;
        EXPECT_NE(message.find("'" + folder.path().string() + "' has "), std::string::npos) << message;
    }
    EXPECT_NO_THROW(ensureRoomFor(file, estimatedDatabaseBytes(1000, ItemShape::ItemMaster)));
}

// Exactly the room there is is enough, a byte more is not; the sizes are told in
// megabytes rounded up.
TEST_F(ItemDatabaseTest, RoomIsCheckedToTheByte)
{
    const std::string folderName = folder.path().string();
    const std::optional<int> code = gendbtest::inSmallFileSystem(folder.path(), [&] {
        // All 1,048,576 bytes of the fresh file system are free, so asking for exactly that must
        // pass. If it throws, inSmallFileSystem catches the exception and the exit code is 1.
        ensureRoomFor(file, gendbtest::kSmallFileSystemBytes);
        // A megabyte is 1,000,000 bytes here: 1,048,577 bytes are a little over one and become 2
        // MB, while 3,000,000 bytes stay 3 MB. The 2 MB free comes from 1,048,576 in the same way,
        // so need and room can read alike although one byte is missing.
        for (const auto& [bytes, needs] : {std::pair{gendbtest::kSmallFileSystemBytes + 1, "2 MB"},
                                           std::pair{std::uint64_t(3'000'000), "3 MB"}}) {
            try {
                ensureRoomFor(file, bytes);
                return 2;
            } catch (const GenDbError& error) {
                const std::string expected = "not enough room for '" + file.string() + "': it needs about "
                                             + needs + ", and '" + folderName + "' has 2 MB free";
                if (error.what() != expected) {
                    std::fprintf(stderr, "%s\nexpected: %s\n", error.what(), expected.c_str());
                    return 3;
                }
            }
        }
        return 0;
    });
    if (!code)
        GTEST_SKIP() << "no user and mount namespace for a small file system here";
    EXPECT_EQ(*code, 0);
}

TEST_F(ItemDatabaseTest, EstimatedSizeCoversTheWrittenFile)
{
    for (ItemShape shape : kItemShapes) {
        TableOptions options;
        options.shape = shape;
        generateItemDatabase(file, 20000, 1, Overwrite::Yes, options);
        const auto written = std::filesystem::file_size(file);
        // Too low an estimate would let a write start that then runs out of room, and too high a
        // one would refuse a folder that has enough. The bounds are the written size and twice
        // that size.
        EXPECT_GE(estimatedDatabaseBytes(20000, shape), written) << shapeName(shape);
        EXPECT_LE(estimatedDatabaseBytes(20000, shape), 2 * written) << shapeName(shape);
    }
}

// The id of a process that has ended, and so a writer that is gone.
pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // Until the parent has waited for it, an ended child keeps its id as a zombie and would still
    // count as an existing process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(ItemDatabaseTest, LeftoverOfAGoneWriterIsRemovedAndOneOfALiveWriterKept)
{
    const std::string gone = ".db1.mdb." + std::to_string(endedProcessId()) + ".tmp";
    const std::string live = ".db1.mdb." + std::to_string(::getppid()) + ".tmp";
    // This process writes one file at a time, so one with its own id is an earlier process's.
    const std::string ours = ".db1.mdb." + std::to_string(::getpid()) + ".tmp";
    // This writer is gone too, but the file belongs to db2.mdb, so writing db1.mdb must leave it
    // alone.
    const std::string otherTarget = ".db2.mdb." + std::to_string(endedProcessId()) + ".tmp";
    // Names that only look like a leftover, around a gone writer's id.
    const std::string goneId = std::to_string(endedProcessId());
    // Each name breaks the pattern in one place: a letter after the id, a further ending, no
    // leading dot, 0 as the id, and no id at all.
    const std::vector<std::string> lookalikes = {".db1.mdb." + goneId + "x.tmp", ".db1.mdb." + goneId + ".tmp.bak",
                                                 "db1.mdb." + goneId + ".tmp", ".db1.mdb.0.tmp", ".db1.mdb..tmp"};
    for (const std::string& name : {gone, live, ours, otherTarget})
        writeFile(folder / name, "partial");
    for (const std::string& name : lookalikes)
        writeFile(folder / name, "mine");

    generateItemDatabase(file, 10);

    // The names in gone and ours are left out, as those two files must be removed. The list is
    // sorted because the comparison depends on the order.
    std::vector<std::string> expected = {live, otherTarget, "db1.mdb"};
    expected.insert(expected.end(), lookalikes.begin(), lookalikes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fileNames(folder.path()), expected);
}

// A writer of another user that is still at work is not gone, though this user may not signal it.
TEST_F(ItemDatabaseTest, LeftoverOfAnotherUsersLiveWriterIsKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can write as another user";
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const std::string init = ".db1.mdb.1.tmp"; // the first process, root's, runs as long as the machine
    writeFile(folder / init, "partial");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group has to change first: once the process is no longer root, it may not switch to
        // another group. The change cannot be taken back, which is why a child makes it.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        try {
            generateItemDatabase(file, 10);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fileNames(folder.path()), (std::vector<std::string>{init, "db1.mdb"}));
}

// A file made at the name while the generator wrote is kept: the written one is thrown away.
TEST_F(ItemDatabaseTest, AFileThatAppearsWhileWritingIsKept)
{
    // The progress call with 10 rows comes after the last row but before the file gets its name.
    // The target did not exist when the writing began, so the refusal has to come from the final
    // step.
    const auto appear = [&](std::size_t rows) {
        if (rows == 10)
            writeFile(file, "mine");
    };
    try {
        generateItemDatabase(file, 10, 1, Overwrite::No, {}, appear);
        ADD_FAILURE() << "the file that appeared was replaced";
    } catch (const GenDbError& error) {
        EXPECT_EQ(std::string(error.what()), "'" + file.string() + "' already exists; use --force to replace it");
    }
    EXPECT_EQ(readFile(file), "mine");
    EXPECT_EQ(fileNames(folder.path()), std::vector<std::string>{"db1.mdb"});
}

// The temporary file's path is kept for an interrupt in room of PATH_MAX bytes, its end included.
TEST_F(ItemDatabaseTest, ATemporaryPathOfPathMaxBytesIsRefusedAsTooLong)
{
    std::filesystem::path deep = folder.path();
    // Each round adds 201 bytes, a separator and 200 letters, which keeps each folder name under
    // the usual limit of 255 bytes. The loop ends with at most 400 bytes left for the file.
    while (deep.native().size() < PATH_MAX - 400)
        deep /= std::string(200, 'd');
    std::filesystem::create_directories(deep);
    // The temporary file is ".NAME.PID.tmp" beside NAME.
    const std::size_t around = deep.native().size() + 2 + 1 + std::to_string(::getpid()).size() + 4;
    const std::filesystem::path target = deep / std::string(PATH_MAX - around, 'n');
    try {
        generateItemDatabase(target, 10);
        ADD_FAILURE() << "written";
    } catch (const GenDbError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("the path '", 0), 0u) << message;
        EXPECT_TRUE(message.ends_with(".tmp' is too long")) << message;
        EXPECT_EQ(message.size(), std::string("the path '' is too long").size() + PATH_MAX) << message;
    }
}

} // namespace
