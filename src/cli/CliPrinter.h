#pragma once
// What a headless run shows while it runs: progress on standard error while it is a
// terminal, and files that could not be read and engine failures as lines on standard
// error. The report itself is printed by the command line once the session is done.

#include <cstddef>
#include <string>

#include "search/SearchSession.h"

class TCliMessages;

class TCliPrinter : public TSessionObserver {
public:
    explicit TCliPrinter(TCliMessages& messages);

    // Wipes the progress line once the run has ended.
    void EndProgress() { ShowProgress(nullptr); }

    // TSessionObserver: FileUnreadable and EngineFailure on the engine threads, Counters
    // on the thread that waits for the run.
    void FileUnreadable(const TReadError& error) override;
    void EngineFailure(const PString& fileName, int itemIndex, const std::string& message) override;
    void Counters(const TRunCounters& counters) override { ShowProgress(&counters); }

private:
    // Redraws the progress line; null clears it.
    void ShowProgress(const TRunCounters* counters);

    TCliMessages& messages_;
    const bool progress_;  // standard error is a terminal
    size_t progressWidth_ = 0;
};
