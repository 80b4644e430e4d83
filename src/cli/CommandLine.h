#pragma once
// The headless command line: runs a saved or ad-hoc project without a display.

// True when the arguments ask for the command line (--run, --search, --help, --version).
bool IsCommandLineInvocation(int argc, char** argv);

// Runs the command line; returns the exit status (0 matched, 1 no match, 2 error).
int RunCommandLine(int argc, char** argv);
