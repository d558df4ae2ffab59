#pragma once
#include "gendb/InterruptCleanup.h"

#include <filesystem>
#include <optional>
#include <string>

namespace bench {

// A private folder in $TMPDIR (else /tmp) that holds db1.mdb, a link to the database, and
// is the current folder while this lives: the window looks for a bare db1.mdb there.
// Removed at the end, and on an interrupt where the interrupt cleanup is installed.
// Failures throw BenchError naming `shownPath`, the path the user gave.
class DatabaseFolder {
public:
    DatabaseFolder(const std::filesystem::path& database, const std::string& shownPath);
    ~DatabaseFolder();
    DatabaseFolder(const DatabaseFolder&) = delete;
    DatabaseFolder& operator=(const DatabaseFolder&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& link() const { return link_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
    std::filesystem::path link_;
    std::optional<gendb::RemoveOnInterrupt> removeFolder_;
    std::optional<gendb::RemoveOnInterrupt> removeLink_;
};

} // namespace bench
