#include "cli/CommandLine.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/AdHocProject.h"
#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/CliPrinter.h"
#include "model/AppSettings.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "search/ReportFile.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "text/Encoding.h"

namespace {

const char* const kUsage =
    "usage: PROGRAM [FILE.upvf ...]                open the GUI, each project in its own window\n"
    "       PROGRAM --run PROJECT [OPTIONS]        run a saved project headless\n"
    "       PROGRAM --search TEXT PATH... [OPTIONS] run an ad-hoc project headless\n"
    "  --include PATTERNS   (default \"*\")      --exclude PATTERNS    --no-subdirs\n"
    "  --regex   --case   --word               (plain, case-insensitive, any position by default)\n"
    "  --replace-with TEXT --dest DIR          makes it a replace project\n"
    "OPTIONS\n"
    "  --replace            after the search, perform the replace run (replace projects)\n"
    "  --report FILE        write the report to FILE instead of standard output\n"
    "  --export-csv FILE    the detailed CSV export of the result list\n"
    "  --export-list FILE   the list of matched file names with paths\n"
    "  --quiet              no report on standard output\n"
    "  --threads N          search with N threads (default: one per processor core)\n"
    "  --help, --version\n"
    "exit status: 0 some file matched, 1 no file matched, 2 error\n";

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
        ReadProjectFile(project, FromUtf8(options.ProjectFile), messages, readOptions);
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

// How often the progress line is redrawn.
constexpr std::chrono::milliseconds kProgressInterval{250};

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
    session.Controller().SetWriteMatchFiles(false);
    session.Controller().SetCollectMatchedTexts(false);
    const bool exports = !options.ExportCsv.empty() || !options.ExportList.empty();
    session.SetKeepResults(exports || options.Replace);
    std::string error;
    if (!session.StartSearch(project.ProjectMode, settings, true, &error)) {
        messages.ShowError(error);
        return 2;
    }
    const TRunSummary summary = session.RunToEnd(kProgressInterval);
    printer.EndProgress();

    bool failed = false;
    if (options.Replace) {
        TReplaceResult result;
        if (!session.RunReplace(result, &error)) {
            messages.ShowError(error);
            return 2;
        }
        for (const TReplaceFileNote& note : result.Failed)
            messages.ShowError("cannot replace in " + ToUtf8(note.FileName) + ": " +
                               ToUtf8(note.Reason));
        if (!result.Failed.empty()) failed = true;
    }
    auto writeExport = [&](const std::string& file, TExportKind kind) {
        if (file.empty()) return;
        std::string why;
        if (!WriteExport(session.Results(), kind, FromUtf8(file), &why)) {
            messages.ShowError("cannot write " + file + ": " + why);
            failed = true;
        }
    };
    writeExport(options.ExportCsv, TExportKind::DetailedCsv);
    writeExport(options.ExportList, TExportKind::FullNames);
    const std::vector<PString>& report = session.Report().Lines();
    if (!options.ReportFile.empty()) {
        std::string why;
        if (!SaveReportFile(report, FromUtf8(options.ReportFile), &why)) {
            messages.ShowError("cannot write " + options.ReportFile + ": " + why);
            failed = true;
        }
    } else if (!options.Quiet) {
        PrintReport(report);
    }
    if (failed) return 2;
    return summary.Counters.FilesWithMatches > 0 ? 0 : 1;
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
    if (options.What == TCliOptions::Action::Run || options.What == TCliOptions::Action::Search) {
        TCliMessages messages(program);
        return Execute(options, messages);
    }
    std::string usage = kUsage;
    for (size_t p; (p = usage.find("PROGRAM")) != std::string::npos;) usage.replace(p, 7, program);
    std::fputs(usage.c_str(), stdout);
    return 0;
}
