#pragma once
// What the program and its desktop module agree on: the module's two exported functions,
// looked up by name after loading it, and the build mark both sides must carry.

// Runs the desktop program (see RunDesktopProgram); returns its exit status.
using DesktopMainFunction = int (*)(int argc, char** argv);
// The build mark of the module: version and text kind; a program loads only its own.
using DesktopBuildFunction = const char* (*)();

inline constexpr const char* kDesktopMainSymbol = "PlurevoDesktopMain";
inline constexpr const char* kDesktopBuildSymbol = "PlurevoDesktopBuild";

#if PLUREVO_UNICODE
#define PLUREVO_DESKTOP_BUILD PLUREVO_VERSION " UTF-16"
#else
#define PLUREVO_DESKTOP_BUILD PLUREVO_VERSION " 8-bit"
#endif
