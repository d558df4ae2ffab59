#pragma once
#include <filesystem>

namespace gendb {

// Makes SIGINT and SIGTERM remove every path registered by a live RemoveOnInterrupt
// (files first, then folders, which must be empty by then) and then end the process by
// the signal's default action, as if it had no handler: a shell shows 130 or 143.
// Without this, registering does nothing.
void installInterruptCleanup();

// Registers `path` for removal on an interrupt while this object lives. The path need
// not exist yet. At most a few paths can be registered at once.
class RemoveOnInterrupt {
public:
    explicit RemoveOnInterrupt(const std::filesystem::path& path);
    ~RemoveOnInterrupt();
    RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
    RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

private:
    int slot_ = -1;
};

} // namespace gendb
