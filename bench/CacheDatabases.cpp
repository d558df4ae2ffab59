/*
 * Keeps generated databases in a cache folder and clears them out again. cachedDatabase builds a
 * file name from shape and row count, returns the file at once if it exists, and otherwise makes
 * the folder and runs the generator, passing its progress to the caller. cleanCache walks such a
 * folder and recognises the files by the form of their names, so that pattern and the name built
 * for a new database must change together.
 */
#include "CacheDatabases.h"

#include "BenchError.h"

#include "common/ProgressLine.h"
#include "gendb/ItemDatabase.h"

#include <system_error>

namespace bench {
namespace {

// items-*.mdb and the generator's .items-*.mdb.PID.tmp.
bool madeByTheBench(const std::string& name)
{
    return (name.starts_with("items-") && name.ends_with(".mdb"))
           || (name.starts_with(".items-") && name.ends_with(".tmp") && name.find(".mdb.") != std::string::npos);
}

} // namespace

std::filesystem::path cachedDatabase(const std::filesystem::path& folder, gendb::ItemShape shape, std::size_t rows,
                                     const std::function<void(const std::string& what)>& making)
{
    // Absolute, so the path still holds after the current folder changes. 10000 rows give
    // items-SHAPE-10000.mdb.
    const std::filesystem::path file = std::filesystem::absolute(
        folder / ("items-" + std::string(gendb::shapeName(shape)) + "-" + std::to_string(rows) + ".mdb"));
    std::error_code error;
    if (std::filesystem::exists(file, error))
        return file;
    std::filesystem::create_directories(folder, error);
    // A folder that is already there is no error for create_directories.
    if (error)
        throw BenchError("cannot make the cache folder '" + folder.string() + "': " + error.message());
    const std::string what = "making the " + std::string(gendb::shapeName(shape)) + " database: ";
    // The caller hears of 0 rows before the generator starts; later counts come through the
    // callback.
    making(what + tools::rowsWrittenText(0, rows));
    gendb::TableOptions options;
    options.shape = shape;
    try {
        gendb::generateItemDatabase(file, rows, 1, gendb::Overwrite::No, options,
                                    [&](std::size_t written) { making(what + tools::rowsWrittenText(written, rows)); });
    } catch (const gendb::GenDbError& failure) {
        throw BenchError(failure.what());
    }
    return file;
}

CleanedCache cleanCache(const std::filesystem::path& folder)
{
    CleanedCache cleaned;
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        return cleaned;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        throw BenchError("cannot read the cache folder '" + folder.string() + "': " + error.message());
    for (const auto& entry : entries) {
        if (!entry.is_regular_file(error) || !madeByTheBench(entry.path().filename().string()))
            continue;
        // The size has to be read before the removal, while there is still a file to ask.
        const std::uint64_t size = entry.file_size(error);
        if (!std::filesystem::remove(entry.path(), error))
            throw BenchError("cannot remove '" + entry.path().string() + "': " + error.message());
        ++cleaned.files;
        cleaned.bytes += size;
    }
    return cleaned;
}

} // namespace bench
