#pragma once
// The program's side of the desktop module: finds the module relative to the program's
// own file, loads it and runs the desktop program in it. Main thread, once per process.

// Returns the desktop program's exit status, or 1 with a message on standard error
// naming the module file when it cannot be loaded (the command line does not need it).
int RunDesktopModule(int argc, char** argv);
