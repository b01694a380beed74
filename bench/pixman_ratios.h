// The ratio table of the benchmarks against pixman: benchmarks named "group/ours.../real_time" are
// set against "group/pixman/real_time" (below 1: ours is faster); one without a peer prints its time
// alone.
#pragma once
#include <cstdio>
#include <string>

#include "min_time_reporter.h"

class pixman_ratio_reporter : public min_time_reporter {
public:
    void print_ratios() const {
        std::printf("\n%-28s %12s %12s %8s\n", "ours / pixman (us)", "ours", "pixman", "ratio");
        for (const auto& [name, time] : times()) {
            const size_t slash = name.find('/');
            if (slash == std::string::npos || name.compare(slash + 1, 4, "ours") != 0) continue;
            const size_t end = name.find('/', slash + 1);
            const std::string variant = name.substr(0, end);
            auto peer =
                times().find(name.substr(0, slash) + "/pixman" + (end == std::string::npos ? "" : name.substr(end)));
            if (peer == times().end())
                std::printf("%-28s %12.1f %12s %8s\n", variant.c_str(), time, "-", "-");
            else
                std::printf("%-28s %12.1f %12.1f %8.2f\n", variant.c_str(), time, peer->second, time / peer->second);
        }
    }
};
