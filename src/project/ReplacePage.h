#pragma once
// The "Change" page of a project window in the replace modes: "Start Replace" (F4)
// runs the replace over the result list of the last finished search on a thread of its
// own and shows its progress (a bar over the files, the file being replaced, "Cancel").
// At the end the run's lines go into the report after the search summary, the report
// page is shown and failed files are named in one error box.
//
// Threads: the replace thread reads the result list, so while it runs the commands that
// change the list (a new search, "Remove", the removed files window) are disabled and
// refused. Its progress reaches the window by queued calls; the thread never waits for
// the window. Cancel and closing take effect between files. Everything else runs on the
// user-interface thread.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "search/ReplaceRun.h"
#include "text/PString.h"

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class TProjectRun;
class TProjectWindowServices;
class TRepFrmF;
struct TRepFrmFHooks;

class TReplacePage : public QObject, private TReplaceObserver {
    Q_OBJECT
public:
    // Builds the page into window's "Change" body; owned by window. run is the window's
    // run side, whose result list and report the replace uses.
    TReplacePage(TRepFrmF& window, TProjectRun& run, TProjectWindowServices& services);
    // Cancels a running replace and waits for its thread.
    ~TReplacePage() override;

    // Sets "Start Replace" and wraps the hooks already in hooks (the run side's) so that
    // a new search and "Remove" are refused while a replace runs, and a close cancels it
    // first and closes the window once the thread has ended.
    void AddHooks(TRepFrmFHooks& hooks);

    // "Start Replace" (F4): refuses with an error box without a finished search or
    // without files to replace; otherwise starts the run.
    void Start();
    // "Cancel": the run ends before its next file.
    void Cancel();
    bool Running() const { return running_; }

    QProgressBar* ProgressBar() const { return ReplacePB_; }
    QLabel* StatusLabel() const { return ReplaceStatusL_; }
    QPushButton* CancelButton() const { return ReplaceCancelBtn_; }

Q_SIGNALS:
    // A replace has ended (also a cancelled one) and its report lines are shown.
    void replaceFinished();

private:
    // TReplaceObserver, on the replace thread.
    void ReplaceProgress(int index, int total, PStringView fileName) override;
    bool ReplaceCancelled() override;

    void ShowProgress();
    void Finish(const TReplaceResult& result);
    // Disables the commands that would change the result list; RestoreCommands puts back
    // what each one was.
    void LockCommands();
    void RestoreCommands();
    bool BeginClose();
    // Asks the thread to stop and waits for it.
    void StopThread();

    TRepFrmF& window_;
    TProjectRun& run_;
    TProjectWindowServices& services_;
    std::thread thread_;
    std::atomic<bool> cancel_{false};  // set by the window, read by the thread
    bool running_ = false;
    bool closing_ = false;  // a close waits for the thread's end
    int total_ = 0;         // files of the current run

    std::mutex progressMutex_;  // guards the three below against the replace thread
    int progressIndex_ = 0;
    PString progressFile_;
    bool progressPosted_ = false;

    std::vector<std::pair<QPointer<QAction>, bool>> lockedActions_;
    std::vector<std::pair<QPointer<QWidget>, bool>> lockedWidgets_;

    QProgressBar* ReplacePB_ = nullptr;
    QLabel* ReplaceStatusL_ = nullptr;
    QPushButton* ReplaceCancelBtn_ = nullptr;
};
