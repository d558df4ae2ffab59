#pragma once
#include "LoadBench.h"
#include "MachineInfo.h"

#include <ostream>
#include <vector>

namespace bench {

struct BenchReport {
    MachineInfo machine;
    std::vector<DatabaseResult> results;
    double startUpSeconds = 0;
    int repeat = 0;
};

// "default", "item-master", or "-" for a database the user gave.
std::string shapeLabel(const DatabaseResult& result);

// One line naming the program, the build and the machine.
std::string measuredOn(const MachineInfo& machine);

void printTable(std::ostream& out, const BenchReport& report);
void printMarkdown(std::ostream& out, const BenchReport& report);
// Every sample, the medians, the machine and the versions.
void printJson(std::ostream& out, const BenchReport& report);

} // namespace bench
