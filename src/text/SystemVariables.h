#pragma once
// The "@sv" system variables of search item texts, expanded per file.

#include <vector>

#include "text/PString.h"

struct TSystemVariable {
    const char* Token;        // "@svFULLFILENAME" ...
    const char* MenuCaption;  // "Full File Name" ...
};
// The fifteen tokens in their order of replacement.
const std::vector<TSystemVariable>& SystemVariables();

// Text with the tokens replaced for fileName; runStart gives "@svCURRENTDATE" and
// "@svCURRENTTIME", today (read at the call) the current year, month and day.
// A text without "@sv" is returned unchanged without touching the file.
PString ExpandSystemVariables(PStringView text, PStringView fileName, TDateTime runStart);
// The same with today's date given (for a clock that is not the system's).
PString ExpandSystemVariables(PStringView text, PStringView fileName, TDateTime runStart,
                              TDateTime today);
