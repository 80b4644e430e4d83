#include "cli/CommandLine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/AdHocProject.h"
#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/CliPrinter.h"
#include "cli/StopWatcher.h"
#include "engine/TempFolder.h"
#include "model/AppSettings.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "search/JsonLines.h"
#include "search/ReplaceJournal.h"
#include "search/ReplacePreview.h"
#include "search/ReportFile.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "text/AtomicFile.h"
#include "text/Encoding.h"
#include "text/StopSignals.h"

namespace {

const char* const kUsage =
    "usage: PROGRAM [FILE.upvf ...]                 open the GUI, each project in its own window\n"
    "       PROGRAM --run PROJECT [OPTIONS]         run a saved project headless\n"
    "       PROGRAM --search TEXT PATH... [OPTIONS] run an ad-hoc project headless\n"
    "       PROGRAM --undo [RUN]                    put back the files of the last replace\n"
    "                                               (or of RUN)\n"
    "       PROGRAM --list-journal                  the replaces that can be undone\n"
    "\n"
    "The ad-hoc search (plain, case-insensitive, any position unless told otherwise):\n"
    "  --include PATTERNS   the file patterns to search (default \"*\")\n"
    "  --exclude PATTERNS   the file patterns to leave out\n"
    "  --no-subdirs         the folders named only, not their sub-folders\n"
    "  --regex              TEXT is a regular expression\n"
    "  --case               upper and lower case differ\n"
    "  --word               whole words only\n"
    "  --replace-with TEXT  the replacement; with --dest DIR it makes a replace project\n"
    "  --dest DIR           the folder the replaced files are written to\n"
    "\n"
    "OPTIONS\n"
    "  --replace            after the search, perform the replace run (replace projects)\n"
    "  --dry-run            with --replace: write nothing; show a unified diff of every file\n"
    "                       the replace would write, then the report (\"would write\")\n"
    "  --diff-out FILE      with --dry-run: write the diff to FILE instead\n"
    "  --no-journal         with --replace: keep no undo journal of the files it overwrites\n"
    "  --report FILE        write the report to FILE instead of standard output\n"
    "  --export-csv FILE    the detailed CSV export of the result list\n"
    "  --export-list FILE   the list of matched file names with paths\n"
    "  --quiet              no report on standard output\n"
    "  --json               the matches as JSON, one object per line (begin, match, end,\n"
    "                       summary), instead of the report on standard output\n"
    "  --count              \"path:count\" for each file with matches, instead of the report\n"
    "  --files-with-matches the path of each file with matches, instead of the report\n"
    "  --threads N          search with N threads (default: one per processor core)\n"
    "  --help               this text\n"
    "  --version            the program's name and version\n"
    "\n"
    "exit status: 0 some file matched, 1 no file matched, 2 error (also a file --undo\n"
    "could not restore)\n";

// Reads the project of --run or builds the one of --search.
bool LoadProject(const TCliOptions& options, const TAppDefRec& settings, TCliMessages& messages,
                 TProject& project) {
    if (options.What == TCliOptions::Action::Search) {
        std::string error;
        if (BuildAdHocProject(options, settings, project, error)) return true;
        messages.ShowError(error);
        return false;
    }
    messages.SetSubject(options.ProjectFile);
    std::vector<PString> sourceEntries;
    TProjectReadOptions readOptions;
    readOptions.SettingsDestDir = settings.DestDir;
    readOptions.SourceEntries = &sourceEntries;
    const bool read =
        ReadProjectFile(project, FromPath(options.ProjectFile), messages, readOptions);
    if (read && project.ProjectMode >= pmSingleSearch && project.ProjectMode <= pmMultiReplace) {
        messages.SetSubject("");
        return true;
    }
    if (!messages.ErrorShown()) messages.ShowError("not a project that can be run");
    return false;
}

// The report as standard output shows it: UTF-8, one line per report line.
void PrintReport(const std::vector<PString>& lines) {
    std::string text;
    for (const PString& line : lines) {
        text += ToUtf8(line);
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The listing that stands in for the report on standard output, from the result list of
// the run that ended with summary. Returns false when a file's matches could not be read
// (named on standard error).
bool PrintListing(TCliOptions::Listing listing, const TSearchSession& session,
                  const TRunSummary& summary, TCliMessages& messages) {
    const TResultList& list = session.Results();
    bool ok = true;
    int64_t bytes = 0, lines = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TFoundFileRec& rec = list[i];
        if (rec.Removed) continue;
        // Paths as their bytes on disk.
        const std::string path = NativePath(rec.FileName);
        if (listing == TCliOptions::Listing::Count) {
            Print(path + ":" + std::to_string(rec.MatchCount) + "\n");
        } else if (listing == TCliOptions::Listing::FilesWithMatches) {
            Print(path + "\n");
        } else {
            TFileMatches matches;
            std::string error;
            if (!session.FileMatchesOf(i, matches, &error)) {
                messages.ShowError(error);
                ok = false;
                continue;
            }
            std::string out = JsonBeginLine(rec.FileName);
            for (const TMatchBlock& block : matches.Blocks)
                out += JsonMatchLine(rec.FileName, block);
            out += JsonEndLine(rec.FileName, matches, rec.MatchCount);
            Print(out);
            bytes += matches.BytesSearched;
            lines += matches.MatchedLines;
        }
    }
    if (listing == TCliOptions::Listing::Json) Print(JsonSummaryLine(summary, bytes, lines));
    std::fflush(stdout);
    return ok;
}

// How often the progress line is redrawn.
constexpr std::chrono::milliseconds kProgressInterval{250};

// Ends the process after a run without taking the run apart: what was written is
// flushed and the temporary folder removed; the session's parked threads and its memory
// go with the process (joining and freeing them cost more than a short search's end).
// A stop signal received meanwhile still decides the status.
[[noreturn]] void EndProcess(int status) {
    if (const int signal = StopSignalReceived(); signal != 0) status = StopSignalExitStatus(signal);
    std::fflush(nullptr);
    RemoveTempDirNow();
    std::_Exit(status);
}

int Execute(const TCliOptions& options, TCliMessages& messages) {
    TAppDefRec settings;
    LoadSettings(settings, messages);
    if (options.Threads > 0) settings.SearchWorkers = options.Threads;
    AppDef() = settings;

    TProject project;
    if (!LoadProject(options, settings, messages, project)) return 2;
    if (options.Replace && !IsReplaceMode(project.ProjectMode)) {
        messages.ShowError("--replace needs a replace project");
        return 2;
    }
    TCliPrinter printer(messages);
    TSearchSession session(&printer);
    session.Words() = std::move(project.Words);
    session.Sources() = std::move(project.Sources);
    session.SetRemovedFiles(std::move(project.RemovedFiles));
    // Nothing here shows the matches themselves: the run writes no match files and
    // gathers no matched texts or lines. The replace run works on the result list, so
    // it keeps the records too.
    // The JSON output reads the match record files.
    const bool listing = options.List != TCliOptions::Listing::None;
    session.Controller().SetWriteMatchFiles(options.List == TCliOptions::Listing::Json);
    session.Controller().SetCollectMatchedTexts(false);
    const bool exports = !options.ExportCsv.empty() || !options.ExportList.empty();
    session.SetKeepResults(exports || options.Replace || listing);
    // The checks the window makes before a run; a missing source is an error here.
    std::string error = session.CheckSearch(project.ProjectMode, settings);
    if (error.empty()) error = session.MissingSourcesError();
    if (!error.empty()) {
        messages.ShowError(error);
        return 2;
    }
    bool failed = false;
    if (!session.StartSearch(project.ProjectMode, settings, true, &error)) {
        messages.ShowError(error);
        return 2;
    }
    TRunSummary summary;
    {
        // A stop signal stops the search and cancels the replace; the replace run also
        // looks at the signal itself, so one that comes between the two is not lost.
        TStopWatcher watcher([&session] {
            session.CancelReplace();
            session.StopSearch();
        });
        summary = session.RunToEnd(kProgressInterval);
        printer.EndProgress();

        // A run that could read nothing it was given, or whose expression was cut short
        // by the engine's limits in some file, gives no trustworthy "no match": it is an
        // error.
        const TSearchSession::TRunProblems problems = session.Problems();
        if (!problems.Unreadable.empty()) {
            const auto unreadableFiles = std::count_if(
                problems.Unreadable.begin(), problems.Unreadable.end(),
                [](const TReadError& e) { return e.Path.empty() || e.Path.back() != PChar('/'); });
            if (summary.Counters.PatternMatchCount <= unreadableFiles) failed = true;
        }
        if (problems.EngineFailures > 0) failed = true;
        // Before a replace, which may rewrite the files the JSON output reads.
        if (listing && !PrintListing(options.List, session, summary, messages)) failed = true;
        if (StopSignalReceived() == 0 && options.Replace) {
            TReplacePreview preview;
            const TJournalLimits limits = JournalLimitsFromSettings();
            TReplaceJournal journal(DefaultJournalFolder(), limits);
            const bool journaled = !options.DryRun && !options.NoJournal;
            if (journaled) {
                const int64_t needed = JournalBytesNeeded(session.Results());
                if (needed > limits.MaxBytes) {
                    messages.ShowError("the files this replace overwrites hold " +
                                       std::to_string(needed) +
                                       " bytes, more than the undo "
                                       "journal's limit of " +
                                       std::to_string(limits.MaxBytes) +
                                       " bytes; nothing is written (--no-journal replaces without "
                                       "undo)");
                    return 2;
                }
            }
            if (options.DryRun)
                session.SetReplaceWriter(&preview);
            else if (journaled)
                session.SetReplaceWriter(&journal);
            TReplaceResult result;
            if (!session.RunReplace(result, &error)) {
                messages.ShowError(error);
                return 2;
            }
            for (const TReplaceFileNote& note : result.Failed)
                messages.ShowError("cannot replace in " + ToUtf8(note.FileName) + ": " +
                                   ToUtf8(note.Reason));
            if (!result.Failed.empty()) failed = true;
            if (journaled && !journal.Finish(&error)) {
                messages.ShowError(error);
                failed = true;
            }
            if (options.DryRun && !options.DiffOut.empty()) {
                if (const auto w = WriteFileAtomically(options.DiffOut, preview.Diff()); !w) {
                    messages.ShowError("cannot write " + options.DiffOut + ": " + w.ErrorText());
                    failed = true;
                }
            } else if (options.DryRun) {
                Print(preview.Diff());
                std::fflush(stdout);
            }
        }
    }
    if (const int signal = StopSignalReceived(); signal != 0) {
        messages.ShowError(std::string("stopped by SIG") + sigabbrev_np(signal));
        return StopSignalExitStatus(signal);
    }

    auto writeExport = [&](const std::string& file, TExportKind kind) {
        if (file.empty()) return;
        std::string why;
        if (!WriteExport(session.Results(), kind, FromPath(file), &why)) {
            messages.ShowError("cannot write " + file + ": " + why);
            failed = true;
        }
    };
    writeExport(options.ExportCsv, TExportKind::DetailedCsv);
    writeExport(options.ExportList, TExportKind::FullNames);
    const std::vector<PString>& report = session.Report().Lines();
    if (!options.ReportFile.empty()) {
        std::string why;
        if (!SaveReportFile(report, FromPath(options.ReportFile), &why)) {
            messages.ShowError("cannot write " + options.ReportFile + ": " + why);
            failed = true;
        }
    } else if (!options.Quiet && !listing) {
        PrintReport(report);
    }
    EndProcess(failed ? 2 : summary.Counters.FilesWithMatches > 0 ? 0 : 1);
}

}  // namespace

bool IsCommandLineInvocation(int argc, char** argv) {
    TCliOptions options;
    std::string error;
    // A usage error is the command line's to report.
    return !ParseCliOptions(argc, argv, options, error) || options.What != TCliOptions::Action::Gui;
}

int RunCommandLine(int argc, char** argv) {
    std::string program = argc > 0 ? argv[0] : "plurevo";
    if (auto slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
    TCliOptions options;
    std::string error;
    if (!ParseCliOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s: %s (see --help)\n", program.c_str(), error.c_str());
        return 2;
    }
    if (options.What == TCliOptions::Action::Version) {
        std::printf("%s %s\n", program.c_str(), PLUREVO_VERSION);
        return 0;
    }
    if (options.What == TCliOptions::Action::ListJournal) {
        for (const TJournalRun& run : ListJournal(DefaultJournalFolder()))
            std::printf("%s\t%d files\t%lld bytes%s\n", run.Name.c_str(), run.Files,
                        static_cast<long long>(run.Bytes), run.Undone ? "\tundone" : "");
        return 0;
    }
    if (options.What == TCliOptions::Action::Undo) {
        TCliMessages messages(program);
        const TUndoResult undo = UndoReplace(DefaultJournalFolder(), options.UndoRun);
        if (!undo.Error.empty()) {
            messages.ShowError(undo.Error);
            return 2;
        }
        for (const std::string& path : undo.Restored) std::printf("restored %s\n", path.c_str());
        for (const std::string& path : undo.Removed) std::printf("removed %s\n", path.c_str());
        for (const auto& [path, why] : undo.Refused)
            messages.ShowError("not restored " + path + ": " + why);
        return undo.Refused.empty() ? 0 : 2;
    }
    if (options.What == TCliOptions::Action::Run || options.What == TCliOptions::Action::Search) {
        InstallStopSignals();
        TCliMessages messages(program);
        const int status = Execute(options, messages);
        // A stop signal that came after the run (while the report was written) still
        // ends the program with its status.
        if (const int signal = StopSignalReceived(); signal != 0)
            return StopSignalExitStatus(signal);
        return status;
    }
    std::string usage = kUsage;
    for (size_t p; (p = usage.find("PROGRAM")) != std::string::npos;) usage.replace(p, 7, program);
    std::fputs(usage.c_str(), stdout);
    return 0;
}
