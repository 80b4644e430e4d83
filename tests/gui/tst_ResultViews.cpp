// The result windows opened from the "File List" page of real project windows after
// real runs: detail views in their three layouts, the Matches window following the
// result list, restoring from the removed files window, the text windows of matched
// words and lines, the file list's print preview and the difference view.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>

#include "ProjectTestSupport.h"
#include "views/DetailF.h"
#include "views/DiffUtilF.h"
#include "views/DosyaGosterF.h"
#include "views/MatchesF.h"
#include "views/PreviewF.h"
#include "views/RecycleBinF.h"

namespace {

// The visible top-level windows of type T.
template <class T>
QList<T*> Windows() {
    QList<T*> found;
    // A closed window can stay in topLevelWidgets() until it is destroyed, so the visibility test
    // keeps such windows out of the counts.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found << t;
    return found;
}

// Closes every result window a test left open.
void CloseViews() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TDetailF*>(w) || qobject_cast<TDiffUtilF*>(w) ||
            qobject_cast<TDosyaGosterF*>(w) || qobject_cast<TPreviewF*>(w))
            w->close();
    // Deferred deletions normally wait for the event loop. Sending them here destroys the windows
    // that delete themselves on closing before the next test starts counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One text line per grid row with the cells joined by "|". A cell without an item gives an empty
// string, so the later columns keep their places: "a", none, "b" reads "a||b".
QString GridText(const QTableWidget* grid) {
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        rows << cells.join('|');
    }
    return rows.join('\n');
}

}  // namespace

// Each test gets a new main window from init(), runs a search through SearchAndSelect(), opens a
// view by key, button or Trigger(), and finds it with Windows(). The files on disk are written
// once and shared, so a test must leave them as they are.
class TestResultViews : public QObject, protected ProjectWindowFixture {
    Q_OBJECT

    // A searched window of mode with the file row name selected.
    TRepFrmF* SearchAndSelect(int mode, const QString& name) {
        TRepFrmF* w = Open(mode);
        // QVERIFY returns without a value and cannot be used in a function that returns a pointer.
        // A failed step gives null instead, and the caller's QVERIFY(w) ends the test.
        if (!w) return nullptr;
        Fill(w);
        if (!Search(w)) return nullptr;
        TTreeList* tree = RunOf(w)->Tree();
        QTreeWidgetItem* row = FileRow(tree, name);
        if (!row) return nullptr;
        // The current item and the selection are separate states of the tree. Both are put on the
        // same single row, so a command that goes by either one acts on this file.
        tree->clearSelection();
        tree->setCurrentItem(row);
        row->setSelected(true);
        return w;
    }
    // Triggers a menu entry of the "File List" page by its object name.
    static void Trigger(QWidget* w, const QString& name) {
        // trigger() does nothing on a disabled action, so the checks come first and name the
        // entry. A failed check leaves only this helper: the test counts as failed, but its
        // remaining lines still run.
        auto* a = w->findChild<QAction*>(name);
        QVERIFY2(a, qPrintable(name));
        QVERIFY2(a->isEnabled(), qPrintable(name));
        a->trigger();
    }

private Q_SLOTS:
    void initTestCase() {
        // The counts in the tests below rest on these texts: "hello" occurs once in one.txt, twice
        // in three.txt and not at all in two.txt, which therefore stays off the result list.
        InitTree();
        Write(Root() + "/a/one.txt", "hello world\n");
        Write(Root() + "/a/two.txt", "nothing here\n");
        Write(Root() + "/b/three.txt", "hello\nand hello again\n");
    }
    void init() { OpenMainWindow(); }
    void cleanup() {
        // The result windows go first, since closing the project window does not take them along:
        // a detail view stays alive after it.
        CloseViews();
        CloseMainWindow();
    }

    void detailViewInEachLayout_data() {
        QTest::addColumn<QString>("command");  // "F11" or a layout menu entry
        QTest::addColumn<QString>("shown");    // a line the editor shows
        QTest::addRow("F11") << "F11"
                             << "and hello again";
        QTest::addRow("normal") << "ViewDetailNormalMI"
                                << "and hello again";
        QTest::addRow("80 columns") << "ViewDetail80ColumnMI"
                                    << "and hello again";
        // The hex layout shows bytes in place of letters: 68 65 6C 6C are the codes of "hell", the
        // start of "hello". The comparison ignores case, so "6c" would do as well.
        QTest::addRow("hex") << "ViewDetailHexMI"
                             << "68 65 6C 6C";
    }
    void detailViewInEachLayout() {
        QFETCH(QString, command);
        QFETCH(QString, shown);
        TRepFrmF* w = SearchAndSelect(pmMultiSearch, "three.txt");
        QVERIFY(w);
        if (command == "F11")
            QTest::keyClick(w, Qt::Key_F11);
        else
            Trigger(w, command);
        const QList<TDetailF*> views = Windows<TDetailF>();
        QCOMPARE(views.size(), 1);
        TDetailF* view = views.front();
        QCOMPARE(view->windowTitle(), "Detail View - " + Root() + "/b/three.txt");
        const QString text = view->Editor()->toPlainText();
        QVERIFY2(text.contains(shown, Qt::CaseInsensitive), qPrintable(text));
        // Both matches of the file are there to step through, the first one selected.
        QCOMPARE(int(view->Nav().size()), 2);
        view->LastWordClick();
        QVERIFY(view->Editor()->textCursor().hasSelection());
        // The window belongs to the desktop: it outlives its project window.
        QPointer<TDetailF> kept = view;
        // The deferred deletions are carried out at once, so a view owned by the project window
        // would be destroyed by now and the QPointer would be null.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(kept);
    }

    void detailNeedsAFileRow() {
        TRepFrmF* w = SearchAndSelect(pmMultiSearch, "one.txt");
        QVERIFY(w);
        TTreeList* tree = RunOf(w)->Tree();
        // SearchAndSelect() left one.txt selected. Without clearing it, F11 could still find a
        // file row, and the test would say nothing about directory rows.
        tree->clearSelection();
        tree->setCurrentItem(tree->topLevelItem(0));  // a directory row
        QTest::keyClick(w, Qt::Key_F11);
        QVERIFY(Windows<TDetailF>().isEmpty());
    }

    void matchesWindowFollowsTheResult() {
        TRepFrmF* w = SearchAndSelect(pmMultiSearch, "one.txt");
        QVERIFY(w);
        QTest::keySequence(w, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_M));
        const QList<TMatchesF*> windows = Windows<TMatchesF>();
        QCOMPARE(windows.size(), 1);
        // A QPointer, because the window is destroyed before the test ends: it turns null then,
        // where a plain pointer would dangle.
        QPointer<TMatchesF> matches = windows.front();
        // QTRY_COMPARE keeps the event loop running until the panels are there or its time is up.
        // One panel each is expected for one.txt and three.txt.
        QTRY_COMPARE(matches->Panels().size(), 2);
        // The window again: the same one.
        w->Action("ShowMatchesAct")->trigger();
        QCOMPARE(Windows<TMatchesF>().size(), 1);

        // A file removed from the list gives up its panel.
        QTest::mouseClick(w->findChild<QPushButton*>("RemoveBtn"), Qt::LeftButton);
        QCOMPARE(matches->Panels().size(), 1);

        // Restored in the removed files window: on the page again.
        QTimer::singleShot(0, [] {
            // This runs in the event loop of the removed files window. Trigger() below comes back
            // only after that window has closed, so the timer must be started before it, and
            // close() at the end lets the test go on.
            for (TRecycleBinF* bin : Windows<TRecycleBinF>()) {
                TTreeList* tree = bin->Tree();
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
                        tree->topLevelItem(i)->child(j)->setSelected(true);
                QTest::mouseClick(bin->RestoreButton(), Qt::LeftButton);
                bin->close();
            }
        });
        // Earlier steps may have marked the project as changed. With the mark cleared here, the
        // check after the restore proves that restoring sets it.
        w->SetProjectChanged(false);
        Trigger(w, "ShowRemovedAct");
        // Each entry reads folder, file, number of matches. The restored file is back in its old
        // place before three.txt, not at the end.
        QCOMPARE(FileRows(RunOf(w)->Tree()), (QStringList{"a|one.txt|1", "b|three.txt|2"}));
        QVERIFY(w->ProjectChanged());
        QCOMPARE(matches->Panels().size(), 2);

        // A new run empties the list it showed: the window goes.
        QVERIFY(ShowActive(w));
        QVERIFY(Search(w));
        // The QPointer becomes null only when the window is really destroyed, so its pending
        // deletion has to be carried out before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!matches);
    }

    // Restoring left the status at "Preparing the list of founded files" and folded the tree.
    void restoreKeepsStatusAndOpenFolders() {
        TRepFrmF* w = SearchAndSelect(pmMultiSearch, "one.txt");
        QVERIFY(w);
        TProjectRun* run = RunOf(w);
        const QString finalText = run->StatusLabel()->text();
        QCOMPARE(finalText, QString("Search operation is Completed."));
        TTreeList* tree = run->Tree();
        // Finds a directory row by the end of its path, anew at each use, so no item pointer is
        // kept across the removal and the restore. The slashes on both sides make the name match
        // whole: "a" finds ".../a/" but not ".../data/".
        auto folder = [&](const QString& name) -> QTreeWidgetItem* {
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                if (TTreeList::RowText(tree->topLevelItem(i)).endsWith("/" + name + "/"))
                    return tree->topLevelItem(i);
            return nullptr;
        };
        QVERIFY(folder("a") && folder("b"));
        folder("b")->setExpanded(true);
        QTest::mouseClick(w->findChild<QPushButton*>("RemoveBtn"), Qt::LeftButton);
        QCOMPARE(FileRows(tree), (QStringList{"b|three.txt|2"}));
        // Now "b" is open and "a" is folded. A restore that opened every folder or folded every
        // folder would fail one of the two checks at the end.
        folder("a")->setExpanded(false);
        QTimer::singleShot(0, [] {
            for (TRecycleBinF* bin : Windows<TRecycleBinF>()) {
                // Only one file was removed, so it is the first child of the first directory row.
                bin->Tree()->topLevelItem(0)->child(0)->setSelected(true);
                QTest::mouseClick(bin->RestoreButton(), Qt::LeftButton);
                bin->close();
            }
        });
        Trigger(w, "ShowRemovedAct");
        QCOMPARE(FileRows(tree), (QStringList{"a|one.txt|1", "b|three.txt|2"}));
        QCOMPARE(run->StatusLabel()->text(), finalText);
        QVERIFY(folder("b") && folder("b")->isExpanded());
        QVERIFY(folder("a") && !folder("a")->isExpanded());
    }

    void matchedWordsAndLines_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("line");
        QTest::addRow("words") << "ShowMatchedWordsAct"
                               << "matched Words"
                               << "hello";
        QTest::addRow("lines") << "ShowMatchedLinesAct"
                               << "Matched Lines"
                               << "and hello again";
    }
    void matchedWordsAndLines() {
        QFETCH(QString, action);
        QFETCH(QString, caption);
        QFETCH(QString, line);
        // The selected file is one.txt, yet the "lines" row expects a line of three.txt: both
        // windows cover the whole result list, not just the selection.
        TRepFrmF* w = SearchAndSelect(pmMultiSearch, "one.txt");
        QVERIFY(w);
        Trigger(w, action);
        const QList<TDosyaGosterF*> windows = Windows<TDosyaGosterF>();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.front()->windowTitle(), caption);
        const QStringList lines = windows.front()->Editor()->toPlainText().split('\n');
        // The list's contains() wants an equal line, not a part of one. "hello" must stand on a
        // line by itself, and "hello world" would not pass for it.
        QVERIFY2(lines.contains(line), qPrintable(lines.join('|')));
    }

    void printFileListPreview() {
        TRepFrmF* w = SearchAndSelect(pmMultiSearch, "one.txt");
        QVERIFY(w);
        QTest::mouseClick(w->findChild<QPushButton*>("PrintBtn"), Qt::LeftButton);
        const QList<TPreviewF*> previews = Windows<TPreviewF>();
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews.front()->PageCount(), 1);
    }

    void diffShowsWhatReplaceWouldWrite() {
        TRepFrmF* w = SearchAndSelect(pmMultiReplace, "three.txt");
        QVERIFY(w);
        // Only the search has run at this point, so the window has to work out the new text
        // itself, without the replace.
        QTest::keyClick(w, Qt::Key_F12);
        QList<TDiffUtilF*> windows = Windows<TDiffUtilF>();
        QCOMPARE(windows.size(), 1);
        TDiffUtilF* diff = windows.front();
        // The old side holds both matches of three.txt, one in each of its lines. The new side is
        // checked for the replaced second line.
        QCOMPARE(GridText(diff->FromGrd()).count("hello"), 2);
        QVERIFY2(GridText(diff->ToGrd()).contains("and X again"),
                 qPrintable(GridText(diff->ToGrd())));
        // Both lines changed, the rest is the same.
        QStringList kinds;
        // Joining the kinds in row order checks the order as well as the number: two rows of kind
        // 1, then two of kind 2.
        for (const TDiffRow& row : diff->ShownRows()) kinds << QString::number(int(row.Kind));
        QCOMPARE(kinds.join(','), QString("1,1,2,2"));
        // The file itself is untouched.
        QFile file(Root() + "/b/three.txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("hello\nand hello again\n"));

        // The layout menu: the hex layout of the same pair.
        Trigger(w, "ViewDiffHexMI");
        // The first difference view is still open, so two are expected. Taking out the known one
        // leaves the new hex view at the front of the list.
        windows = Windows<TDiffUtilF>();
        QCOMPARE(windows.size(), 2);
        windows.removeOne(diff);
        // 58 is the hex code of "X", the replacement text, so the hex layout too shows the text
        // after the replace.
        const QString hex = GridText(windows.front()->ToGrd());
        QVERIFY2(hex.contains("58", Qt::CaseInsensitive), qPrintable(hex));  // the "X"
    }

    void diffOfAFileReplaceLeavesAlone() {
        TRepFrmF* w = SearchAndSelect(pmMultiReplace, "one.txt");
        QVERIFY(w);
        TProjectRun* run = RunOf(w);
        // The mark is set by hand on the record of the selected row, which saves a search by file
        // name. F12 must then answer with one message and open no window.
        run->Results()[run->CurrentRecord()].MatchedByName = true;
        QTest::keyClick(w, Qt::Key_F12);
        QVERIFY(Windows<TDiffUtilF>().isEmpty());
        QCOMPARE(services_->infos.size(), 1);
        QVERIFY2(services_->infos[0].contains("matched by its name"),
                 qPrintable(services_->infos[0]));
    }

    void diffOnlyInReplaceModes() {
        TRepFrmF* w = SearchAndSelect(pmMultiSearch, "one.txt");
        QVERIFY(w);
        QVERIFY(!w->Action("ViewDiffAct")->isEnabled());
        QVERIFY(!w->Action("ViewDiffPAct")->isEnabled());
        // The key is tried as well as the actions, because a shortcut could open the window by a
        // way of its own.
        QTest::keyClick(w, Qt::Key_F12);
        QVERIFY(Windows<TDiffUtilF>().isEmpty());
    }
};

QTEST_MAIN(TestResultViews)
#include "tst_ResultViews.moc"
