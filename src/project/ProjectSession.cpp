/*
 * Moves a project between its file and the window. Reading fills the window's lists, destination,
 * removed files and mode from a TProject and then redraws; writing goes the other way, through a
 * fresh TProject built from the window's present state. The file name kept here links the two: it
 * becomes the caption, and while it is empty a save has to ask for one. The lists are written as
 * they stand, so typing on the single page must be stored before a save is called.
 */
#include "project/ProjectSession.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTabWidget>
#include <QTimer>
#include <memory>

#include "model/AppDefRec.h"
#include "model/ProjectFile.h"
#include "project/ProjectRun.h"
#include "project/ProjectWindowServices.h"
#include "project/RepFrmF.h"
#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"

TProjectSession::TProjectSession(TRepFrmF& window, TProjectRun& run, TSaveDialog saveDialog)
    : QObject(&window), window_(window), run_(run), saveDialog_(std::move(saveDialog)) {
    setObjectName(QStringLiteral("ProjectSession"));
}

TProjectSession* TProjectSession::Of(QWidget* window) {
    // The search covers direct children only, so it relies on the parent and the object name that
    // the constructor sets.
    return window ? window->findChild<TProjectSession*>(QStringLiteral("ProjectSession"),
                                                        Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// The lists go in before the mode, because SetProjectMode redraws the pages from them. A project
// with mode 0 leaves the window's mode and page as they are, so ShowProject is still called
// afterwards to show the new lists. The changed mark is cleared after the filling, so that nothing
// done on the way counts as an edit.
bool TProjectSession::Load(const QString& fileName) {
    TProject project;
    std::vector<PString> entries;
    TProjectReadOptions options;
    options.SettingsDestDir = AppDef().DestDir;
    options.SourceEntries = &entries;
    const bool read = ReadProjectFile(project, FromQString(fileName), UserMessages(), options);
    fileName_ = ToQString(project.ProjectFileName);
    window_.Words() = std::move(project.Words);
    window_.Sources() = std::move(project.Sources);
    window_.SetDefaultDestination(project.DefaultDest);
    run_.SetRemovedFiles(project.RemovedFiles);
    if (project.ProjectMode != 0) {
        window_.SetProjectMode(project.ProjectMode);
        window_.Pages()->setCurrentIndex(IsSingleMode(project.ProjectMode)
                                             ? TRepFrmF::pgSingleSearch
                                             : TRepFrmF::pgFileSelection);
    }
    window_.ShowProject();
    run_.UpdateViewCommands();
    window_.SetProjectChanged(false);
    window_.setWindowTitle(fileName_);
    // The main window captions each new window "New Project<n>" after making it; the
    // path replaces that once control is back in the event loop.
    QTimer::singleShot(0, &window_, [this] { window_.setWindowTitle(fileName_); });
    return read && project.ProjectMode != 0;
}

TProject TProjectSession::Snapshot() const {
    TProject project;
    project.ProjectMode = window_.ProjectMode();
    project.DefaultDest = window_.DefaultDestination();
    const TWordList& words = window_.Words();
    // Add is given the project's mode, so ProjectMode has to be set before this loop.
    for (int i = 0; i < words.Count(); ++i) project.Words.Add(words[i], project.ProjectMode);
    const TSrcFileList& sources = window_.Sources();
    for (int i = 0; i < sources.Count(); ++i) project.Sources.AddOrUpdate(-1, sources[i]);
    project.RemovedFiles = run_.RemovedFiles();
    project.ProjectChanged = window_.ProjectChanged();
    project.ProjectFileName = FromQString(fileName_);
    return project;
}

bool TProjectSession::WriteTo(const QString& fileName) {
    TProject project = Snapshot();
    const bool saved = SaveProjectFile(project, FromQString(fileName), UserMessages());
    // A failed save keeps the project marked changed.
    window_.SetProjectChanged(project.ProjectChanged);
    // The name is taken back from project, not from the argument; a failed save leaves both the
    // old name and the caption.
    if (saved) {
        fileName_ = ToQString(project.ProjectFileName);
        window_.setWindowTitle(fileName_);
    }
    return saved;
}

QString TProjectSession::AskFileName() {
    QFileDialog* dialog = saveDialog_ ? saveDialog_() : nullptr;
    // Declared outside the branch so that a private dialog lives until its selection has been
    // read.
    std::unique_ptr<QFileDialog> own;
    if (!dialog) {
        own = std::make_unique<QFileDialog>(&window_, QStringLiteral("Save As"));
        own->setObjectName(QStringLiteral("SD1"));
        const QString extension = QString::fromLatin1(ProjectFileExtension());
        own->setNameFilter(QStringLiteral("*.") + extension);
        own->setAcceptMode(QFileDialog::AcceptSave);
        own->setDefaultSuffix(extension);
        dialog = own.get();
    }
    dialog->selectFile(fileName_.isEmpty() ? QString() : QFileInfo(fileName_).fileName());
    if (dialog->exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog->selectedFiles();
    // A folder counts as no choice, so callers get the same empty result for it as for a cancel.
    if (chosen.isEmpty() || QFileInfo(chosen.front()).isDir()) return {};
    return chosen.front();
}

bool TProjectSession::Save() {
    if (fileName_.isEmpty()) {
        const QString chosen = AskFileName();
        if (chosen.isEmpty()) return false;
        return WriteTo(chosen);
    }
    return WriteTo(fileName_);
}

bool TProjectSession::SaveAs() {
    const QString chosen = AskFileName();
    if (!chosen.isEmpty()) return WriteTo(chosen);
    // Cancelled: a project with a name is written under it; one without stays unsaved.
    return !fileName_.isEmpty() && WriteTo(fileName_);
}
