#pragma once
#include "LoadBench.h"

#include <ostream>
#include <vector>

namespace bench {

struct BenchReport {
    std::vector<DatabaseResult> results;
    double startUpSeconds = 0;
    int repeat = 0;
};

void printTable(std::ostream& out, const BenchReport& report);
void printJson(std::ostream& out, const BenchReport& report);

} // namespace bench
