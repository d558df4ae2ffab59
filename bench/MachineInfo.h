#pragma once
#include <string>

namespace bench {

// What a figure was measured on and with.
struct MachineInfo {
    std::string cpu; // the model name from /proc/cpuinfo
    unsigned cores = 0;
    std::string sqliteVersion;
    std::string libpqVersion;
    std::string qtVersion;
    std::string buildType;
    std::string programVersion; // with the commit where the build knows it
};

MachineInfo machineInfo();

} // namespace bench
