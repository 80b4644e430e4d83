// Entry point of both programs: the headless command line when asked for,
// otherwise the desktop program.
#include <cstdio>
#include <cstring>

#include "cli/CommandLine.h"

int main(int argc, char** argv) {
    if (IsCommandLineInvocation(argc, argv)) return RunCommandLine(argc, argv);
    std::fputs("The desktop program is not built yet; see --help.\n", stderr);
    return RunCommandLine(argc, argv);
}
