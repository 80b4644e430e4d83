#include "cli/CommandLine.h"

#include "cli/CliOptions.h"

#include <cstdio>
#include <cstring>
#include <string>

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
    "  --help, --version\n"
    "exit status: 0 some file matched, 1 no file matched, 2 error\n";

}  // namespace

bool IsCommandLineInvocation(int argc, char** argv) {
    TCliOptions options;
    std::string error;
    // A usage error is the command line's to report.
    return !ParseCliOptions(argc, argv, options, error) ||
           options.What != TCliOptions::Action::Gui;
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
    if (options.What != TCliOptions::Action::Help) {
        std::fprintf(stderr, "%s: searching from the command line is not available yet\n",
                     program.c_str());
        return 2;
    }
    std::string usage = kUsage;
    for (size_t p; (p = usage.find("PROGRAM")) != std::string::npos;) usage.replace(p, 7, program);
    std::fputs(usage.c_str(), stdout);
    return 0;
}
