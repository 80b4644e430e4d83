#include "project/ReplacePage.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "search/ResultList.h"
#include "project/ProjectRun.h"
#include "project/ProjectWindowServices.h"
#include "project/RepFrmF.h"
#include "text/QtText.h"

namespace {

const QString kIdle = QStringLiteral(
    "\"Start Replace\" writes the replaced files into their destination directories.");
const QString kCancelling = QStringLiteral("Cancelling the replace operation...");
// How many failed files the error box names before "...".
constexpr int kFailedNamesShown = 10;

// The commands that change the result list or start something over it.
const char* const kLockedActions[] = {"SearchAct", "StartRepAct", "RemoveAct", "ShowRemovedAct"};
const char* const kLockedButtons[] = {"Degistir", "SearchBtn", "RemoveBtn"};

int FilesToReplace(const TResultList& list) {
    int n = 0;
    for (int i = 0; i < list.Count(); ++i)
        if (!list[i].Removed) ++n;
    return n;
}

}  // namespace

TReplacePage::TReplacePage(TRepFrmF& window, TProjectRun& run, TProjectWindowServices& services)
    : QObject(&window), window_(window), run_(run), services_(services) {
    setObjectName(QStringLiteral("ReplacePage"));
    QWidget* body = window_.ChangeBody();
    auto* layout = new QVBoxLayout(body);
    ReplaceStatusL_ = new QLabel(kIdle, body);
    ReplaceStatusL_->setObjectName(QStringLiteral("ReplaceStatusL"));
    ReplaceStatusL_->setTextFormat(Qt::PlainText);
    ReplaceStatusL_->setMinimumWidth(1);  // long paths must not widen the window
    ReplacePB_ = new QProgressBar(body);
    ReplacePB_->setObjectName(QStringLiteral("ReplacePB"));
    ReplacePB_->setRange(0, 1);
    ReplacePB_->setValue(0);
    ReplaceCancelBtn_ = new QPushButton(QStringLiteral("Cancel"), body);
    ReplaceCancelBtn_->setObjectName(QStringLiteral("ReplaceCancelBtn"));
    ReplaceCancelBtn_->setEnabled(false);
    layout->addWidget(ReplaceStatusL_);
    layout->addWidget(ReplacePB_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ReplaceCancelBtn_);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(ReplaceCancelBtn_, &QPushButton::clicked, this, &TReplacePage::Cancel);

    // A window freed without a close (its owner going away) still stops the thread
    // before the run side and its result list go: a widget announces its end before it
    // frees its children.
    connect(&window_, &QObject::destroyed, this, [this] { StopThread(); });
}

TReplacePage::~TReplacePage() { StopThread(); }

void TReplacePage::AddHooks(TRepFrmFHooks& hooks) {
    hooks.StartReplace = [this] { Start(); };
    hooks.StartSearch = [this, next = std::move(hooks.StartSearch)] {
        if (!running_ && !closing_ && next) next();
    };
    hooks.RemoveResults = [this, next = std::move(hooks.RemoveResults)] {
        if (!running_ && !closing_ && next) next();
    };
    hooks.CloseNow = [this, next = std::move(hooks.CloseNow)] {
        if (running_) return BeginClose();
        return !next || next();
    };
}

void TReplacePage::Start() {
    if (running_ || closing_ || run_.ShuttingDown()) return;
    if (run_.Running()) {
        services_.ShowError(QStringLiteral(
            "Replace operation can not start while the search operation is running."));
        return;
    }
    if (!run_.HasResults()) {
        services_.ShowError(QStringLiteral(
            "Replace operation can not start. Because there is no finished search."));
        return;
    }
    const TResultList& list = run_.Results();
    total_ = FilesToReplace(list);
    if (total_ == 0) {
        services_.ShowError(QStringLiteral(
            "Replace operation can not start. Because the file list has no file to replace."));
        return;
    }

    cancel_ = false;
    running_ = true;
    {
        std::lock_guard<std::mutex> lock(progressMutex_);
        progressIndex_ = 0;
        progressFile_.clear();
        progressPosted_ = false;
    }
    LockCommands();
    ReplacePB_->setRange(0, total_);
    ReplacePB_->setValue(0);
    ReplaceStatusL_->setText(QStringLiteral("Replacing the files..."));
    ReplaceCancelBtn_->setEnabled(true);
    run_.StatusLabel()->setText(QStringLiteral("Replacing in the files..."));

    TReplaceSetup setup = run_.ReplaceSetup();
    const TResultList* files = &list;
    thread_ = std::thread([this, files, setup = std::move(setup)]() mutable {
        TReplaceRun replace(std::move(setup));
        const TReplaceResult result = replace.Run(*files, this);
        QMetaObject::invokeMethod(
            this, [this, result] { Finish(result); }, Qt::QueuedConnection);
    });
}

void TReplacePage::Cancel() {
    if (!running_) return;
    cancel_ = true;
    ReplaceCancelBtn_->setEnabled(false);
    ReplaceStatusL_->setText(kCancelling);
}

void TReplacePage::ReplaceProgress(int index, int, PStringView fileName) {
    std::lock_guard<std::mutex> lock(progressMutex_);
    progressIndex_ = index;
    progressFile_.assign(fileName);
    // One call on its way at a time; it shows the latest file when it arrives.
    if (progressPosted_) return;
    progressPosted_ = true;
    QMetaObject::invokeMethod(
        this, [this] { ShowProgress(); }, Qt::QueuedConnection);
}

bool TReplacePage::ReplaceCancelled() { return cancel_; }

void TReplacePage::ShowProgress() {
    int index = 0;
    PString file;
    {
        std::lock_guard<std::mutex> lock(progressMutex_);
        index = progressIndex_;
        file = progressFile_;
        progressPosted_ = false;
    }
    if (!running_ || cancel_) return;
    ReplacePB_->setValue(index);
    ReplaceStatusL_->setText(
        QStringLiteral("Replacing %1 of %2: %3").arg(index + 1).arg(total_).arg(ToQString(file)));
}

void TReplacePage::Finish(const TReplaceResult& result) {
    if (thread_.joinable()) thread_.join();
    running_ = false;
    ReplaceCancelBtn_->setEnabled(false);
    run_.AppendReportLines(ReplaceReportLines(result));
    if (closing_) {
        // The close that waited for the thread; it asks nothing again.
        window_.close();
        return;
    }
    RestoreCommands();

    const int done =
        static_cast<int>(result.Written.size() + result.Skipped.size() + result.Failed.size());
    ReplacePB_->setValue(done);
    const QString outcome = result.Cancelled ? QStringLiteral("Replace operation is cancelled.")
                                             : QStringLiteral("Replace operation is completed.");
    const QString counts = QStringLiteral(" %1 written, %2 skipped, %3 failed.")
                               .arg(result.Written.size())
                               .arg(result.Skipped.size())
                               .arg(result.Failed.size());
    ReplaceStatusL_->setText(outcome + counts);
    run_.StatusLabel()->setText(outcome + counts);
    window_.Pages()->setCurrentIndex(TRepFrmF::pgReport);

    if (!result.Failed.empty()) {
        QString message = QStringLiteral("These files could not be replaced:");
        const int failed = static_cast<int>(result.Failed.size());
        for (int i = 0; i < failed && i < kFailedNamesShown; ++i) {
            const TReplaceFileNote& note = result.Failed[static_cast<size_t>(i)];
            message += QLatin1Char('\n') + ToQString(note.FileName) + QStringLiteral(": ") +
                       ToQString(note.Reason);
        }
        if (failed > kFailedNamesShown)
            message += QStringLiteral("\n... and %1 more (see the report).")
                           .arg(failed - kFailedNamesShown);
        services_.ShowError(message);
    }
    Q_EMIT replaceFinished();
}

void TReplacePage::LockCommands() {
    lockedActions_.clear();
    lockedWidgets_.clear();
    for (const char* name : kLockedActions) {
        if (QAction* a = window_.Action(QString::fromLatin1(name))) {
            lockedActions_.emplace_back(a, a->isEnabled());
            a->setEnabled(false);
        }
    }
    for (const char* name : kLockedButtons) {
        if (auto* w = window_.findChild<QWidget*>(QString::fromLatin1(name))) {
            lockedWidgets_.emplace_back(w, !w->testAttribute(Qt::WA_ForceDisabled));
            w->setEnabled(false);
        }
    }
}

void TReplacePage::RestoreCommands() {
    for (const auto& [action, enabled] : lockedActions_)
        if (action) action->setEnabled(enabled);
    for (const auto& [widget, enabled] : lockedWidgets_)
        if (widget) widget->setEnabled(enabled);
    lockedActions_.clear();
    lockedWidgets_.clear();
}

bool TReplacePage::BeginClose() {
    // The window stays, disabled, until the thread's end arrives; then it closes again.
    closing_ = true;
    cancel_ = true;
    ReplaceCancelBtn_->setEnabled(false);
    ReplaceStatusL_->setText(kCancelling);
    window_.setEnabled(false);
    return false;
}

void TReplacePage::StopThread() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}
