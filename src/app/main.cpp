// Entry point of both programs: the headless command line when asked for,
// otherwise the desktop program. The command line never creates a QApplication,
// so it runs without a display; the desktop program is a module loaded only when it is
// wanted, so the command line does not even map the GUI libraries.
#include <cstdio>

#include "cli/CommandLine.h"
#include "engine/FolderHandle.h"

#if PLUREVO_WITH_GUI
#include "app/DesktopLoader.h"
#endif

int main(int argc, char** argv) {
    TFolderHandle::ReserveDescriptors();  // while this is the only thread
    if (IsCommandLineInvocation(argc, argv)) return RunCommandLine(argc, argv);
#if PLUREVO_WITH_GUI
    return RunDesktopModule(argc, argv);
#else
    std::fputs("This build has no desktop program; see --help.\n", stderr);
    return RunCommandLine(argc, argv);
#endif
}
