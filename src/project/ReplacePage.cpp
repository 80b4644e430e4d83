/*
 * Drives a replace over the session's results from the project window: it fills the window's
 * change page with a status line, a progress bar and buttons, and offers a preview and an undo
 * besides the run itself. Start hands the session a journal, locks the commands that would disturb
 * the run and starts it; the bridge then passes progress to ShowProgress and the end to Finish,
 * which collects the result, lets go of the journal and unlocks. A close during a run goes through
 * BeginClose, which cancels and keeps the window open until Finish closes it again. While closing_
 * is set no new command starts, and either closing_ or cancelled_ mutes late progress messages.
 */
#include "project/ReplacePage.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <initializer_list>

#include "project/FileListPage.h"
#include "project/ProjectRun.h"
#include "project/ProjectWindowServices.h"
#include "project/RepFrmF.h"
#include "project/ReplacePreviewDialog.h"
#include "project/SessionBridge.h"
#include "search/ReplaceJournal.h"
#include "search/ReplacePreview.h"
#include "search/SearchSession.h"
#include "text/Encoding.h"
#include "text/QtText.h"

namespace {

// Shown only until the first replace or undo puts its own text in the label; nothing sets it back.
const QString kIdle = QStringLiteral(
    "\"Start Replace\" writes the replaced files into their destination directories.");
const QString kCancelling = QStringLiteral("Cancelling the replace operation...");
// How many failed files the error box names before "...".
constexpr int kFailedNamesShown = 10;

}  // namespace

TReplacePage::TReplacePage(TRepFrmF& window, TProjectRun& run, TProjectWindowServices& services)
    : QObject(&window),
      window_(window),
      run_(run),
      session_(run.Session()),
      services_(services) {
    setObjectName(QStringLiteral("ReplacePage"));
    QWidget* body = window_.ChangeBody();
    auto* layout = new QVBoxLayout(body);
    ReplaceStatusL_ = new QLabel(kIdle, body);
    ReplaceStatusL_->setObjectName(QStringLiteral("ReplaceStatusL"));
    // File names go into this label, and automatic format detection could take a name with angle
    // brackets for markup.
    ReplaceStatusL_->setTextFormat(Qt::PlainText);
    ReplaceStatusL_->setMinimumWidth(1);  // long paths must not widen the window
    ReplacePB_ = new QProgressBar(body);
    ReplacePB_->setObjectName(QStringLiteral("ReplacePB"));
    // An empty bar: a range of 0 to 0 would make Qt show a moving busy indicator instead.
    ReplacePB_->setRange(0, 1);
    ReplacePB_->setValue(0);
    ReplaceCancelBtn_ = new QPushButton(QStringLiteral("Cancel"), body);
    ReplaceCancelBtn_->setObjectName(QStringLiteral("ReplaceCancelBtn"));
    ReplaceCancelBtn_->setEnabled(false);
    layout->addWidget(ReplaceStatusL_);
    layout->addWidget(ReplacePB_);
    PreviewBtn_ = new QPushButton(QStringLiteral("Preview..."), body);
    PreviewBtn_->setObjectName(QStringLiteral("PreviewBtn"));
    UndoBtn_ = new QPushButton(QStringLiteral("Undo Last Replace"), body);
    UndoBtn_->setObjectName(QStringLiteral("UndoBtn"));
    auto* row = new QHBoxLayout;
    row->addWidget(PreviewBtn_);
    row->addWidget(UndoBtn_);
    row->addStretch(1);
    row->addWidget(ReplaceCancelBtn_);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(ReplaceCancelBtn_, &QPushButton::clicked, this, &TReplacePage::Cancel);
    connect(PreviewBtn_, &QPushButton::clicked, this, &TReplacePage::Preview);
    connect(UndoBtn_, &QPushButton::clicked, this, &TReplacePage::UndoLast);

    // Both callbacks capture this page, so it must exist for as long as the bridge can call them.
    TSessionBridge& bridge = run_.Bridge();
    bridge.OnReplaceProgress = [this](int index, const PString& file) { ShowProgress(index, file); };
    bridge.OnReplaceFinished = [this] { Finish(); };
}

TReplacePage::~TReplacePage() = default;

bool TReplacePage::Running() const { return session_.ReplaceRunning(); }

// Wraps the hooks already in the struct, so it has to run after the others have set theirs.
// StartReplace is overwritten, while the other three keep the earlier function in next and call it
// only when no replace is running.
void TReplacePage::AddHooks(TRepFrmFHooks& hooks) {
    hooks.StartReplace = [this] { Start(); };
    hooks.StartSearch = [this, next = std::move(hooks.StartSearch)] {
        if (!Running() && !closing_ && next) next();
    };
    hooks.RemoveResults = [this, next = std::move(hooks.RemoveResults)] {
        if (!Running() && !closing_ && next) next();
    };
    // A running replace answers false through BeginClose and next is not asked; otherwise next
    // decides, and without one the window may close.
    hooks.CloseNow = [this, next = std::move(hooks.CloseNow)] {
        if (Running()) return BeginClose();
        return !next || next();
    };
}

void TReplacePage::Start() {
    if (Running() || closing_ || run_.ShuttingDown()) return;
    const std::string refusal = session_.ReplaceRefusal();
    if (!refusal.empty()) {
        services_.ShowError(QString::fromStdString(refusal));
        return;
    }
    // The journal is what an undo needs. The question comes only above the limit: with a limit of
    // 1000 bytes, 1000 needed bytes pass silently and 1001 ask.
    const TJournalLimits limits = JournalLimitsFromSettings();
    journal_ = std::make_unique<TReplaceJournal>(DefaultJournalFolder(), limits);
    if (const int64_t needed = JournalBytesNeeded(session_.Results()); needed > limits.MaxBytes) {
        const int answer = services_.AskUser(
            TProjectWindowServices::akYesNoCancel,
            QStringLiteral("The files this replace overwrites hold %1 bytes, more than the undo "
                           "journal keeps (%2 bytes). Replace them without a way to undo?")
                .arg(needed)
                .arg(limits.MaxBytes));
        // Any answer but Yes ends here, before anything is locked or handed to the session. Yes
        // also drops the journal, so the replace then runs without one.
        if (answer != TProjectWindowServices::anYes) {
            journal_.reset();
            return;
        }
        journal_.reset();
    }
    // The session gets a bare pointer, null when the journal was dropped; the page stays the owner
    // and must keep journal_ alive until Finish takes the pointer back.
    session_.SetReplaceWriter(journal_.get());
    total_ = session_.ReplaceFileCount();
    cancelled_ = false;
    // Locking, the bar and the texts come before StartReplace, so the page is ready when the first
    // progress arrives.
    LockCommands();
    ReplacePB_->setRange(0, total_);
    ReplacePB_->setValue(0);
    ReplaceStatusL_->setText(QStringLiteral("Replacing the files..."));
    ReplaceCancelBtn_->setEnabled(true);
    run_.StatusLabel()->setText(QStringLiteral("Replacing in the files..."));
    session_.StartReplace();
}

// Only requests the end: the commands stay locked until Finish runs. From here cancelled_ stops
// progress still on its way from overwriting the cancelling text.
void TReplacePage::Cancel() {
    if (!Running()) return;
    session_.CancelReplace();
    cancelled_ = true;
    ReplaceCancelBtn_->setEnabled(false);
    ReplaceStatusL_->setText(kCancelling);
}

// The index counts from 0 and names the file being worked on: index 0 of 5 leaves the bar at 0 and
// reads "Replacing 1 of 5". The file name is filled in last, so a "%1" inside it is not taken for
// a place marker.
void TReplacePage::ShowProgress(int index, const PString& fileName) {
    if (!Running() || cancelled_ || closing_) return;
    ReplacePB_->setValue(index);
    ReplaceStatusL_->setText(QStringLiteral("Replacing %1 of %2: %3")
                                 .arg(index + 1)
                                 .arg(total_)
                                 .arg(ToQString(fileName)));
}

void TReplacePage::Finish() {
    const TReplaceResult result = session_.CompleteReplace();
    // Detach before journal_ is reset below, or the session would hold a pointer to a deleted
    // journal.
    session_.SetReplaceWriter(nullptr);
    std::string journalError;
    // The order of the conditions matters: the journal is finished even while closing, and only
    // the error box is left out.
    if (journal_ && !journal_->Finish(&journalError) && !closing_)
        services_.ShowError(QString::fromStdString(journalError));
    journal_.reset();
    ReplaceCancelBtn_->setEnabled(false);
    run_.ShowReport();
    // Nobody will use the page again on this path, so the commands stay locked, no box appears and
    // replaceFinished is not emitted.
    if (closing_) {
        // The close that waited for the thread; it asks nothing again.
        window_.close();
        return;
    }
    RestoreCommands();

    // After a cancel the bar stops at the files dealt with: 4 written, 1 skipped and 1 failed out
    // of 10 leave it at 6.
    const int done =
        static_cast<int>(result.Written.size() + result.Skipped.size() + result.Failed.size());
    ReplacePB_->setValue(done);
    // The wording follows the session's result, not cancelled_, which says only that Cancel was
    // pressed.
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
        // With 12 failures the box names the first 10 and adds "... and 2 more".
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

void TReplacePage::Preview() {
    if (Running() || closing_ || run_.ShuttingDown()) return;
    std::string refusal = session_.ReplaceRefusal();
    TReplacePreview preview;
    // The refusal string serves twice: as the session's reason against any replace, and as the
    // place where PreviewReplace puts its own.
    if (refusal.empty()) session_.PreviewReplace(preview, nullptr, &refusal);
    if (!refusal.empty()) {
        services_.ShowError(QString::fromStdString(refusal));
        return;
    }
    if (preview.Files().empty()) {
        services_.ShowInfo(QStringLiteral("The replace would write no file."));
        return;
    }
    // The dialog knows files by name but the difference view wants a list index, so this looks up
    // the first record of that name that is not removed; without a match nothing happens.
    auto viewDiff = [this](const PString& fileName) {
        const TResultList& list = session_.Results();
        for (int i = 0; i < list.Count(); ++i)
            if (!list[i].Removed && list[i].FileName == fileName) {
                run_.FileList().ViewDiffOfRecord(i);
                return;
            }
    };
    if (previewDialog_) previewDialog_->close();
    // Without a difference view the dialog gets an empty function instead of one that could do
    // nothing.
    previewDialog_ = new TReplacePreviewDialog(
        preview.Files(), session_.ReplaceLeftOut(),
        run_.FileList().HasViewDiff() ? std::function<void(const PString&)>(viewDiff) : nullptr,
        &window_);
    previewDialog_->setAttribute(Qt::WA_DeleteOnClose);
    // The files left out reach the session only when the dialog is accepted; closing it any other
    // way keeps the earlier choice.
    connect(previewDialog_, &QDialog::accepted, this, [this] {
        // The list may have changed meanwhile only through a new search, which the
        // dialog's modality keeps out.
        if (previewDialog_ && !Running()) session_.SetReplaceLeftOut(previewDialog_->LeftOut());
    });
    // Returns at once, unlike exec, so the choice arrives through the accepted signal above.
    previewDialog_->open();
}

// Works directly on the journal folder, not on journal_, which exists only during a run. The call
// blocks the window until the undo is done.
void TReplacePage::UndoLast() {
    if (Running() || closing_) return;
    const TUndoResult undo = UndoReplace(DefaultJournalFolder(), std::string());
    if (!undo.Error.empty()) {
        services_.ShowError(QString::fromStdString(undo.Error));
        return;
    }
    const QString done = QStringLiteral("Undo of the replace %1: %2 files restored, %3 removed.")
                             .arg(QString::fromStdString(undo.Run))
                             .arg(undo.Restored.size())
                             .arg(undo.Removed.size());
    ReplaceStatusL_->setText(done);
    // A partly refused undo still keeps its counts in the status line; the box repeats them and
    // adds up to 10 refused files with the reasons.
    if (undo.Refused.empty()) {
        services_.ShowInfo(done);
        return;
    }
    QString message = done + QStringLiteral("\nThese files were not restored:");
    const int refused = static_cast<int>(undo.Refused.size());
    for (int i = 0; i < refused && i < kFailedNamesShown; ++i) {
        const auto& [path, why] = undo.Refused[static_cast<size_t>(i)];
        message += QLatin1Char('\n') + ToQString(FromPath(path)) + QStringLiteral(": ") +
                   QString::fromStdString(why);
    }
    if (refused > kFailedNamesShown)
        message += QStringLiteral("\n... and %1 more.").arg(refused - kFailedNamesShown);
    services_.ShowError(message);
}

// Must be followed by RestoreCommands before it is called again: a second call would record the
// locked state as the one to restore.
void TReplacePage::LockCommands() {
    lockedActions_.clear();
    lockedWidgets_.clear();
    // The commands that change the result list or start something over it.
    const TProjectActions& actions = window_.Actions();
    for (QAction* a :
         {actions.SearchAct, actions.StartRepAct, actions.RemoveAct, actions.ShowRemovedAct}) {
        lockedActions_.emplace_back(a, a->isEnabled());
        a->setEnabled(false);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{window_.StartReplaceButton(), window_.StartSearchButton(),
                                         run_.RemoveButton(), PreviewBtn_, UndoBtn_}) {
        // Saves the button's own setting, not isEnabled, which is also false when just a parent is
        // disabled and would then leave the button off after the run.
        lockedWidgets_.emplace_back(w, !w->testAttribute(Qt::WA_ForceDisabled));
        w->setEnabled(false);
    }
}

// Puts back the saved states rather than enabling everything, so a command that was off before the
// run stays off. It overrides changes made meanwhile, and a second call finds empty lists and does
// nothing.
void TReplacePage::RestoreCommands() {
    for (const auto& [action, enabled] : lockedActions_)
        if (action) action->setEnabled(enabled);
    for (const auto& [widget, enabled] : lockedWidgets_)
        if (widget) widget->setEnabled(enabled);
    lockedActions_.clear();
    lockedWidgets_.clear();
}

// Called from the CloseNow hook during a run; the false it returns keeps the window open, since
// the replace must end before the window and session go.
bool TReplacePage::BeginClose() {
    // The window stays, disabled, until the thread's end arrives; then it closes again.
    closing_ = true;
    session_.CancelReplace();
    ReplaceCancelBtn_->setEnabled(false);
    ReplaceStatusL_->setText(kCancelling);
    window_.setEnabled(false);
    return false;
}
