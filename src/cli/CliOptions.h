#pragma once
// The command line's arguments, parsed and checked, and the ad-hoc project they
// describe.

#include <optional>
#include <string>
#include <vector>

struct TCliOptions {
    enum class Action { Gui, Run, Search, Help, Version, Undo, ListJournal };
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

    bool Replace = false;    // --replace
    bool DryRun = false;     // --dry-run: the replace writes nothing, shows a diff
    std::string DiffOut;     // --diff-out: the dry run's diff goes to this file
    bool NoJournal = false;  // --no-journal: a replace keeps no undo journal
    std::string UndoRun;     // --undo [RUN]: "" for the newest run
    std::string ReportFile;  // --report
    std::string ExportCsv;   // --export-csv
    std::string ExportList;  // --export-list
    bool Quiet = false;      // --quiet
    // What standard output shows instead of the report: one JSON object per line
    // (--json), "path:count" per file (--count), the paths of files with matches
    // (--files-with-matches). At most one of them.
    enum class Listing { None, Json, Count, FilesWithMatches };
    Listing List = Listing::None;
    int Threads = 0;         // --threads N (1..64); 0: the settings' number
    std::vector<std::string> GuiFiles;  // project files to open in the GUI
};

// Parses argv. On a usage error returns false with a one-line message naming what
// is wrong. Missing values, unknown, repeated and contradictory options are errors;
// "--" ends the options (later words are paths).
bool ParseCliOptions(int argc, char** argv, TCliOptions& options, std::string& error);
