#include "project/ProjectRun.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"
#include "widgets/MarqueeProgressBar.h"
#include "project/ProcessViewF.h"
#include "engine/DocumentConverter.h"
#include "model/AppDefRec.h"
#include "search/DateTexts.h"
#include "search/ReportFile.h"
#include "project/ProjectWindowServices.h"
#include "project/RepFrmF.h"
#include "text/RepLib.h"
#include "widgets/MyHeader.h"
#include "widgets/PTree.h"
#include "widgets/SysImageList.h"
#include "widgets/TreeList.h"

namespace {

const QString kCompleted = QStringLiteral("Search operation is Completed.");
const QString kPreparingList = QStringLiteral("Preparing the list of founded files");
// How many full paths the removal message names before "...".
constexpr int kRemovedNamesShown = 5;

TDocKind DocKindOfCode(int code) {
    switch (code) {
        case wcConvertWord:
            return TDocKind::Word;
        case wcConvertExcel:
            return TDocKind::Excel;
        case wcConvertPdf:
            return TDocKind::Pdf;
        default:
            return TDocKind::None;
    }
}

// "Text Files|*.txt|Any File|*.*" as the file dialog takes it.
QStringList DialogFilters(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return filters;
}

// The directory part of a full path, with its trailing separator.
QString DirectoryPart(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString Extension(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    return dot > slash ? name.mid(dot) : QString();
}

bool HasExecuteBit(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && (info.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                   QFileDevice::ExeOther));
}

}  // namespace

TProjectRun::TProjectRun(TRepFrmF& window, TProjectWindowServices& services)
    : QObject(&window), window_(window), services_(services) {
    setObjectName(QStringLiteral("ProjectRun"));
    controller_.reset(new TRunController(static_cast<TRunObserver*>(this)));
    // Conversions run on the worker's thread, so the window never waits for them.
    controller_->SetConvertHook([](int code, const std::string& source, const std::string& textFile,
                                   const std::atomic<bool>& cancel) {
        const TDocKind kind = DocKindOfCode(code);
        return kind != TDocKind::None && ConvertDocument(kind, source, textFile, &cancel, nullptr);
    });
    images_ = std::make_unique<TSysImageList>();

    statusLabel_ = new QLabel(&window_);
    statusLabel_->setObjectName(QStringLiteral("SBar1"));
    marquee_ = new TMarqueeProgressBar(&window_);
    marquee_->setObjectName(QStringLiteral("Marquee"));
    marquee_->setMaximumWidth(160);
    marquee_->hide();
    window_.statusBar()->addWidget(statusLabel_, 1);
    window_.statusBar()->addPermanentWidget(marquee_);

    BuildFileListPage();
    BuildReportPage();
    BuildProcessViewer();

    counterTimer_ = new QTimer(this);
    counterTimer_->setInterval(1000);
    connect(counterTimer_, &QTimer::timeout, this, &TProjectRun::ShowCounters);
    threadStopper_ = new QTimer(this);
    threadStopper_->setObjectName(QStringLiteral("ThreadStopper"));
    threadStopper_->setInterval(100);
    connect(threadStopper_, &QTimer::timeout, this, &TProjectRun::ShutdownStep);
    UpdateViewCommands();
}

TProjectRun::~TProjectRun() {
    // The engine threads end before the lists they report into go away.
    if (controller_) {
        controller_->StopSearch();
        controller_->WaitIdle(std::chrono::seconds(10));
        const std::filesystem::path folder = controller_->TempFolder();
        const int runNo = controller_->RunNo();
        controller_.reset();
        DeleteResultTempFiles(results_, folder, runNo, itemCount_);
    }
}

TTreeList* TProjectRun::Tree() const { return resultTree_->Tree(); }

void TProjectRun::AddHooks(TRepFrmFHooks& hooks) {
    hooks.StartSearch = [this] { StartSearch(); };
    hooks.ShowProcessViewer = [this] { ShowProcessViewer(); };
    hooks.SaveReport = [this] { SaveReport(); };
    hooks.RemoveResults = [this] { RemoveSelected(); };
    hooks.CloseNow = [this] { return CloseNow(); };
    if (viewHooks_.ViewDiff) hooks.ViewDiff = [this] { ViewDiff(0); };
}

void TProjectRun::SetViewHooks(TResultViewHooks hooks) {
    viewHooks_ = std::move(hooks);
    UpdateViewCommands();
}

// ---- Pages ----

void TProjectRun::BuildFileListPage() {
    QWidget* body = window_.FileListBody();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    resultTree_ = new TpTree(body);
    resultTree_->setObjectName(QStringLiteral("ResultTree"));
    TTreeList* tree = resultTree_->Tree();
    tree->SetSections({{QStringLiteral("File"), 200, Qt::AlignLeft},
                       {QStringLiteral("Matches"), 80, Qt::AlignHCenter},
                       {QStringLiteral("Size"), 80, Qt::AlignRight},
                       {QStringLiteral("Modify Date"), 150, Qt::AlignHCenter},
                       {QStringLiteral("File Type"), 180, Qt::AlignLeft}});
    tree->SetImageList(images_.get());
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(resultTree_, 1);

    auto* buttons = new QWidget(body);
    buttons->setObjectName(QStringLiteral("FileBtnPnl"));
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 4, 0, 0);
    auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, buttons);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        row->addWidget(b);
        return b;
    };
    RemoveBtn_ =
        button("RemoveBtn", QStringLiteral("Remove"), QStringLiteral("Remove Selected File"));
    // A narrow button beside a view button opens the menu of the three layouts.
    auto narrow = [&](const char* name) {
        auto* b = new QPushButton(QString(QChar(0x25BE)), buttons);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedWidth(18);
        row->addWidget(b);
        return b;
    };
    ViewDetailBtn_ = button("ViewDetailBtn", QStringLiteral("View Details"), QString());
    ViewDetPBtn_ = narrow("ViewDetPBtn");
    ViewDiffBtn_ = button("ViewDiffBtn", QStringLiteral("View Diff"), QString());
    ViewDiffPBtn_ = narrow("ViewDiffPBtn");
    OtherActBtn_ =
        button("OtherActBtn", QStringLiteral("Other Actions"), QStringLiteral("Show Matches Form"));
    PrintBtn_ = button("PrintBtn", QStringLiteral("Print"), QStringLiteral("Next"));
    row->addStretch(1);
    layout->addWidget(buttons);

    auto setAction = [this](const char* name, const QString& text, const QKeySequence& key) {
        QAction* a = window_.Action(QString::fromLatin1(name));
        a->setText(text);
        if (!key.isEmpty()) a->setShortcut(key);
        return a;
    };
    QAction* remove = window_.Action(QStringLiteral("RemoveAct"));
    remove->setToolTip(QStringLiteral("Remove Selected File"));
    connect(RemoveBtn_, &QPushButton::clicked, remove, &QAction::trigger);
    QAction* detail = setAction("ViewDetailAct", QStringLiteral("View Detail"), Qt::Key_F11);
    connect(detail, &QAction::triggered, this, [this] { ViewDetail(0); });
    connect(ViewDetailBtn_, &QPushButton::clicked, detail, &QAction::trigger);
    QAction* diff = setAction("ViewDiffAct", QStringLiteral("View Diff"), Qt::Key_F12);
    connect(ViewDiffBtn_, &QPushButton::clicked, diff, &QAction::trigger);
    diff->setToolTip(QStringLiteral("View Diff"));

    // The layout menus: "View Normal", "View 80 Column Text", "View Hex".
    auto layoutMenu = [this](const char* name, const char* prefix, std::function<void(int)> open) {
        auto* menu = new QMenu(&window_);
        menu->setObjectName(QString::fromLatin1(name));
        const char* captions[] = {"View Normal", "View 80 Column Text", "View Hex"};
        const char* suffixes[] = {"NormalMI", "80ColumnMI", "HexMI"};
        for (int kind = 0; kind < 3; ++kind) {
            QAction* a = menu->addAction(QString::fromLatin1(captions[kind]));
            a->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(suffixes[kind]));
            connect(a, &QAction::triggered, this, [open, kind] { open(kind); });
        }
        return menu;
    };
    ViewDetailPUP_ =
        layoutMenu("ViewDetailPUP", "ViewDetail", [this](int kind) { ViewDetail(kind); });
    ViewDiffPUP_ = layoutMenu("ViewDiffPUP", "ViewDiff", [this](int kind) { ViewDiff(kind); });
    auto popupAt = [](QMenu* menu, QWidget* button) {
        menu->popup(button->mapToGlobal(QPoint(button->width(), 0)));
    };
    connect(ViewDetPBtn_, &QPushButton::clicked, this,
            [this, popupAt] { popupAt(ViewDetailPUP_, ViewDetPBtn_); });
    ViewDetailBtn_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ViewDetailBtn_, &QWidget::customContextMenuRequested, this, [this, popupAt] {
        if (ViewDetailBtn_->isEnabled()) popupAt(ViewDetailPUP_, ViewDetailBtn_);
    });
    QAction* diffMenu = window_.Action(QStringLiteral("ViewDiffPAct"));
    connect(diffMenu, &QAction::triggered, this,
            [this, popupAt] { popupAt(ViewDiffPUP_, ViewDiffPBtn_); });
    connect(ViewDiffPBtn_, &QPushButton::clicked, diffMenu, &QAction::trigger);
    // "ViewDiffPAct" follows "ViewDiffAct" whenever that changes.
    connect(diff, &QAction::enabledChanged, diffMenu, &QAction::setEnabled);
    connect(diffMenu, &QAction::enabledChanged, ViewDiffPBtn_, &QWidget::setEnabled);
    diffMenu->setEnabled(diff->isEnabled());
    QAction* shellOpen = setAction("ShOpenAct", QStringLiteral("Shell Open"),
                                   QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_E));
    connect(shellOpen, &QAction::triggered, this, &TProjectRun::ShellOpenSelected);
    QAction* removed = setAction("ShowRemovedAct", QStringLiteral("Show Removed Files"), {});
    connect(removed, &QAction::triggered, this, &TProjectRun::ShowRemovedFiles);
    QAction* matches = setAction("ShowMatchesAct", QStringLiteral("Show Matches Form"),
                                 QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_M));
    connect(matches, &QAction::triggered, this, &TProjectRun::ShowMatches);
    connect(PrintBtn_, &QPushButton::clicked, this, &TProjectRun::PrintFileList);

    OtherActPUP_ = new QMenu(OtherActBtn_);
    OtherActPUP_->setObjectName(QStringLiteral("OtherActPUP"));
    OtherActPUP_->addAction(shellOpen);
    OtherActPUP_->addAction(removed);
    OtherActPUP_->addAction(matches);
    QMenu* exports = OtherActPUP_->addMenu(QStringLiteral("Export File List"));
    exports->setObjectName(QStringLiteral("ExportMenu"));
    for (TExportKind kind : {TExportKind::NamesOnly, TExportKind::FullNames,
                             TExportKind::DetailedText, TExportKind::DetailedCsv}) {
        QAction* a = exports->addAction(ToQString(ExportCaption(kind)));
        connect(a, &QAction::triggered, this, [this, kind] { ExportList(kind); });
    }
    QAction* words = OtherActPUP_->addAction(QStringLiteral("Show Matched Words"));
    words->setObjectName(QStringLiteral("ShowMatchedWordsAct"));
    connect(words, &QAction::triggered, this, &TProjectRun::ShowMatchedWords);
    QAction* lines = OtherActPUP_->addAction(QStringLiteral("Show Matched Lines"));
    lines->setObjectName(QStringLiteral("ShowMatchedLinesAct"));
    connect(lines, &QAction::triggered, this, &TProjectRun::ShowMatchedLines);
    connect(OtherActBtn_, &QPushButton::clicked, this, [this] {
        OtherActPUP_->popup(OtherActBtn_->mapToGlobal(QPoint(OtherActBtn_->width(), 0)));
    });

    saveDialog_ = new QFileDialog(&window_, QStringLiteral("Save As"));
    saveDialog_->setObjectName(QStringLiteral("SaveDialog1"));
    saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
}

void TProjectRun::BuildReportPage() {
    QWidget* body = window_.ReportBody();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    ReportRE_ = new QTextEdit(body);
    ReportRE_->setObjectName(QStringLiteral("ReportRE"));
    ReportRE_->setReadOnly(true);
    ReportRE_->setLineWrapMode(QTextEdit::NoWrap);
    ReportRE_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ReportRE_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(ReportRE_, 1);
    auto* row = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("&Save"), body);
    save->setObjectName(QStringLiteral("SaveReportBtn"));
    save->setToolTip(QStringLiteral("Save Report"));
    auto* print = new QPushButton(QStringLiteral("Print"), body);
    print->setObjectName(QStringLiteral("PrintReportBtn"));
    print->setToolTip(QStringLiteral("Print Report"));
    row->addWidget(save);
    row->addWidget(print);
    row->addStretch(1);
    layout->addLayout(row);

    QAction* saveAct = window_.Action(QStringLiteral("SaveReportAct"));
    saveAct->setText(QStringLiteral("&Save"));
    saveAct->setToolTip(QStringLiteral("Save Report"));
    connect(save, &QPushButton::clicked, saveAct, &QAction::trigger);
    QAction* printAct = window_.Action(QStringLiteral("PrintAct"));
    printAct->setText(QStringLiteral("Print"));
    printAct->setToolTip(QStringLiteral("Print Report"));
    printAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    printAct->setEnabled(true);
    connect(printAct, &QAction::triggered, this, &TProjectRun::PrintReport);
    connect(print, &QPushButton::clicked, printAct, &QAction::trigger);

    SaveRepSD_ = new QFileDialog(&window_, QStringLiteral("Save As"));
    SaveRepSD_->setObjectName(QStringLiteral("SaveRepSD"));
    SaveRepSD_->setAcceptMode(QFileDialog::AcceptSave);
    SaveRepSD_->setNameFilters(DialogFilters(QString::fromLatin1(kReportSaveFilter)));
}

void TProjectRun::BuildProcessViewer() {
    processView_ = new TProcessViewF(&window_);
    processView_->setObjectName(QStringLiteral("ProcessViewF"));
    processView_->SetMarquee(marquee_);
    TRunController* c = controller_.get();
    TProcessViewLinks links;
    links.WalkerRunning = [c] { return c->EnumerationRunning(); };
    links.WalkerPaused = [c] { return c->PauseShown(); };
    links.PauseWalker = [c] { c->PauseOrContinue(); };
    links.ResumeWalker = [c] { c->PauseOrContinue(); };
    links.QueueEmpty = [c] { return c->Counters().QueueLength == 0; };
    links.WorkerPaused = [c] { return c->PauseShown(); };
    links.SetWorkerPaused = [c](bool paused) {
        if (paused != c->PauseShown()) c->PauseOrContinue();
    };
    links.Stop = [this] { StopSearch(); };
    processView_->SetLinks(std::move(links));
}

void TProjectRun::UpdateViewCommands() {
    ViewDetailBtn_->setEnabled(bool(viewHooks_.ViewDetail));
    ViewDetPBtn_->setEnabled(bool(viewHooks_.ViewDetail));
    window_.Action(QStringLiteral("ViewDetailAct"))->setEnabled(bool(viewHooks_.ViewDetail));
    ViewDiffBtn_->setEnabled(IsReplaceMode(window_.ProjectMode()) && bool(viewHooks_.ViewDiff));
    ViewDiffBtn_->setVisible(IsReplaceMode(window_.ProjectMode()));
    ViewDiffPBtn_->setVisible(IsReplaceMode(window_.ProjectMode()));
    ViewDiffPBtn_->setEnabled(window_.Action(QStringLiteral("ViewDiffAct"))->isEnabled() &&
                              bool(viewHooks_.ViewDiff));
    window_.Action(QStringLiteral("ShowMatchesAct"))->setEnabled(bool(viewHooks_.ShowMatches));
    PrintBtn_->setEnabled(bool(viewHooks_.PrintFileList));
    for (QAction* a : OtherActPUP_->actions()) {
        if (a->objectName() == QLatin1String("ShowMatchedWordsAct"))
            a->setEnabled(bool(viewHooks_.ShowMatchedWords));
        if (a->objectName() == QLatin1String("ShowMatchedLinesAct"))
            a->setEnabled(bool(viewHooks_.ShowMatchedLines));
    }
    QAction* removed = window_.Action(QStringLiteral("ShowRemovedAct"));
    if (!viewHooks_.ShowRemovedFiles) removed->setEnabled(false);
    window_.Action(QStringLiteral("ShOpenAct"))->setEnabled(true);
}

void TProjectRun::SetStatus(const QString& text) { statusLabel_->setText(text); }

// ---- The run ----

TReplaceSetup TProjectRun::ReplaceSetup() const {
    return MakeReplaceSetup(runWords_, controller_ ? controller_->StartTime() : 0, runRegex_);
}

void TProjectRun::StartSearch() {
    if (!controller_ || Running() || shutdownStage_ > 0) return;
    const int mode = window_.ProjectMode();
    TWordList& words = window_.Words();
    if (IsSingleMode(mode) && (words.Empty() || words[0].SearchText.empty())) {
        services_.ShowError(
            QStringLiteral(" this operation Can not start. Because \"Search Text\" is empty."));
        return;
    }
    if (!IsSingleMode(mode) && words.Empty()) {
        services_.ShowError(
            QStringLiteral("This operation Can not start. Because word list is empty."));
        return;
    }
    // An item the engine cannot run (an invalid regular expression) stops the start too.
    const std::string problem = TRunController::CheckItems(words, AppDef());
    if (!problem.empty()) {
        services_.ShowError(QString::fromStdString(problem));
        return;
    }

    fromSingle_ = window_.Pages()->currentIndex() == TRepFrmF::pgSingleSearch;
    // The previous result list goes; its removed files stay removed in the next one.
    if (hasRun_) results_.CollectRemovedNames(removedNames_);
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        pending_.clear();
    }
    results_.Clear();
    Tree()->clear();
    lastDirRow_ = nullptr;
    lastDir_.clear();
    results_.NoteViewUpdated(TResultList::Clock::now());
    matchedWords_.clear();
    matchedLines_.clear();
    hasRun_ = true;
    runShown_ = false;
    itemCount_ = words.Count();
    runRegex_ = RegexOptionsOf(AppDef());
    runWords_.Clear();
    for (int i = 0; i < words.Count(); ++i) runWords_.Add(words[i], mode);
    Q_EMIT runStarting();

    SetStatus(QStringLiteral("Starting search progress..."));
    processView_->SetScanned(0);
    processView_->SetMatched(0);
    processView_->SetFound(0);
    processView_->SetNotRead(0);
    processView_->SetQueued(0);
    processView_->SetScanFolder(QString());
    processView_->SetScanFile(QString());

    std::string error;
    if (!controller_->Start(mode, words, window_.Sources(), AppDef(), &error)) {
        SetStatus(QString());
        services_.ShowError(QString::fromStdString(error));
        return;
    }
    report_.Clear();
    report_.AddStartLine(controller_->StartTime());
    if (fromSingle_) report_.AddRunHeader(mode, window_.Sources());
    report_.AddSearchItems(mode, words, AppDef());
    ShowReport();

    processView_->PauseBtn->show();
    processView_->PlayBtn->hide();
    processView_->PauseBtn->setEnabled(true);
    processView_->PlayBtn->setEnabled(true);
    processView_->StopBtn->setEnabled(true);
    // The controller may have finished already (no files at all): then the viewer
    // is hidden again by the finish that is on its way.
    processView_->show();
    SetStatus(QStringLiteral("Searching in the files..."));
    marquee_->show();
    marquee_->SetActive(true);
    counterTimer_->start();
}

void TProjectRun::StopSearch() {
    if (controller_) controller_->StopSearch();
}

void TProjectRun::ShowProcessViewer() {
    processView_->show();
    processView_->raise();
}

void TProjectRun::ShowCounters() {
    if (!controller_) return;
    const TRunCounters c = controller_->Counters();
    processView_->SetScanned(c.ScannedCount);
    processView_->SetMatched(c.PatternMatchCount);
    processView_->SetFound(c.FilesWithMatches);
    processView_->SetNotRead(c.UnreadableCount);
    processView_->SetQueued(c.QueueLength);
    const int width = processView_->FitWidth();
    processView_->SetScanFolder(controller_->EnumerationRunning()
                                    ? ToQString(ShortenPath(controller_->CurrentFolder(), width))
                                    : QString());
    processView_->SetScanFile(ToQString(ShortenPath(controller_->CurrentFile(), width)));
}

bool TProjectRun::FileMatched(const TFoundFileResult& result) {
    if (result.FileName.empty()) return false;
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pending_.push_back(result);
    if (!takePosted_) {
        takePosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { TakeFoundFiles(); }, Qt::QueuedConnection);
    }
    return true;
}

void TProjectRun::StatusText(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        this, [this, shown] { SetStatus(shown); }, Qt::QueuedConnection);
}

void TProjectRun::EngineFailure(const PString& fileName, int itemIndex,
                                const std::string& message) {
    const QString shown = ToQString(fileName) + QStringLiteral(": search item ") +
                          QString::number(itemIndex + 1) + QStringLiteral(": ") +
                          QString::fromStdString(message);
    QMetaObject::invokeMethod(
        this, [this, shown] { SetStatus(shown); }, Qt::QueuedConnection);
}

void TProjectRun::RunFinished(const TRunSummary& summary) {
    QMetaObject::invokeMethod(
        this, [this, summary] { FinishRun(summary); }, Qt::QueuedConnection);
}

void TProjectRun::TakeFoundFiles() {
    std::vector<TFoundFileResult> found;
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        found.swap(pending_);
        takePosted_ = false;
    }
    for (const TFoundFileResult& r : found) {
        if (!results_.AddFoundFile(r.FileName, r.TextPath, r.MatchedByName, r.DestDir, r.LineCount,
                                   r.MatchCount))
            continue;
        // A file removed in the previous run is removed before it is ever shown.
        TFoundFileRec& rec = results_[results_.Count() - 1];
        if (std::find(removedNames_.begin(), removedNames_.end(), rec.FileName) !=
            removedNames_.end())
            rec.Removed = true;
    }
    if (!found.empty() && results_.ViewUpdateDue(TResultList::Clock::now())) AddPendingRows();
}

void TProjectRun::FinishRun(const TRunSummary& summary) {
    counterTimer_->stop();
    if (!controller_) return;
    TakeFoundFiles();
    runShown_ = true;
    matchedWords_ = controller_->MatchedWordsList();
    matchedLines_ = controller_->MatchedLinesList();

    TSearchCounters counters;
    counters.ScannedCount = summary.Counters.ScannedCount;
    counters.PatternMatchCount = summary.Counters.PatternMatchCount;
    counters.FilesWithMatches = summary.Counters.FilesWithMatches;
    counters.TotalMatches = summary.Counters.TotalMatches;
    counters.UnreadableCount = summary.Counters.UnreadableCount;
    report_.AddSummary(counters, summary.StartTime, NowDateTime());
    ShowReport();
    processView_->SetScanned(counters.ScannedCount);
    processView_->SetMatched(counters.PatternMatchCount);
    processView_->SetFound(counters.FilesWithMatches);
    processView_->SetNotRead(counters.UnreadableCount);
    processView_->SetQueued(0);
    processView_->SetScanFolder(QString());

    SetStatus(kPreparingList);
    AddPendingRows();
    const int marked = results_.ApplyRemovedNames(removedNames_);
    removedNames_.clear();
    window_.Action(QStringLiteral("ShowRemovedAct"))
        ->setEnabled(marked > 0 && bool(viewHooks_.ShowRemovedFiles));

    if (shutdownStage_ == 0) {
        QTabWidget* pages = window_.Pages();
        const int page = pages->currentIndex();
        if (page < TRepFrmF::pgFileList) {
            pages->setCurrentIndex(TRepFrmF::pgFileList);
        } else {
            for (int next = page + 1; next < pages->count(); ++next) {
                if (pages->isTabVisible(next)) {
                    pages->setCurrentIndex(next);
                    break;
                }
            }
        }
    }
    SetStatus(kCompleted);
    processView_->PauseBtn->show();
    processView_->PlayBtn->hide();
    processView_->PauseBtn->setEnabled(false);
    processView_->PlayBtn->setEnabled(false);
    processView_->StopBtn->setEnabled(false);
    processView_->hide();
    marquee_->SetActive(false);
    marquee_->hide();
    Q_EMIT runFinished();
}

void TProjectRun::ShowReport() {
    QString text;
    const std::vector<PString>& lines = report_.Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += QLatin1Char('\n');
        text += ToQString(lines[i]);
    }
    ReportRE_->setPlainText(text);
}

// ---- The result tree ----

void TProjectRun::AddRecordRows(int index) {
    TFoundFileRec& rec = results_[index];
    if (rec.Removed) return;
    const QString path = ToQString(rec.FileName);
    const QString dir = DirectoryPart(path);
    if (!lastDirRow_ || dir != lastDir_) {
        lastDirRow_ = Tree()->AddRow(nullptr, dir, images_->IndexOfFolder());
        lastDir_ = dir;
    }
    const QString pattern = QLatin1Char('*') + Extension(ToQString(rec.ShortName));
    rec.FileType = FileTypeName(rec.ShortName);
    const QString upper = pattern.toUpper();
    const int image = upper == QLatin1String("*.EXE") || upper == QLatin1String("*.ICO")
                          ? images_->IndexOfFile(path)
                          : images_->IndexOfPattern(pattern);
    const QString sep(TTreeList::kSeparator);
    const QString text =
        ToQString(rec.ShortName) + sep + QString::number(rec.MatchCount) + sep +
        ToQString(SizeText(rec.FileSize)) + sep +
        (rec.ModifyDate > 0 ? ToQString(ShortDateText(rec.ModifyDate)) : QString()) + sep +
        ToQString(rec.FileType) + sep;
    Tree()->AddRow(lastDirRow_, text, image, index);
    lastDirRow_->setExpanded(true);
}

void TProjectRun::AddPendingRows() {
    TTreeList* tree = Tree();
    const bool hadFocus = tree->hasFocus();
    tree->setUpdatesEnabled(false);
    for (int i = results_.RecordsShown(); i < results_.Count(); ++i) AddRecordRows(i);
    results_.NoteViewUpdated(TResultList::Clock::now());
    tree->setUpdatesEnabled(true);
    if (hadFocus && tree->isVisible()) tree->setFocus();
}

void TProjectRun::RebuildResultTree() {
    TTreeList* tree = Tree();
    tree->setUpdatesEnabled(false);
    tree->clear();
    lastDirRow_ = nullptr;
    lastDir_.clear();
    SetStatus(kPreparingList);
    for (int i = 0; i < results_.Count(); ++i) AddRecordRows(i);
    results_.NoteViewUpdated(TResultList::Clock::now());
    tree->CollapseTopLevel();
    tree->setUpdatesEnabled(true);
    tree->Relayout();
}

int TProjectRun::CurrentRecord() const {
    QTreeWidgetItem* item = Tree()->currentItem();
    if (!item || !item->isSelected()) return -1;
    const QVariant data = TTreeList::RowData(item);
    return data.isValid() ? data.toInt() : -1;
}

void TProjectRun::RemoveSelected() {
    TTreeList* tree = Tree();
    QList<QTreeWidgetItem*> rows = tree->selectedItems();
    if (rows.isEmpty()) return;
    QStringList names;
    // From the last selected to the first.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        QTreeWidgetItem* row = *it;
        const QVariant data = TTreeList::RowData(row);
        if (!data.isValid()) continue;  // a directory row
        const int index = data.toInt();
        if (index < 0 || index >= results_.Count()) continue;
        results_[index].Removed = true;
        names << ToQString(results_[index].FileName);
        delete row;
    }
    if (names.isEmpty()) return;
    window_.Action(QStringLiteral("ShowRemovedAct"))->setEnabled(bool(viewHooks_.ShowRemovedFiles));
    window_.SetProjectChanged(true);
    for (const QString& name : names) Q_EMIT fileRemoved(FromQString(name));
    QString list;
    for (int i = 0; i < names.size() && i < kRemovedNamesShown; ++i)
        list += QLatin1Char('\n') + names[i];
    if (names.size() > kRemovedNamesShown) list += QStringLiteral("\n...");
    QString message = QStringLiteral("Selected file(s) \"$file\" is removed from list.");
    message.replace(QStringLiteral("$file"), list);
    services_.ShowInfo(message);
}

void TProjectRun::ShellOpenSelected() {
    const int index = CurrentRecord();
    if (index < 0 || index >= results_.Count()) return;
    const QString path = ToQString(results_[index].FileName);
    // Patterns of the settings and programs (an execute permission) ask first.
    if (MatchesMaskList(results_[index].FileName, AppDef().WarmBeforeOpenPtr) ||
        HasExecuteBit(path)) {
        QString question = QStringLiteral("Are you sure open the file \"$dosyaadi\" ?");
        question.replace(QStringLiteral("$dosyaadi"), path);
        if (UserMessages().Ask(question.toStdString(), false) != TUserMessages::Yes) return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TProjectRun::ExportList(TExportKind kind) {
    saveDialog_->setNameFilters(DialogFilters(ToQString(ExportFilter(kind))));
    saveDialog_->selectFile(QString());
    if (saveDialog_->exec() != QDialog::Accepted) return;
    const QStringList chosen = saveDialog_->selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty() || QFileInfo(chosen.front()).isDir()) return;
    const PString name = ExportFileName(FromQString(chosen.front()), kind);
    std::string error;
    if (!WriteExport(results_, kind, name, &error))
        services_.ShowError(QString::fromStdString(error));
}

// The commands of the other result windows; each runs its hook when one is set.
void TProjectRun::ViewDetail(int viewKind) {
    const int index = CurrentRecord();
    if (viewHooks_.ViewDetail && index >= 0) viewHooks_.ViewDetail(index, viewKind);
}

void TProjectRun::ViewDiff(int viewKind) {
    const int index = CurrentRecord();
    if (viewHooks_.ViewDiff && index >= 0) viewHooks_.ViewDiff(index, viewKind);
}

void TProjectRun::ShowRemovedFiles() {
    if (viewHooks_.ShowRemovedFiles) viewHooks_.ShowRemovedFiles();
}

void TProjectRun::ShowMatches() {
    if (viewHooks_.ShowMatches) viewHooks_.ShowMatches();
}

void TProjectRun::ShowMatchedWords() {
    if (viewHooks_.ShowMatchedWords) viewHooks_.ShowMatchedWords(matchedWords_);
}

void TProjectRun::ShowMatchedLines() {
    if (viewHooks_.ShowMatchedLines) viewHooks_.ShowMatchedLines(matchedLines_);
}

void TProjectRun::PrintFileList() {
    if (viewHooks_.PrintFileList) viewHooks_.PrintFileList();
}

std::vector<PString> TProjectRun::RemovedFiles() const {
    if (!hasRun_) return removedNames_;
    std::vector<PString> names;
    results_.CollectRemovedNames(names);
    return names;
}

// ---- The report ----

void TProjectRun::SaveReport() {
    SaveRepSD_->selectFile(QString());
    if (SaveRepSD_->exec() != QDialog::Accepted) return;
    const QStringList chosen = SaveRepSD_->selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty() || QFileInfo(chosen.front()).isDir()) return;
    const int filter =
        static_cast<int>(SaveRepSD_->nameFilters().indexOf(SaveRepSD_->selectedNameFilter()));
    const PString name = ReportFileName(FromQString(chosen.front()), filter);
    std::string error;
    if (!SaveReportFile(report_.Lines(), name, &error))
        services_.ShowError(QString::fromStdString(error));
}

void TProjectRun::AppendReportLines(const std::vector<PString>& lines) {
    for (const PString& line : lines) report_.Append(line);
    ShowReport();
}

void TProjectRun::PrintReport() {
    QPrinter printer;
    printer.setDocName(window_.windowTitle());
    QPrintDialog dialog(&printer, &window_);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() != QDialog::Accepted) return;
    printer.setDocName(window_.windowTitle());
    ReportRE_->document()->setMetaInformation(QTextDocument::DocumentTitle, window_.windowTitle());
    ReportRE_->print(&printer);
}

// ---- Closing ----

bool TProjectRun::CloseNow() {
    if (shutdownStage_ == 5) return true;
    if (shutdownStage_ == 0 && !Running()) return true;
    if (shutdownStage_ == 0) {
        // Stop, wait until the worker is idle, free, then close: one stage per tick.
        window_.setEnabled(false);
        shutdownStage_ = 1;
        threadStopper_->start();
    }
    return false;
}

void TProjectRun::ShutdownStep() {
    switch (shutdownStage_) {
        case 1:
            controller_->StopSearch();
            shutdownStage_ = 2;
            return;
        case 2:
            if (!controller_->WaitIdle(std::chrono::milliseconds(0))) return;
            Tree()->clear();
            shutdownStage_ = 3;
            return;
        case 3: {
            counterTimer_->stop();
            processView_->SetLinks({});
            processView_->hide();
            const std::filesystem::path folder = controller_->TempFolder();
            const int runNo = controller_->RunNo();
            controller_.reset();
            DeleteResultTempFiles(results_, folder, runNo, itemCount_);
            shutdownStage_ = 4;
            return;
        }
        default:
            threadStopper_->stop();
            shutdownStage_ = 5;
            window_.close();
            return;
    }
}
