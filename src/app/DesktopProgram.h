#pragma once
// The desktop program: the application object, the main window, the project files
// named on the command line, and the event loop. Returns the exit status.

int RunDesktopProgram(int argc, char** argv);
