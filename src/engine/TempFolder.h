#pragma once
// The program's folders: ExeDir (the running program's folder) and TempDir, this
// process's own sub-folder of "Temp/" under ExeDir (or under the user's cache
// folder when ExeDir is not writable). The sub-folder is named by the process id,
// created on first use and removed with everything in it when the process ends;
// left-over folders of processes that no longer run are removed on first use.

#include <filesystem>

// The folder of the running program, ending without a separator.
const std::filesystem::path& ExeDir();

// The shared parent of every process's temporary folder ("<ExeDir>/Temp" or
// "<cache>/Plurevo/Temp").
std::filesystem::path TempRoot();

// This process's temporary folder; created on first call. Thread-safe.
const std::filesystem::path& TempDirPath();

// Removes this process's temporary folder with everything in it now, if it was made:
// for a process that ends without running its static destructors (std::_Exit).
void RemoveTempDirNow();
