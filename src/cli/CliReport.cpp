/*
 * Builds the report lines of a finished run by feeding a TSearchReport its parts in reading order,
 * from start line to summary.
 */
#include "cli/CliReport.h"

#include "search/RunController.h"
#include "search/SearchReport.h"
#include "text/RepLib.h"

std::vector<PString> CliReportLines(int projectMode, const TSrcFileList& sources,
                                    const TWordList& items, const TAppDefRec& settings,
                                    const TRunSummary& summary) {
    TSearchReport report;
    report.AddStartLine(summary.StartTime);
    report.AddRunHeader(projectMode, sources);
    report.AddSearchItems(projectMode, items, settings);
    TSearchCounters counters;
    counters.ScannedCount = summary.Counters.ScannedCount;
    counters.PatternMatchCount = summary.Counters.PatternMatchCount;
    counters.FilesWithMatches = summary.Counters.FilesWithMatches;
    counters.TotalMatches = summary.Counters.TotalMatches;
    counters.UnreadableCount = summary.Counters.UnreadableCount;
    // The second time is read here rather than taken from summary, so calling this later after the
    // run moves it.
    report.AddSummary(counters, summary.StartTime, NowDateTime());
    return report.Lines();
}
