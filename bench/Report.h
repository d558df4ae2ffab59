#pragma once
#include "LoadBench.h"
#include "MachineInfo.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// Why a run stopped before its last database: the failure's message, and the databases
// left without results (the one that failed first), as the progress line names them.
struct RunFailure {
    std::string error;
    std::vector<std::string> notMeasured;
};

struct BenchReport {
    MachineInfo machine;
    std::vector<DatabaseResult> results;
    double startUpSeconds = 0;
    int repeat = 0;
    std::optional<RunFailure> failure; // set: the results are those measured before it
};

// "default", "item-master", or "-" for a database the user gave.
std::string shapeLabel(const DatabaseResult& result);

// One line naming the program, the build and the machine.
std::string measuredOn(const MachineInfo& machine);

// "not measured: default, 60 rows; item-master, 60 rows".
std::string notMeasuredText(const RunFailure& failure);

// An incomplete report says so at its top, with the failure and what is missing.
void printTable(std::ostream& out, const BenchReport& report);
void printMarkdown(std::ostream& out, const BenchReport& report);
// Every sample, the medians, the machine and the versions; "failure" is null for a
// complete run, else {"error": ..., "not_measured": [...]}.
void printJson(std::ostream& out, const BenchReport& report);

} // namespace bench
