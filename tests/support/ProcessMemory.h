#pragma once
// The process's memory as the system counts it, for the tests and benchmarks that check
// what a window keeps and gives back.
#include <cstdlib>
#include <fstream>
#include <string>

// A value of /proc/self/status in MB ("VmRSS": resident now, "VmHWM": its peak); -1 when
// it cannot be read.
inline double StatusMegabytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string wanted = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(wanted, 0) == 0) return std::atof(line.c_str() + wanted.size()) / 1024.0;
    return -1;
}

// Starts a new peak: VmHWM is set back to the current VmRSS.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
