/*
 * Makes a temporary folder with a link to the database, enters it, and on destruction goes back
 * and deletes it. The previous folder is noted before anything changes, so the destructor can
 * return there.
 */
#include "DatabaseFolder.h"

#include "BenchError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>
#include <system_error>

namespace bench {
namespace {

std::filesystem::path temporaryBase(std::string& named)
{
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) {
        named = " (TMPDIR)";
        return tmpdir;
    }
    return "/tmp";
}

} // namespace

DatabaseFolder::DatabaseFolder(const std::filesystem::path& database, const std::string& shownPath)
    : previous_(std::filesystem::current_path())
{
    std::string named;
    const std::filesystem::path base = temporaryBase(named);
    std::string pattern = (base / "itemload-bench-XXXXXX").string();
    // mkdtemp writes the unique name over the XXXXXX in `pattern`, which is the folder's path from
    // then on.
    if (!::mkdtemp(pattern.data()))
        throw BenchError("cannot make a temporary folder in '" + base.string() + "'" + named + ": "
                         + std::strerror(errno));
    folder_ = pattern;
    removeFolder_.emplace(folder_);
    link_ = folder_ / "db1.mdb";
    removeLink_.emplace(link_);
    std::error_code error;
    // A relative `database` would be resolved from the new folder, so callers need to pass an
    // absolute path.
    std::filesystem::create_symlink(database, link_, error);
    if (!error)
        std::filesystem::current_path(folder_, error);
    // The destructor does not run when the constructor throws, so the folder is removed by hand.
    if (error) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw BenchError("cannot link to '" + shownPath + "' from the temporary folder '" + folder_.string()
                         + "': " + error.message());
    }
}

DatabaseFolder::~DatabaseFolder()
{
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    // remove_all deletes the link itself and does not follow it to the database.
    std::filesystem::remove_all(folder_, ignored);
}

} // namespace bench
