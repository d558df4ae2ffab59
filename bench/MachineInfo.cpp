/*
 * Gathers what a result was measured on and with: the processor from /proc/cpuinfo, the core
 * count, and the versions of the libraries as loaded at run time.
 */
#include "MachineInfo.h"

#include "ProgramVersion.h"

#include <QtGlobal>

#include <fstream>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <thread>

namespace bench {
namespace {

std::string cpuModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // "model name : X" gives "X"; a line with nothing after the colon gives an empty string,
        // not "unknown CPU".
        if (!line.starts_with("model name"))
            continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            break;
        const auto start = line.find_first_not_of(' ', colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return "unknown CPU";
}

} // namespace

MachineInfo machineInfo()
{
    MachineInfo info;
    info.cpu = cpuModel();
    // The standard lets this be 0 where the count cannot be told.
    info.cores = std::thread::hardware_concurrency();
    info.sqliteVersion = sqlite3_libversion();
    const int libpq = PQlibVersion();
    // 150005 becomes "15.5": 150005 / 10000 is 15, the remainder 5.
    info.libpqVersion = std::to_string(libpq / 10000) + "." + std::to_string(libpq % 10000);
    info.qtVersion = qVersion();
    info.buildType = buildinfo::kBuildType.empty() ? "unknown" : std::string(buildinfo::kBuildType);
    info.programVersion = buildinfo::versionWord();
    return info;
}

} // namespace bench
