// "Start Replace" through the real project windows: a search over a temporary tree
// (F3), then F4, and the destination files, the report page, the error box and the
// page's progress controls read back. Also removed files, failing targets, Cancel and
// closing the window while the replace runs.
#include <unistd.h>

#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <chrono>

#include "ProjectTestSupport.h"
#include "project/ReplacePage.h"
#include "views/RecycleBinF.h"

namespace {

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The small tree: name below the source folder, content, content after the replace of
// "hello" by "bye" (empty: the file has no match and is not listed).
struct TreeFile {
    const char* name;
    QByteArray before, after;
};
const TreeFile kTree[] = {
    {"plain.txt", "hello world\nsecond hello line\n", "bye world\nsecond bye line\n"},
    {"sub/bom.txt",
     "\xEF\xBB\xBF"
     "caf\xC3\xA9 hello\r\nline two hello\r\n\xC3\xBC\r\n",
     "\xEF\xBB\xBF"
     "caf\xC3\xA9 bye\r\nline two bye\r\n\xC3\xBC\r\n"},
    {"sub/crlf.txt", "a\r\nhello\r\n\r\nend hello", "a\r\nbye\r\n\r\nend bye"},
    {"none.txt", "nothing to see\n", ""},
};

// Temporary files of an interrupted write left in a folder tree.
QStringList LeftOvers(const QString& root) {
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.contains(".plurevo-")) found << name;
    }
    return found;
}

}  // namespace

class TestReplacePage : public QObject, protected ProjectWindowFixture {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;  // the tree of one test

    QString Src() const { return dir_->path() + "/src"; }
    QString Dest() const { return dir_->path() + "/dest"; }

    static TReplacePage* PageOf(QWidget* w) { return w->findChild<TReplacePage*>("ReplacePage"); }

    void WriteTree() {
        for (const TreeFile& f : kTree) Write(Src() + '/' + f.name, f.before);
    }
    // Many small files with a match each, for runs that last a while.
    void WriteManyFiles(int count) {
        const QByteArray filler = QByteArray("lorem ipsum dolor sit amet\n").repeated(40);
        for (int i = 0; i < count; ++i)
            Write(QString("%1/d%2/f%3.txt").arg(Src()).arg(i % 10).arg(i), filler + "hello\n");
    }

    // A project window of mode over Src() -> Dest() replacing "hello" by "bye", filled
    // through its own buttons.
    TRepFrmF* Open(int mode) {
        auto* w = qobject_cast<TRepFrmF*>(main_->OpenNewProject(mode));
        if (!w || !ShowActive(w)) return nullptr;
        services_->sources.push_back(Source(Src(), Dest()));
        if (IsSingleMode(mode)) {
            QTest::mouseClick(w->findChild<QAbstractButton*>("SingleSelDirBtn"), Qt::LeftButton);
            QTest::keyClicks(w->findChild<QLineEdit*>("SingleOldE"), "hello");
            QTest::keyClicks(w->findChild<QLineEdit*>("SingleNewE"), "bye");
        } else {
            QTest::mouseClick(w->findChild<QPushButton*>("SrcAddBtn"), Qt::LeftButton);
            TWordObj item = NewWordDefaults(AppDef());
            item.SearchText = PL("hello");
            item.ReplaceText = PL("bye");
            services_->words.push_back(item);
            QTest::mouseClick(w->findChild<QPushButton*>("AddWordBtn"), Qt::LeftButton);
        }
        return w;
    }
    // F3, then waits for the search to finish.
    static bool Search(TRepFrmF* w) {
        QSignalSpy finished(RunOf(w), &TProjectRun::runFinished);
        QTest::keyClick(w, Qt::Key_F3);
        return finished.count() > 0 || finished.wait(30000);
    }
    // F4, then waits for the replace to finish.
    static bool Replace(TRepFrmF* w) {
        QSignalSpy finished(PageOf(w), &TReplacePage::replaceFinished);
        QTest::keyClick(w, Qt::Key_F4);
        return finished.count() > 0 || finished.wait(30000);
    }
    static QString ReportText(TRepFrmF* w) { return RunOf(w)->ReportEdit()->toPlainText(); }
    static void SelectFile(TRepFrmF* w, const QString& name) {
        TTreeList* tree = RunOf(w)->Tree();
        tree->clearSelection();
        if (QTreeWidgetItem* row = FileRow(tree, name)) {
            tree->setCurrentItem(row);
            row->setSelected(true);
        }
    }

private Q_SLOTS:
    void initTestCase() { InitTree(); }
    void init() {
        OpenMainWindow();
        dir_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        CloseMainWindow();
        // A read-only folder of a test must not keep its tree from going.
        QFile::setPermissions(Dest() + "/sub", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        dir_.reset();
    }

    // The replaced files keep every other byte (byte-order mark, CR LF, other letters);
    // the sources stay; a second search runs normally afterwards.
    void replaceWritesDestinations_data() {
        QTest::addColumn<int>("mode");
        QTest::addRow("multi replace") << int(pmMultiReplace);
        QTest::addRow("single replace") << int(pmSingleReplace);
    }
    void replaceWritesDestinations() {
        QFETCH(int, mode);
        WriteTree();
        TRepFrmF* w = Open(mode);
        QVERIFY(w);
        QVERIFY(Search(w));
        QCOMPARE(RunOf(w)->Results().Count(), 3);
        TReplacePage* page = PageOf(w);
        QVERIFY(page);
        QVERIFY(w->findChild<QPushButton*>("Degistir")->isEnabled());
        QVERIFY(!page->CancelButton()->isEnabled());

        QVERIFY(Replace(w));
        for (const TreeFile& f : kTree) {
            QCOMPARE(Read(Src() + '/' + f.name), f.before);
            const QString target = Dest() + '/' + f.name;
            if (f.after.isEmpty())
                QVERIFY2(!QFile::exists(target), f.name);
            else
                QCOMPARE(Read(target), f.after);
        }
        QVERIFY(LeftOvers(dir_->path()).isEmpty());
        QCOMPARE(services_->errors, QStringList());
        QCOMPARE(w->Pages()->currentIndex(), int(TRepFrmF::pgReport));
        const QString report = ReportText(w);
        const qsizetype summary = report.indexOf("3 files are selected with matches");
        const qsizetype replaced = report.indexOf("Replace operation is completed.");
        QVERIFY2(summary >= 0 && replaced > summary, qPrintable(report));
        QVERIFY(report.contains("3 files are written"));
        QVERIFY(report.contains(Dest() + "/sub/bom.txt (2 replacements)"));
        QVERIFY(report.contains("0 files failed"));
        QCOMPARE(page->ProgressBar()->maximum(), 3);
        QCOMPARE(page->ProgressBar()->value(), 3);
        QVERIFY(RunOf(w)->StatusLabel()->text().startsWith("Replace operation is completed."));
        QVERIFY(w->findChild<QPushButton*>("Degistir")->isEnabled());
        QVERIFY(w->Action("SearchAct")->isEnabled());
        QVERIFY(w->Action("RemoveAct")->isEnabled());

        // A new search after the replace: a fresh list and report.
        w->Pages()->setCurrentIndex(IsSingleMode(mode) ? TRepFrmF::pgSingleSearch
                                                       : TRepFrmF::pgControls);
        QVERIFY(Search(w));
        QCOMPARE(RunOf(w)->Results().Count(), 3);
        QVERIFY(!ReportText(w).contains("Replace operation"));
    }

    // A removed file is not written; restored in the removed files window it is again.
    // Neither command is open while the replace runs.
    void removedAndRestoredFiles() {
        WriteTree();
        TRepFrmF* w = Open(pmMultiReplace);
        QVERIFY(w);
        QVERIFY(Search(w));
        SelectFile(w, "plain.txt");
        QTest::mouseClick(w->findChild<QPushButton*>("RemoveBtn"), Qt::LeftButton);
        QCOMPARE(services_->infos.size(), 1);
        QVERIFY(w->Action("ShowRemovedAct")->isEnabled());
        QSignalSpy finished(PageOf(w), &TReplacePage::replaceFinished);
        QTest::keyClick(w, Qt::Key_F4);
        QVERIFY(PageOf(w)->Running());
        QVERIFY(!w->Action("ShowRemovedAct")->isEnabled());
        QVERIFY(!w->Action("RemoveAct")->isEnabled());
        QVERIFY(finished.wait(30000));
        QVERIFY(!QFile::exists(Dest() + "/plain.txt"));
        QCOMPARE(Read(Dest() + "/sub/crlf.txt"), kTree[2].after);
        QVERIFY(ReportText(w).contains("2 files are written"));
        QVERIFY(w->Action("ShowRemovedAct")->isEnabled());

        QTimer::singleShot(0, [] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* bin = qobject_cast<TRecycleBinF*>(top);
                if (!bin || !bin->isVisible()) continue;
                TTreeList* tree = bin->Tree();
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
                        tree->topLevelItem(i)->child(j)->setSelected(true);
                QTest::mouseClick(bin->RestoreButton(), Qt::LeftButton);
                bin->close();
            }
        });
        w->Action("ShowRemovedAct")->trigger();
        QVERIFY(ShowActive(w));
        QVERIFY(Replace(w));
        QCOMPARE(Read(Dest() + "/plain.txt"), kTree[0].after);
        // The two targets written before already hold their result: left alone.
        QVERIFY(ReportText(w).contains("1 files are written"));
        QVERIFY(ReportText(w).contains("2 files are skipped"));
    }

    // F4 without anything to replace says why and writes nothing.
    void refusals_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("error");
        QTest::addRow("before any search") << "none"
                                           << "Because there is no finished search";
        // The engine is done but its end has not reached the window yet.
        QTest::addRow("search end on its way") << "ending"
                                               << "Because there is no finished search";
        QTest::addRow("every file removed") << "removed"
                                            << "Because the file list has no file to replace";
        QTest::addRow("during a search") << "searching"
                                         << "Replace operation can not start";
    }
    void refusals() {
        QFETCH(QString, situation);
        QFETCH(QString, error);
        WriteTree();
        if (situation == "searching") WriteManyFiles(3000);
        TRepFrmF* w = Open(pmMultiReplace);
        QVERIFY(w);
        if (situation == "removed") {
            QVERIFY(Search(w));
            RunOf(w)->Tree()->selectAll();
            QTest::mouseClick(w->findChild<QPushButton*>("RemoveBtn"), Qt::LeftButton);
        }
        QSignalSpy searched(RunOf(w), &TProjectRun::runFinished);
        if (situation == "searching") {
            QTest::keyClick(w, Qt::Key_F3);
            QVERIFY(RunOf(w)->Running());
        }
        if (situation == "ending") {
            QTest::keyClick(w, Qt::Key_F3);
            QVERIFY(RunOf(w)->Controller().WaitFinished(std::chrono::seconds(10)));
        }
        QTest::keyClick(w, Qt::Key_F4);
        QCOMPARE(services_->errors.size(), 1);
        QVERIFY2(services_->errors[0].contains(error), qPrintable(services_->errors[0]));
        QVERIFY(!PageOf(w)->Running());
        QVERIFY(!QDir(Dest()).exists() || QDir(Dest()).isEmpty());
        if (situation == "searching") {
            // The search goes on undisturbed, and its results can be replaced.
            QVERIFY(searched.count() > 0 || searched.wait(30000));
            QCOMPARE(RunOf(w)->Results().Count(), 3003);
            QSignalSpy replaced(PageOf(w), &TReplacePage::replaceFinished);
            QTest::keyClick(w, Qt::Key_F4);
            QVERIFY(PageOf(w)->Running());
            PageOf(w)->Cancel();
            QVERIFY(replaced.wait(30000));
            QVERIFY(ReportText(w).contains("Replace operation is cancelled."));
        }
    }

    // A target that cannot be written is named with its reason; the other files are
    // written all the same.
    void failedTargetsAreNamed_data() {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<QString>("reason");
        QTest::addRow("read-only folder")
            << "readonly" << QStringList{"bom.txt", "crlf.txt"} << "can not create a file in";
        QTest::addRow("folder in the target's place")
            << "folder" << QStringList{"plain.txt"} << "is a folder";
        QTest::addRow("file in the folder's place")
            << "file" << QStringList{"bom.txt", "crlf.txt"} << "can not create the folder";
    }
    void failedTargetsAreNamed() {
        QFETCH(QString, blocker);
        QFETCH(QStringList, failed);
        QFETCH(QString, reason);
        if (blocker == "readonly" && geteuid() == 0)
            QSKIP("the super-user writes into read-only folders");
        WriteTree();
        if (blocker == "readonly") {
            QDir().mkpath(Dest() + "/sub");
            QFile::setPermissions(Dest() + "/sub", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else if (blocker == "folder") {
            QDir().mkpath(Dest() + "/plain.txt");
        } else {
            Write(Dest() + "/sub", "a file\n");
        }
        TRepFrmF* w = Open(pmMultiReplace);
        QVERIFY(w);
        QVERIFY(Search(w));
        QVERIFY(Replace(w));
        QCOMPARE(services_->errors.size(), 1);
        const QString message = services_->errors[0];
        QVERIFY2(message.startsWith("These files could not be replaced:"), qPrintable(message));
        QCOMPARE(message.count('\n'), failed.size());
        for (const TreeFile& f : kTree) {
            const QString name = QFileInfo(f.name).fileName();
            if (failed.contains(name)) {
                QVERIFY2(message.contains(Src() + '/' + f.name + ": "), qPrintable(message));
            } else if (!f.after.isEmpty()) {
                QCOMPARE(Read(Dest() + '/' + f.name), f.after);
                QVERIFY(!message.contains(f.name));
            }
        }
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY(ReportText(w).contains(QString("%1 files failed").arg(failed.size())));
        QVERIFY(LeftOvers(dir_->path()).isEmpty());
    }

    // Cancel ends the run between files: every target is old or wholly new, nothing
    // half-written stays, and the list's commands are locked until the end.
    void cancelLeavesWholeFiles() {
        const int count = 400;
        WriteManyFiles(count);
        // Half of the targets exist with an old content.
        for (int i = 0; i < count; i += 2)
            Write(QString("%1/d%2/f%3.txt").arg(Dest()).arg(i % 10).arg(i), "old\n");
        TRepFrmF* w = Open(pmMultiReplace);
        QVERIFY(w);
        QVERIFY(Search(w));
        QCOMPARE(RunOf(w)->Results().Count(), count);
        TReplacePage* page = PageOf(w);
        QSignalSpy finished(page, &TReplacePage::replaceFinished);
        QTest::keyClick(w, Qt::Key_F4);
        QVERIFY(page->Running());
        QVERIFY(page->CancelButton()->isEnabled());
        QVERIFY(!w->findChild<QPushButton*>("Degistir")->isEnabled());
        QVERIFY(!w->Action("RemoveAct")->isEnabled());
        // A search now would empty the list under the run: refused.
        QTest::keyClick(w, Qt::Key_F3);
        QVERIFY(!RunOf(w)->Running());
        QTest::mouseClick(page->CancelButton(), Qt::LeftButton);
        QVERIFY(finished.wait(30000));

        const QString report = ReportText(w);
        QVERIFY2(report.contains("Replace operation is cancelled."), qPrintable(report));
        QVERIFY(report.contains("files are not reached"));
        const QByteArray fresh = QByteArray("lorem ipsum dolor sit amet\n").repeated(40) + "bye\n";
        int written = 0;
        for (int i = 0; i < count; ++i) {
            const QByteArray data = Read(QString("%1/d%2/f%3.txt").arg(Dest()).arg(i % 10).arg(i));
            if (data == fresh)
                ++written;
            else
                QCOMPARE(data, QByteArray(i % 2 == 0 ? "old\n" : "<missing>"));
        }
        QVERIFY(written < count);
        QVERIFY(report.contains(QString("%1 files are written").arg(written)));
        QVERIFY(LeftOvers(dir_->path()).isEmpty());
        QVERIFY(services_->errors.isEmpty());
        QVERIFY(w->findChild<QPushButton*>("Degistir")->isEnabled());
        QVERIFY(w->Action("SearchAct")->isEnabled());
        QVERIFY(!page->CancelButton()->isEnabled());
    }

    // Closing (or freeing) the window during a replace stops the run first.
    void closeDuringReplace_data() {
        QTest::addColumn<bool>("viaClose");
        QTest::addRow("close") << true;
        QTest::addRow("freed") << false;
    }
    void closeDuringReplace() {
        QFETCH(bool, viaClose);
        WriteManyFiles(400);
        QPointer<TRepFrmF> w = Open(pmMultiReplace);
        QVERIFY(w);
        QVERIFY(Search(w));
        QTest::keyClick(w, Qt::Key_F4);
        QVERIFY(PageOf(w)->Running());
        if (viaClose) {
            QVERIFY(!w->close());
            QVERIFY(!w->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 10000);
        } else {
            delete w.data();
        }
        QVERIFY(LeftOvers(dir_->path()).isEmpty());
        QVERIFY(main_->ProjectWindows().isEmpty());
    }
};

QTEST_MAIN(TestReplacePage)
#include "tst_ReplacePage.moc"
