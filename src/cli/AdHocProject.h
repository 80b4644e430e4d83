#pragma once
// The project that "--search TEXT PATH..." describes: one search item and one file
// source per path ("Multi Search", or "Multi Replace" with --replace-with and --dest).

#include <string>

#include "model/Project.h"

struct TAppDefRec;
struct TCliOptions;

// Fills project from the options; item defaults (keep case) come from settings.
// Relative paths are taken from the current folder. False with a one-line message
// when a path does not exist or is neither a file nor a folder.
bool BuildAdHocProject(const TCliOptions& options, const TAppDefRec& settings, TProject& project,
                       std::string& error);
