#include "DatabaseCheck.h"

#include "BenchError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

void checkDatabaseFile(const std::string& given)
{
    if (given.empty())
        throw BenchError("--db names no file: the path is empty");
    struct stat status {};
    if (::stat(given.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            throw BenchError("no database at '" + given + "': there is no such file");
        throw BenchError("cannot read '" + given + "': " + std::strerror(error));
    }
    if (S_ISDIR(status.st_mode))
        throw BenchError("'" + given + "' is a folder, not a database file");
    if (!S_ISREG(status.st_mode))
        throw BenchError("'" + given + "' is not a regular file (a pipe, socket or device), so it is no database");
    // Asked without a descriptor of our own: closing one would drop the locks the
    // engine may hold on the file in this process.
    if (::faccessat(AT_FDCWD, given.c_str(), R_OK, AT_EACCESS) != 0)
        throw BenchError("cannot read '" + given + "': " + std::strerror(errno));
}

} // namespace bench
