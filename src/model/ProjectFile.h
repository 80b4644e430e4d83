#pragma once
// The project file: its layout, the writer and the reader.
//
// uniplurevo writes UTF-16LE with a byte-order mark and the header "Unicode Plurevo File"
// (extension "upvf"); ansiplurevo writes 8-bit code-page text with the header
// "Plurevo File" (extension "pvf"). Lines end with CR LF. The reader accepts a UTF-16
// (either order) or UTF-8 byte-order mark, or none (code-page text).
// User-interface thread only (the window's project must not be in a run).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/Project.h"
#include "text/PString.h"

class TUserMessages;

// "upvf" or "pvf".
const char* ProjectFileExtension();
// The first line of this program's project files.
PString ProjectFileHeader();
// fileName with "." + ProjectFileExtension() appended when its name has no extension.
PString WithProjectExtension(PStringView fileName);
// True when fileName ends with "." + ProjectFileExtension(), ignoring case.
bool IsProjectFileName(PStringView fileName);

// The lines of the project file (without line ends). Items with an empty search text
// are left out; "[Removed Files]" is written only when there are removed files.
std::vector<PString> ProjectFileLines(const TProject& project);

// Writes the project under fileName (the extension rule applied) through a temporary
// file in the same folder that then replaces the old file, so a failed save leaves the
// previous file intact. ProjectFileName becomes that name. Success: ProjectChanged is
// false. Failure: an error naming the file and the reason, ProjectChanged stays true.
bool SaveProjectFile(TProject& project, PStringView fileName, TUserMessages& messages);

// Files larger than this are not read as projects.
inline constexpr int64_t kMaxProjectFileBytes = int64_t{256} << 20;

struct TProjectReadOptions {
    // The setting DestDir: the destination of a file without "destination directory=".
    PString SettingsDestDir;
    // The main window's SourceEntries: emptied, then one source entry line per file
    // source of the file; they are then taken over into project.Sources.
    std::vector<PString>* SourceEntries = nullptr;
    // Called when the user agrees to switch a single-mode project to multi mode.
    std::function<void()> BeforeSwitchToMulti;
};

// Reads fileName into project (whose lists are emptied first). A project with mode 0
// takes the file's mode. Failures are shown through messages ("The file can not be
// reading (...).", "Bad file format !", the version question) and leave an empty
// project. A search item line with an empty search text is skipped. In every case
// ProjectChanged ends false and ProjectFileName is fileName. Returns true when read.
bool ReadProjectFile(TProject& project, PStringView fileName, TUserMessages& messages,
                     const TProjectReadOptions& options = {});
