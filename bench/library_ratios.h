// The ratio table of the benchmarks against a library's own code on the same work: benchmarks named
// "work/ours/real_time" are set against "work/library/real_time" (below 1: ours is faster).
#pragma once
#include <cstdio>
#include <string>

#include "min_time_reporter.h"

// Registers "work/ours" and "work/library", timed in milliseconds of real time.
void add_library_pair(const std::string& work, auto ours, auto library) {
    benchmark::RegisterBenchmark((work + "/ours").c_str(), ours)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark((work + "/library").c_str(), library)->Unit(benchmark::kMillisecond)->UseRealTime();
}

class library_ratio_reporter : public min_time_reporter {
public:
    // decimals: of the two times, in the benchmarks' unit.
    void print_ratios(int decimals = 2) const {
        std::printf("\n%-16s %12s %12s %8s\n", "ours / lib (ms)", "ours", "library", "ratio");
        for (const auto& [name, time] : times()) {
            const std::size_t slash = name.find('/');
            if (slash == std::string::npos || name.compare(slash + 1, 5, "ours/") != 0) continue;
            auto peer = times().find(name.substr(0, slash) + "/library" + name.substr(slash + 5));
            if (peer == times().end()) continue;
            std::printf("%-16s %12.*f %12.*f %8.2f\n", name.substr(0, slash).c_str(), decimals, time, decimals,
                        peer->second, time / peer->second);
        }
    }
};
