#pragma once
// The "Change" page of a project window in the replace modes: "Start Replace" (F4)
// has the window's session run the replace on its own thread and shows its progress (a
// bar over the files, the file being replaced, "Cancel"). At the end the session has
// put the run's lines into the report after the search summary; the report page is
// shown and failed files are named in one error box.
//
// Threads: the replace thread reads the result list, so while it runs the commands that
// change the list (a new search, "Remove", the removed files window) are disabled and
// refused. Its progress and end reach this page through the session bridge, on the
// user-interface thread. Cancel and closing take effect between files. Every replace
// keeps the files it overwrites in the undo journal ("Undo Last Replace"), asking first
// when they would not fit.

#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "project/ReplacePreviewDialog.h"
#include "text/PString.h"

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class TProjectRun;
class TProjectWindowServices;
class TRepFrmF;
class TReplaceJournal;
class TSearchSession;
struct TRepFrmFHooks;

class TReplacePage : public QObject {
    Q_OBJECT
public:
    // Builds the page into window's "Change" body; owned by window. run is the window's
    // run side, whose result list and report the replace uses.
    TReplacePage(TRepFrmF& window, TProjectRun& run, TProjectWindowServices& services);
    // The session (a member of the window) has ended a running replace by now.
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
    bool Running() const;
    // "Preview": the files the replace would write in a dialog (see
    // TReplacePreviewDialog); its "OK" sets the files the next replace leaves out.
    void Preview();
    // "Undo Last Replace": puts back the files of the newest replace in the undo journal
    // (of this window or another run) and says what it restored and what it refused.
    void UndoLast();

    QProgressBar* ProgressBar() const { return ReplacePB_; }
    QLabel* StatusLabel() const { return ReplaceStatusL_; }
    QPushButton* CancelButton() const { return ReplaceCancelBtn_; }
    QPushButton* PreviewButton() const { return PreviewBtn_; }
    QPushButton* UndoButton() const { return UndoBtn_; }
    // The open preview, null when none.
    TReplacePreviewDialog* PreviewDialog() const { return previewDialog_; }

Q_SIGNALS:
    // A replace has ended (also a cancelled one) and its report lines are shown.
    void replaceFinished();

private:
    void ShowProgress(int index, const PString& fileName);
    void Finish();
    // Disables the commands that would change the result list; RestoreCommands puts back
    // what each one was.
    void LockCommands();
    void RestoreCommands();
    bool BeginClose();

    TRepFrmF& window_;
    TProjectRun& run_;
    TSearchSession& session_;
    TProjectWindowServices& services_;
    bool cancelled_ = false;  // "Cancel" was pressed: progress is no longer shown
    bool closing_ = false;    // a close waits for the thread's end
    int total_ = 0;           // files of the current run

    std::vector<std::pair<QPointer<QAction>, bool>> lockedActions_;
    std::vector<std::pair<QPointer<QWidget>, bool>> lockedWidgets_;

    QProgressBar* ReplacePB_ = nullptr;
    QLabel* ReplaceStatusL_ = nullptr;
    QPushButton* ReplaceCancelBtn_ = nullptr;
    QPushButton* PreviewBtn_ = nullptr;
    QPushButton* UndoBtn_ = nullptr;
    QPointer<TReplacePreviewDialog> previewDialog_;
    // The undo journal of the running replace; null when it keeps none.
    std::unique_ptr<TReplaceJournal> journal_;
};
