#pragma once
// One headless search run of a project through the run controller: progress on
// standard error while it is a terminal, files that could not be read and engine
// failures as lines on standard error, and afterwards the report lines and (when
// asked for) the result list of the files with matches.

#include <mutex>
#include <string>
#include <vector>

#include "model/AppDefRec.h"
#include "search/ResultList.h"
#include "search/RunController.h"

class TCliMessages;
class TProject;

class TCliSearchRun : private TRunObserver {
public:
    TCliSearchRun(TCliMessages& messages, bool keepResults);

    // Runs project with settings until it has finished. False with a one-line message
    // when the run cannot start (no items, an invalid regular expression).
    bool Run(const TProject& project, const TAppDefRec& settings, std::string& error);

    const TRunSummary& Summary() const { return summary_; }
    // Start line, header, search items and summary of the run.
    const std::vector<PString>& ReportLines() const { return report_; }
    // The files with matches, in the order they were found (only with keepResults);
    // records of the project's removed files are marked removed.
    TResultList& Results() { return results_; }

private:
    bool FileMatched(const TFoundFileResult& result) override;
    void FileUnreadable(const TReadError& error) override;
    void EngineFailure(const PString& fileName, int itemIndex, const std::string& message) override;
    void RunFinished(const TRunSummary& summary) override;

    void ShowProgress(bool last);

    TCliMessages& messages_;
    const bool keepResults_;
    const bool progress_;  // standard error is a terminal
    size_t progressWidth_ = 0;

    std::mutex mutex_;  // guards found_ and summary_ against the engine threads
    std::vector<TFoundFileResult> found_;
    TRunSummary summary_;

    std::vector<PString> report_;
    TResultList results_;
    TRunController controller_{this};
};
