#pragma once
// The project window: a wizard (PGCtrl) over one project's file sources and search
// items, its actions and shortcuts, the check page and the import of file sources. The
// input pages edit the lists themselves; the window gives them the session's lists, the
// dialogs and a change callback, and forwards its shared actions to the current page.
// The run, the result pages and saving are reached through hooks (TRepFrmFHooks) that
// the run controller, the result list and the main window set; an action without its
// hook stays disabled. User-interface thread only.

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"
#include "project/CheckPairMatcher.h"

class QAction;
class QTabWidget;
class QPushButton;
class QToolBar;
class TControlsPage;
class TProjectWindowServices;
class TSearchSession;
class TSingleSearchPage;
class TSourceListPage;
class TWordsPage;

// The commands that belong to other parts of the program. Each field has a default
// initialiser so that a designated initialiser may name only the hooks it sets.
struct TRepFrmFHooks {
    std::function<void()> Open{};  // the main window's open command
    std::function<bool()> Save{};  // writes the project; false when not saved
    std::function<bool()> SaveAs{};
    std::function<void()> ShowProcessViewer{};
    std::function<void()> StartSearch{};    // starts a run
    std::function<void()> StartReplace{};   // the replace run
    std::function<void()> SaveReport{};     // "Report" page
    std::function<void()> RemoveResults{};  // "File List" page: remove the selected files
    // The difference view; without it "View Diff" stays disabled in every mode.
    std::function<void()> ViewDiff{};
    // Asked after the save question: false keeps the window open for now, while a run
    // is shut down; the window is closed again once that is done.
    std::function<bool()> CloseNow{};
};

// The window's actions, made once with the window (each is also its child under the
// same object name); the window's parts take them from here.
struct TProjectActions {
    QAction* OpenAct = nullptr;
    QAction* SaveAct = nullptr;
    QAction* SaveAsAct = nullptr;
    QAction* ShwPrcViewAct = nullptr;  // "Show Process Viewer"
    QAction* CloseAct = nullptr;
    QAction* SearchAct = nullptr;    // "Start Search"
    QAction* StartRepAct = nullptr;  // "Start Replace"
    QAction* CheckBtn = nullptr;     // "Check"
    QAction* AddAct = nullptr;
    QAction* EditAct = nullptr;
    QAction* DeleteAct = nullptr;
    QAction* NextAct = nullptr;
    QAction* BackAck = nullptr;  // "Back"
    // The result pages' and the report page's: those pages caption, connect and enable them.
    QAction* ViewDetailAct = nullptr;
    QAction* ViewDiffAct = nullptr;
    QAction* ViewDiffPAct = nullptr;  // the menu of the three diff layouts
    QAction* ShowRemovedAct = nullptr;
    QAction* ShowMatchesAct = nullptr;
    QAction* ShOpenAct = nullptr;  // "Shell Open"
    QAction* PrintAct = nullptr;
    QAction* RemoveAct = nullptr;
    QAction* SaveReportAct = nullptr;
};

class TRepFrmF : public QMainWindow {
    Q_OBJECT
public:
    // Pages of PGCtrl; the index is the page's fixed position, hidden pages included.
    enum TPage {
        pgSingleSearch = 0,
        pgFileSelection = 1,
        pgWords = 2,
        pgControls = 3,
        pgFileList = 4,
        pgChange = 5,
        pgReport = 6,
    };

    // A top-level window (its own taskbar entry) for mode 1..4; 0 leaves the pages
    // unarranged until a loaded project sets the mode.
    TRepFrmF(int projectMode, TProjectWindowServices& services, TPairMatcher matcher,
             QWidget* parent = nullptr);
    ~TRepFrmF() override;

    int ProjectMode() const { return projectMode_; }
    // Sets the mode and arranges the pages for it.
    void SetProjectMode(int mode);
    // Shows, hides and captions the pages and controls for ProjectMode.
    void ArrangePages();

    bool ProjectChanged() const { return projectChanged_; }
    void SetProjectChanged(bool changed) { projectChanged_ = changed; }

    // The project's session: its lists, its runs and their results. It lives as long as
    // the window's own members, so its threads end before the window's children go.
    TSearchSession& Session() const { return *session_; }
    TWordList& Words() { return words_; }
    TSrcFileList& Sources() { return sources_; }
    // Rewrites both grids (and the single page) from the lists, e.g. after a load.
    void ShowProject();

    // The project's default destination: SingleDestinationE in mode 2, else ProjectDestE1.
    PString DefaultDestination() const;
    // Puts a destination into both destination fields.
    void SetDefaultDestination(const PString& destination);

    // Takes over the main window's source entry lines as file sources.
    void ImportSourceEntries();
    // The same for lines handed over directly (the main window's import of dropped files).
    void TakeSourceEntries(const QStringList& entries);
    // Stores the "Single Search" page as the project's one search item.
    void StoreSinglePage();

    void SetHooks(TRepFrmFHooks hooks);
    const TProjectActions& Actions() const { return actions_; }
    // An action by its object name ("AddAct", "SaveReportAct", ...); null when unknown.
    QAction* Action(const QString& name) const;
    // The page buttons that a running replace disables besides the actions.
    QPushButton* StartReplaceButton() const { return Degistir_; }
    QPushButton* StartSearchButton() const;
    // The containers that the result list, the replace run and the report fill.
    QWidget* FileListBody() const { return fileListBody_; }
    QWidget* ChangeBody() const { return changeBody_; }
    QWidget* ReportBody() const { return reportBody_; }
    QTabWidget* Pages() const { return PGCtrl_; }

    // Page commands (also reached through buttons and shortcuts).
    void NextActExecute();
    void BackAckExecute();
    void SrcNextClick();
    void Next3BtnClick();
    void Next4BtnClick();
    void SearchBtnClick();
    void AddActExecute();
    void EditActExecute();
    void DeleteActExecute();
    // The input pages' commands, reached through the window.
    void AddSource();
    void EditSource(int row);
    void DeleteSource(int row);
    void AddWordItem();
    void EditWordItem();
    void DeleteWordItems();
    void KontrolBtnClick();
    // A double click on a cell of WrongRowsGrid: select that item on the "Words" page.
    void WrongRowsJump(int row, int column);
    // Hands paths to the import dialog; checkExists drops paths that name nothing.
    void ImportPaths(const QStringList& paths, bool checkExists, const PString& destination);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Ctrl+Insert ("Add") on the grids, also from the keypad.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* NewAction(QAction*& slot, const char* name, const char* caption,
                       const QKeySequence& key);
    void BuildActions();
    void BuildPages();
    void ConnectPages();
    void ShowNextPage();
    void ShowPreviousPage();
    // Ctrl+S and Ctrl+Delete go to the report and result-list actions on their pages.
    void UpdateSharedShortcuts();
    void UpdateHookedActions();
    // True when the single page holds values that are not in the stored item.
    bool SinglePageChanged() const;
    // A file source was changed on a page; firstChanged when the single page shows it.
    void SourcesChanged(bool firstChanged);
    void FileFormatClick();
    void HexDataClick(int box);

    TProjectWindowServices& services_;
    TPairMatcher matcher_;
    TRepFrmFHooks hooks_;
    TProjectActions actions_;
    int projectMode_ = 0;
    bool projectChanged_ = false;
    bool closeAnswered_ = false;  // the save question of this close has been answered
    std::unique_ptr<TSearchSession> session_;
    TWordList& words_;       // the session's
    TSrcFileList& sources_;  // the session's

    QTabWidget* PGCtrl_ = nullptr;
    QToolBar* ToolBar1_ = nullptr;
    TSingleSearchPage* singlePage_ = nullptr;
    TSourceListPage* sourcePage_ = nullptr;
    TWordsPage* wordsPage_ = nullptr;
    TControlsPage* controlsPage_ = nullptr;
    QWidget* fileListBody_ = nullptr;
    QWidget* changeBody_ = nullptr;
    QWidget* reportBody_ = nullptr;
    QPushButton* Next4Btn_ = nullptr;
    QPushButton* Degistir_ = nullptr;
};
