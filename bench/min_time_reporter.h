// The console reporter of the comparison benchmarks: it shows the usual table and keeps each
// benchmark's real time per iteration, the least over repetitions (--benchmark_repetitions), which
// other work on the machine can only raise. Each benchmark prints its own ratio table from it.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class min_time_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                auto [it, fresh] = times_.try_emplace(run.benchmark_name(), run.GetAdjustedRealTime());
                if (!fresh) it->second = std::min(it->second, run.GetAdjustedRealTime());
            }
    }
    // By full benchmark name ("group/side/real_time").
    const std::map<std::string, double>& times() const { return times_; }

private:
    std::map<std::string, double> times_;
};
