// The process's resident memory, for benchmarks that print what a step
// takes beside the size of the data it works on.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace tarvo::bench {

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
inline double StatusMiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + key.size()) / 1024.0;
    return 0;
}

// Starts the peak resident size ("VmHWM") again from the current size.
inline void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace tarvo::bench
