#pragma once
// The run side of a project window: shows the runs of the window's session (process
// viewer, status bar, marquee) and fills the "File List" page (the result tree and its
// commands) and the "Report" page from the session's result list and report.
//
// Threads: the session's observer calls reach this object through the window's session
// bridge, on the user-interface thread. Counters reach the screen through a one-second
// timer that reads the session. Everything here runs on the user-interface thread.

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "model/WordObj.h"
#include "search/ReplaceRun.h"
#include "search/ResultList.h"
#include "search/RunController.h"
#include "search/SearchReport.h"
#include "search/SearchSession.h"
#include "text/PString.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class QTimer;
class QTreeWidgetItem;
class TMarqueeProgressBar;
class TProcessViewF;
class TProjectWindowServices;
class TRepFrmF;
class TSessionBridge;
class TSysImageList;
class TTreeList;
class TpTree;
struct TRepFrmFHooks;

// The result windows opened from the "File List" page. A command whose hook is empty
// stays disabled. viewKind: 0 normal, 1 80-column text, 2 hex.
struct TResultViewHooks {
    std::function<void(int recordIndex, int viewKind)> ViewDetail;
    std::function<void(int recordIndex, int viewKind)> ViewDiff;
    std::function<void()> ShowRemovedFiles;
    std::function<void()> ShowMatches;
    std::function<void(const std::vector<PString>& words)> ShowMatchedWords;
    std::function<void(const std::vector<PString>& lines)> ShowMatchedLines;
    std::function<void()> PrintFileList;
};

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

    // "File List" page.
    void RebuildResultTree();
    void RemoveSelected();
    void ShellOpenSelected();
    void ExportList(TExportKind kind);
    // The record of the current row; -1 for a directory row or none.
    int CurrentRecord() const;
    // The commands of the other result windows (enabled only with their hooks).
    void ViewDetail(int viewKind);
    void ViewDiff(int viewKind);
    void ShowRemovedFiles();
    void ShowMatches();
    void ShowMatchedWords();
    void ShowMatchedLines();
    void PrintFileList();

    // "Report" page.
    void SaveReport();
    // Shows the session's report (also after a replace has added its lines).
    void ShowReport();
    void PrintReport();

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

    TSysImageList* Images() const { return images_.get(); }
    TpTree* ResultTree() const { return resultTree_; }
    TTreeList* Tree() const;
    TProcessViewF* ProcessViewer() const { return processView_; }
    QLabel* StatusLabel() const { return statusLabel_; }
    TMarqueeProgressBar* Marquee() const { return marquee_; }
    QTextEdit* ReportEdit() const { return ReportRE_; }
    QFileDialog* SaveDialog() const { return saveDialog_; }
    QFileDialog* ReportSaveDialog() const { return SaveRepSD_; }
    QPushButton* RemoveButton() const { return RemoveBtn_; }

Q_SIGNALS:
    // A run starts: the result list is emptied and refilled.
    void runStarting();
    // The user removed a file from the result list.
    void fileRemoved(const PString& fileName);
    // A run has finished and its rows, report and page are shown.
    void runFinished();

private:
    void BuildFileListPage();
    void BuildReportPage();
    void BuildProcessViewer();
    void SetStatus(const QString& text);
    void ShowCounters();
    void TakeFoundFiles();
    void FinishRun(const TRunSummary& summary);
    void AddPendingRows();
    void AddRecordRows(int index);
    bool CloseNow();
    void ShutdownStep();

    TRepFrmF& window_;
    TProjectWindowServices& services_;
    TResultViewHooks viewHooks_;
    TSearchSession& session_;
    TSessionBridge* bridge_ = nullptr;
    int shutdownStage_ = 0;

    // Rows of the current pass over the records.
    QTreeWidgetItem* lastDirRow_ = nullptr;
    QString lastDir_;

    std::unique_ptr<TSysImageList> images_;
    TpTree* resultTree_ = nullptr;
    QPushButton* RemoveBtn_ = nullptr;
    QPushButton* ViewDetailBtn_ = nullptr;
    QPushButton* ViewDiffBtn_ = nullptr;
    QPushButton* ViewDetPBtn_ = nullptr;
    QPushButton* ViewDiffPBtn_ = nullptr;
    QMenu* ViewDetailPUP_ = nullptr;
    QMenu* ViewDiffPUP_ = nullptr;
    QPushButton* OtherActBtn_ = nullptr;
    QPushButton* PrintBtn_ = nullptr;
    QMenu* OtherActPUP_ = nullptr;
    QAction* ShowMatchedWordsAct_ = nullptr;
    QAction* ShowMatchedLinesAct_ = nullptr;
    QTextEdit* ReportRE_ = nullptr;
    QFileDialog* saveDialog_ = nullptr;
    QFileDialog* SaveRepSD_ = nullptr;
    TProcessViewF* processView_ = nullptr;
    TMarqueeProgressBar* marquee_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QTimer* counterTimer_ = nullptr;
    QTimer* threadStopper_ = nullptr;
};
