/*
 * Turns parsed command line options into a project in memory. BuildAdHocProject settles the mode
 * and the destination first, because the search item needs the mode and each source needs the
 * destination. It then adds the one search item and a source for each path, and stops at the first
 * problem with a message in error.
 */
#include "cli/AdHocProject.h"

#include <filesystem>
#include <system_error>

#include "cli/CliOptions.h"
#include "model/AppDefRec.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;

namespace {

// A folder's name as the file sources keep it: absolute, ending with "/".
PString FolderName(const fs::path& folder) {
    // The check for a trailing "/" keeps the root folder "/" from becoming "//".
    PString name = FromPath(folder);
    if (name.empty() || name.back() != PChar('/')) name += PChar('/');
    return name;
}

// A file source names its file by a pattern: characters that patterns treat specially
// (";" separates patterns, "*", "?" and "[" are wildcards) stand as "?" for themselves.
PString FileNamePattern(const fs::path& name) {
    // The length stays the same: "a;b[1].txt" becomes "a?b?1].txt".
    PString pattern = FromPath(name);
    for (PChar& c : pattern)
        if (c == PChar(';') || c == PChar('*') || c == PChar('?') || c == PChar('['))
            c = PChar('?');
    return pattern;
}

// Resolves "." and ".." by text alone, without following links: "x/../b.txt" in /tmp gives
// "/tmp/b.txt". If the current folder cannot be found out, the path is used as given.
fs::path Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) p = fs::path(path);
    return p.lexically_normal();
}

}  // namespace

// On failure the project may be left partly filled, so use it only after true.
bool BuildAdHocProject(const TCliOptions& options, const TAppDefRec& settings, TProject& project,
                       std::string& error) {
    const bool replace = options.ReplaceWith.has_value();
    project = TProject();
    project.ProjectMode = replace ? pmMultiReplace : pmMultiSearch;

    PString dest;
    if (replace) {
        std::error_code ec;
        const fs::path d = Absolute(options.Dest);
        // A destination that does not exist yet is accepted; only an existing non-folder is
        // refused.
        if (fs::exists(d, ec) && !fs::is_directory(d, ec)) {
            error = "--dest is not a folder: " + options.Dest;
            return false;
        }
        dest = FolderName(d);
        project.DefaultDest = dest;
    }

    TWordObj item = NewWordDefaults(settings);
    item.SearchText = FromUtf8(options.SearchText);
    item.CaseSensitive = options.CaseSensitive;
    item.RegularExpression = options.Regex;
    item.WholeWordsOnly = options.WholeWord;
    if (replace) item.ReplaceText = FromUtf8(*options.ReplaceWith);
    if (!project.Words.Add(item, project.ProjectMode)) {
        error = "--search needs a non-empty search text";
        return false;
    }

    for (const std::string& path : options.Paths) {
        std::error_code ec;
        const fs::path p = Absolute(path);
        // status follows links, so a link to a folder counts as a folder. With ec given, a missing
        // path is reported through the status and does not throw.
        const fs::file_status status = fs::status(p, ec);
        TSrcFileSelRec source;
        source.DestDir = dest;
        if (fs::is_directory(status)) {
            source.SourceKind = 'D';
            source.SourceDir = FolderName(p);
            source.IncludeMask = FromUtf8(options.Include);
            source.ExcludeMask = FromUtf8(options.Exclude);
            source.SubDirs = options.SubDirs ? 'Y' : 'N';
        } else if (fs::is_regular_file(status)) {
            source.SourceKind = 'F';
            source.SourceDir = FolderName(p.parent_path());
            source.IncludeMask = FileNamePattern(p.filename());
            source.SubDirs = 'N';
        } else if (!fs::exists(status)) {
            error = "no such file or folder: " + path;
            return false;
        } else {
            error = "neither a file nor a folder: " + path;
            return false;
        }
        project.Sources.AddOrUpdate(-1, source);
    }
    return true;
}
