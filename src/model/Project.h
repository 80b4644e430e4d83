#pragma once
// The data of one project apart from its window: mode, default destination, the two
// lists, the removed file names to save, the changed flag and the file name.
// Owned by one project window; user-interface thread only (a run reads the lists).

#include <string>
#include <vector>

#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"
#include "text/PString.h"

class TProject {
public:
    // 1 "Single Search", 2 "Single Replace", 3 "Multi Search", 4 "Multi Replace";
    // 0 until a mode is chosen or read from a project file.
    int ProjectMode = 0;
    // The default destination directory of the project, as typed.
    PString DefaultDest;
    TWordList Words;
    TSrcFileList Sources;
    // The full paths written to "[Removed Files]". Filled when a project is read; the
    // window replaces them with the removed records of each new result list.
    std::vector<PString> RemovedFiles;
    bool ProjectChanged = false;
    // The full path of the file last read or written; empty for a new project.
    PString ProjectFileName;
};

// The mode names ("Single Search" ...) and the report's operation type texts, indexed
// by ProjectMode; "" for a number outside 1..4.
std::string ModeName(int mode);
std::string OperationTypeName(int mode);
// The four names in mode order (element 0 is mode 1).
const std::vector<const char*>& ModeNames();
const std::vector<const char*>& OperationTypeNames();
