/*
 * Builds the main window and keeps track of the project windows. Start buttons, menu entries,
 * drops and command line paths end in OpenNewProject or OpenProjectFile, which let the factory
 * make a window, enter it in projectWindows_ and show it. Dropped files that are not projects wait
 * in droppedFiles_ until a new project imports them. On closing, closeEvent asks the listed
 * windows one by one, and a single refusal keeps the main window open. Settings and highlight
 * styles arrive with the first timer tick, not with the constructor.
 */
#include "app/RepMainF.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "app/AboutF.h"
#include "widgets/HighlightStyles.h"
#include "app/ModeNames.h"
#include "app/DesktopWiring.h"
#include "app/ProjectFileKind.h"
#include "app/ProjectWindowHost.h"
#include "engine/TempFolder.h"
#include "model/AppDefRec.h"
#include "text/Encoding.h"
#include "text/PString.h"

namespace {

// Set by the constructor and cleared by the destructor, but only if it still names the window
// being destroyed.
TRepMainF* gInstance = nullptr;

constexpr int kClientWidth = 550;
constexpr int kClientHeight = 281;

QString MainCaption() {
    return kUnicodeBuild ? QStringLiteral("Unicode Plurevo") : QStringLiteral("Plurevo");
}

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(30);
    return b;
}

}  // namespace

TRepMainF::TRepMainF(std::unique_ptr<TProjectWindowFactory> factory, TMainWindowHooks hooks)
    : QMainWindow(nullptr), factory_(std::move(factory)), hooks_(std::move(hooks)) {
    gInstance = this;
    setObjectName(QStringLiteral("RepMainF"));
    if (!factory_) factory_ = MakeProjectWindowFactory();
    setWindowTitle(MainCaption());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    BuildControls();
    BuildMenu();

    exeDir_ = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    tempDir_ = QString::fromStdString(TempDirPath().string()) + QLatin1Char('/');

    // The client area keeps its size; the menu bar comes on top of it.
    centralWidget()->setFixedSize(kClientWidth, kClientHeight);
    // Ties the window to its size hint, so the user cannot resize it and the hint used for
    // centring below is the real content size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = sizeHint();
        // Moves the top left corner half a window away from the centre: with a centre of (959,
        // 519) and a size of 550 x 303 it lands on (684, 368).
        move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }

    // The first tick reads the settings and builds the styles: after the window is
    // shown, so that start-up is not held up by them.
    firstTimer_ = new QTimer(this);
    firstTimer_->setInterval(100);
    firstTimer_->setSingleShot(true);
    connect(firstTimer_, &QTimer::timeout, this, &TRepMainF::FirstTimerTimer);
    firstTimer_->start();
}

// Deletes the windows directly, without close(), so none can refuse at this point. Entries of
// windows already gone are nullptr, which delete accepts. The members are still alive while this
// body runs, which matters because a project window may refer to services that factory_ holds.
TRepMainF::~TRepMainF() {
    // Project windows belong to the main window even though they are top-level.
    for (const QPointer<QWidget>& w : projectWindows_) delete w.data();
    // The temporary folder goes with the process (TempFolder removes it at exit).
    if (gInstance == this) gInstance = nullptr;
}

TRepMainF* TRepMainF::Instance() { return gInstance; }

// Const for its callers, hence the mutable pointer and the const_cast. The main window is the
// dialog's parent and frees it. Several files may be chosen at once; Open1Click opens each in its
// own window.
QFileDialog* TRepMainF::OD2() const {
    if (od2_) return od2_;
    od2_ = new QFileDialog(const_cast<TRepMainF*>(this), QStringLiteral("Open"));
    od2_->setObjectName(QStringLiteral("OD2"));
    od2_->setNameFilter(ProjectFileFilter());
    od2_->setOption(QFileDialog::HideNameFilterDetails);
    od2_->setFileMode(QFileDialog::ExistingFiles);
    od2_->setAcceptMode(QFileDialog::AcceptOpen);
    return od2_;
}

QFileDialog* TRepMainF::SD1() const {
    if (sd1_) return sd1_;
    sd1_ = new QFileDialog(const_cast<TRepMainF*>(this), QStringLiteral("Save As"));
    sd1_->setObjectName(QStringLiteral("SD1"));
    sd1_->setNameFilter(ProjectFileFilter());
    sd1_->setOption(QFileDialog::HideNameFilterDetails);
    sd1_->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets one, so "notes" is saved as "notes.upvf" or "notes.pvf"
    // and IsProjectFileName recognises it when it is dropped later.
    sd1_->setDefaultSuffix(ProjectFileSuffix());
    return sd1_;
}

QFileDialog* TRepMainF::OD3() const {
    if (od3_) return od3_;
    od3_ = new QFileDialog(const_cast<TRepMainF*>(this), QStringLiteral("Open"));
    od3_->setObjectName(QStringLiteral("OD3"));
    // The filters come as one string joined by ";;", while setNameFilters wants a list; the split
    // gives six entries.
    od3_->setNameFilters(SourceFileFilter().split(QStringLiteral(";;")));
    od3_->setFileMode(QFileDialog::ExistingFile);
    od3_->setAcceptMode(QFileDialog::AcceptOpen);
    return od3_;
}

void TRepMainF::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientPnl"));
    auto* row = new QHBoxLayout(client);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    const char* const names[] = {"StartBtn1", "StartBtn2", "StartBtn3", "StartBtn4"};
    for (int mode = kFirstProjectMode; mode <= kLastProjectMode; ++mode) {
        // Modes count from 1 and the array from 0, so mode 3 takes names[2], "StartBtn3". A
        // further mode needs a further name here and in BuildMenu.
        QPushButton* b = MakeButton(ModeCaption(mode), names[mode - 1], client);
        // StartBtn1Click reads the mode back from this property; without it the click does
        // nothing.
        b->setProperty("Tag", mode);
        connect(b, &QPushButton::clicked, this, [this, b] { StartBtn1Click(b); });
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    QPushButton* open = MakeButton(QStringLiteral("Open"), "BitBtn1", client);
    connect(open, &QPushButton::clicked, this, &TRepMainF::Open1Click);
    buttons->addWidget(open);
    QPushButton* exitBtn = MakeButton(QStringLiteral("E&xit"), "ExitBtn", client);
    // Goes through close() rather than quitting, so that closeEvent runs and project windows can
    // still refuse.
    connect(exitBtn, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(exitBtn);
    auto* buttonBox = new QWidget(client);
    buttonBox->setLayout(buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttonBox->setFixedWidth(160);
    row->addWidget(buttonBox);

    dropDownAreaPnl_ = new QFrame(client);
    dropDownAreaPnl_->setObjectName(QStringLiteral("DropDownAreaPnl"));
    dropDownAreaPnl_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    dropDownAreaPnl_->setAutoFillBackground(true);
    QPalette pal = dropDownAreaPnl_->palette();
    // The panel fills its background with the Window colour, so giving that role the Base colour
    // makes it look like an input field.
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    dropDownAreaPnl_->setPalette(pal);
    dropDownAreaPnl_->setAcceptDrops(true);
    // The panel is a plain QFrame without drop handling of its own; its drag and drop events are
    // handled in eventFilter. The labels on it do not accept drops, so a drag over them reaches
    // the panel too.
    dropDownAreaPnl_->installEventFilter(this);
    auto* area = new QVBoxLayout(dropDownAreaPnl_);
    area->setContentsMargins(12, 10, 12, 10);
    // "&&" in the original captions is a literal ampersand: the labels show one.
    dropDownAreaLbl_ = new QLabel(QStringLiteral("Drag&Drop Area"), dropDownAreaPnl_);
    dropDownAreaLbl_->setObjectName(QStringLiteral("DropDownAreaLbl"));
    dropDownAreaLbl_->setTextFormat(Qt::PlainText);
    QFont bold = dropDownAreaLbl_->font();
    bold.setBold(true);
    dropDownAreaLbl_->setFont(bold);
    dropDownAreaCaption_ = new QLabel(
        QStringLiteral("Put the files here you want to use by Drag&Drop."), dropDownAreaPnl_);
    dropDownAreaCaption_->setObjectName(QStringLiteral("DropDownAreaCaption"));
    dropDownAreaCaption_->setTextFormat(Qt::PlainText);
    dropDownAreaCaption_->setWordWrap(true);
    dropDownAreaCaption_->setAlignment(Qt::AlignCenter);
    area->addWidget(dropDownAreaLbl_, 0, Qt::AlignLeft | Qt::AlignTop);
    area->addWidget(dropDownAreaCaption_, 1);
    row->addWidget(dropDownAreaPnl_, 1);

    setCentralWidget(client);
}

void TRepMainF::BuildMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* newMenu = file->addMenu(QStringLiteral("&New"));
    const char* const names[] = {"Single1", "SingleReplace1", "MultiSearch1", "MultiReplace1"};
    for (int mode = kFirstProjectMode; mode <= kLastProjectMode; ++mode) {
        QAction* a = newMenu->addAction(ModeCaption(mode));
        a->setObjectName(QLatin1String(names[mode - 1]));
        a->setProperty("Tag", mode);
        connect(a, &QAction::triggered, this, [this, a] { StartBtn1Click(a); });
    }
    QAction* open = file->addAction(QStringLiteral("&Open"));
    open->setObjectName(QStringLiteral("Open1"));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &TRepMainF::Open1Click);
    file->addSeparator();
    QAction* exitAct = file->addAction(QStringLiteral("E&xit"));
    exitAct->setObjectName(QStringLiteral("Exit1"));
    connect(exitAct, &QAction::triggered, this, &QWidget::close);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    optionsM_ = tools->addAction(QStringLiteral("&Options"));
    optionsM_->setObjectName(QStringLiteral("OptionsM"));
    // Without a ShowOptions hook there is nothing to open, so the entry is greyed out.
    optionsM_->setEnabled(static_cast<bool>(hooks_.ShowOptions));
    connect(optionsM_, &QAction::triggered, this, &TRepMainF::OptionsMClick);

    QAction* about = menuBar()->addAction(QStringLiteral("&About"));
    about->setObjectName(QStringLiteral("About1"));
    connect(about, &QAction::triggered, this, &TRepMainF::About1Click);
}

void TRepMainF::FirstTimerTimer() {
    // Only the first call does the work; a later one would overwrite settings changed since then
    // and replace styles that views may be using.
    if (++firstTickCount_ != 1) return;
    if (hooks_.LoadSettings) {
        hooks_.LoadSettings();
    } else {
        AppDef() = DefaultAppDefRec();
    }
    highlightStyle_ = std::make_unique<THighlightStyles>();
}

QList<QWidget*> TRepMainF::ProjectWindows() const {
    QList<QWidget*> result;
    // A closed window leaves a null entry behind until the list is next tidied, so null entries
    // are skipped here.
    for (const QPointer<QWidget>& w : projectWindows_)
        if (w) result.append(w.data());
    return result;
}

void TRepMainF::StartBtn1Click(QObject* sender) {
    if (!qobject_cast<QAbstractButton*>(sender) && !qobject_cast<QAction*>(sender)) return;
    bool ok = false;
    // A missing or non-numeric "Tag" leaves ok false, which keeps it apart from a real number.
    const int mode = sender->property("Tag").toInt(&ok);
    if (!ok || !IsValidProjectMode(mode)) return;
    OpenNewProject(mode);
}

QWidget* TRepMainF::AddProjectWindow(int mode, const QString& projectFile) {
    // Counts before the factory is asked, so a failed attempt uses up its number: after "New
    // Project1" and one failure, the next window is "New Project3".
    ++projectCounter_;
    QWidget* w = factory_->Create(mode, projectFile);
    if (!w) return nullptr;
    // An accepted close frees the window, and its QPointer in the list then turns null by itself.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Top-level without parent: a taskbar entry of its own. The main window still
    // owns it (closes and frees it), through its list.
    if (w->parentWidget()) w->setParent(nullptr, w->windowFlags() | Qt::Window);
    w->setWindowTitle(QStringLiteral("New Project") + QString::number(projectCounter_));
    // A null QPointer equals every entry whose window is gone, so this clears out the closed ones
    // before the new window is added.
    projectWindows_.removeAll(QPointer<QWidget>());
    projectWindows_.append(w);
    return w;
}

void TRepMainF::ShowProjectWindow(QWidget* window) {
    // Takes nullptr so that OpenProjectFile can pass on a failed result unchecked. With
    // startHidden_ set, the window is made and listed but stays invisible.
    if (!window || startHidden_) return;
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* TRepMainF::OpenNewProject(int mode) {
    if (!IsValidProjectMode(mode)) return nullptr;
    QWidget* w = AddProjectWindow(mode, QString());
    if (!w) return nullptr;
    // Dropped files are used up only when the import succeeds; otherwise they stay and are offered
    // to the next new project. The window gets its entries before it is shown.
    if (!droppedFiles_.isEmpty() && hooks_.ImportFileSources) {
        QStringList entries;
        if (hooks_.ImportFileSources(droppedFiles_, mode, entries)) {
            sourceEntries_ = entries;
            factory_->TakeSourceEntries(w, sourceEntries_);
            sourceEntries_.clear();
            droppedFiles_.clear();
        }
    }
    ShowProjectWindow(w);
    return w;
}

QWidget* TRepMainF::OpenProjectFile(const QString& path) {
    // Mode 0 tells the factory to take the mode from the file. Waiting dropped files are left
    // alone here.
    QWidget* w = AddProjectWindow(0, path);
    ShowProjectWindow(w);
    return w;
}

void TRepMainF::Open1Click() {
    if (OD2()->exec() != QDialog::Accepted) return;
    for (const QString& f : OD2()->selectedFiles()) OpenProjectFile(f);
}

void TRepMainF::OptionsMClick() {
    if (hooks_.ShowOptions) hooks_.ShowOptions(this);
}

void TRepMainF::About1Click() {
    TAboutF about(this);
    about.exec();
}

// Opens project files at once and keeps the other paths for the next new project. In a "pvf"
// build, dropping "a.txt" and "b.pvf" opens b and leaves a.txt waiting. An empty list changes
// nothing, and paths that do not exist are skipped silently.
void TRepMainF::DropDownAreaDropMsg(const QStringList& paths) {
    // Each drop replaces the files waiting for the next project window.
    if (!paths.isEmpty()) droppedFiles_.clear();
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) continue;
        // A folder is never a project, whatever its name.
        if (info.isFile() && IsProjectFileName(path)) {
            OpenProjectFile(path);
        } else {
            droppedFiles_.append(path);
        }
    }
}

void TRepMainF::OpenCommandLinePaths(const QStringList& paths) {
    QStringList existing;
    for (const QString& p : paths) {
        if (QFileInfo::exists(p)) {
            // Made absolute, so that a kept path stays valid even if the current folder changes
            // before a project uses it.
            existing.append(QFileInfo(p).absoluteFilePath());
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", qUtf8Printable(p));
        }
    }
    if (!existing.isEmpty()) DropDownAreaDropMsg(existing);
}

bool TRepMainF::CloseProjectWindows() {
    bool refused = false;
    // Copy: closing a window may change the list.
    const QList<QPointer<QWidget>> windows = projectWindows_;
    for (const QPointer<QWidget>& w : windows) {
        // Goes on after a refusal, so the remaining windows are asked as well. The null test
        // covers a window freed while an earlier one was closing.
        if (w && !w->close()) refused = true;
    }
    // Let windows that agreed finish closing (and be freed) before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    projectWindows_.removeAll(QPointer<QWidget>());
    return !refused;
}

void TRepMainF::closeEvent(QCloseEvent* event) {
    // If one window refuses, the main window stays, but the project windows that agreed are
    // already gone.
    if (CloseProjectWindows()) {
        event->accept();
    } else {
        event->ignore();
    }
}

bool TRepMainF::eventFilter(QObject* watched, QEvent* event) {
    if (watched != dropDownAreaPnl_) return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Drag enter and drag move events both derive from QDropEvent, so one cast serves the
            // two cases.
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData() && drag->mimeData()->hasUrls()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            QStringList paths;
            if (drop->mimeData()) {
                for (const QUrl& url : drop->mimeData()->urls())
                    if (url.isLocalFile()) paths.append(url.toLocalFile());
            }
            // Reports a copy to the source of the drag, whatever it proposed, so that it does not
            // treat the files as moved and remove them.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            DropDownAreaDropMsg(paths);
            return true;
        }
        default:
            return QMainWindow::eventFilter(watched, event);
    }
}
