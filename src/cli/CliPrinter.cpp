/*
 * Puts a run's progress and problems on the terminal. Unreadable files and engine failures become
 * whole lines through messages_, while progress is one line that ShowProgress redraws in place.
 * Redrawing and the final wipe share that method, which remembers the widest line so far in
 * progressWidth_.
 */
#include "cli/CliPrinter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/CliMessages.h"
#include "search/SearchReport.h"
#include "text/Encoding.h"

TCliPrinter::TCliPrinter(TCliMessages& messages)
    : messages_(messages), progress_(isatty(STDERR_FILENO) == 1) {}

void TCliPrinter::FileUnreadable(const TReadError& error) {
    messages_.WriteLine(ToUtf8(ReadErrorText(error)));
}

void TCliPrinter::EngineFailure(const PString& fileName, int itemIndex,
                                const std::string& message) {
    // itemIndex counts from 0 and the message from 1.
    messages_.WriteLine(ToUtf8(fileName) + ": search item " + std::to_string(itemIndex + 1) + ": " +
                        message);
}

void TCliPrinter::ShowProgress(const TRunCounters* counters) {
    if (!progress_) return;
    const bool last = counters == nullptr;
    std::string line;
    if (!last) {
        line = std::to_string(counters->ScannedCount) + " files scanned, " +
               std::to_string(counters->FilesWithMatches) + " matched, " +
               std::to_string(counters->QueueLength) + " in the queue";
    }
    // Blanks wipe what is left of a longer earlier line; the last call clears it.
    std::string out = "\r" + line;
    // With a width of 40 and a line of 37 characters, three blanks follow.
    if (line.size() < progressWidth_) out += std::string(progressWidth_ - line.size(), ' ');
    out += last ? "\r" : "";
    progressWidth_ = std::max(progressWidth_, line.size());
    // Nothing was ever drawn, so there is nothing to wipe.
    if (last && progressWidth_ == 0) return;
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}
