// Console output of the benchmarks, and the fastest real time of each run kept for a closing ratio table.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

class FastestReporter : public benchmark::ConsoleReporter {
public:
    // slot: where the seconds of a run of that name go (null: the run is not kept).
    explicit FastestReporter(std::function<double*(const std::string& name)> slot) : slot_(std::move(slot)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) {
                continue;
            }
            double* best = slot_(run.benchmark_name());
            if (best == nullptr) {
                continue;
            }
            // Of repeated runs the fastest counts.
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (*best == 0 || seconds < *best) {
                *best = seconds;
            }
        }
    }

private:
    std::function<double*(const std::string&)> slot_;
};

} // namespace benchsupport
