#include "OutputFile.h"

#include "BenchError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {
namespace {

// Whether this process may write `path`, by its effective ids; errno says why not.
bool writable(const std::filesystem::path& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

void checkOutputFile(const std::filesystem::path& file, const std::string& what)
{
    auto fail = [&](const std::string& why) {
        throw BenchError("cannot write " + what + " to '" + file.string() + "': " + why);
    };
    const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        fail(errno == ENOENT ? "there is no folder '" + folder.string() + "'"
                             : "cannot reach the folder '" + folder.string() + "' (" + std::strerror(errno) + ")");
    if (!S_ISDIR(status.st_mode))
        fail("'" + folder.string() + "' is not a folder");
    if (!writable(folder))
        fail("the folder '" + folder.string() + "' cannot be written (" + std::strerror(errno) + ")");
    if (::stat(file.c_str(), &status) != 0)
        return; // a new file
    if (S_ISDIR(status.st_mode))
        fail("it is a folder");
    // A device or a pipe would be replaced by a file, not written.
    if (!S_ISREG(status.st_mode))
        fail("it is not a regular file (a pipe, socket or device)");
    if (!writable(file))
        fail(std::string("the file cannot be written (") + std::strerror(errno) + ")");
}

} // namespace bench
