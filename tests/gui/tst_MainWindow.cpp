// The main window offscreen: mode buttons and menu items, drops onto the drop area,
// the start-up switch, closing with project windows that may refuse, the About box
// and the highlight styles.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/AboutF.h"
#include "app/DesktopProgram.h"
#include "widgets/HighlightStyles.h"
#include "app/ModeNames.h"
#include "app/ProjectFileKind.h"
#include "app/ProjectWindowHost.h"
#include "app/RepMainF.h"
#include "app/StartupArguments.h"
#include "model/AppDefRec.h"
#include "text/PString.h"

namespace {

// A project window that can refuse to close, as one with a search being stopped does.
class TFakeProjectWindow : public QWidget {
public:
    TFakeProjectWindow(int mode, QString file) : Mode(mode), File(std::move(file)) {}
    int Mode;
    QString File;
    QStringList Entries;
    bool Refuse = false;

protected:
    // An ignored close event keeps the window open and makes close() return false, which is how
    // the main window can learn of the refusal.
    void closeEvent(QCloseEvent* e) override {
        if (Refuse) {
            e->ignore();
        } else {
            e->accept();
        }
    }
};

// One call to the factory. A window opened from a project file is logged with mode 0 and the path.
struct TCreated {
    int Mode;
    QString File;
};

// Stands in for the real project windows and logs what was asked for. The log is borrowed, so the
// tests declare it before the main window that owns the factory, and it is destroyed after it.
class TFakeFactory : public TProjectWindowFactory {
public:
    explicit TFakeFactory(QList<TCreated>* log) : log_(log) {}
    QWidget* Create(int mode, const QString& projectFile) override {
        log_->append({mode, projectFile});
        // The window has no parent, so the caller has to free it; the closing test checks that the
        // main window does.
        return new TFakeProjectWindow(mode, projectFile);
    }
    void TakeSourceEntries(QWidget* window, const QStringList& entries) override {
        // The cast holds because the windows handed in here were made by Create above.
        static_cast<TFakeProjectWindow*>(window)->Entries += entries;
    }

private:
    QList<TCreated>* log_;
};

QString ProjectName(const QString& base) {
    // The suffix depends on the build, so the tests ask for it instead of writing it out. It comes
    // without the dot.
    return base + QLatin1Char('.') + ProjectFileSuffix();
}

QString Touch(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The content does not matter, since the fake windows just record the path. The file has to
    // exist because missing paths are skipped, and it is closed when f goes out of scope.
    f.write("x");
    return path;
}

// Drops paths onto the drop area the way the window system delivers a drop.
void DropOnto(TRepMainF& w, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls.append(QUrl::fromLocalFile(p));
    mime.setUrls(urls);
    QFrame* area = w.DropDownAreaPnl();
    const QPointF pos(area->width() / 2.0, area->height() / 2.0);
    // A widget receives a drop after it has accepted the drag, so the enter event comes first and
    // its acceptance is checked. Both events are delivered before sendEvent returns, so the local
    // mime data lives long enough. A failed check leaves this helper alone: the calling test is
    // marked as failed but runs on.
    QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
    QVERIFY(drop.isAccepted());
}

QStringList Captions(const TRepMainF& w) {
    QStringList result;
    for (QWidget* p : w.ProjectWindows()) result << p->windowTitle();
    return result;
}

}  // namespace

// Each test that needs a main window builds its own. Most pass a fake factory, so that opening a
// project leaves a log entry and a bare widget instead of a real project window. Hooks take the
// place of the import dialog, the settings reader and the options dialog. What a click, a drop or
// a command line did is then read from the log, the captions and the list of waiting paths.
class TstMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionSizeAndTexts();
    void captionsNumberEveryProjectWindow();
    void menuItemsOpenTheirMode_data();
    void menuItemsOpenTheirMode();
    void senderWithoutModeDoesNothing();
    void dropSortsPaths_data();
    void dropSortsPaths();
    void eachDropReplacesWaitingFiles();
    void droppedFilesGoToNextNewProject();
    void commandLinePathsOpenLikeADrop();
    void hideSwitch_data();
    void hideSwitch();
    void hiddenProgramShowsNoProjectWindow();
    void closingAsksEveryProjectWindow();
    void firstTickLoadsSettingsAndStyles();
    void optionsNeedsItsDialog();
    void captionsCarryNoDisplayName();
    void aboutBox();
    void highlightStyles();
    void modeNames();
};

void TstMainWindow::captionSizeAndTexts() {
    TRepMainF w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(),
             kUnicodeBuild ? QStringLiteral("Unicode Plurevo") : QStringLiteral("Plurevo"));
    QCOMPARE(w.centralWidget()->size(), QSize(550, 281));
    // Equal limits fix the size, so the resize to 800 by 600 below has no effect on the central
    // widget.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    w.resize(800, 600);
    QCOMPARE(w.centralWidget()->size(), QSize(550, 281));

    auto* label = w.findChild<QLabel*>(QStringLiteral("DropDownAreaLbl"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Drag&Drop Area"));
    auto* caption = w.findChild<QLabel*>(QStringLiteral("DropDownAreaCaption"));
    QCOMPARE(caption->text(), QStringLiteral("Put the files here you want to use by Drag&Drop."));
    QVERIFY(w.DropDownAreaPnl()->acceptDrops());
    const QStringList buttons = {"Single Search", "Single Replace", "Multi Search",
                                 "Multi Replace"};
    for (int i = 0; i < 4; ++i) {
        auto* b = w.findChild<QPushButton*>(QStringLiteral("StartBtn%1").arg(i + 1));
        QCOMPARE(b->text(), buttons[i]);
        // The tag is the mode that the button opens, so StartBtn1 to StartBtn4 carry 1 to 4.
        QCOMPARE(b->property("Tag").toInt(), i + 1);
        // Nothing is cut off: the button is as wide as its text needs.
        QVERIFY(b->width() >= b->sizeHint().width());
    }
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->text(), QStringLiteral("Open"));
    QCOMPARE(w.findChild<QPushButton*>("ExitBtn")->text(), QStringLiteral("E&xit"));
    QVERIFY(w.ExeDir().endsWith(QLatin1Char('/')));
    QVERIFY(QDir(w.TempDir()).exists());
    // The process number in the path keeps two running copies of the program in separate folders.
    QVERIFY(w.TempDir().contains(QString::number(QCoreApplication::applicationPid())));
    // Qt separates the entries of a filter string with two semicolons, so joining them again gives
    // the string to compare.
    QCOMPARE(w.OD2()->nameFilters().join(";;"), ProjectFileFilter());
    QCOMPARE(w.SD1()->nameFilters().join(";;"), ProjectFileFilter());
    QCOMPARE(w.OD3()->nameFilters().size(), 6);
}

void TstMainWindow::captionsNumberEveryProjectWindow() {
    QTemporaryDir dir;
    const QString project = Touch(dir, ProjectName("saved"));
    QList<TCreated> log;
    TRepMainF w(std::make_unique<TFakeFactory>(&log));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Mode 3 is left out on purpose here: the log must show 1, 2, 4 and not merely a running
    // count.
    QTest::mouseClick(w.findChild<QPushButton*>("StartBtn1"), Qt::LeftButton);
    QTest::mouseClick(w.findChild<QPushButton*>("StartBtn2"), Qt::LeftButton);
    QTest::mouseClick(w.findChild<QPushButton*>("StartBtn4"), Qt::LeftButton);
    DropOnto(w, {project});

    // A window opened from a project file is numbered like the others and does not take the file's
    // name as its caption.
    QCOMPARE(Captions(w),
             (QStringList{"New Project1", "New Project2", "New Project3", "New Project4"}));
    QCOMPARE(w.ProjectCounter(), 4);
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[0].Mode, 1);
    QCOMPARE(log[1].Mode, 2);
    QCOMPARE(log[2].Mode, 4);
    // Mode 0 goes with a project file; the path in the same entry tells what to open.
    QCOMPARE(log[3].Mode, 0);
    QCOMPARE(log[3].File, project);
    for (QWidget* p : w.ProjectWindows()) {
        // Each project window is a top-level window of its own (own taskbar entry).
        QVERIFY(p->isWindow());
        QVERIFY(!p->parentWidget());
        QVERIFY(p->isVisible());
    }
    QVERIFY(w.isVisible());  // the main window stays open

    // Closing a project window does not give its number back.
    w.ProjectWindows().first()->close();
    // The closed window may leave the list only after pending events are handled, so the test
    // waits for it.
    QTRY_COMPARE(w.ProjectWindows().size(), 3);
    w.OpenNewProject(3);
    // Three windows are open at this point, but the counter stood at 4, so the next caption is
    // number 5 and no two windows share one.
    QCOMPARE(Captions(w).last(), QStringLiteral("New Project5"));
}

void TstMainWindow::menuItemsOpenTheirMode_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("mode");
    QTest::addRow("Single1") << "Single1" << 1;
    QTest::addRow("SingleReplace1") << "SingleReplace1" << 2;
    QTest::addRow("MultiSearch1") << "MultiSearch1" << 3;
    QTest::addRow("MultiReplace1") << "MultiReplace1" << 4;
}

void TstMainWindow::menuItemsOpenTheirMode() {
    QFETCH(QString, action);
    QFETCH(int, mode);
    QList<TCreated> log;
    TRepMainF w(std::make_unique<TFakeFactory>(&log));
    auto* a = w.findChild<QAction*>(action);
    QVERIFY(a);
    // The menu text comes from the same function as the mode names, so both must use the same
    // wording.
    QCOMPARE(a->text(), ModeCaption(mode));
    a->trigger();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].Mode, mode);
    QCOMPARE(Captions(w), QStringList{"New Project1"});
}

void TstMainWindow::senderWithoutModeDoesNothing() {
    QList<TCreated> log;
    TRepMainF w(std::make_unique<TFakeFactory>(&log));
    // Four senders that give no usable mode: one without a tag, one with tag 0, one that is
    // neither a widget nor an action, and null. None may open a window or use up a number.
    QPushButton noTag;
    QPushButton zero;
    zero.setProperty("Tag", 0);
    QObject notAControl;
    // The tag by itself would be a valid mode, so the refusal must come from the kind of object.
    notAControl.setProperty("Tag", 1);
    w.StartBtn1Click(&noTag);
    w.StartBtn1Click(&zero);
    w.StartBtn1Click(&notAControl);
    w.StartBtn1Click(nullptr);
    QVERIFY(log.isEmpty());
    QCOMPARE(w.ProjectCounter(), 0);
}

void TstMainWindow::dropSortsPaths_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<bool>("opensProject");
    const QString ext = ProjectFileSuffix();
    // The suffix is recognised in upper and lower case alike.
    QTest::addRow("project, upper case") << "A." + ext.toUpper() << false << true;
    QTest::addRow("project, lower case") << "a." + ext << false << true;
    // What counts is the end of the name, so a project suffix in the middle does not open a
    // project.
    QTest::addRow("project name then .txt") << "A." + ext + ".txt" << false << false;
    QTest::addRow("text file") << "notes.txt" << false << false;
    QTest::addRow("folder") << "sub" << true << false;
    // A folder is a place to search, whatever its name, so it joins the waiting paths.
    QTest::addRow("folder named like a project") << "x." + ext << true << false;
    // The other program's projects are not this program's.
    QTest::addRow("other program's project")
        << (kUnicodeBuild ? "b.pvf" : "b.upvf") << false << false;
}

void TstMainWindow::dropSortsPaths() {
    QFETCH(QString, name);
    QFETCH(bool, isFolder);
    QFETCH(bool, opensProject);
    QTemporaryDir dir;
    QString path = dir.filePath(name);
    if (isFolder) {
        // A real folder is made, since the name alone must not decide the case.
        QVERIFY(QDir().mkpath(path));
    } else {
        Touch(dir, name);
    }
    QList<TCreated> log;
    TRepMainF w(std::make_unique<TFakeFactory>(&log));
    DropOnto(w, {path});
    if (opensProject) {
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].File, path);
        // A path is either opened or kept waiting, never both; the other branch checks the
        // reverse.
        QVERIFY(w.DroppedFiles().isEmpty());
    } else {
        QVERIFY(log.isEmpty());
        QCOMPARE(w.DroppedFiles(), QStringList{path});
    }
}

void TstMainWindow::eachDropReplacesWaitingFiles() {
    QTemporaryDir dir;
    const QString a = Touch(dir, "a.txt");
    const QString b = Touch(dir, "b.txt");
    const QString sub = dir.filePath("sub");
    QDir().mkpath(sub);
    const QString p1 = Touch(dir, ProjectName("one"));
    const QString p2 = Touch(dir, ProjectName("two"));
    QList<TCreated> log;
    TRepMainF w(std::make_unique<TFakeFactory>(&log));

    DropOnto(w, {a, b});
    QCOMPARE(w.DroppedFiles(), (QStringList{a, b}));
    DropOnto(w, {sub});
    // The folder takes the place of a and b and is not added to them.
    QCOMPARE(w.DroppedFiles(), QStringList{sub});

    // Missing paths are skipped without a word, but the drop still replaces the list.
    DropOnto(w, {dir.filePath("gone.txt")});
    QVERIFY(w.DroppedFiles().isEmpty());

    // Several projects open one window each; other paths wait, in drop order.
    DropOnto(w, {p1, a, p2, sub});
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[0].File, p1);
    QCOMPARE(log[1].File, p2);
    // The projects are taken out of the list, and the rest keeps its order: p1, a, p2, sub leaves
    // a, sub.
    QCOMPARE(w.DroppedFiles(), (QStringList{a, sub}));
    QCOMPARE(Captions(w), (QStringList{"New Project1", "New Project2"}));
}

void TstMainWindow::droppedFilesGoToNextNewProject() {
    QTemporaryDir dir;
    const QString a = Touch(dir, "a.txt");
    QList<TCreated> log;
    bool confirm = false;
    QList<QStringList> offered;
    TMainWindowHooks hooks;
    // Stands for the import dialog: false means cancelled, true means the entries are to be used.
    // confirm is captured by reference, so the test can change the answer after the window has
    // been built.
    hooks.ImportFileSources = [&](const QStringList& paths, int mode, QStringList& entries) {
        offered.append(paths);
        if (!confirm) return false;
        // An entry is the path and the mode, each followed by a semicolon, as in "a.txt;4;" after
        // its folder.
        for (const QString& p : paths) entries << QStringLiteral("%1;%2;").arg(p).arg(mode);
        return true;
    };
    TRepMainF w(std::make_unique<TFakeFactory>(&log), hooks);

    // Nothing dropped: no import is offered.
    w.OpenNewProject(1);
    QVERIFY(offered.isEmpty());

    DropOnto(w, {a});
    // Cancelled: the window still opens, without sources, and the paths wait.
    auto* second = static_cast<TFakeProjectWindow*>(w.OpenNewProject(3));
    QVERIFY(second);
    QVERIFY(second->Entries.isEmpty());
    QCOMPARE(w.DroppedFiles(), QStringList{a});
    // Confirmed: the next window gets the entries and nothing waits any more.
    confirm = true;
    auto* third = static_cast<TFakeProjectWindow*>(w.OpenNewProject(4));
    // The same path is offered twice, because cancelling left it waiting.
    QCOMPARE(offered, (QList<QStringList>{{a}, {a}}));
    QCOMPARE(third->Entries, QStringList{a + ";4;"});
    QVERIFY(w.DroppedFiles().isEmpty());
    // The entries are handed over to the new window, so the main window must keep none that a
    // later project would receive again.
    QVERIFY(w.SourceEntries().isEmpty());
    w.OpenNewProject(2);
    // Nothing waits any more, so the last window opens without a further offer.
    QCOMPARE(offered.size(), 2);
}

void TstMainWindow::commandLinePathsOpenLikeADrop() {
    QTemporaryDir dir;
    const QString p1 = Touch(dir, ProjectName("one"));
    const QString p2 = Touch(dir, ProjectName("two"));
    const QString a = Touch(dir, "a.txt");
    // The parser takes out the switch but does not look at the disk. The missing project is passed
    // on and dropped when the paths are opened.
    const TStartupArguments args =
        ParseCommandLine({p1, "-hide", dir.filePath(ProjectName("missing")), p2, a});
    QList<TCreated> log;
    TRepMainF w(std::make_unique<TFakeFactory>(&log));
    w.OpenCommandLinePaths(args.Paths);
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[0].File, p1);
    QCOMPARE(log[1].File, p2);
    QCOMPARE(w.DroppedFiles(), QStringList{a});
}

void TstMainWindow::hideSwitch_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QStringList>("paths");
    QTest::addRow("none") << QStringList{} << false << QStringList{};
    QTest::addRow("-hide") << QStringList{"-hide"} << true << QStringList{};
    QTest::addRow("-HIDE") << QStringList{"-HIDE"} << true << QStringList{};
    // Blanks around the switch are ignored, as is its case, and it may stand at any place in the
    // list.
    QTest::addRow("blanks around") << QStringList{" -HIDE "} << true << QStringList{};
    QTest::addRow("mixed case, last")
        << QStringList{"a.upvf", "-HiDe"} << true << QStringList{"a.upvf"};
    // An argument that begins with a minus sign is not a path, even if it is not the switch
    // either, so it disappears. "/HIDE" and "HIDE" have no minus sign and are kept as paths.
    QTest::addRow("-HIDEX") << QStringList{"-HIDEX"} << false << QStringList{};
    QTest::addRow("/HIDE") << QStringList{"/HIDE"} << false << QStringList{"/HIDE"};
    QTest::addRow("HIDE") << QStringList{"HIDE"} << false << QStringList{"HIDE"};
    QTest::addRow("- HIDE") << QStringList{"- HIDE"} << false << QStringList{};
    QTest::addRow("files around it")
        << QStringList{"x.pvf", "-hide", "y dir"} << true << QStringList{"x.pvf", "y dir"};
}

void TstMainWindow::hideSwitch() {
    QFETCH(QStringList, args);
    QFETCH(bool, hidden);
    QFETCH(QStringList, paths);
    const TStartupArguments parsed = ParseCommandLine(args);
    QCOMPARE(parsed.StartHidden, hidden);
    QCOMPARE(parsed.Paths, paths);
}

void TstMainWindow::hiddenProgramShowsNoProjectWindow() {
    QTemporaryDir dir;
    const QString p1 = Touch(dir, ProjectName("one"));
    QList<TCreated> log;
    TRepMainF w(std::make_unique<TFakeFactory>(&log));
    // Set before anything is opened, since it governs whether new windows are shown.
    w.SetStartHidden(true);
    w.OpenCommandLinePaths({p1});
    w.OpenNewProject(1);
    // The project windows are still created, both from the path and from the mode; they just stay
    // invisible.
    QCOMPARE(log.size(), 2);
    for (QWidget* top : QApplication::topLevelWidgets()) QVERIFY(!top->isVisible());
}

void TstMainWindow::closingAsksEveryProjectWindow() {
    QList<TCreated> log;
    // Held by pointer so that the test can destroy the main window itself and look at what is
    // left.
    auto w = std::make_unique<TRepMainF>(std::make_unique<TFakeFactory>(&log));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->OpenNewProject(1);
    auto* busy = static_cast<TFakeProjectWindow*>(w->OpenNewProject(2));
    w->OpenNewProject(3);
    // The middle window refuses, so the result shows that the third was asked as well and that
    // closing did not stop at the first refusal.
    busy->Refuse = true;

    QTest::mouseClick(w->findChild<QPushButton*>("ExitBtn"), Qt::LeftButton);
    // Every window was asked; the one that refused stays, and so does the main window.
    QCOMPARE(w->ProjectWindows(), QList<QWidget*>{busy});
    QVERIFY(busy->isVisible());
    QVERIFY(w->isVisible());

    busy->Refuse = false;
    // The menu item must take the same way out as the button, now that nothing refuses.
    w->findChild<QAction*>("Exit1")->trigger();
    QVERIFY(w->ProjectWindows().isEmpty());
    QVERIFY(!w->isVisible());

    // Windows still open when the main window goes are freed with it.
    QPointer<QWidget> left = w->OpenNewProject(4);
    w.reset();
    QVERIFY(left.isNull());
}

void TstMainWindow::firstTickLoadsSettingsAndStyles() {
    int loads = 0;
    TMainWindowHooks hooks;
    hooks.LoadSettings = [&] {
        ++loads;
        // AppDef() is shared by the whole program, so this value outlives the window and is reset
        // further down.
        AppDef().DestDir = PL("/loaded/");
    };
    TRepMainF w(nullptr, hooks);
    // Settings and styles come with the first timer tick, which needs the event loop, so right
    // after construction there are none.
    QVERIFY(!w.HighlightStyle());
    w.show();
    QTRY_VERIFY(w.HighlightStyle());
    QCOMPARE(loads, 1);
    QVERIFY(AppDef().DestDir == PL("/loaded/"));
    // Gives a repeating timer the time to tick again; the settings must still have been read just
    // once.
    QTest::qWait(250);
    QCOMPARE(loads, 1);

    // Without a settings reader the built-in defaults are in force.
    AppDef() = TAppDefRec();
    TRepMainF plain;
    QTRY_VERIFY(plain.HighlightStyle());
    QVERIFY(AppDef() == DefaultAppDefRec());
}

void TstMainWindow::optionsNeedsItsDialog() {
    TRepMainF without;
    // Without a hook to show the dialog, the menu item is disabled instead of doing nothing when
    // chosen.
    QVERIFY(!without.findChild<QAction*>("OptionsM")->isEnabled());
    QWidget* parentSeen = nullptr;
    TMainWindowHooks hooks;
    hooks.ShowOptions = [&](QWidget* parent) { parentSeen = parent; };
    TRepMainF with(nullptr, hooks);
    QAction* options = with.findChild<QAction*>("OptionsM");
    QVERIFY(options->isEnabled());
    QCOMPARE(options->text(), QStringLiteral("&Options"));
    options->trigger();
    // The hook gets the main window as parent, so that the dialog can be placed and kept above it.
    QCOMPARE(parentSeen, &with);
}

// A display name made the platform append " — Unicode Plurevo" to every caption.
void TstMainWindow::captionsCarryNoDisplayName() {
    SetApplicationNames();
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Plurevo"));
    QCOMPARE(QApplication::organizationName(), QStringLiteral("Halvorn"));
    // Qt returns the application name when no display name is set, so the two being equal means
    // that none was set apart from it.
    QCOMPARE(QApplication::applicationDisplayName(), QApplication::applicationName());
}

void TstMainWindow::aboutBox() {
    TRepMainF w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool seen = false;
    // The timer must be started first: triggering the action does not return while the modal box
    // is open, so these checks run inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<TAboutF*>(QApplication::activeModalWidget());
        if (!about) return;
        seen = true;
        QCOMPARE(about->windowTitle(), QStringLiteral("About"));
        auto* product = about->findChild<QLabel*>("ProductLbl");
        QCOMPARE(product->text(), QStringLiteral("Plurevo"));
        QCOMPARE(product->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(about->findChild<QLabel*>("VersionLbl")->text(), QStringLiteral("1.0"));
        QVERIFY(about->OkBtn()->isDefault());
        // Return presses the default button and closes the box, which lets the trigger call below
        // come back.
        QTest::keyClick(about, Qt::Key_Return);
    });
    w.findChild<QAction*>("About1")->trigger();
    // The checks sit in the timer function, so without this flag the test would pass even if no
    // box had appeared.
    QVERIFY(seen);
    QVERIFY(!QApplication::activeModalWidget());
}

void TstMainWindow::highlightStyles() {
    // clang-format off
    const QColor colours[] = {
        {0, 0, 0}, {0, 128, 0}, {0, 0, 255}, {128, 0, 128}, {255, 0, 0},
        {0, 128, 128}, {0, 0, 128}, {38, 86, 174}, {255, 0, 255}};
    // clang-format on
    THighlightStyles styles;
    // Style 0 is the plain one. The others differ in colour and are bold and underlined. The
    // colour table needs an entry for each of the kCount styles.
    for (int i = 0; i < THighlightStyles::kCount; ++i) {
        const QTextCharFormat& f = styles[i];
        QCOMPARE(f.foreground().color(), colours[i]);
        QCOMPARE(f.fontFamilies().toStringList(), QStringList{"Arial"});
        QCOMPARE(f.fontPointSize(), 10.0);
        QCOMPARE(f.fontWeight() == QFont::Bold, i > 0);
        QCOMPARE(f.fontUnderline(), i > 0);
    }
    // An index just past either end, 9 or -1, falls back to the plain style.
    QCOMPARE(styles.Style(9).foreground().color(), colours[0]);
    QCOMPARE(styles.Style(-1).foreground().color(), colours[0]);
    // Item n is drawn in style (n mod 8) + 1: never the plain style.
    const int items[] = {0, 1, 7, 8, 9, 15, 16};
    // Item 7 gives 7 + 1 = 8, and item 8 starts over with 0 + 1 = 1, so eight marked styles
    // repeat.
    const int expected[] = {1, 2, 8, 1, 2, 8, 1};
    for (int i = 0; i < 7; ++i) QCOMPARE(THighlightStyles::StyleOfItem(items[i]), expected[i]);
}

void TstMainWindow::modeNames() {
    QCOMPARE(ModeCaption(2), QStringLiteral("Single Replace"));
    QCOMPARE(OperationTypeCaption(3), QStringLiteral("Operation Type:Multi Search"));
    // Modes run from 1 to 4. Outside them the result is empty, and for the operation type the
    // prefix is dropped as well.
    QCOMPARE(ModeCaption(0), QString());
    QCOMPARE(OperationTypeCaption(5), QString());
}

QTEST_MAIN(TstMainWindow)
#include "tst_MainWindow.moc"
