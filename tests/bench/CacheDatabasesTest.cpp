// The bench's cache folder: a generated database is made once and kept, and cleaning
// removes what the bench made there and nothing else.
#include "CacheDatabases.h"
#include "DatabaseFolder.h"
#include "EnvironmentVariable.h"
#include "TempFolder.h"

#include "gendb/ItemDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

// Returns bare names, subfolders included but not entered. A set makes comparisons independent of
// the order in which the directory is read.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(BenchCache, CleaningRemovesTheGeneratedDatabasesAndTheirLeftoversOnly)
{
    testsupport::TempFolder cache;
    // A finished database, and two leftovers that add a leading dot, a number and .tmp to such a
    // name. Each file will hold its own name, so the expected total is 20 + 30 + 30 = 80 bytes.
    const std::set<std::string> made = {"items-default-10.mdb", ".items-default-10.mdb.4242.tmp",
                                        ".items-item-master-0.mdb.1.tmp"};
    // Near misses, each off by one detail: something after .mdb or .tmp, text before items-, or a
    // leading dot without the .tmp ending. A looser name match in cleanCache would delete one of
    // them.
    const std::set<std::string> others = {"notes.txt",    "items-default-10.mdb-journal", ".items-default.tmp",
                                          "my-items-1.mdb", "items-default-10.mdb.bak",   ".items-1.mdb",
                                          ".items-default-10.mdb.4242.tmp.bak"};
    std::uint64_t bytes = 0;
    for (const std::string& name : made) {
        // The unnamed stream closes at the end of the statement, so the bytes are on file before
        // cleanCache measures them.
        std::ofstream(cache.path() / name) << name;
        bytes += name.size();
    }
    for (const std::string& name : others)
        std::ofstream(cache.path() / name) << "mine";
    // A folder with a database's prefix and ending must stay and must not be counted.
    fs::create_directory(cache.path() / "items-sub.mdb");

    const bench::CleanedCache cleaned = bench::cleanCache(cache.path());
    EXPECT_EQ(cleaned.files, made.size());
    EXPECT_EQ(cleaned.bytes, bytes);
    std::set<std::string> kept = others;
    kept.insert("items-sub.mdb");
    EXPECT_EQ(namesIn(cache.path()), kept);

    // A cache folder that does not exist is an empty result, not an error.
    const bench::CleanedCache none = bench::cleanCache(cache.path() / "missing");
    EXPECT_EQ(none.files, 0u);
    EXPECT_EQ(none.bytes, 0u);
}

TEST(BenchCache, ADatabaseIsMadeOnceWithTheFirstSeedAndKept)
{
    testsupport::TempFolder cache;
    std::vector<std::string> said;
    const auto making = [&](const std::string& what) { said.push_back(what); };
    // The folder sub does not exist yet, so the call has to create it.
    const fs::path file = bench::cachedDatabase(cache.path() / "sub", gendb::ItemShape::ItemMaster, 30, making);
    EXPECT_EQ(file, fs::absolute(cache.path() / "sub" / "items-item-master-30.mdb"));
    // Stops the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "making the item-master database: 0 of 30 rows (0 %)");

    const fs::path expected = cache.path() / "expected.mdb";
    gendb::TableOptions options;
    options.shape = gendb::ItemShape::ItemMaster;
    // Equal bytes prove the seed only because the generator gives the same file for the same
    // shape, row count and seed.
    gendb::generateItemDatabase(expected, 30, 1, gendb::Overwrite::No, options);
    // The four-iterator std::equal also fails when one file is merely a prefix of the other.
    std::ifstream a(file, std::ios::binary), b(expected, std::ios::binary);
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {}))
        << "not the items of seed 1";

    // Emptied so that any message from the second call shows up as a rebuild.
    said.clear();
    const auto written = fs::last_write_time(file);
    EXPECT_EQ(bench::cachedDatabase(cache.path() / "sub", gendb::ItemShape::ItemMaster, 30, making), file);
    EXPECT_TRUE(said.empty()) << "made again";
    EXPECT_EQ(fs::last_write_time(file), written);
    // The shape is part of the key: the same 30 rows in another shape get a file of their own.
    EXPECT_NE(bench::cachedDatabase(cache.path() / "sub", gendb::ItemShape::Default, 30, making), file);
}

// The bench's private folder, current while it lives, lies in TMPDIR, else (also when empty) in /tmp.
TEST(BenchDatabaseFolder, LiesInTmpdirOrTmpAndHoldsALinkToTheDatabase)
{
    testsupport::TempFolder work;
    const fs::path database = work.path() / "items.mdb";
    std::ofstream(database) << "x";
    const fs::path before = fs::current_path();
    // Set, empty and unset; the empty optional stands for unset.
    for (const auto& [tmpdir, base] : {std::pair{std::optional<std::string>(work.path().string()), work.path()},
                                       std::pair{std::optional<std::string>(""), fs::path("/tmp")},
                                       std::pair{std::optional<std::string>(), fs::path("/tmp")}}) {
        SCOPED_TRACE(tmpdir.value_or("unset"));
        const testsupport::EnvironmentVariable variable("TMPDIR", tmpdir);
        // Declared outside the inner block so the path can still be checked after the folder
        // object is gone.
        fs::path made;
        {
            const bench::DatabaseFolder folder(database, "items.mdb");
            made = folder.folder();
            EXPECT_EQ(made.parent_path(), base);
            // The current path comes back with symbolic links resolved, so the expected side must
            // be resolved too where /tmp is itself a link.
            EXPECT_EQ(fs::current_path(), fs::canonical(made));
            EXPECT_EQ(fs::read_symlink(folder.link()), database);
            EXPECT_EQ(folder.link(), made / "db1.mdb");
        }
        // The end of the block removes the folder and returns to the earlier working directory.
        EXPECT_FALSE(fs::exists(made));
        EXPECT_EQ(fs::current_path(), before);
    }
}

} // namespace
