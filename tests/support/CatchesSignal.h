#pragma once
// Whether a started program has set up its handler of a signal yet.

#include <sys/types.h>

#include <fstream>
#include <string>

// True once the process pid has a handler for signal (its "SigCgt" mask in /proc).
inline bool CatchesSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    return false;
}
