/*
 * Drives one search of a project window from the start checks to the finished list, and takes the
 * window down in steps when it is closed during a run. The session reports through the bridge:
 * found files go to the file list in batches, status texts to the status bar, and the summary to
 * FinishRun, which fills in the last rows and moves on to a result page. A one-second timer copies
 * the controller's counters to the process viewer in between. Closing is a small state machine in
 * shutdownStage_, moved on by a second timer; a stage above 0 also blocks new searches.
 */
#include "project/ProjectRun.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <chrono>

#include "model/AppDefRec.h"
#include "project/FileListPage.h"
#include "project/ProcessViewF.h"
#include "project/ProjectWindowServices.h"
#include "project/RepFrmF.h"
#include "project/ReportPage.h"
#include "project/SessionBridge.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "text/RepLib.h"
#include "widgets/MarqueeProgressBar.h"
#include "widgets/PTree.h"
#include "widgets/TreeList.h"

namespace {

const QString kCompleted = QStringLiteral("Search operation is Completed.");

}  // namespace

TProjectRun::TProjectRun(TRepFrmF& window, TProjectWindowServices& services)
    : QObject(&window), window_(window), services_(services), session_(window.Session()) {
    setObjectName(QStringLiteral("ProjectRun"));
    bridge_ = new TSessionBridge(this);
    bridge_->OnFilesFound = [this] { TakeFoundFiles(); };
    bridge_->OnStatus = [this](const QString& text) { SetStatus(text); };
    bridge_->OnRunFinished = [this](const TRunSummary& summary) { FinishRun(summary); };
    // Registered after the three callbacks are set, so no report can arrive at an empty one.
    session_.SetObserver(bridge_);
    // The views read the match files of every found file: kept in memory, they cost no
    // file creation during the run and no deletion at the next one.
    session_.Controller().SetHoldMatchFiles(true);
    // The run is counted as the command line counts it; what the views read is made
    // when they first ask for it.
    session_.Controller().SetDeferMatchFiles(true);

    statusLabel_ = new QLabel(&window_);
    statusLabel_->setObjectName(QStringLiteral("SBar1"));
    marquee_ = new TMarqueeProgressBar(&window_);
    marquee_->setObjectName(QStringLiteral("Marquee"));
    marquee_->setMaximumWidth(160);
    marquee_->hide();
    window_.statusBar()->addWidget(statusLabel_, 1);
    window_.statusBar()->addPermanentWidget(marquee_);

    // The page keeps a reference to the status label, so the label has to exist by now. The viewer
    // built further down needs the marquee in the same way.
    fileList_ = new TFileListPage(window_, session_, services_, *statusLabel_, this);
    connect(fileList_, &TFileListPage::fileRemoved, this, &TProjectRun::fileRemoved);
    report_ = new TReportPage(window_, session_, services_, this);
    BuildProcessViewer();

    counterTimer_ = new QTimer(this);
    counterTimer_->setInterval(1000);
    connect(counterTimer_, &QTimer::timeout, this, &TProjectRun::ShowCounters);
    threadStopper_ = new QTimer(this);
    threadStopper_->setObjectName(QStringLiteral("ThreadStopper"));
    threadStopper_->setInterval(100);
    connect(threadStopper_, &QTimer::timeout, this, &TProjectRun::ShutdownStep);
}

TProjectRun::~TProjectRun() = default;

void TProjectRun::AddHooks(TRepFrmFHooks& hooks) {
    hooks.StartSearch = [this] { StartSearch(); };
    hooks.ShowProcessViewer = [this] { ShowProcessViewer(); };
    hooks.SaveReport = [this] { report_->SaveReport(); };
    hooks.RemoveResults = [this] { fileList_->RemoveSelected(); };
    hooks.CloseNow = [this] { return CloseNow(); };
    // Tested once, at this call: the view hooks have to be set before AddHooks, or the window gets
    // no "View Diff" hook.
    if (fileList_->HasViewDiff()) hooks.ViewDiff = [this] { fileList_->ViewDiff(0); };
}

void TProjectRun::SetViewHooks(TResultViewHooks hooks) { fileList_->SetViewHooks(std::move(hooks)); }

void TProjectRun::UpdateViewCommands() { fileList_->UpdateViewCommands(); }

void TProjectRun::RebuildResultTree() { fileList_->RebuildResultTree(); }

int TProjectRun::CurrentRecord() const { return fileList_->CurrentRecord(); }

void TProjectRun::ShowReport() { report_->ShowReport(); }

TSysImageList* TProjectRun::Images() const { return fileList_->Images(); }

TpTree* TProjectRun::ResultTree() const { return fileList_->ResultTree(); }

TTreeList* TProjectRun::Tree() const { return fileList_->Tree(); }

QTextEdit* TProjectRun::ReportEdit() const { return report_->ReportEdit(); }

QPushButton* TProjectRun::RemoveButton() const { return fileList_->RemoveButton(); }

void TProjectRun::BuildProcessViewer() {
    processView_ = new TProcessViewF(&window_);
    processView_->setObjectName(QStringLiteral("ProcessViewF"));
    processView_->SetMarquee(marquee_);
    // The links keep this plain pointer, so they must be emptied before the session frees its
    // controller; ShutdownStep does that in stage 3.
    TRunController* c = &session_.Controller();
    TProcessViewLinks links;
    links.WalkerRunning = [c] { return c->EnumerationRunning(); };
    links.WalkerPaused = [c] { return c->PauseShown(); };
    links.PauseWalker = [c] { c->PauseOrContinue(); };
    // Pausing and continuing are the same controller call. The viewer picks the link by the paused
    // state it has just asked for, so each click turns that state around.
    links.ResumeWalker = [c] { c->PauseOrContinue(); };
    links.QueueEmpty = [c] { return c->Counters().QueueLength == 0; };
    links.WorkerPaused = [c] { return c->PauseShown(); };
    links.SetWorkerPaused = [c](bool paused) {
        // The call switches over and takes no target state, so it is left out when the wanted
        // state is already there; otherwise a request to pause would continue a paused run.
        if (paused != c->PauseShown()) c->PauseOrContinue();
    };
    links.Stop = [this] { StopSearch(); };
    processView_->SetLinks(std::move(links));
}

void TProjectRun::SetStatus(const QString& text) { statusLabel_->setText(text); }

// ---- The run ----

void TProjectRun::StartSearch() {
    // Refused without a message while another run, a replace or the closing steps own the session.
    if (session_.Closed() || Running() || session_.ReplaceRunning() || shutdownStage_ > 0) return;
    const int mode = window_.ProjectMode();
    // The checks come before anything is cleared: a search refused here, or declined at the
    // question below, leaves the old results in place.
    const std::string problem = session_.CheckSearch(mode, AppDef());
    if (!problem.empty()) {
        services_.ShowError(QString::fromStdString(problem));
        return;
    }
    // A source that is gone would make a run that silently finds nothing.
    const std::string missing = session_.MissingSourcesQuestion();
    if (!missing.empty() &&
        services_.AskUser(TProjectWindowServices::akYesNo, QString::fromStdString(missing)) !=
            TProjectWindowServices::anYes)
        return;

    // The page is read here, while the one the user started from is still in front.
    const bool fromSingle = window_.Pages()->currentIndex() == TRepFrmF::pgSingleSearch;
    fileList_->ClearRows();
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
    // On failure neither the timer nor the marquee has been started, so resetting the status text
    // is enough.
    if (!session_.StartSearch(mode, AppDef(), fromSingle, &error)) {
        SetStatus(QString());
        services_.ShowError(QString::fromStdString(error));
        return;
    }
    report_->ShowReport();

    processView_->PauseBtn->show();
    processView_->PlayBtn->hide();
    processView_->PauseBtn->setEnabled(true);
    processView_->PlayBtn->setEnabled(true);
    processView_->StopBtn->setEnabled(true);
    // The session may have finished already (no files at all): then the viewer is
    // hidden again by the finish that is on its way.
    processView_->show();
    SetStatus(QStringLiteral("Searching in the files..."));
    marquee_->show();
    marquee_->SetActive(true);
    counterTimer_->start();
}

void TProjectRun::StopSearch() { session_.StopSearch(); }

void TProjectRun::ShowProcessViewer() {
    processView_->show();
    processView_->raise();
}

void TProjectRun::ShowCounters() {
    if (session_.Closed()) return;
    const TRunController& controller = session_.Controller();
    const TRunCounters c = controller.Counters();
    processView_->SetScanned(c.ScannedCount);
    processView_->SetMatched(c.PatternMatchCount);
    processView_->SetFound(c.FilesWithMatches);
    processView_->SetNotRead(c.UnreadableCount);
    processView_->SetQueued(c.QueueLength);
    // Measured on the folder label but used for the file name too, since both labels share a grid
    // column and so have the same width.
    const int width = processView_->FitWidth();
    processView_->SetScanFolder(controller.EnumerationRunning()
                                    ? ToQString(ShortenPath(controller.CurrentFolder(), width))
                                    : QString());
    processView_->SetScanFile(ToQString(ShortenPath(controller.CurrentFile(), width)));
}

void TProjectRun::TakeFoundFiles() {
    // A report that brings no new files does not touch the tree.
    if (session_.TakeFoundFiles() > 0) fileList_->FilesTaken();
}

void TProjectRun::FinishRun(const TRunSummary& summary) {
    // Stopped first, so that no later tick writes over the final numbers set below.
    counterTimer_->stop();
    if (session_.Closed()) return;
    const int marked = session_.FinishRun(summary);
    const TRunCounters& counters = summary.Counters;
    report_->ShowReport();
    // The final numbers come from the summary, as the last tick may be up to a second old.
    processView_->SetScanned(counters.ScannedCount);
    processView_->SetMatched(counters.PatternMatchCount);
    processView_->SetFound(counters.FilesWithMatches);
    processView_->SetNotRead(counters.UnreadableCount);
    processView_->SetQueued(0);
    processView_->SetScanFolder(QString());

    // Set before the remaining rows are made, which can take a while; the completed text replaces
    // it afterwards.
    SetStatus(TFileListPage::PreparingListText());
    fileList_->RunFinished(marked);

    // A window that is closing keeps its page. Otherwise an earlier page gives way to the file
    // list, and from the file list or a later page the next visible tab is taken; if there is
    // none, the page stays.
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


// ---- Closing ----

bool TProjectRun::CloseNow() {
    // Stage 5 is set just before ShutdownStep calls close(), so this answer lets that second
    // attempt through.
    if (shutdownStage_ == 5) return true;
    if (shutdownStage_ == 0 && !Running()) return true;
    if (shutdownStage_ == 0) {
        // Stop, wait until the worker is idle, free, then close: one stage per tick.
        window_.setEnabled(false);
        // Further calls while the stages run return false and do not start them again.
        shutdownStage_ = 1;
        threadStopper_->start();
    }
    return false;
}

void TProjectRun::ShutdownStep() {
    // Stages 1 to 4 take one tick each if nothing has to be waited for, so at 100 ms a tick the
    // window closes after about 400 ms. A stage that is not done returns without changing the
    // number and is tried again at the next tick.
    switch (shutdownStage_) {
        case 1:
            session_.StopSearch();
            shutdownStage_ = 2;
            return;
        // The zero timeout only polls, which keeps the user interface thread free while the worker
        // winds down.
        case 2:
            // The file writer may go on: the files are freed in the background (stage 3).
            if (!session_.Controller().WaitStopped(std::chrono::milliseconds(0))) return;
            Tree()->clear();
            shutdownStage_ = 3;
            return;
        case 3: {
            counterTimer_->stop();
            // Drops the pointers to the controller before the session gives it up, so a late click
            // on the viewer finds empty links. These steps may be repeated when the session is not
            // ready yet.
            processView_->SetLinks({});
            processView_->hide();
            // The engine threads are idle: the session frees them and the temporary files
            // in the background, so that the window closes at once.
            if (!session_.CloseInBackground(std::chrono::milliseconds(0))) return;
            shutdownStage_ = 4;
            return;
        }
        // Reached from stage 4. The timer stops and the stage changes before close(), which asks
        // CloseNow again.
        default:
            threadStopper_->stop();
            shutdownStage_ = 5;
            window_.close();
            return;
    }
}
