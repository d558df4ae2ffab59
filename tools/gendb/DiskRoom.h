#pragma once
#include <cstdint>
#include <filesystem>

namespace gendb {

// Throws GenDbError, naming `file` and its folder, when the file system of the folder
// that is to hold `file` has fewer than `bytes` free for this user.
void ensureRoomFor(const std::filesystem::path& file, std::uint64_t bytes);

} // namespace gendb
