#pragma once
// The one place where a project window's session crosses threads: the session's
// observer calls arrive on the engine threads and the replace thread, and are posted
// from here to the user-interface thread, where the handlers run. Found files and
// replace progress keep at most one post on its way each; it shows the latest state
// when it arrives. Found files are taken at most once per kFoundIntervalMs, so a run that
// finds thousands of files a second wakes the window at most 50 times a second, each
// time for a batch (whose rows' texts the window makes then, while the run goes on). The
// threads never wait for the window.

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "search/SearchSession.h"
#include "text/PString.h"

class QTimer;

class TSessionBridge : public QObject, public TSessionObserver {
    Q_OBJECT
public:
    // The least time between two takes of found files while a run goes on.
    static constexpr int kFoundIntervalMs = 20;

    explicit TSessionBridge(QObject* parent);

    // The handlers, on the user-interface thread; set before the first run.
    // Files were found: the session's TakeFoundFiles has records to take.
    std::function<void()> OnFilesFound;
    // A status bar text (also an engine failure, as one line).
    std::function<void(const QString& text)> OnStatus;
    std::function<void(const TRunSummary& summary)> OnRunFinished;
    std::function<void(int index, const PString& fileName)> OnReplaceProgress;
    // The session's CompleteReplace may be called now.
    std::function<void()> OnReplaceFinished;

    // TSessionObserver, on the session's threads.
    void FileFound(const TFoundFileResult& result) override;
    void StatusText(const std::string& text) override;
    void EngineFailure(const PString& fileName, int itemIndex, const std::string& message) override;
    void RunFinished(const TRunSummary& summary) override;
    void ReplaceProgress(int index, int total, const PString& fileName) override;
    void ReplaceFinished(const TReplaceResult& result,
                         const std::vector<PString>& reportLines) override;

private:
    template <class F>
    void Post(F&& call) {
        QMetaObject::invokeMethod(this, std::forward<F>(call), Qt::QueuedConnection);
    }
    void ShowReplaceProgress();
    void TakeFound();

    // Set from the first found file until its batch is handed to OnFilesFound.
    std::atomic<bool> foundPosted_{false};
    QTimer* foundTimer_;  // user-interface thread only

    std::mutex progressMutex_;  // guards the three below against the replace thread
    int progressIndex_ = 0;
    PString progressFile_;
    bool progressPosted_ = false;
};
