/*
 * Carries one search from start to report on the calling thread, while the controller reports back
 * through the observer methods. FileMatched and RunFinished store what they get in found_ and
 * summary_ under mutex_. Run waits for the end, takes both over, and then builds the report and
 * the result list from them. Results and report are therefore of use only after Run has returned
 * true.
 */
#include "cli/CliSearchRun.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "cli/CliMessages.h"
#include "cli/CliReport.h"
#include "engine/DocumentConverter.h"
#include "model/Project.h"
#include "search/SearchReport.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

// How often the progress line is redrawn.
constexpr std::chrono::milliseconds kProgressInterval{250};

// A code without a document kind gives None, which the convert hook turns into a failed
// conversion.
TDocKind DocKindOfCode(int code) {
    switch (code) {
        case 7:
            return TDocKind::Word;
        case 8:
            return TDocKind::Excel;
        case 9:
            return TDocKind::Pdf;
        default:
            return TDocKind::None;
    }
}

}  // namespace

TCliSearchRun::TCliSearchRun(TCliMessages& messages, bool keepResults)
    : messages_(messages), keepResults_(keepResults), progress_(isatty(STDERR_FILENO) == 1) {
    // Nothing here shows the matches themselves: the run writes no match files and
    // gathers no matched texts or lines.
    controller_.SetWriteMatchFiles(false);
    controller_.SetCollectMatchedTexts(false);
    controller_.SetConvertHook([](int code, const std::string& source, const std::string& textFile,
                                  const std::atomic<bool>& cancel) {
        const TDocKind kind = DocKindOfCode(code);
        // The test for None comes first, so ConvertDocument is not called for an unknown code. The
        // cancel flag is handed on so that a stop can reach a conversion under way.
        return kind != TDocKind::None && ConvertDocument(kind, source, textFile, &cancel, nullptr);
    });
}

bool TCliSearchRun::Run(const TProject& project, const TAppDefRec& settings, std::string& error) {
    if (!controller_.Start(project.ProjectMode, project.Words, project.Sources, settings, &error))
        return false;
    // The wait doubles as the redraw timer: each time it ends with the run unfinished, the line is
    // drawn again.
    while (!controller_.WaitFinished(kProgressInterval))
        if (progress_) ShowProgress(false);
    // The worker may still be closing the last file's records.
    controller_.WaitIdle(std::chrono::seconds(60));
    if (progress_) ShowProgress(true);

    TRunSummary summary;
    std::vector<TFoundFileResult> found;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        summary = summary_;
        // The swap empties found_ without copying the records, and the slower work below runs
        // without the lock.
        found.swap(found_);
    }

    report_ =
        CliReportLines(project.ProjectMode, project.Sources, project.Words, settings, summary);

    for (const TFoundFileResult& r : found)
        results_.AddFoundFile(r.FileName, r.TextPath, r.MatchedByName, r.DestDir, r.LineCount,
                              r.MatchCount);
    // Comes after the loop because it works on records already in the list.
    results_.ApplyRemovedNames(project.RemovedFiles);
    return true;
}

bool TCliSearchRun::FileMatched(const TFoundFileResult& result) {
    // Without keepResults_ the match is dropped here and the lock is not taken; the counts in the
    // report come from the summary instead.
    if (keepResults_) {
        std::lock_guard<std::mutex> lock(mutex_);
        found_.push_back(result);
    }
    return true;
}

void TCliSearchRun::FileUnreadable(const TReadError& error) {
    messages_.WriteLine(ToUtf8(ReadErrorText(error)));
}

void TCliSearchRun::EngineFailure(const PString& fileName, int itemIndex,
                                  const std::string& message) {
    messages_.WriteLine(ToUtf8(fileName) + ": search item " + std::to_string(itemIndex + 1) + ": " +
                        message);
}

void TCliSearchRun::RunFinished(const TRunSummary& summary) {
    std::lock_guard<std::mutex> lock(mutex_);
    summary_ = summary;
}

void TCliSearchRun::ShowProgress(bool last) {
    std::string line;
    if (!last) {
        const TRunCounters c = controller_.Counters();
        line = std::to_string(c.ScannedCount) + " files scanned, " +
               std::to_string(c.FilesWithMatches) + " matched, " + std::to_string(c.QueueLength) +
               " in the queue";
    }
    // Blanks wipe what is left of a longer earlier line; the last call clears it.
    std::string out = "\r" + line;
    // After a line of 45 characters, one of 42 gets three blanks. The width only grows, so the
    // final call covers the longest line drawn.
    if (line.size() < progressWidth_) out += std::string(progressWidth_ - line.size(), ' ');
    out += last ? "\r" : "";
    progressWidth_ = std::max(progressWidth_, line.size());
    if (last && progressWidth_ == 0) return;
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}
