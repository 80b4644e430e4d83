/*
 * Builds the project window and steers the user through its tabs, from the input pages to the
 * result pages. The search items and file sources belong to the session, and the pages work on
 * those same lists through pointers and callbacks. The project mode decides which tabs are visible
 * and what "Next" does, so a mode change rearranges and redraws everything. Work that lies outside
 * the window, such as saving, searching or replacing, goes through hooks, and a command without
 * its hook is disabled. The single page is the exception to the shared lists: its fields reach the
 * item list only when StoreSinglePage runs, which therefore comes before a save or a run.
 */
#include "project/RepFrmF.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "model/AppDefRec.h"
#include "project/ControlsPage.h"
#include "project/GridCells.h"
#include "project/ProjectWindowServices.h"
#include "project/SingleSearchPage.h"
#include "project/SourceListPage.h"
#include "project/WordsPage.h"
#include "search/SearchSession.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "widgets/MemoryRelease.h"

namespace {

// Which modes show each page, by page index.
bool PageShown(int page, int mode) {
    // Mode 0 is neither single nor multi here, so the list, word and check pages need their own
    // test against it. "File List" and "Report" fall to the default and show in every mode.
    switch (page) {
        case TRepFrmF::pgSingleSearch:
            return IsSingleMode(mode);
        case TRepFrmF::pgFileSelection:
        case TRepFrmF::pgWords:
        case TRepFrmF::pgControls:
            return !IsSingleMode(mode) && mode != 0;
        case TRepFrmF::pgChange:
            return IsReplaceMode(mode);
        default:
            return true;
    }
}

}  // namespace

// words_ and sources_ are references into the session, so session_ must be declared before them to
// be built first. The build steps depend on each other too: BuildPages connects a button to an
// action, ConnectPages needs the pages, and SetProjectMode changes widgets on them. No hooks are
// set yet, so UpdateHookedActions disables the commands that need one until SetHooks is called.
TRepFrmF::TRepFrmF(int projectMode, TProjectWindowServices& services, TPairMatcher matcher,
                   QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      matcher_(std::move(matcher)),
      session_(std::make_unique<TSearchSession>()),
      words_(session_->Words()),
      sources_(session_->Sources()) {
    setObjectName(QStringLiteral("RepFrmF"));
    // Its own top-level window with a taskbar entry, even when a parent owns it.
    setWindowFlag(Qt::Window, true);
    resize(780, 560);
    BuildActions();
    BuildPages();
    ConnectPages();
    SetProjectMode(projectMode);
    UpdateHookedActions();
    // The window opens on its first page: "Single Search", or in the multi modes,
    // where that page is hidden, the file source list.
    PGCtrl_->setCurrentIndex(IsSingleMode(projectMode) || projectMode == 0 ? pgSingleSearch
                                                                           : pgFileSelection);
    // The tabs were added before currentChanged was connected, and choosing the page that is
    // already current emits nothing, so the shortcuts are set once by hand.
    UpdateSharedShortcuts();
}

// The members, and with them the session, are destroyed after this body, and the child widgets
// only after that, in the base class. A child's destructor must therefore not reach for the
// session or its lists.
TRepFrmF::~TRepFrmF() {
    // The window goes at once: its engine and temporary files are freed in the background.
    session_->CloseInBackground(std::chrono::seconds(10));
    ReleaseFreedMemory();  // its session's result list and report
}

// Makes an action owned by the window and stores it in slot. The object name is what Action()
// looks up later. Adding the action to the window is what makes its shortcut work even when no
// menu or tool bar shows it.
QAction* TRepFrmF::NewAction(QAction*& slot, const char* name, const char* caption,
                             const QKeySequence& key) {
    auto* action = new QAction(QString::fromLatin1(caption), this);
    slot = action;
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
}

// Creates every action first, then icons, connections and the tool bar. The handlers look up their
// hook when they are triggered, not when they are connected, so hooks may be set or replaced later
// without connecting again.
void TRepFrmF::BuildActions() {
    TProjectActions& a = actions_;
    QAction* open = NewAction(a.OpenAct, "OpenAct", "Open", QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* save = NewAction(a.SaveAct, "SaveAct", "Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction* saveAs = NewAction(a.SaveAsAct, "SaveAsAct", "Save As",
                                QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
    QAction* viewer = NewAction(a.ShwPrcViewAct, "ShwPrcViewAct", "Show Process Viewer",
                                QKeySequence(Qt::Key_F6));
    QAction* close = NewAction(a.CloseAct, "CloseAct", "Close", QKeySequence(Qt::Key_Escape));
    QAction* search = NewAction(a.SearchAct, "SearchAct", "Start Search", QKeySequence(Qt::Key_F3));
    QAction* replace =
        NewAction(a.StartRepAct, "StartRepAct", "Start Replace", QKeySequence(Qt::Key_F4));
    QAction* check =
        NewAction(a.CheckBtn, "CheckBtn", "Check", QKeySequence(Qt::CTRL | Qt::Key_F2));
    QAction* add = NewAction(a.AddAct, "AddAct", "Add", QKeySequence(Qt::CTRL | Qt::Key_Insert));
    QAction* edit = NewAction(a.EditAct, "EditAct", "Edit", QKeySequence(Qt::Key_F2));
    QAction* del =
        NewAction(a.DeleteAct, "DeleteAct", "Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    QAction* next = NewAction(a.NextAct, "NextAct", "Next", QKeySequence(Qt::Key_F8));
    QAction* back = NewAction(a.BackAck, "BackAck", "Back", QKeySequence());
    // Result-page and report-page actions: their pages connect and enable them.
    const std::pair<QAction**, const char*> pageActions[] = {{&a.ViewDetailAct, "ViewDetailAct"},
                                                             {&a.ViewDiffAct, "ViewDiffAct"},
                                                             {&a.ViewDiffPAct, "ViewDiffPAct"},
                                                             {&a.ShowRemovedAct, "ShowRemovedAct"},
                                                             {&a.ShowMatchesAct, "ShowMatchesAct"},
                                                             {&a.ShOpenAct, "ShOpenAct"},
                                                             {&a.PrintAct, "PrintAct"}};
    // These start without caption or key. Direct children are found by name, so each still needs
    // its object name.
    for (const auto& [slot, name] : pageActions)
        NewAction(*slot, name, "", QKeySequence())->setEnabled(false);
    NewAction(a.RemoveAct, "RemoveAct", "Remove", QKeySequence())->setEnabled(false);
    NewAction(a.SaveReportAct, "SaveReportAct", "Save Report", QKeySequence())->setEnabled(false);

    save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    saveAs->setIcon(style()->standardIcon(QStyle::SP_DriveFDIcon));
    open->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    viewer->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    connect(open, &QAction::triggered, this, [this] {
        if (hooks_.Open) hooks_.Open();
    });
    // The hook writes the item list, so what is typed on the single page has to be stored first;
    // otherwise the file would get the item as it was last stored. "Save As" does the same.
    connect(save, &QAction::triggered, this, [this] {
        if (IsSingleMode(projectMode_)) StoreSinglePage();
        if (hooks_.Save) hooks_.Save();
    });
    connect(saveAs, &QAction::triggered, this, [this] {
        if (IsSingleMode(projectMode_)) StoreSinglePage();
        if (hooks_.SaveAs) hooks_.SaveAs();
    });
    connect(viewer, &QAction::triggered, this, [this] {
        if (hooks_.ShowProcessViewer) hooks_.ShowProcessViewer();
    });
    // Closing goes through QWidget::close, so Escape and the tool bar button reach closeEvent with
    // its save question just as the window frame does.
    connect(close, &QAction::triggered, this, &QWidget::close);
    connect(search, &QAction::triggered, this, &TRepFrmF::SearchBtnClick);
    connect(replace, &QAction::triggered, this, [this] {
        if (hooks_.StartReplace) hooks_.StartReplace();
    });
    connect(check, &QAction::triggered, this, &TRepFrmF::KontrolBtnClick);
    connect(add, &QAction::triggered, this, &TRepFrmF::AddActExecute);
    connect(edit, &QAction::triggered, this, &TRepFrmF::EditActExecute);
    connect(del, &QAction::triggered, this, &TRepFrmF::DeleteActExecute);
    connect(next, &QAction::triggered, this, &TRepFrmF::NextActExecute);
    connect(back, &QAction::triggered, this, &TRepFrmF::BackAckExecute);
    connect(actions_.SaveReportAct, &QAction::triggered, this, [this] {
        if (hooks_.SaveReport) hooks_.SaveReport();
    });
    connect(actions_.RemoveAct, &QAction::triggered, this, [this] {
        if (hooks_.RemoveResults) hooks_.RemoveResults();
    });
    connect(actions_.ViewDiffAct, &QAction::triggered, this, [this] {
        if (hooks_.ViewDiff) hooks_.ViewDiff();
    });

    ToolBar1_ = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1_->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1_->setMovable(false);
    ToolBar1_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // "Start Search" stands in the tool bar, so it is on screen on every page where F3
    // works, with its key in the tool tip.
    search->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    search->setToolTip(QStringLiteral("Start Search (F3)"));
    const std::pair<QAction*, const char*> tools[] = {{open, "OpenBtn"},
                                                      {save, "SaveBtn"},
                                                      {saveAs, "SaveAsBtn"},
                                                      {viewer, "PrcViewBtn"},
                                                      {search, "SearchBtnT"},
                                                      {close, "CloseBtnT"}};
    for (const auto& [action, name] : tools) {
        ToolBar1_->addAction(action);
        // The tool bar creates the button itself when the action is added, so it can be named only
        // afterwards.
        ToolBar1_->widgetForAction(action)->setObjectName(QString::fromLatin1(name));
    }
}

// The tabs are added at the end in the order of the pg page numbers. PageShown, the navigation and
// the shortcuts all compare tab indexes with those numbers, so a tab moved or inserted here needs
// the same change there. Hidden tabs keep their index.
void TRepFrmF::BuildPages() {
    PGCtrl_ = new QTabWidget(this);
    PGCtrl_->setObjectName(QStringLiteral("PGCtrl"));
    setCentralWidget(PGCtrl_);

    singlePage_ = new TSingleSearchPage(PGCtrl_);
    singlePage_->setObjectName(QStringLiteral("SingleSearchPg"));
    sourcePage_ = new TSourceListPage(PGCtrl_);
    sourcePage_->setObjectName(QStringLiteral("FileSelectionPg"));
    wordsPage_ = new TWordsPage(PGCtrl_);
    wordsPage_->setObjectName(QStringLiteral("WordsPg"));
    controlsPage_ = new TControlsPage(PGCtrl_);
    controlsPage_->setObjectName(QStringLiteral("ControlsPg"));

    // The result pages: an area their owners fill, and the wizard buttons.
    auto resultPage = [this](const char* name, QWidget*& body, QHBoxLayout*& buttons) {
        auto* page = new QWidget(PGCtrl_);
        page->setObjectName(QString::fromLatin1(name));
        auto* layout = new QVBoxLayout(page);
        body = new QWidget(page);
        body->setObjectName(QString::fromLatin1(name) + QStringLiteral("Body"));
        layout->addWidget(body, 1);
        buttons = new QHBoxLayout;
        buttons->addStretch(1);
        layout->addLayout(buttons);
        return page;
    };
    // The action named BackAck has no key of its own, so these buttons call its handler directly.
    auto backButton = [this](QWidget* page, const char* name) {
        auto* button = new QPushButton(QStringLiteral("Back"), page);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, &TRepFrmF::BackAckExecute);
        return button;
    };
    // One variable serves all three result pages: each resultPage call points it at the new page's
    // button row, so a page's buttons must be added before the next call.
    QHBoxLayout* buttons = nullptr;
    QWidget* fileListPg = resultPage("FileListPg", fileListBody_, buttons);
    Next4Btn_ = new QPushButton(QStringLiteral("Next"), fileListPg);
    Next4Btn_->setObjectName(QStringLiteral("Next4Btn"));
    connect(Next4Btn_, &QPushButton::clicked, this, &TRepFrmF::NextActExecute);
    buttons->addWidget(Next4Btn_);

    QWidget* changePg = resultPage("ChangePg", changeBody_, buttons);
    buttons->addWidget(backButton(changePg, "BitBtn1"));
    Degistir_ = new QPushButton(QStringLiteral("Start Replace"), changePg);
    Degistir_->setObjectName(QStringLiteral("Degistir"));
    // The button triggers the action instead of calling the hook, so a disabled action also stops
    // the click.
    connect(Degistir_, &QPushButton::clicked, actions_.StartRepAct, &QAction::trigger);
    buttons->addWidget(Degistir_);

    QWidget* reportPg = resultPage("ReportPg", reportBody_, buttons);
    buttons->addWidget(backButton(reportPg, "CloseBtn"));

    PGCtrl_->addTab(singlePage_, QStringLiteral("Single Search"));
    PGCtrl_->addTab(sourcePage_, QStringLiteral("   File Selection List"));
    PGCtrl_->addTab(wordsPage_, QStringLiteral("Words"));
    PGCtrl_->addTab(controlsPage_, QStringLiteral("Controls"));
    PGCtrl_->addTab(fileListPg, QStringLiteral("File List"));
    PGCtrl_->addTab(changePg, QStringLiteral("Change"));
    PGCtrl_->addTab(reportPg, QStringLiteral("Report"));
}

void TRepFrmF::ConnectPages() {
    // Both grids see key presses before the window does, so the filter sits on them to catch
    // Ctrl+Insert.
    wordsPage_->WordGrid->installEventFilter(this);
    sourcePage_->SelList1->installEventFilter(this);
    connect(PGCtrl_, &QTabWidget::currentChanged, this, &TRepFrmF::UpdateSharedShortcuts);

    connect(singlePage_->BitBtn3, &QPushButton::clicked, this, &TRepFrmF::FileFormatClick);
    connect(singlePage_, &TSingleSearchPage::hexDataRequested, this, &TRepFrmF::HexDataClick);
    auto mode = [this] { return projectMode_; };
    auto takeEntries = [this] { ImportSourceEntries(); };
    // The page receives the address of the session's own source list, not a copy, so changes made
    // by either page are seen by both. Mode is passed as a function because it can change after
    // this call. SourceChanged lets an edit on this page update the matching row of the source
    // grid.
    singlePage_->SetContext({
        .Sources = &sources_,
        .Services = &services_,
        .Mode = mode,
        .TakeEntries = takeEntries,
        .SourceChanged = [this](int index) { sourcePage_->WriteSource(index); },
        .ImportPaths =
            [this](const QStringList& paths, bool checkExists, const PString& destination) {
                sourcePage_->ImportPaths(paths, checkExists, destination);
            },
        // Files dropped onto the single source field take the project's default destination.
        .DropDestination = [this] { return sourcePage_->Destination(); },
        .IsCurrent = [this] { return PGCtrl_->currentIndex() == pgSingleSearch; },
    });

    sourcePage_->SetContext({
        .Sources = &sources_,
        .Services = &services_,
        .Mode = mode,
        .Changed = [this](bool firstChanged) { SourcesChanged(firstChanged); },
        .TakeEntries = takeEntries,
    });
    connect(sourcePage_->SrcNext1Btn, &QPushButton::clicked, this, &TRepFrmF::SrcNextClick);
    connect(sourcePage_->BitBtn4, &QPushButton::clicked, this, &TRepFrmF::SrcNextClick);

    wordsPage_->SetContext({
        .Words = &words_,
        .Services = &services_,
        .Mode = mode,
        .Changed = [this] { projectChanged_ = true; },
    });
    connect(wordsPage_->Next3Btn, &QPushButton::clicked, this, &TRepFrmF::NextActExecute);

    connect(controlsPage_->KontrolBtn, &QPushButton::clicked, this, &TRepFrmF::KontrolBtnClick);
    connect(controlsPage_->SearchBtn, &QPushButton::clicked, this, &TRepFrmF::SearchBtnClick);
    connect(controlsPage_->WrongRowsGrid, &QTableWidget::cellDoubleClicked, this,
            &TRepFrmF::WrongRowsJump);
    connect(controlsPage_->WrongRowsGrid, &QTableWidget::cellClicked, this,
            [this](int row, int column) {
                // A single click in column 0 or 2 only selects the item on the "Words" page and
                // stays here; a double click goes there through WrongRowsJump. The index is
                // checked against the current count because words can have been deleted since the
                // check ran.
                if (column != 0 && column != 2) return;
                const int item = controlsPage_->ItemAt(row, column);
                if (item >= 0 && item < words_.Count()) wordsPage_->SelectItem(item);
            });
}

// Qt first offers a key to the focused widget as ShortcutOverride, and a widget that accepts it
// keeps the key from the shortcuts. Returning true with the event ignored hides it from the grid
// and leaves it unaccepted, so the window's Ctrl+Insert can fire. When no shortcut matches, as
// with the keypad key, the same key comes again as KeyPress and triggers AddAct here.
bool TRepFrmF::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
        (watched == wordsPage_->WordGrid || watched == sourcePage_->SelList1)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Insert (Num Lock off) carries the keypad modifier, which the
        // window's shortcut does not match; a grid's own keys must not take it either.
        if (key->key() == Qt::Key_Insert &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            if (type == QEvent::ShortcutOverride) {
                event->ignore();  // left to the window's shortcut
            } else {
                actions_.AddAct->trigger();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The mode is stored before the pages are arranged, because ArrangePages and the pages' Mode
// callbacks read it from projectMode_.
void TRepFrmF::SetProjectMode(int mode) {
    projectMode_ = mode;
    ArrangePages();
}

// Brings all pages in line with projectMode_. The columns are set before ShowProject fills the
// grids. Hiding the current tab makes the tab widget move to another one, so callers that want a
// certain page choose it after this has run.
void TRepFrmF::ArrangePages() {
    const int mode = projectMode_;
    for (int page = 0; page < PGCtrl_->count(); ++page)
        PGCtrl_->setTabVisible(page, PageShown(page, mode));
    singlePage_->ArrangeForMode(mode);
    sourcePage_->SetColumns(mode);
    sourcePage_->ProjectDestDirPan->setVisible(mode == pmMultiReplace);
    wordsPage_->SetColumns(mode);
    controlsPage_->ArrangeForMode(mode);
    if (!IsSingleMode(mode)) controlsPage_->ClearResults();
    wordsPage_->Next3Btn->setText(QStringLiteral("Next"));
    // The caption follows Next4BtnClick: replace modes go on to "Change", the others straight to
    // "Report".
    Next4Btn_->setText(IsReplaceMode(mode) ? QStringLiteral("Next")
                                           : QStringLiteral("Show Report"));
    // Needs both a replace mode and a hook. UpdateHookedActions repeats this test, since either
    // half can change without the other.
    actions_.ViewDiffAct->setEnabled(IsReplaceMode(mode) && hooks_.ViewDiff);
    Degistir_->setVisible(IsReplaceMode(mode));
    ShowProject();
}

// Redraws the pages from the lists and stores nothing. In a single mode this overwrites the fields
// of the single page with item 0, so typing that should survive has to be stored first. With an
// empty item list those fields keep their text.
void TRepFrmF::ShowProject() {
    sourcePage_->ShowList(sources_);
    wordsPage_->ShowList(words_);
    if (IsSingleMode(projectMode_)) {
        singlePage_->ShowSource(sources_);
        if (!words_.Empty()) {
            const TWordObj& item = words_[0];
            singlePage_->SingleOldE->setText(ToQString(item.SearchText));
            singlePage_->SubMatchE->setText(ToQString(item.SubMatchText));
            singlePage_->SingleNewE->setText(ToQString(item.ReplaceText));
            singlePage_->SingleCaseChk->setChecked(item.CaseSensitive);
            singlePage_->SingleKeepCase->setChecked(item.KeepCase);
            singlePage_->SingleWordsOnlyChk->setChecked(item.WholeWordsOnly);
            const int onMatched = OnMatchedIndex(item);
            // The single page takes indexes 0 to 3 only: an item with index 2 shows entry 2, one
            // with index 4 falls back to entry 0.
            singlePage_->SingleOnMatching->setCurrentIndex(onMatched <= 3 ? onMatched : 0);
        }
    }
}

PString TRepFrmF::DefaultDestination() const {
    // Only the single replace mode reads the single page's field; all other modes use the one on
    // the source page.
    const QLineEdit* field = projectMode_ == pmSingleReplace ? singlePage_->SingleDestinationE
                                                             : sourcePage_->ProjectDestE1;
    return FromQString(field->text());
}

// Both fields are filled, so DefaultDestination gives the same text whichever field the mode makes
// it read.
void TRepFrmF::SetDefaultDestination(const PString& destination) {
    sourcePage_->ProjectDestE1->setText(ToQString(destination));
    singlePage_->SingleDestinationE->setText(ToQString(destination));
}

// Replaces the whole set: a hook left empty in the new set disables its command, even if the old
// set had it.
void TRepFrmF::SetHooks(TRepFrmFHooks hooks) {
    hooks_ = std::move(hooks);
    UpdateHookedActions();
}

// The buttons on the "Controls" and "Change" pages are enabled here as well, so they agree with
// the actions for the same commands. Must run again whenever hooks_ changes.
void TRepFrmF::UpdateHookedActions() {
    actions_.OpenAct->setEnabled(bool(hooks_.Open));
    actions_.SaveAct->setEnabled(bool(hooks_.Save));
    actions_.SaveAsAct->setEnabled(bool(hooks_.SaveAs));
    actions_.ShwPrcViewAct->setEnabled(bool(hooks_.ShowProcessViewer));
    actions_.SearchAct->setEnabled(bool(hooks_.StartSearch));
    actions_.StartRepAct->setEnabled(bool(hooks_.StartReplace));
    actions_.SaveReportAct->setEnabled(bool(hooks_.SaveReport));
    actions_.RemoveAct->setEnabled(bool(hooks_.RemoveResults));
    actions_.ViewDiffAct->setEnabled(IsReplaceMode(projectMode_) && bool(hooks_.ViewDiff));
    controlsPage_->SearchBtn->setEnabled(bool(hooks_.StartSearch));
    Degistir_->setEnabled(bool(hooks_.StartReplace));
}

QPushButton* TRepFrmF::StartSearchButton() const { return controlsPage_->SearchBtn; }

QAction* TRepFrmF::Action(const QString& name) const {
    // Gives nullptr for an unknown name. Only actions made by NewAction, whose parent is the
    // window, are found, not those inside the pages.
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void TRepFrmF::UpdateSharedShortcuts() {
    // Ctrl+S saves the report on the "Report" page and the project everywhere else;
    // Ctrl+Delete removes result files on the "File List" page and deletes rows elsewhere.
    const int page = PGCtrl_->currentIndex();
    // Each key must belong to one action at a time: Qt treats a key shared by two enabled actions
    // of a window as ambiguous and triggers neither. On "Report", for example, SaveAct loses
    // Ctrl+S and SaveReportAct gets it, while Ctrl+Delete stays with DeleteAct.
    const QKeySequence ctrlS(Qt::CTRL | Qt::Key_S);
    const QKeySequence ctrlDel(Qt::CTRL | Qt::Key_Delete);
    const bool report = page == pgReport;
    const bool fileList = page == pgFileList;
    actions_.SaveAct->setShortcut(report ? QKeySequence() : ctrlS);
    actions_.SaveReportAct->setShortcut(report ? ctrlS : QKeySequence());
    actions_.DeleteAct->setShortcut(fileList ? QKeySequence() : ctrlDel);
    actions_.RemoveAct->setShortcut(fileList ? ctrlDel : QKeySequence());
}

// ---- Navigation ----

void TRepFrmF::ShowNextPage() {
    // Skips hidden tabs and stays put when no visible one follows, so the last page needs no
    // special case.
    for (int page = PGCtrl_->currentIndex() + 1; page < PGCtrl_->count(); ++page) {
        if (PGCtrl_->isTabVisible(page)) {
            PGCtrl_->setCurrentIndex(page);
            return;
        }
    }
}

void TRepFrmF::ShowPreviousPage() {
    // In a single mode, going back from "File List" (tab 4) passes the hidden tabs 3, 2 and 1 and
    // lands on "Single Search" (tab 0). In a multi mode without replace, "Report" (tab 6) skips
    // "Change" (tab 5) and lands on tab 4.
    for (int page = PGCtrl_->currentIndex() - 1; page >= 0; --page) {
        if (PGCtrl_->isTabVisible(page)) {
            PGCtrl_->setCurrentIndex(page);
            return;
        }
    }
}

// Each page checks its own input before moving on, so an empty list shows an error and the page
// stays. "Controls", "Change" and "Report" have no next step here, and F8 does nothing on them.
void TRepFrmF::NextActExecute() {
    switch (PGCtrl_->currentIndex()) {
        case pgSingleSearch:
            // The single page's next step is the run of its one item.
            if (!IsSingleMode(projectMode_)) return;
            // Stored before the test, since the list can be empty until the fields have been taken
            // over.
            StoreSinglePage();
            if (words_.Empty())
                services_.ShowError(QStringLiteral("You must add words to list."));
            else
                Next3BtnClick();
            return;
        case pgFileSelection:
            SrcNextClick();
            return;
        case pgWords:
            if (words_.Empty())
                services_.ShowError(QStringLiteral("You must add words to list."));
            else
                Next3BtnClick();
            return;
        case pgFileList:
            Next4BtnClick();
            return;
        default:
            return;
    }
}

void TRepFrmF::BackAckExecute() {
    if (PGCtrl_->currentIndex() != pgSingleSearch) ShowPreviousPage();
}

void TRepFrmF::SrcNextClick() {
    if (sources_.Empty())
        services_.ShowError(QStringLiteral("You must add source files to list."));
    else
        ShowNextPage();
}

void TRepFrmF::Next3BtnClick() {
    // In a single mode "Next" means starting the run, as the pages between are hidden.
    if (IsSingleMode(projectMode_))
        SearchBtnClick();
    else
        ShowNextPage();
}

void TRepFrmF::Next4BtnClick() {
    // Jumps by page number instead of stepping, and picks "Change" only in the modes that show it.
    PGCtrl_->setCurrentIndex(IsReplaceMode(projectMode_) ? pgChange : pgReport);
}

void TRepFrmF::SearchBtnClick() {
    // The search action and button are disabled without a hook, but "Next" on the single page also
    // leads here, so the hook is tested again.
    if (!hooks_.StartSearch) return;
    if (PGCtrl_->currentIndex() == pgSingleSearch && IsSingleMode(projectMode_)) StoreSinglePage();
    hooks_.StartSearch();
}

// ---- Shared add / edit / delete ----

void TRepFrmF::AddActExecute() {
    // The key works in the whole window, but only the source and word pages have rows to add; on
    // other pages nothing happens. Edit and Delete follow the same pattern.
    const int page = PGCtrl_->currentIndex();
    if (page == pgFileSelection) AddSource();
    if (page == pgWords) AddWordItem();
}

void TRepFrmF::EditActExecute() {
    const int page = PGCtrl_->currentIndex();
    if (page == pgFileSelection) EditSource(sourcePage_->CurrentRow());
    if (page == pgWords) EditWordItem();
}

void TRepFrmF::DeleteActExecute() {
    const int page = PGCtrl_->currentIndex();
    if (page == pgFileSelection) DeleteSource(sourcePage_->CurrentRow());
    if (page == pgWords) DeleteWordItems();
}

// ---- File sources ----

void TRepFrmF::AddSource() { sourcePage_->AddSource(); }

void TRepFrmF::EditSource(int row) { sourcePage_->EditSource(row); }

void TRepFrmF::DeleteSource(int row) { sourcePage_->DeleteSource(row); }

void TRepFrmF::SourcesChanged(bool firstChanged) {
    projectChanged_ = true;
    // The single page shows the list's first source, so it needs redrawing only when that one
    // changed.
    if (firstChanged && IsSingleMode(projectMode_)) singlePage_->ShowSource(sources_);
}

// Takes the waiting entry lines into the source list and leaves them empty on every path, so no
// line is imported twice. A single mode has room for one source: given three lines, "YES" switches
// to a multi mode and adds all three to the existing sources, "NO" keeps only the first, and any
// other answer drops all three.
void TRepFrmF::ImportSourceEntries() {
    std::vector<PString>& lines = services_.SourceEntries();
    if (IsSingleMode(projectMode_) && lines.size() >= 2) {
        const int answer = services_.AskUser(
            TProjectWindowServices::akYesNoCancel,
            QStringLiteral(
                "This operation requires multi search system. Do yow want to continue?"));
        if (answer == TProjectWindowServices::anYes) {
            // The item has to be stored while the mode is still single, because SetProjectMode
            // redraws the pages from the lists. The tests below then read the new mode, so the
            // existing sources are not cleared.
            StoreSinglePage();
            SetProjectMode(projectMode_ + 2);
            PGCtrl_->setCurrentIndex(pgFileSelection);
        } else if (answer == TProjectWindowServices::anNo) {
            lines.resize(1);
        } else {
            lines.clear();
            return;
        }
    }
    // Still single, so the one line replaces the present source. The loop below then finds the
    // same folder and mask at index 0 and updates that entry instead of adding a second.
    if (IsSingleMode(projectMode_) && !lines.empty()) {
        sources_.Clear();
        sources_.AddOrUpdate(-1, services_.DecodeSourceEntry(lines.front()));
        sourcePage_->ShowList(sources_);
        singlePage_->ShowSource(sources_);
    }
    for (const PString& line : lines) {
        const TSrcFileSelRec source = services_.DecodeSourceEntry(line);
        // A source with the same folder and include mask is updated in place, and -1 adds a new
        // one. Two lines that agree in both therefore end as one source holding the values of the
        // later line.
        int index = -1;
        for (int i = 0; i < sources_.Count(); ++i) {
            if (sources_[i].SourceDir == source.SourceDir &&
                sources_[i].IncludeMask == source.IncludeMask) {
                index = i;
                break;
            }
        }
        sourcePage_->WriteSource(sources_.AddOrUpdate(index, source));
    }
    lines.clear();
}

void TRepFrmF::TakeSourceEntries(const QStringList& entries) {
    std::vector<PString>& lines = services_.SourceEntries();
    // Lines left over from before are dropped, so exactly these entries are imported, with the
    // same question in a single mode.
    lines.clear();
    for (const QString& entry : entries) lines.push_back(FromQString(entry));
    ImportSourceEntries();
}

void TRepFrmF::ImportPaths(const QStringList& paths, bool checkExists, const PString& dest) {
    sourcePage_->ImportPaths(paths, checkExists, dest);
}

// ---- "Single Search" page ----

void TRepFrmF::StoreSinglePage() {
    // The scope values are not edited on the page but through FileFormatClick, which writes them
    // into the stored item. They are copied from there, or each store would replace them with
    // whatever PageItem puts in those fields.
    TWordObj item = singlePage_->PageItem();
    if (!words_.Empty()) {
        const TWordObj& old = words_[0];
        item.ScopeKind = old.ScopeKind;
        item.ScopeValue1 = old.ScopeValue1;
        item.ScopeValue2 = old.ScopeValue2;
        item.ScopeValue3 = old.ScopeValue3;
        item.ScopeValue4 = old.ScopeValue4;
        item.CsvSeparator = old.CsvSeparator;
    }
    // The changed mark and the redraw depend on Add's result, so an item it turns down leaves both
    // as they were.
    if (words_.Add(item, projectMode_)) {
        projectChanged_ = true;
        wordsPage_->ShowList(words_);
    }
}

void TRepFrmF::FileFormatClick() {
    // The dialog edits the stored item directly, so there must be one. Storing first creates it
    // from the fields, and the test below covers the case that the list is still empty.
    StoreSinglePage();
    if (words_.Empty()) return;
    TWordObj& item = words_[0];
    services_.EditFileFormat(item.ScopeKind, item.ScopeValue1, item.CsvSeparator, item.ScopeValue4,
                             item.ScopeValue2, item.ScopeValue3);
}

void TRepFrmF::HexDataClick(int box) {
    QLineEdit* edit = singlePage_->TextBox(box);
    PString text = FromQString(edit->text());
    // Only the text box changes here; the item list gets the new text with the next
    // StoreSinglePage.
    if (services_.EditHexData(text)) edit->setText(ToQString(text));
}

// ---- Search items ----

void TRepFrmF::AddWordItem() { wordsPage_->AddWordItem(); }

void TRepFrmF::EditWordItem() { wordsPage_->EditWordItem(); }

void TRepFrmF::DeleteWordItems() { wordsPage_->DeleteWordItems(); }

// ---- The check ----

void TRepFrmF::KontrolBtnClick() {
    if (words_.Empty()) {
        services_.ShowError(
            QStringLiteral("check operation Can not start. Because word list is empty."));
        return;
    }
    // The check reads the list and not the single page's fields, and its rows lead back to items
    // through ItemAt.
    controlsPage_->RunCheck(words_, matcher_);
}

void TRepFrmF::WrongRowsJump(int row, int column) {
    const int item = controlsPage_->ItemAt(row, column);
    // A row may stand for no item, or for one deleted since the check; both leave the page as it
    // is.
    if (item < 0 || item >= words_.Count()) return;
    wordsPage_->SelectItem(item);
    PGCtrl_->setCurrentIndex(pgWords);
    wordsPage_->WordGrid->setFocus();
}

// ---- Closing ----

bool TRepFrmF::SinglePageChanged() const {
    if (!IsSingleMode(projectMode_)) return false;
    TWordObj page = singlePage_->PageItem();
    if (words_.Empty()) return !page.SearchText.empty();
    const TWordObj& stored = words_[0];
    return page.SearchText != stored.SearchText || page.SubMatchText != stored.SubMatchText ||
           page.ReplaceText != stored.ReplaceText || page.CaseSensitive != stored.CaseSensitive ||
           page.KeepCase != stored.KeepCase || page.WholeWordsOnly != stored.WholeWordsOnly ||
           page.OncePerFile != stored.OncePerFile ||
           page.StopAfterFirstFile != stored.StopAfterFirstFile;
}

// Asks about saving first and only then lets CloseNow end a run, so a cancel leaves the run going.
// "NO" goes straight on to that second step.
void TRepFrmF::closeEvent(QCloseEvent* event) {
    // The single page is stored only on demand, so unstored typing counts as a change too.
    if (!closeAnswered_ && AppDef().OnExitAskSaveChk && (projectChanged_ || SinglePageChanged())) {
        const int answer = services_.AskUser(TProjectWindowServices::akYesNoCancel,
                                             QStringLiteral("Do you want to save this project ?"));
        if (answer == TProjectWindowServices::anCancel) {
            event->ignore();
            return;
        }
        if (answer == TProjectWindowServices::anYes) {
            if (IsSingleMode(projectMode_)) StoreSinglePage();
            // A save that was cancelled or failed keeps the window open, so the changes are not
            // lost; without a Save hook the answer "YES" cannot be met and the close is refused
            // too.
            if (!hooks_.Save || !hooks_.Save()) {
                event->ignore();
                return;
            }
        }
    }
    // False means the run needs time to end. This close is refused, and without a hook there is
    // nothing to wait for.
    if (hooks_.CloseNow && !hooks_.CloseNow()) {
        // The run is being shut down; the next close comes from that and asks nothing.
        closeAnswered_ = true;
        event->ignore();
        return;
    }
    event->accept();
}
