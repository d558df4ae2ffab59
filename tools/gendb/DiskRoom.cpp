/*
 * Asks the file system for its free space before a write, so that a database too big for it is
 * refused at the start.
 */
#include "DiskRoom.h"

#include "GenDbError.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/statvfs.h>

namespace gendb {
namespace {

// Rounds up, so that a few bytes do not show as 0 MB: 1,500,000 gives "2 MB".
std::string megabytes(std::uint64_t bytes)
{
    return std::to_string(bytes / 1'000'000 + (bytes % 1'000'000 != 0)) + " MB";
}

} // namespace

void ensureRoomFor(const std::filesystem::path& file, std::uint64_t bytes)
{
    // A bare name such as "db1.mdb" has an empty parent, which statvfs would refuse.
    const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    struct statvfs status {};
    if (::statvfs(folder.c_str(), &status) != 0)
        throw GenDbError("cannot write '" + file.string() + "': " + std::strerror(errno));
    const std::uint64_t available = std::uint64_t(status.f_bavail) * status.f_frsize;
    if (available < bytes)
        throw GenDbError("not enough room for '" + file.string() + "': it needs about " + megabytes(bytes) + ", and '"
                         + folder.string() + "' has " + megabytes(available) + " free");
}

} // namespace gendb
