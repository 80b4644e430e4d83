#pragma once
// The command line's arguments, parsed and checked, and the ad-hoc project they
// describe.

#include <optional>
#include <string>
#include <vector>

struct TCliOptions {
    enum class Action { Gui, Run, Search, Help, Version };
    Action What = Action::Gui;

    std::string ProjectFile;         // --run
    std::string SearchText;          // --search TEXT (UTF-8)
    std::vector<std::string> Paths;  // --search ... PATH...
    std::string Include = "*";       // --include
    std::string Exclude;             // --exclude
    bool SubDirs = true;             // --no-subdirs clears it
    bool Regex = false, CaseSensitive = false, WholeWord = false;
    std::optional<std::string> ReplaceWith;  // --replace-with
    std::string Dest;                        // --dest

    bool Replace = false;               // --replace
    std::string ReportFile;             // --report
    std::string ExportCsv;              // --export-csv
    std::string ExportList;             // --export-list
    bool Quiet = false;                 // --quiet
    int Threads = 0;                    // --threads N (1..64); 0: the settings' number
    std::vector<std::string> GuiFiles;  // project files to open in the GUI
};

// Parses argv. On a usage error returns false with a one-line message naming what
// is wrong. Missing values, unknown, repeated and contradictory options are errors;
// "--" ends the options (later words are paths).
bool ParseCliOptions(int argc, char** argv, TCliOptions& options, std::string& error);
