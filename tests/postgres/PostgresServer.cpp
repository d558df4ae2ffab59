/*
 * Runs test servers through a shell script and reads back what they left in files: the shared
 * server's folder from a location file, a server's password from its folder. A private server is
 * created and started by its constructor, and a running flag, set after a start and cleared after
 * a stop, tells the destructor whether there is still something to stop.
 */
#include "PostgresServer.h"

#include "Joined.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace pgtest {
namespace {

void runScript(const std::string& arguments)
{
    const std::string command = std::string("'") + ITEMLOAD_PG_SERVER_SCRIPT + "' " + arguments;
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("the test server script failed: " + command);
}

std::string quoted(const std::filesystem::path& path)
{
    return testsupport::joined({"'", path.string(), "'"});
}

// A missing or empty file gives an empty string and no error; sharedServer() takes that to mean
// that no server was started.
std::string firstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

std::string Server::password() const
{
    return firstLine(folder_ / "password");
}

std::string Server::connectionString(const std::string& database) const
{
    return "Provider=PostgreSQL;Data Source=" + folder_.string() + ";Port=5432;Initial Catalog=" + database
           + ";User ID=itemload;Password=" + password();
}

const Server& sharedServer()
{
    // Made on the first call; if the lambda throws, nothing is kept and the next call tries again.
    static const Server server = [] {
        const std::string folder = firstLine(ITEMLOAD_PG_SERVER_LOCATION);
        if (folder.empty())
            throw std::runtime_error("no test server is running: run the tests through ctest, whose fixture "
                                     "starts it, or run pg-server.sh setup " ITEMLOAD_PG_SERVER_LOCATION);
        return Server(folder);
    }();
    return server;
}

// The base starts with an empty folder because temp_ is constructed only after it; the body then
// sets the real one.
PrivateServer::PrivateServer(Listen listen) : Server({})
{
    folder_ = temp_.path();
    runScript("create " + quoted(folder_) + (listen == Listen::LoopbackTcp ? " tcp" : ""));
    start();
}

PrivateServer::~PrivateServer()
{
    if (!running_)
        return;
    // A destructor cannot throw: a server that would not stop is said on stderr.
    const std::string command = "'" ITEMLOAD_PG_SERVER_SCRIPT "' stop " + quoted(folder_) + " immediate";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "the test server did not stop: %s\n", command.c_str());
}

void PrivateServer::stop(const std::string& mode)
{
    runScript("stop " + quoted(folder_) + " " + mode);
    // Reached only when the script succeeded, so after a failed stop the destructor tries again.
    running_ = false;
}

void PrivateServer::start()
{
    runScript("start " + quoted(folder_));
    running_ = true;
}

} // namespace pgtest
