/*
 * Runs MariaDB servers for the tests through an external script and learns a server's password and
 * process id from files in its folder. The shared server is looked up once per process and only
 * described here, while a private one is created, started, stopped, paused and resumed by its
 * object. Both set the ODBC environment before a server is handed out. A failing script surfaces
 * as std::runtime_error, except in the destructor, which can only report it.
 */
#include "MariaServer.h"

#include "Joined.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace odbctest {
namespace {

void runScript(const std::string& arguments)
{
    // The shell splits the arguments, so a caller quotes a folder itself, as in start '/tmp/x'
    // 4000.
    const std::string command = std::string("'") + ITEMLOAD_MARIA_SERVER_SCRIPT + "' " + arguments;
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("the test server script failed: " + command);
}

std::string quoted(const std::filesystem::path& path)
{
    return testsupport::joined({"'", path.string(), "'"});
}

std::string firstLine(const std::filesystem::path& file)
{
    // A missing or empty file gives an empty string, which sharedFolder()'s callers take to mean
    // that no server has been started.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string sharedFolder()
{
    return firstLine(ITEMLOAD_MARIA_SERVER_LOCATION);
}

} // namespace

void configureOdbc()
{
    // The initializer runs once per process: without a server folder at the first call, later
    // calls do not set ODBCINI either.
    static const bool configured = [] {
        ::setenv("ODBCSYSINI", ITEMLOAD_ODBC_CONFIG, 0);
        // The data source of the run's server; a file in its folder, gone with it.
        const std::string folder = sharedFolder();
        if (!folder.empty())
            ::setenv("ODBCINI", (std::filesystem::path(folder) / "odbc.ini").c_str(), 0);
        return true;
    }();
    (void)configured;
}

std::string MariaServer::password() const
{
    return firstLine(folder_ / "password");
}

std::string MariaServer::driverText(const std::string& database) const
{
    return "Driver={MariaDB Unicode};Socket=" + socket() + ";Database=" + database + ";UID=itemload;PWD=" + password();
}

std::string MariaServer::connectionString(const std::string& database, const std::string& more) const
{
    configureOdbc();
    return "Provider=ODBC;" + driverText(database) + (more.empty() ? std::string() : ";" + more);
}

pid_t MariaServer::pid() const
{
    return pid_t(std::atol(firstLine(folder_ / "mysqld.pid").c_str()));
}

const MariaServer& sharedMariaServer()
{
    // When the initializer throws, the static stays unset, so the next call looks for the server
    // again.
    static const MariaServer server = [] {
        const std::string folder = sharedFolder();
        if (folder.empty())
            throw std::runtime_error("no test server is running: run the tests through ctest, whose fixture "
                                     "starts it, or run maria-server.sh setup " ITEMLOAD_MARIA_SERVER_LOCATION);
        configureOdbc();
        return MariaServer(folder);
    }();
    return server;
}

// The base gets an empty folder because temp_ is built after it; folder_ is filled in below,
// before the script needs it.
PrivateMariaServer::PrivateMariaServer(std::optional<int> port) : MariaServer({}), port_(port)
{
    configureOdbc();
    folder_ = temp_.path();
    runScript("create " + quoted(folder_));
    // A free port may be taken by another program before the server binds it: then another.
    for (int attempt = 1;; ++attempt) {
        try {
            start();
            return;
        } catch (const std::runtime_error&) {
            // Without a port there is nothing to vary, so the first failure is final; with one,
            // the third failed attempt rethrows.
            if (!port_ || attempt == 3)
                throw;
            port_ = freePort();
        }
    }
}

PrivateMariaServer::~PrivateMariaServer()
{
    // temp_ is destroyed after this body, so the server is told to stop while its folder still
    // exists.
    if (!running_)
        return;
    // A destructor cannot throw: a server that would not stop is said on stderr.
    const std::string command = "'" ITEMLOAD_MARIA_SERVER_SCRIPT "' stop " + quoted(folder_) + " immediate";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "the test server did not stop: %s\n", command.c_str());
}

void PrivateMariaServer::stop(const std::string& mode)
{
    // If the script throws, running_ stays true and the destructor tries once more.
    runScript("stop " + quoted(folder_) + " " + mode);
    running_ = false;
}

void PrivateMariaServer::start()
{
    std::string arguments = "start " + quoted(folder_);
    if (port_)
        arguments.append(" ").append(std::to_string(*port_));
    runScript(arguments);
    running_ = true;
}

namespace {

// Whether every thread of process `pid` is stopped: a signal sent is taken by each
// thread on its own, and one at work may still answer a statement meanwhile.
bool allThreadsStopped(int pid)
{
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream file(task.path() / "stat");
        std::string line;
        std::getline(file, line);
        // The state follows the thread's name in parentheses, and the name may itself hold one: in
        // "47 (a) b) T 1" the last ')' leads to T, two characters on.
        const std::size_t end = line.rfind(')');
        if (end == std::string::npos || end + 2 >= line.size() || (line[end + 2] != 'T' && line[end + 2] != 't'))
            return false;
    }
    // An unreadable task folder leaves the loop without a turn, which must not pass for all
    // stopped.
    return !error;
}

} // namespace

void PrivateMariaServer::pause()
{
    if (::kill(pid(), SIGSTOP) != 0)
        throw std::runtime_error("the test server could not be paused");
    // 500 rounds of 10 ms make the 5 s named below.
    for (int i = 0; i < 500 && !allThreadsStopped(pid()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!allThreadsStopped(pid()))
        throw std::runtime_error("the test server did not stop within 5 s");
}

void PrivateMariaServer::resume()
{
    ::kill(pid(), SIGCONT);
}

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 in the zeroed address, so the kernel picks a free one at bind and
    // getsockname reads it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace odbctest
