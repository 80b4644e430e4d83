/*
 * Reads the arguments in one pass and then checks how they fit together. The pass stores values in
 * the options, collects plain words and notes in a set which options were seen. The checks after
 * it choose the action, partly from that set, because an option given with an empty value can't be
 * told from the stored string alone. Their order matters: help and version come first, then the
 * journal actions, then the rules for replacing, and last the choice between desktop, run and
 * search.
 */
#include "cli/CliOptions.h"

#include <cstdlib>
#include <map>
#include <set>

namespace {

enum class Kind { Flag, Value };

// The parser looks here first, so an option missing from this table is refused as unknown even if
// a branch for it exists below. Kind decides whether the next argument is consumed as its value.
const std::map<std::string, Kind>& KnownOptions() {
    static const std::map<std::string, Kind> known = {
        {"--run", Kind::Value},          {"--search", Kind::Value},
        {"--include", Kind::Value},      {"--exclude", Kind::Value},
        {"--no-subdirs", Kind::Flag},    {"--regex", Kind::Flag},
        {"--case", Kind::Flag},          {"--word", Kind::Flag},
        {"--replace-with", Kind::Value}, {"--dest", Kind::Value},
        {"--replace", Kind::Flag},       {"--report", Kind::Value},
        {"--export-csv", Kind::Value},   {"--export-list", Kind::Value},
        {"--quiet", Kind::Flag},         {"--help", Kind::Flag},
        {"--version", Kind::Flag},       {"--json", Kind::Flag},
        {"--count", Kind::Flag},         {"--files-with-matches", Kind::Flag},
        {"--dry-run", Kind::Flag},       {"--diff-out", Kind::Value},
        {"--no-journal", Kind::Flag},    {"--undo", Kind::Flag},
        {"--list-journal", Kind::Flag},  {"--threads", Kind::Value},
    };
    return known;
}

// Options that only make sense for an ad-hoc search.
const std::set<std::string>& SearchOnlyOptions() {
    static const std::set<std::string> names = {"--include",      "--exclude", "--no-subdirs",
                                                "--regex",        "--case",    "--word",
                                                "--replace-with", "--dest"};
    return names;
}

}  // namespace

// Expects freshly constructed options, since it sets just what the arguments mention. After false
// they may be partly filled.
bool ParseCliOptions(int argc, char** argv, TCliOptions& o, std::string& error) {
    std::set<std::string> seen;
    bool endOfOptions = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An empty argument and a lone "-" are words, as is everything after "--".
        if (endOfOptions || a.size() < 2 || a[0] != '-' || a == "-") {
            words.push_back(a);
            continue;
        }
        if (a == "--") {
            endOfOptions = true;
            continue;
        }
        // The whole argument must match, so "--run=x" is unknown; the value has to be a separate
        // argument.
        auto it = KnownOptions().find(a);
        if (it == KnownOptions().end()) {
            // "-HIDE" is the desktop program's own switch; any other dash word is unknown.
            std::string upper;
            // Raises ASCII letters by hand, independent of the locale: 'h' is 104, and 104 - 32 is
            // 72, 'H'. The switch is kept as a word and not entered in seen, so it can still reach
            // the desktop program.
            for (char c : a) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            if (upper == "-HIDE") {
                words.push_back(a);
                continue;
            }
            error = "unknown option: " + a;
            return false;
        }
        if (!seen.insert(a).second) {
            error = "option given twice: " + a;
            return false;
        }
        std::string value;
        if (it->second == Kind::Value) {
            if (i + 1 >= argc) {
                error = "option " + a + " needs a value";
                return false;
            }
            // The value is taken as it stands, even with a leading dash: "--search --regex"
            // searches for the text "--regex". Advancing i keeps it from being parsed as an
            // option.
            value = argv[++i];
        }
        if (a == "--run")
            o.ProjectFile = value;
        else if (a == "--search")
            o.SearchText = value;
        else if (a == "--include")
            o.Include = value;
        else if (a == "--exclude")
            o.Exclude = value;
        else if (a == "--no-subdirs")
            o.SubDirs = false;
        else if (a == "--regex")
            o.Regex = true;
        else if (a == "--case")
            o.CaseSensitive = true;
        else if (a == "--word")
            o.WholeWord = true;
        else if (a == "--replace-with")
            o.ReplaceWith = value;
        else if (a == "--dest")
            o.Dest = value;
        else if (a == "--replace")
            o.Replace = true;
        else if (a == "--report")
            o.ReportFile = value;
        else if (a == "--export-csv")
            o.ExportCsv = value;
        else if (a == "--export-list")
            o.ExportList = value;
        else if (a == "--quiet")
            o.Quiet = true;
        else if (a == "--dry-run")
            o.DryRun = true;
        else if (a == "--no-journal")
            o.NoJournal = true;
        else if (a == "--diff-out")
            o.DiffOut = value;
        else if (a == "--json" || a == "--count" || a == "--files-with-matches") {
            // Repeats were refused above, so a listing already set here must come from one of the
            // other two options.
            if (o.List != TCliOptions::Listing::None) {
                error = "--json, --count and --files-with-matches exclude each other";
                return false;
            }
            o.List = a == "--json"    ? TCliOptions::Listing::Json
                     : a == "--count" ? TCliOptions::Listing::Count
                                      : TCliOptions::Listing::FilesWithMatches;
        } else if (a == "--threads") {
            char* end = nullptr;
            // "8x" stops at the x and is refused, as is 65. A number too large for long comes back
            // as its largest value and fails the upper limit.
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 1 || n > 64) {
                error = "--threads needs a number from 1 to 64";
                return false;
            }
            o.Threads = static_cast<int>(n);
        }
    }

    // Help skips the checks on combinations below, but errors found during the pass above, such as
    // an unknown option, have already returned.
    if (seen.count("--help")) {
        o.What = TCliOptions::Action::Help;
        return true;
    }
    if (seen.count("--version")) {
        o.What = TCliOptions::Action::Version;
        return true;
    }
    const bool undo = seen.count("--undo") > 0, list = seen.count("--list-journal") > 0;
    if (undo || list) {
        // The size test also catches --undo together with --list-journal, as both are in the set.
        if (seen.size() > 1) {
            error = std::string(undo ? "--undo" : "--list-journal") + " takes no other option";
            return false;
        }
        // Undo may name one run, the journal list takes no word. For "--undo a b" the message
        // names "b".
        if (words.size() > (undo ? 1u : 0u)) {
            error = "unexpected argument: " + words.back();
            return false;
        }
        o.What = undo ? TCliOptions::Action::Undo : TCliOptions::Action::ListJournal;
        if (undo && !words.empty()) o.UndoRun = words.front();
        return true;
    }
    // These three rules build on each other: a diff file needs a dry run, and a dry run needs
    // --replace. They apply to --run and --search alike.
    if (o.DryRun && !o.Replace) {
        error = "--dry-run needs --replace";
        return false;
    }
    if (!o.DiffOut.empty() && !o.DryRun) {
        error = "--diff-out needs --dry-run";
        return false;
    }
    // Without a real replace there is no journal to leave out, so the switch is refused instead of
    // being ignored.
    if (o.NoJournal && (!o.Replace || o.DryRun)) {
        error = "--no-journal needs --replace without --dry-run";
        return false;
    }
    bool run = seen.count("--run") > 0, search = seen.count("--search") > 0;
    if (run && search) {
        error = "--run and --search cannot be used together";
        return false;
    }
    if (!run && !search) {
        // Words alone mean the desktop program. "-hide" did not enter seen, so it may stand beside
        // project files here.
        if (seen.empty()) {
            o.What = TCliOptions::Action::Gui;
            o.GuiFiles = words;
            return true;
        }
        error = "options need --run PROJECT or --search TEXT PATH...";
        return false;
    }
    if (run) {
        o.What = TCliOptions::Action::Run;
        // The set is sorted, so with both --word and --case given the message names "--case",
        // whatever their order on the command line.
        for (const auto& name : SearchOnlyOptions())
            if (seen.count(name)) {
                error = name + " applies to --search only";
                return false;
            }
        if (!words.empty()) {
            error = "unexpected argument: " + words.front();
            return false;
        }
        if (o.ProjectFile.empty()) {
            error = "--run needs a project file";
            return false;
        }
        return true;
    }
    o.What = TCliOptions::Action::Search;
    o.Paths = words;
    if (o.SearchText.empty()) {
        error = "--search needs a non-empty search text";
        return false;
    }
    if (o.Paths.empty()) {
        error = "--search needs at least one path";
        return false;
    }
    // Both or neither: the test compares two truth values. An empty replacement counts as given,
    // so matches can be replaced with nothing, while an empty --dest counts as absent.
    if (o.ReplaceWith.has_value() != !o.Dest.empty()) {
        error = "--replace-with and --dest must be given together";
        return false;
    }
    // Reached for --search only. With --run the function has already returned, so whether the
    // project can replace is not checked here.
    if (o.Replace && !o.ReplaceWith) {
        error = "--replace needs a replace project (--replace-with TEXT --dest DIR)";
        return false;
    }
    return true;
}
