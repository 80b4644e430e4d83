#pragma once
// What the desktop program plugs into its main window: the maker of real project
// windows and the hooks for the settings, the options dialog and the import of
// dropped files. Tests build their main window from the same pieces.

#include <memory>

#include "app/MainWindowHooks.h"
#include "app/ProjectWindowHost.h"

class TProjectWindowServices;

// services nullptr: the program's own dialogs.
std::unique_ptr<TProjectWindowFactory> MakeProjectWindowFactory(
    std::shared_ptr<TProjectWindowServices> services = nullptr);
TMainWindowHooks MakeMainWindowHooks();
