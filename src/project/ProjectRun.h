#pragma once
// The run side of a project window: starts and stops searches through a run
// controller, shows their progress (process viewer, status bar, marquee), and fills
// the "File List" page (the result tree and its commands) and the "Report" page.
//
// Threads: the controller's observer calls arrive on the engine threads; they only
// queue their data and post a call to the user-interface thread, so a run never
// waits for the window. Counters reach the screen through a one-second timer that
// reads the controller. Everything else runs on the user-interface thread.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "model/WordObj.h"
#include "search/ReplaceRun.h"
#include "search/ResultList.h"
#include "search/RunController.h"
#include "search/SearchReport.h"
#include "text/PString.h"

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

class TProjectRun : public QObject, private TRunObserver {
    Q_OBJECT
public:
    // Builds the two result pages into window's bodies; owned by window.
    TProjectRun(TRepFrmF& window, TProjectWindowServices& services);
    // Stops a run and waits for the engine threads; never touches the window, whose
    // own members are already gone when its children are freed.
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
    bool Running() const { return controller_ && controller_->Running(); }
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
    // Adds lines after the report's last line (the replace run's) and shows the report.
    void AppendReportLines(const std::vector<PString>& lines);
    void PrintReport();

    // Removed files of the project: after a run the removed records of its result list,
    // before any run the names read from the project file.
    std::vector<PString> RemovedFiles() const;
    void SetRemovedFiles(std::vector<PString> names) { removedNames_ = std::move(names); }

    // The setup of a replace run over the last run's results: the items that run used,
    // its start time and the settings' expression options.
    TReplaceSetup ReplaceSetup() const;
    // True once a finished run has filled the result list (its end has reached the window).
    bool HasResults() const { return hasRun_ && runShown_ && !Running(); }

    // The items of the last run: the numbers of its temporary files follow this list.
    const TWordList& RunWords() const { return runWords_; }
    TSysImageList* Images() const { return images_.get(); }

    TResultList& Results() { return results_; }
    const TSearchReport& Report() const { return report_; }
    TRunController& Controller() { return *controller_; }
    TpTree* ResultTree() const { return resultTree_; }
    TTreeList* Tree() const;
    TProcessViewF* ProcessViewer() const { return processView_; }
    QLabel* StatusLabel() const { return statusLabel_; }
    TMarqueeProgressBar* Marquee() const { return marquee_; }
    QTextEdit* ReportEdit() const { return ReportRE_; }
    QFileDialog* SaveDialog() const { return saveDialog_; }
    QFileDialog* ReportSaveDialog() const { return SaveRepSD_; }

Q_SIGNALS:
    // A run starts: the result list is emptied and refilled.
    void runStarting();
    // The user removed a file from the result list.
    void fileRemoved(const PString& fileName);
    // A run has finished and its rows, report and page are shown.
    void runFinished();

private:
    // TRunObserver, on the engine threads (or the owner's).
    bool FileMatched(const TFoundFileResult& result) override;
    void StatusText(const std::string& text) override;
    void EngineFailure(const PString& fileName, int itemIndex, const std::string& message) override;
    void RunFinished(const TRunSummary& summary) override;

    void BuildFileListPage();
    void BuildReportPage();
    void BuildProcessViewer();
    void SetStatus(const QString& text);
    void ShowCounters();
    void TakeFoundFiles();
    void FinishRun(const TRunSummary& summary);
    void AddPendingRows();
    void AddRecordRows(int index);
    void ShowReport();
    bool CloseNow();
    void ShutdownStep();

    TRepFrmF& window_;
    TProjectWindowServices& services_;
    TResultViewHooks viewHooks_;
    std::unique_ptr<TRunController> controller_;
    TResultList results_;
    TSearchReport report_;
    std::vector<PString> removedNames_;
    TWordList runWords_;      // the items of the last run, numbered as its files are
    TRegexOptions runRegex_;  // the expression options of the last run
    std::vector<PString> matchedWords_, matchedLines_;
    bool hasRun_ = false;      // a run has filled the result list
    bool runShown_ = false;    // the last run's end has been handled here
    bool fromSingle_ = false;  // the run was started from the "Single Search" page
    int shutdownStage_ = 0;
    int itemCount_ = 0;  // search items of the last run (numbers its temporary files)

    // Rows of the current pass over the records.
    QTreeWidgetItem* lastDirRow_ = nullptr;
    QString lastDir_;

    std::mutex pendingMutex_;  // guards the two below against the engine threads
    std::vector<TFoundFileResult> pending_;
    bool takePosted_ = false;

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
    QTextEdit* ReportRE_ = nullptr;
    QFileDialog* saveDialog_ = nullptr;
    QFileDialog* SaveRepSD_ = nullptr;
    TProcessViewF* processView_ = nullptr;
    TMarqueeProgressBar* marquee_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QTimer* counterTimer_ = nullptr;
    QTimer* threadStopper_ = nullptr;
};
