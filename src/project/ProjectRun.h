#pragma once
// The run side of a project window: starts the window's session's runs, shows them
// (process viewer, status bar, marquee) and owns the two pages that show their outcome,
// "File List" (TFileListPage) and "Report" (TReportPage).
//
// Threads: the session's observer calls reach this object through the session bridge,
// on the user-interface thread. Counters reach the screen through a one-second timer
// that reads the session. Everything here runs on the user-interface thread.

#include <QObject>
#include <vector>

#include "model/WordObj.h"
#include "project/FileListPage.h"
#include "search/ReplaceRun.h"
#include "search/ResultList.h"
#include "search/RunController.h"
#include "search/SearchReport.h"
#include "search/SearchSession.h"
#include "text/PString.h"

class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;
class TMarqueeProgressBar;
class TProcessViewF;
class TProjectWindowServices;
class TRepFrmF;
class TReportPage;
class TSessionBridge;
class TSysImageList;
class TTreeList;
class TpTree;
struct TRepFrmFHooks;

class TProjectRun : public QObject {
    Q_OBJECT
public:
    // Builds the two result pages into window's bodies and becomes the observer of the
    // window's session; owned by window.
    TProjectRun(TRepFrmF& window, TProjectWindowServices& services);
    // Touches neither the window nor its session: both are gone (their threads ended)
    // when the window frees its children.
    ~TProjectRun() override;

    // Adds this object's commands to hooks (start, process viewer, report, remove, close).
    void AddHooks(TRepFrmFHooks& hooks);
    void SetViewHooks(TResultViewHooks hooks);
    // Enables the result-window commands that have hooks (and "View Diff" by the mode).
    void UpdateViewCommands();

    // "Start Search" (F3): checks the input, then starts a run.
    void StartSearch();
    void StopSearch();
    void ShowProcessViewer();
    bool Running() const { return session_.Running(); }
    // True once a close has begun shutting the run down.
    bool ShuttingDown() const { return shutdownStage_ > 0; }

    // The pages.
    TFileListPage& FileList() const { return *fileList_; }
    TReportPage& ReportPage() const { return *report_; }
    void RebuildResultTree();
    // The record of the current row of the result tree; -1 for a directory row or none.
    int CurrentRecord() const;
    // Shows the session's report (also after a replace has added its lines).
    void ShowReport();

    // The session's state, for the other parts of the window.
    TSearchSession& Session() { return session_; }
    TSessionBridge& Bridge() { return *bridge_; }
    std::vector<PString> RemovedFiles() const { return session_.RemovedFiles(); }
    void SetRemovedFiles(std::vector<PString> names) { session_.SetRemovedFiles(std::move(names)); }
    TReplaceSetup ReplaceSetup() const { return session_.ReplaceSetup(); }
    // True once a finished run has filled the result list (its end has reached the window).
    bool HasResults() const { return session_.HasResults(); }
    const TWordList& RunWords() const { return session_.RunWords(); }
    TResultList& Results() { return session_.Results(); }
    const TSearchReport& Report() const { return session_.Report(); }
    TRunController& Controller() { return session_.Controller(); }

    TSysImageList* Images() const;
    TpTree* ResultTree() const;
    TTreeList* Tree() const;
    TProcessViewF* ProcessViewer() const { return processView_; }
    QLabel* StatusLabel() const { return statusLabel_; }
    TMarqueeProgressBar* Marquee() const { return marquee_; }
    QTextEdit* ReportEdit() const;
    QPushButton* RemoveButton() const;

Q_SIGNALS:
    // A run starts: the result list is emptied and refilled.
    void runStarting();
    // The user removed a file from the result list.
    void fileRemoved(const PString& fileName);
    // A run has finished and its rows, report and page are shown.
    void runFinished();

private:
    void BuildProcessViewer();
    void SetStatus(const QString& text);
    void ShowCounters();
    void TakeFoundFiles();
    void FinishRun(const TRunSummary& summary);
    bool CloseNow();
    void ShutdownStep();

    TRepFrmF& window_;
    TProjectWindowServices& services_;
    TSearchSession& session_;
    TSessionBridge* bridge_ = nullptr;
    TFileListPage* fileList_ = nullptr;
    TReportPage* report_ = nullptr;
    int shutdownStage_ = 0;

    TProcessViewF* processView_ = nullptr;
    TMarqueeProgressBar* marquee_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QTimer* counterTimer_ = nullptr;
    QTimer* threadStopper_ = nullptr;
};
