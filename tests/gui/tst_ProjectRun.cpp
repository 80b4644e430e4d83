// Whole searches through the real main window and project windows: sources and items
// added through the pages (the modal dialogs stood in for by the services), F3 over a
// real folder tree, the result tree, counters and report read back, saving and
// reopening, exports, removing files, shell open and closing during a run.
#include <QAction>
#include <QDesktopServices>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <filesystem>

#include "DialogTestSupport.h"
#include "ProjectTestSupport.h"
#include "app/DesktopWiring.h"
#include "engine/HeldFiles.h"
#include "engine/OutputWriter.h"
#include "app/DialogProjectWindowServices.h"
#include "app/DialogServices.h"
#include "app/PrmF.h"
#include "text/QtText.h"
#include "widgets/MarqueeProgressBar.h"
#include "project/ProcessViewF.h"
#include "project/ProjectSession.h"
#include "project/ReportPage.h"
#include "search/DateTexts.h"
#include "text/RepLib.h"
#include "app/RepMainF.h"
#include "model/AppDefRec.h"
#include "model/SourceEntries.h"
#include "project/ProjectRun.h"
#include "project/ReportPage.h"
#include "project/RepFrmF.h"
#include "widgets/TreeList.h"

namespace {

// Records what the shell was asked to open.
class ShellRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

QString ReadUtf16(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = f.readAll();
    if (!data.startsWith("\xFF\xFE")) return QStringLiteral("<no byte-order mark>");
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData() + 2),
                              (data.size() - 2) / 2);
}

// Chooses path in the next file dialog that opens (a tick after it is shown), and
// optionally picks a name filter first.
void ChooseInNextFileDialog(const QString& path, int filter = -1, int triesLeft = 500) {
    QTimer::singleShot(10, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d || !d->isVisible()) continue;
            if (filter >= 0) d->selectNameFilter(d->nameFilters().at(filter));
            // Typed as a user would: the folder, then the name in the name box.
            d->setDirectory(QFileInfo(path).path());
            if (auto* name = d->findChild<QLineEdit*>("fileNameEdit"))
                name->setText(QFileInfo(path).fileName());
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
            return;
        }
        if (triesLeft > 0) ChooseInNextFileDialog(path, filter, triesLeft - 1);
    });
}

}  // namespace

class TestProjectRun : public QObject, protected ProjectWindowFixture {
    Q_OBJECT

    // A multi search window over folder for the item text, both added on its pages.
    TRepFrmF* OpenOver(const QString& folder, const char* text) {
        TRepFrmF* w = Open(pmMultiSearch);
        services_->sources.push_back(Source(folder, Dest()));
        QTest::mouseClick(w->findChild<QPushButton*>("SrcAddBtn"), Qt::LeftButton);
        services_->words.push_back(Item(text));
        QTest::mouseClick(w->findChild<QPushButton*>("AddWordBtn"), Qt::LeftButton);
        return w;
    }

private Q_SLOTS:
    void initTestCase() {
        InitTree();
        Write(Root() + "/a/one.txt", "hello world\n");
        Write(Root() + "/a/two.txt", "nothing here\n");
        Write(Root() + "/b/three.txt", "hello\nand hello again\n");
        Write(Root() + "/a/c/four.log", "say HELLO\n");
    }
    void init() { OpenMainWindow(); }
    void cleanup() { CloseMainWindow(); }

    void startNeedsInput_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error");
        const QString text = " this operation Can not start. Because \"Search Text\" is empty.";
        const QString list = "This operation Can not start. Because word list is empty.";
        QTest::addRow("single search") << 1 << text;
        QTest::addRow("single replace") << 2 << text;
        QTest::addRow("multi search") << 3 << list;
        QTest::addRow("multi replace") << 4 << list;
    }
    void startNeedsInput() {
        QFETCH(int, mode);
        QFETCH(QString, error);
        TRepFrmF* w = Open(mode);
        QVERIFY(w);
        QTest::keyClick(w, Qt::Key_F3);
        QCOMPARE(services_->errors, QStringList{error});
        QVERIFY(!RunOf(w)->Running());
        QVERIFY(RunOf(w)->Report().Lines().empty());
    }

    // Each file row shows the file's own size and date, also next to a row of another
    // time in the same folder.
    void rowsShowEachFilesSizeAndDate() {
        QTemporaryDir dir;
        const QString old = dir.path() + "/f/old.txt", recent = dir.path() + "/f/recent.txt",
                      same = dir.path() + "/f/same.txt";
        Write(old, QByteArray(3000, 'x') + " hello\n");
        Write(recent, "hello\n");
        Write(same, "hello again\n");
        const auto twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
        for (const QString& path : {old, same}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(twoDaysAgo, QFileDevice::FileModificationTime));
        }
        TRepFrmF* w = OpenOver(dir.path(), "hello");
        QVERIFY(Search(w));
        int rows = 0;
        for (const QString& path : {old, recent, same}) {
            QTreeWidgetItem* row = FileRow(RunOf(w)->Tree(), QFileInfo(path).fileName());
            QVERIFY2(row, qPrintable(path));
            const QStringList fields = TTreeList::SplitRow(TTreeList::RowText(row));
            QCOMPARE(fields.value(2), ToQString(SizeText(QFileInfo(path).size())));
            QCOMPARE(fields.value(3),
                     ToQString(ShortDateText(FileModifyTime(FromQString(path)).value_or(0))));
            ++rows;
        }
        QCOMPARE(rows, 3);
        QVERIFY(TTreeList::SplitRow(TTreeList::RowText(FileRow(RunOf(w)->Tree(), "old.txt")))
                    .value(3) !=
                TTreeList::SplitRow(TTreeList::RowText(FileRow(RunOf(w)->Tree(), "recent.txt")))
                    .value(3));
    }

    // Rows whose texts were made as their records came in (while a run went on) show
    // what rows made at the run's end show: each under its folder, with its icon, a
    // record marked removed meanwhile left out.
    void rowsPreparedDuringTheRunMatchRowsMadeAtTheEnd() {
        QTemporaryDir dir;
        Write(dir.path() + "/a/first.txt", "hello\n");
        TRepFrmF* w = OpenOver(dir.path(), "hello");
        QVERIFY(Search(w));
        TProjectRun* run = RunOf(w);
        TResultList& results = run->Results();
        const auto add = [&](const QString& path, int matches, int64_t size) {
            const TFileSizeAndTime known{size, 45000.5 + matches};
            const PString full = FromQString(path);
            QVERIFY(results.AddFoundFile(full, full, false, PString(), 1, matches, &known));
        };
        // Taken in two takes, with the folder changing within and between them.
        add(dir.path() + "/a/two.h", 2, 10);
        add(dir.path() + "/b/three.txt", 3, 2000);
        add(dir.path() + "/b/four.txt", 4, 0);
        run->FileList().FilesTaken();
        add(dir.path() + "/b/five.h", 5, 5);
        add(dir.path() + "/a/six.txt", 6, 6);
        run->FileList().FilesTaken();
        add(dir.path() + "/a/seven.txt", 7, 7);       // taken at the run's end only
        results[results.Count() - 4].Removed = true;  // four.txt
        run->FileList().RunFinished(0);

        // Every row: its folder row's text, its own text and its icon, in tree order.
        const auto rows = [&] {
            QStringList all;
            TTreeList* tree = run->Tree();
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* folder = tree->topLevelItem(i);
                for (int j = 0; j < folder->childCount(); ++j) {
                    QTreeWidgetItem* row = folder->child(j);
                    all << QString::number(i) + ' ' + TTreeList::RowText(folder) + ' ' +
                               TTreeList::RowText(row) + ' ' +
                               QString::number(row->data(0, TTreeList::kImageIndexRole).toInt());
                }
            }
            return all;
        };
        const QStringList prepared = rows();
        QCOMPARE(prepared.size(), 6);
        QVERIFY(!prepared.join('\n').contains("four.txt"));
        // Folders as the records come: a, b, a again.
        QVERIFY(prepared[2].startsWith("1 " + dir.path() + "/b/"));
        QVERIFY(prepared[4].startsWith("2 " + dir.path() + "/a/"));
        run->RebuildResultTree();
        QCOMPARE(prepared, rows());
    }

    // A long list's rows go at once when the next run starts; that run shows its own
    // files under their folders, each with the icon of its kind, whatever the rows
    // before it had.
    void nextRunOfALongListShowsItsOwnRows() {
        QTemporaryDir dir;
        const auto file = [&](int i) {
            return dir.path() +
                   QStringLiteral("/d%1/f%2.%3").arg(i % 3).arg(i).arg(i % 2 ? "txt" : "h");
        };
        for (int i = 0; i < 1200; ++i) Write(file(i), "hello\n");
        TRepFrmF* w = OpenOver(dir.path(), "hello");
        QVERIFY(Search(w));
        QCOMPARE(FileRows(RunOf(w)->Tree()).size(), 1200);
        QVERIFY(QDir(dir.path() + "/d1").removeRecursively());
        for (int i = 0; i < 1200; i += 3) QVERIFY(QFile::remove(file(i)));  // all of d0
        Write(dir.path() + "/d0/new.txt", "hello\n");
        QVERIFY(Search(w));
        TTreeList* tree = RunOf(w)->Tree();
        QCOMPARE(tree->topLevelItemCount(), 2);  // d0 and d2
        const QStringList rows = FileRows(tree);
        QCOMPARE(rows.size(), 401);
        QVERIFY(rows.contains("d0|new.txt|1"));
        QVERIFY(rows.contains("d2|f2.h|1"));
        QVERIFY(!rows.contains("d1|f1.txt|1"));
        // Rows of one extension share their icon, in whatever order they come.
        QHash<QString, int> icons;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j) {
                QTreeWidgetItem* row = tree->topLevelItem(i)->child(j);
                const QString ext =
                    QFileInfo(TTreeList::SplitRow(TTreeList::RowText(row)).value(0)).suffix();
                const int icon = row->data(0, TTreeList::kImageIndexRole).toInt();
                QCOMPARE(icons.value(ext, icon), icon);
                icons.insert(ext, icon);
            }
        QCOMPARE(icons.size(), 2);
    }

    // No source, or a source that is gone, ran silently to "0 files are scanned".
    void startChecksTheSources() {
        TRepFrmF* w = Open(pmMultiSearch);
        services_->words.push_back(Item("hello"));
        QTest::mouseClick(w->findChild<QPushButton*>("AddWordBtn"), Qt::LeftButton);
        QTest::keyClick(w, Qt::Key_F3);
        QCOMPARE(services_->errors,
                 QStringList{"This operation Can not start. Because file source list is empty."});
        QVERIFY(!RunOf(w)->Running());

        const QString gone = tree_.path() + "/gone";
        services_->sources.push_back(Source(gone, Dest()));
        QTest::mouseClick(w->findChild<QPushButton*>("SrcAddBtn"), Qt::LeftButton);
        services_->sources.push_back(Source(Root(), Dest()));
        QTest::mouseClick(w->findChild<QPushButton*>("SrcAddBtn"), Qt::LeftButton);
        messages_->answer = TUserMessages::No;
        QTest::keyClick(w, Qt::Key_F3);
        QCOMPARE(messages_->questions, std::vector<std::string>{
                                           "This file source does not exist:\n" +
                                           gone.toStdString() + "/\n\nSearch anyway?"});
        QVERIFY(!RunOf(w)->Running());
        QVERIFY(RunOf(w)->Report().Lines().empty());

        messages_->answer = TUserMessages::Yes;  // search anyway: the other source is walked
        QVERIFY(Search(w));
        QCOMPARE(messages_->questions.size(), size_t(2));
        QCOMPARE(FileRows(RunOf(w)->Tree()),
                 (QStringList{"a|one.txt|1", "b|three.txt|2", "c|four.log|1"}));
    }

    void searchInEveryMode_data() {
        QTest::addColumn<int>("mode");
        for (int mode = 1; mode <= 4; ++mode) QTest::addRow("%s", ModeName(mode).c_str()) << mode;
    }
    void searchInEveryMode() {
        QFETCH(int, mode);
        TRepFrmF* w = Open(mode);
        Fill(w);
        QVERIFY(Search(w));
        TProjectRun* run = RunOf(w);
        QCOMPARE(FileRows(run->Tree()),
                 (QStringList{"a|one.txt|1", "b|three.txt|2", "c|four.log|1"}));
        // Folder rows run across the width and are open.
        for (int i = 0; i < run->Tree()->topLevelItemCount(); ++i) {
            QVERIFY(run->Tree()->topLevelItem(i)->isFirstColumnSpanned());
            QVERIFY(run->Tree()->topLevelItem(i)->isExpanded());
        }
        QCOMPARE(w->Pages()->currentIndex(), int(TRepFrmF::pgFileList));
        QCOMPARE(run->StatusLabel()->text(), QString("Search operation is Completed."));
        QVERIFY(!run->ProcessViewer()->isVisible());
        QVERIFY(!run->Marquee()->isVisible());
        QCOMPARE(run->ProcessViewer()->FoundedFCL->text(), QString("3"));
        QCOMPARE(run->ProcessViewer()->ScannedFCL->text(), QString("4"));
        const QString report = run->ReportEdit()->toPlainText();
        QVERIFY2(report.contains("4 files are scanned"), qPrintable(report));
        QVERIFY(report.contains("3 files are selected with matches"));
        QVERIFY(report.contains("4 matched as a result of search operations."));
        // Only a run started from the single page has the sources in its report.
        QCOMPARE(report.contains("File Sources"), IsSingleMode(mode));
        QVERIFY(services_->errors.isEmpty());
        // The report's save dialog offers every file: "*.*" hid names without an extension.
        QVERIFY(!w->findChild<QFileDialog*>("SaveRepSD"));  // made when first wanted
        auto* reportDialog = run->ReportPage().SaveDialog();
        QVERIFY(reportDialog);
        QCOMPARE(reportDialog->nameFilters().last(), QString("Any File (*)"));
        // "View Diff" and its layout menu exist in the replace modes only.
        QCOMPARE(w->Action("ViewDiffAct")->isEnabled(), IsReplaceMode(mode));
        QCOMPARE(w->Action("ViewDiffPAct")->isEnabled(), IsReplaceMode(mode));
        // The buttons are shown in the search modes too, disabled (they were hidden).
        for (const char* name : {"ViewDiffBtn", "ViewDiffPBtn"}) {
            auto* button = w->findChild<QWidget*>(name);
            QVERIFY2(button && button->isVisible(), name);
            QCOMPARE(button->isEnabled(), IsReplaceMode(mode));
        }
    }

    // "Search threads" of the options dialog is saved and used by the window's next run.
    void searchThreadsReachTheNextRun() {
        TRepFrmF* w = Open(pmMultiSearch);
        Fill(w);
        for (int threads : {3, 1}) {
            OnNextModal<TPrmF>([threads](TPrmF* d) {
                d->SearchThreadsE->selectAll();
                QTest::keyClicks(d->SearchThreadsE, QString::number(threads));
                QTest::mouseClick(d->SaveBtn, Qt::LeftButton);
            });
            QVERIFY(ShowOptions(w));
            QCOMPARE(AppDef().SearchWorkers, threads);
            QVERIFY(ShowActive(w));  // F3 goes to the active window
            QVERIFY(Search(w));
            QCOMPARE(RunOf(w)->Controller().Workers(), threads);
            QCOMPARE(FileRows(RunOf(w)->Tree()),
                     (QStringList{"a|one.txt|1", "b|three.txt|2", "c|four.log|1"}));
        }
    }

    void removeCarriesToNextRunAndProjectFile() {
        TRepFrmF* w = Open(pmMultiSearch);
        Fill(w);
        QVERIFY(Search(w));
        TProjectRun* run = RunOf(w);
        // A directory row alone removes nothing and says nothing.
        run->Tree()->clearSelection();
        run->Tree()->topLevelItem(0)->setSelected(true);
        QTest::mouseClick(w->findChild<QPushButton*>("RemoveBtn"), Qt::LeftButton);
        QVERIFY(services_->infos.isEmpty());

        QTreeWidgetItem* one = FileRow(run->Tree(), "one.txt");
        QVERIFY(one);
        run->Tree()->clearSelection();
        run->Tree()->setCurrentItem(one);
        one->setSelected(true);
        QTest::mouseClick(w->findChild<QPushButton*>("RemoveBtn"), Qt::LeftButton);
        const QString path = Root() + "/a/one.txt";
        QCOMPARE(services_->infos,
                 QStringList{"Selected file(s) \"\n" + path + "\" is removed from list."});
        QCOMPARE(FileRows(run->Tree()), (QStringList{"b|three.txt|2", "c|four.log|1"}));

        // The next run keeps it out.
        QVERIFY(Search(w));
        QCOMPARE(FileRows(run->Tree()), (QStringList{"b|three.txt|2", "c|four.log|1"}));

        // Saved with the project and still out after reopening and running again.
        const QString file = home_.path() + "/removed";
        ChooseInNextFileDialog(file);
        w->Action("SaveAct")->trigger();
        const QString saved = file + "." + QString::fromLatin1(kUnicodeBuild ? "upvf" : "pvf");
        QVERIFY(QFile::exists(saved));
        QCOMPARE(w->windowTitle(), saved);
        QVERIFY(!w->ProjectChanged());

        auto* again = qobject_cast<TRepFrmF*>(main_->OpenProjectFile(saved));
        QVERIFY(again);
        QCOMPARE(again->ProjectMode(), int(pmMultiSearch));
        QTRY_COMPARE(again->windowTitle(), saved);
        QCOMPARE(again->Words().Count(), 1);
        QCOMPARE(again->Sources().Count(), 1);
        QCOMPARE(RunOf(again)->RemovedFiles(), std::vector<PString>{FromQString(path)});
        ShowActive(again);
        QVERIFY(Search(again));
        QCOMPARE(FileRows(RunOf(again)->Tree()), (QStringList{"b|three.txt|2", "c|four.log|1"}));
    }

    void failedSaveKeepsChanged() {
        TRepFrmF* w = Open(pmMultiSearch);
        Fill(w);
        const QString file = home_.path() + "/failing";
        ChooseInNextFileDialog(file);
        QVERIFY(TProjectSession::Of(w)->SaveAs());
        QVERIFY(!w->ProjectChanged());
        // A folder takes the file's place; the next save fails, says so, keeps the changes.
        const QString saved = TProjectSession::Of(w)->FileName();
        QVERIFY(QFile::remove(saved));
        QVERIFY(QDir().mkpath(saved + "/inside"));
        services_->words.push_back(Item("more"));
        QTest::mouseClick(w->findChild<QPushButton*>("AddWordBtn"), Qt::LeftButton);
        QVERIFY(w->ProjectChanged());
        w->Action("SaveAct")->trigger();
        QCOMPARE(messages_->errors.size(), size_t(1));
        QVERIFY(w->ProjectChanged());
    }

    void exports_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("firstLine");
        QTest::addRow("names") << int(TExportKind::NamesOnly) << ".txt"
                               << "one.txt";
        QTest::addRow("paths") << int(TExportKind::FullNames) << ".txt"
                               << "<root>/a/one.txt";
        QTest::addRow("detailed") << int(TExportKind::DetailedText) << ".txt"
                                  << "File Name ";
        QTest::addRow("csv") << int(TExportKind::DetailedCsv) << ".csv"
                             << "File Name;File Type;Size;Modify Date;Match Count;";
    }
    void exports() {
        QFETCH(int, kind);
        QFETCH(QString, suffix);
        QFETCH(QString, firstLine);
        firstLine.replace("<root>", Root());
        TRepFrmF* w = Open(pmMultiSearch);
        Fill(w, "*.txt");
        QVERIFY(Search(w));
        // Through the "Other Actions" menu as the user picks it.
        auto* menu = w->findChild<QMenu*>("ExportMenu");
        QVERIFY(menu);
        const QString file = home_.path() + "/export" + QString::number(kind);
        ChooseInNextFileDialog(file);
        menu->actions().at(kind)->trigger();
        const QString text = ReadUtf16(file + suffix);
        QVERIFY2(text.contains(firstLine), qPrintable(text));
        QVERIFY(text.endsWith("\r\n"));
        QVERIFY(text.contains("three.txt"));

        // A file that cannot be written (a folder has its name) is reported.
        QDir().mkpath(file + "blocked" + suffix);
        ChooseInNextFileDialog(file + "blocked");
        menu->actions().at(kind)->trigger();
        QCOMPARE(services_->errors.size(), 1);
    }

    void saveReport_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("rtf");
        QTest::addRow("text filter") << 0 << "rep"
                                     << "rep.txt" << false;
        QTest::addRow("rtf filter") << 1 << "rep"
                                    << "rep.rtf" << true;
        QTest::addRow("other extension") << 1 << "rep.log"
                                         << "rep.log" << false;
    }
    void saveReport() {
        QFETCH(int, filter);
        QFETCH(QString, name);
        QFETCH(QString, written);
        QFETCH(bool, rtf);
        TRepFrmF* w = Open(pmSingleSearch);
        Fill(w);
        QVERIFY(Search(w));
        w->Pages()->setCurrentIndex(TRepFrmF::pgReport);
        QDir out(home_.path() + "/report" + QString::number(QTest::currentDataTag()[0]));
        out.mkpath(".");
        ChooseInNextFileDialog(out.filePath(name), filter);
        // Ctrl+S saves the report on this page.
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
        QFile f(out.filePath(written));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        const QByteArray data = f.readAll();
        QCOMPARE(data.startsWith("{\\rtf"), rtf);
        QVERIFY(data.contains("Search operation is started at"));
        QVERIFY(data.contains("files are selected with matches"));
    }

    void shellOpen_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("asks");
        QTest::addRow("plain text") << "plain.txt" << false << false;
        QTest::addRow("warned pattern") << "tool.EXE" << false << true;
        QTest::addRow("execute bit") << "run.sh" << true << true;
    }
    void shellOpen() {
        QFETCH(QString, name);
        QFETCH(bool, executable);
        QFETCH(bool, asks);
        QTemporaryDir dir;
        const QString path = dir.path() + "/src/" + name;
        Write(path, "hello\n");
        if (executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        AppDef().WarmBeforeOpenPtr = PL("*.exe;*.bat");
        ShellRecorder shell;
        QDesktopServices::setUrlHandler("file", &shell, "open");
        TRepFrmF* w = Open(pmMultiSearch);
        services_->sources.push_back(Source(dir.path() + "/src", Dest()));
        QTest::mouseClick(w->findChild<QPushButton*>("SrcAddBtn"), Qt::LeftButton);
        services_->words.push_back(Item("hello"));
        QTest::mouseClick(w->findChild<QPushButton*>("AddWordBtn"), Qt::LeftButton);
        QVERIFY(Search(w));
        TProjectRun* run = RunOf(w);
        QTreeWidgetItem* row = FileRow(run->Tree(), name);
        QVERIFY(row);
        run->Tree()->setCurrentItem(row);
        row->setSelected(true);
        messages_->answer = TUserMessages::No;
        w->Action("ShOpenAct")->trigger();
        QCOMPARE(messages_->questions.size(), size_t(asks ? 1 : 0));
        QCOMPARE(shell.opened.size(), asks ? 0 : 1);
        if (asks) {
            QCOMPARE(QString::fromStdString(messages_->questions[0]),
                     "Are you sure open the file \"" + path + "\" ?");
            messages_->answer = TUserMessages::Yes;
            w->Action("ShOpenAct")->trigger();
            QCOMPARE(shell.opened.size(), 1);
        }
        QCOMPARE(shell.opened.value(0), QUrl::fromLocalFile(path));
        QDesktopServices::unsetUrlHandler("file");
    }

    void closeAsksToSave_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addRow("cancel keeps it") << int(TUserMessages::Cancel) << false;
        QTest::addRow("no closes") << int(TUserMessages::No) << true;
    }
    void closeAsksToSave() {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        AppDef().OnExitAskSaveChk = true;
        QPointer<TRepFrmF> w = Open(pmMultiSearch);
        Fill(w);
        messages_->answer = TUserMessages::Answer(answer);
        QCOMPARE(w->close(), closed);
        QCOMPARE(messages_->questions,
                 std::vector<std::string>{"Do you want to save this project ?"});
        if (closed) QTRY_VERIFY(w.isNull());
    }

    // A window with results closes at once; its temporary files go after it, all of them.
    void closedWindowLeavesNoTemporaryFiles() {
        AppDef().OnExitAskSaveChk = false;
        QPointer<TRepFrmF> w = Open(pmMultiSearch);
        Fill(w);
        QVERIFY(Search(w));
        QVERIFY(RunOf(w)->Controller().WaitFilesWritten(std::chrono::seconds(60)));
        const QDir folder(QString::fromStdString(RunOf(w)->Controller().TempFolder().string()));
        const QString run = QString::number(RunOf(w)->Controller().RunNo());
        const int runNo = RunOf(w)->Controller().RunNo();
        const std::filesystem::path temp = RunOf(w)->Controller().TempFolder();
        const auto runFiles = [&] {
            QStringList names;
            for (const QString& name : folder.entryList(QDir::Files))
                if (name.startsWith("sf" + run + "_") || name.startsWith("matches" + run + "_"))
                    names << name;
            // The window holds them in memory as far as there is room.
            for (int f = 0; f < 10; ++f)
                for (int item : {0, 1})
                    if (HeldRunFiles().Contains(temp, runNo, f, item))
                        names << QStringLiteral("held %1/%2").arg(f).arg(item);
            return names;
        };
        QCOMPARE(runFiles().size(), 6);  // a matches file and a record file per found file
        QVERIFY(w->close());
        QTRY_VERIFY(w.isNull());
        QVERIFY(BackgroundFiles().WaitIdle(std::chrono::seconds(60)));
        QCOMPARE(runFiles(), QStringList());
    }

    // A big tree: closing during the run stops it first; the event loop keeps turning.
    void bigRunStaysResponsiveAndCloses() {
        QTemporaryDir dir;
        const QByteArray filler = QByteArray("lorem ipsum dolor sit amet\n").repeated(300);
        for (int i = 0; i < 3000; ++i)
            Write(QString("%1/src/d%2/f%3.txt").arg(dir.path()).arg(i % 30).arg(i),
                  filler + (i % 3 == 0 ? "hello\n" : "\n"));
        QElapsedTimer clock;
        qint64 last = 0, worst = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, [&] {
            worst = std::max(worst, clock.elapsed() - last);
            last = clock.elapsed();
        });

        auto fill = [&](TRepFrmF* w) {
            services_->sources.push_back(Source(dir.path() + "/src", Dest()));
            QTest::mouseClick(w->findChild<QPushButton*>("SrcAddBtn"), Qt::LeftButton);
            services_->words.push_back(Item("hello"));
            QTest::mouseClick(w->findChild<QPushButton*>("AddWordBtn"), Qt::LeftButton);
        };
        TRepFrmF* w = Open(pmMultiSearch);
        fill(w);
        clock.start();
        ticker.start();
        QVERIFY(Search(w));
        const qint64 windowMs = clock.elapsed();
        ticker.stop();
        QCOMPARE(RunOf(w)->Results().Count(), 1000);
        QCOMPARE(RunOf(w)->ProcessViewer()->FoundedFCL->text(), QString("1000"));
        qInfo("window run over 3000 files: %lld ms, longest event-loop gap %lld ms", windowMs,
              worst);
        QVERIFY2(worst < 1500, qPrintable(QString::number(worst)));

        // Now close during a run: the window stays until the worker is idle.
        QPointer<TRepFrmF> p = w;
        QTest::keyClick(w, Qt::Key_F3);
        QVERIFY(RunOf(w)->Running());
        QVERIFY(!w->close());
        QVERIFY(!w->isEnabled());
        QVERIFY(RunOf(w)->ShuttingDown());
        QTRY_VERIFY_WITH_TIMEOUT(p.isNull(), 10000);
        QVERIFY(main_->ProjectWindows().isEmpty());
    }

    // Screenshots of the pages for a look (PLUREVO_SHOTS names the folder).
    void screenshots() {
        const QByteArray folder = qgetenv("PLUREVO_SHOTS");
        if (folder.isEmpty()) QSKIP("PLUREVO_SHOTS not set");
        TRepFrmF* w = Open(pmMultiReplace);
        Fill(w);
        QVERIFY(Search(w));
        const QString tag = kUnicodeBuild ? "uni" : "ansi";
        for (int page : {int(TRepFrmF::pgFileList), int(TRepFrmF::pgReport)}) {
            w->Pages()->setCurrentIndex(page);
            QTest::qWait(100);
            QVERIFY(w->grab().save(QString("%1/%2_page%3.png").arg(folder, tag).arg(page)));
        }
        RunOf(w)->ShowProcessViewer();
        QTest::qWait(100);
        RunOf(w)->ProcessViewer()->grab().save(QString("%1/%2_viewer.png").arg(folder, tag));
        // The search modes: the first pages with "Start Search" in the tool bar, and the
        // result list with "View Diff" shown disabled.
        for (int mode : {int(pmSingleSearch), int(pmMultiSearch)}) {
            TRepFrmF* s = Open(mode);
            Fill(s);
            for (int page : {int(TRepFrmF::pgSingleSearch), int(TRepFrmF::pgWords)}) {
                if (!s->Pages()->isTabVisible(page)) continue;
                s->Pages()->setCurrentIndex(page);
                QTRY_VERIFY_WITH_TIMEOUT(s->Pages()->currentWidget()->isVisible(), 10000);
                QVERIFY(s->grab().save(
                    QString("%1/%2_mode%3_page%4.png").arg(folder, tag).arg(mode).arg(page)));
            }
            QVERIFY(Search(s));
            s->Pages()->setCurrentIndex(TRepFrmF::pgFileList);
            QTRY_VERIFY_WITH_TIMEOUT(s->Pages()->currentWidget()->isVisible(), 10000);
            QVERIFY(s->grab().save(QString("%1/%2_mode%3_filelist.png").arg(folder, tag).arg(mode)));
        }
    }
};

QTEST_MAIN(TestProjectRun)
#include "tst_ProjectRun.moc"
