#pragma once
// The report of a headless run: start line, header, search items and summary.

#include <vector>

#include "text/PString.h"

class TSrcFileList;
class TWordList;
struct TAppDefRec;
struct TRunSummary;

std::vector<PString> CliReportLines(int projectMode, const TSrcFileList& sources,
                                    const TWordList& items, const TAppDefRec& settings,
                                    const TRunSummary& summary);
