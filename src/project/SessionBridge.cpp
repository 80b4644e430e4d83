/*
 * Turns the session's calls into queued calls on the bridge's own thread, where the handlers run.
 * Each closure carries its own copy of what it shows, because the arguments are references that
 * need not outlive the call. A handler that is not set is skipped when its call arrives.
 */
#include "project/SessionBridge.h"

#include <QTimer>

#include "text/Encoding.h"
#include "text/QtText.h"

TSessionBridge::TSessionBridge(QObject* parent) : QObject(parent), foundTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("SessionBridge"));
    foundTimer_->setSingleShot(true);
    foundTimer_->setInterval(kFoundIntervalMs);
    connect(foundTimer_, &QTimer::timeout, this, &TSessionBridge::TakeFound);
}

void TSessionBridge::FileFound(const TFoundFileResult&) {
    // The session holds the record; one take on its way gets all that wait by then.
    if (foundPosted_.exchange(true)) return;
    // The timer belongs to the bridge's thread and must be started there, so the engine thread
    // only posts the start.
    Post([this] {
        if (!foundTimer_->isActive()) foundTimer_->start();
    });
}

void TSessionBridge::TakeFound() {
    // Cleared first: a file found from here on posts again and is not lost.
    foundPosted_ = false;
    if (OnFilesFound) OnFilesFound();
}

void TSessionBridge::StatusText(const std::string& text) {
    Post([this, shown = QString::fromStdString(text)] {
        if (OnStatus) OnStatus(shown);
    });
}

void TSessionBridge::EngineFailure(const PString& fileName, int itemIndex,
                                   const std::string& message) {
    // itemIndex counts from 0 and the text from 1, so index 0 reads "search item 1".
    const QString shown = ToQString(fileName) + QStringLiteral(": search item ") +
                          QString::number(itemIndex + 1) + QStringLiteral(": ") +
                          QString::fromStdString(message);
    Post([this, shown] {
        if (OnStatus) OnStatus(shown);
    });
}

void TSessionBridge::RunFinished(const TRunSummary& summary) {
    Post([this, summary] {
        if (OnRunFinished) OnRunFinished(summary);
    });
}

// If files 4, 5 and 6 are reported before the posted call runs, only 6 is shown.
void TSessionBridge::ReplaceProgress(int index, int, const PString& fileName) {
    std::lock_guard<std::mutex> lock(progressMutex_);
    progressIndex_ = index;
    progressFile_ = fileName;
    if (progressPosted_) return;
    progressPosted_ = true;
    Post([this] { ShowReplaceProgress(); });
}

void TSessionBridge::ShowReplaceProgress() {
    int index = 0;
    PString file;
    {
        std::lock_guard<std::mutex> lock(progressMutex_);
        index = progressIndex_;
        file = progressFile_;
        progressPosted_ = false;
    }
    // Called after the lock is released, so a slow handler does not hold up the replace thread.
    if (OnReplaceProgress) OnReplaceProgress(index, file);
}

void TSessionBridge::ReplaceFinished(const TReplaceResult&, const std::vector<PString>&) {
    Post([this] {
        if (OnReplaceFinished) OnReplaceFinished();
    });
}
