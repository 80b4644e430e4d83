#pragma once
// The application settings record: the user's defaults that outlive a project.
// One global instance (AppDef()); written only on the user-interface thread by
// the settings load and save. A run takes a copy at its start.

#include <cstdint>

#include "text/PString.h"

struct TAppDefRec {
    PString IncFilePtr;
    PString ExcFilePtr;
    PString SourceDir;
    PString DestDir;
    PString WarmBeforeOpenPtr;
    PString WordDelimiters;
    bool OnExitAskSaveChk = false;
    bool CaseSensChk = false;
    bool KeepCaseDefault = false;
    bool RegExUseChk = false;
    bool RegExGreedyChk = false;
    bool RegExMultiLineChk = false;
    bool RegExSingleLineChk = false;
    bool RegExExtendedChk = false;
    bool RegExAnchoredChk = false;
    bool SubDirs = false;
    int64_t FileSizeOption = 0;
    int64_t MinFileSize = 0;
    int64_t MaxFileSize = 0;
    int32_t DateOption = 0;
    TDateTime MinDate = 0;
    TDateTime MaxDate = 0;
    bool UsePDFFiles = false;
    bool UseOLEAutomation = false;
    int32_t GenMaxFileSize = 0;
    // Threads that search files; 0: one per processor core.
    int32_t SearchWorkers = 0;

    bool operator==(const TAppDefRec&) const = default;
};

// The 36 word delimiter characters, in their fixed order.
PString DefaultWordDelimiters();

// The factory source and destination folder: the user's home folder (HOME, else the
// password database) with a trailing "/"; "/" only when neither names an absolute folder.
PString DefaultSourceFolder();

// A record holding every default of the settings table.
TAppDefRec DefaultAppDefRec();

// The program's one settings record. Before the settings are loaded it is empty.
TAppDefRec& AppDef();
