/*
 * Opens the result windows of one project window through hooks that call back into a TResultViews
 * object. Commands that take a record index first check that no run is in progress and that the
 * index fits the result list. The detail view and a newly made Matches window wait, up to a bound,
 * for the run's files to be written. The Matches window is the one view remembered between calls:
 * the start of a run drops it, and a removed or restored file updates it.
 */
#include "app/ResultViewWiring.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"
#include "model/AppDefRec.h"
#include "search/ReplaceRun.h"
#include "project/ProjectWindowServices.h"
#include "project/RepFrmF.h"
#include "text/TextFileCodec.h"
#include "views/DetailF.h"
#include "views/DiffUtilF.h"
#include "views/DosyaGosterF.h"
#include "views/MatchesF.h"
#include "views/PreviewF.h"
#include "views/RecycleBinF.h"

namespace {

// How long a view waits for the run's files to be written before it reads what is there.
constexpr std::chrono::seconds kFilesWrittenBound{120};

// A wait cursor for the length of a block.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // gives it on every way out of the block; a copy would restore twice, so copying is forbidden.
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

TResultViews::TResultViews(TRepFrmF& window, TProjectRun& run, TProjectWindowServices& services)
    : QObject(&window), window_(window), run_(run), services_(services) {
    connect(&run_, &TProjectRun::runStarting, this, &TResultViews::DropMatchesWindow);
    connect(&run_, &TProjectRun::fileRemoved, this, [this](const PString& fileName) {
        if (matches_) matches_->FreeFilePanel(fileName);
    });
}

TResultViewHooks TResultViews::Hooks() {
    TResultViewHooks hooks;
    hooks.ViewDetail = [this](int index, int kind) { ViewDetail(index, kind); };
    hooks.ViewDiff = [this](int index, int kind) { ViewDiff(index, kind); };
    hooks.ShowRemovedFiles = [this] { ShowRemovedFiles(); };
    hooks.ShowMatches = [this] { ShowMatches(); };
    hooks.ShowMatchedWords = [](const std::vector<PString>& words) {
        ShowTextWindow(QStringLiteral("matched Words"), words, &UserMessages());
    };
    hooks.ShowMatchedLines = [](const std::vector<PString>& lines) {
        ShowTextWindow(QStringLiteral("Matched Lines"), lines, &UserMessages());
    };
    hooks.PrintFileList = [this] { PrintFileList(); };
    return hooks;
}

void TResultViews::ViewDetail(int recordIndex, int viewKind) {
    TResultList& list = run_.Results();
    // With 5 records only the indexes 0 to 4 pass; -1 or a stale 5 ends the call without a
    // message.
    if (run_.Running() || recordIndex < 0 || recordIndex >= list.Count()) return;
    TDetailInputs inputs;
    inputs.Record = &list[recordIndex];
    inputs.Mode = viewKind == 1 ? dm80Column : viewKind == 2 ? dmHex : dmNormal;
    inputs.ProjectMode = window_.ProjectMode();
    inputs.Items = &run_.RunWords();
    inputs.TempDir = run_.Controller().TempFolder();
    inputs.RunNo = run_.Controller().RunNo();
    // The run's files may still be on their way to the disk.
    run_.Controller().WaitFilesWritten(kFilesWrittenBound);
    inputs.WarnPatterns = AppDef().WarmBeforeOpenPtr;
    inputs.Messages = &UserMessages();
    OpenDetailView(inputs);
}

// Compares the file's present bytes with what a fresh TReplaceRun makes of them in a string, so
// the difference shows the file as it is now, not as the run found it.
void TResultViews::ViewDiff(int recordIndex, int viewKind) {
    TResultList& list = run_.Results();
    if (run_.Running() || recordIndex < 0 || recordIndex >= list.Count()) return;
    const TFoundFileRec& rec = list[recordIndex];
    const QString path = ToQString(rec.FileName);
    if (const PString why = NotReplacedReason(rec); !why.empty()) {
        services_.ShowInfo(QStringLiteral("No difference can be shown for ") + path + u'\n' +
                           ToQString(why));
        return;
    }
    WaitCursor wait;

    // "From": the file as it is on disk; "To": what the replace run would write for it.
    QFile file;
    if (!OpenFileByName(file, rec.FileName)) {
        services_.ShowError(QStringLiteral("The file can not be read: ") + path + u'\n' +
                            QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const QByteArray bytes = file.readAll();
    // A view into bytes without a copy, so bytes must stay alive and unchanged until both texts
    // are decoded.
    const std::string_view original(bytes.constData(), static_cast<size_t>(bytes.size()));
    TReplaceRun replace(run_.ReplaceSetup());
    std::string replaced;
    int count = 0;
    PString reason;
    if (!replace.ReplaceBytes(original, rec.FileName, replaced, count, &reason)) {
        services_.ShowError(QStringLiteral("No difference can be shown for ") + path + u'\n' +
                            ToQString(reason));
        return;
    }
    // Detected once, from the original, and used for both sides, so that a replace that alters the
    // leading bytes can not make the two texts decode differently.
    const TFileEncoding encoding = DetectFileEncoding(original);
    TDecodedText from, to;
    if (!DecodeTextFile(original, encoding, from) || !DecodeTextFile(replaced, encoding, to)) {
        services_.ShowError(QStringLiteral("The file is too large to compare: ") + path);
        return;
    }
    const TDiffLayout layout = viewKind == 1   ? TDiffLayout::EightyColumn
                               : viewKind == 2 ? TDiffLayout::Hex
                                               : TDiffLayout::Normal;
    OpenDiffWindow(&window_, from.Text, to.Text, rec.FileName, layout);
}

void TResultViews::ShowRemovedFiles() {
    if (run_.Running()) return;
    // The :: picks the free function, which the member of the same name would otherwise hide. On
    // false nothing is refreshed and the project is not marked as changed.
    if (!::ShowRemovedFiles(run_.Results(), run_.Images(), &window_)) return;
    // Restored files are in the result again: the tree, the Matches window's page and the
    // removed names the project saves.
    run_.RebuildResultTree();
    if (matches_) matches_->RebuildCurrentPage();
    window_.SetProjectChanged(true);
}

void TResultViews::ShowMatches() {
    if (run_.Running() || !run_.HasResults()) return;
    // The wait is needed only when no window exists yet.
    if (!matches_) run_.Controller().WaitFilesWritten(kFilesWrittenBound);
    matches_ = OpenMatchesWindow(matches_, run_.Results(), run_.Controller().TempFolder(),
                                 run_.Controller().RunNo(), &window_);
}

void TResultViews::PrintFileList() {
    if (run_.Running()) return;
    ::PrintFileList(*run_.Tree(), &window_);
}

// deleteLater() destroys the window only once control is back in the event loop, so it is hidden
// at once, and matches_ is cleared by hand so that the next ShowMatches() starts without it.
void TResultViews::DropMatchesWindow() {
    if (matches_) {
        matches_->hide();
        matches_->deleteLater();
    }
    matches_ = nullptr;
}

// The constructor makes the object a child of window, which deletes it. The hooks hold a plain
// pointer to it, so they must not be called after that.
TResultViewHooks MakeResultViewHooks(TRepFrmF& window, TProjectRun& run,
                                     TProjectWindowServices& services) {
    return (new TResultViews(window, run, services))->Hooks();
}
