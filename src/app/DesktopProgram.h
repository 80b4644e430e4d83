#pragma once
// The desktop program: the application object, the main window, the project files
// named on the command line, and the event loop. Returns the exit status.

int RunDesktopProgram(int argc, char** argv);

// The organisation, name and version of the application object. No display name is set:
// the platform would append it to every window's caption.
void SetApplicationNames();
