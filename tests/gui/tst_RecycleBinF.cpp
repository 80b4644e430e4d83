// The removed files window over the result list of a real run: its rows, restoring
// by button and by double click, and the changed flag.
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>

#include "ViewsTestSupport.h"
#include "search/DateTexts.h"
#include "text/QtText.h"
#include "text/RepLib.h"
#include "views/RecycleBinF.h"
#include "widgets/TreeList.h"

namespace {

// Each test builds its own Fixture, so removed flags set by one test cannot reach the next. The
// constructor only writes the files and the search item. The result list stays unfilled until the
// test calls run.Run(), which therefore comes before any use of run.list.
struct Fixture {
    RunResults run;
    Fixture() {
        run.Write("one/a.txt", "hit\n");
        run.Write("two/b.txt", "hit\n");
        run.Write("one/c.txt", "hit\n");
        run.AddItem("hit");
    }
    // Compares only the first field of child rows, so a folder row is never returned. The result
    // is null when no row has that name, which the tests use to show that a file is not listed.
    // The row belongs to the tree, so look it up again after a rebuild or a restore.
    QTreeWidgetItem* FileRow(TRecycleBinF& w, const QString& name) {
        for (int t = 0; t < w.Tree()->topLevelItemCount(); ++t)
            for (int c = 0; c < w.Tree()->topLevelItem(t)->childCount(); ++c) {
                QTreeWidgetItem* row = w.Tree()->topLevelItem(t)->child(c);
                if (TTreeList::SplitRow(TTreeList::RowText(row)).value(0) == name) return row;
            }
        return nullptr;
    }
};

}  // namespace

class TstRecycleBinF : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsRemovedFilesUnderTheirFolders();
    void restoreSelectedSkipsFolderRows();
    void doubleClickRestoresAndCloseWithoutRestoreChangesNothing();
};

void TstRecycleBinF::listsRemovedFilesUnderTheirFolders() {
    Fixture f;
    QVERIFY(f.run.Run());
    QCOMPARE(f.run.list.Count(), 3);
    for (int i = 0; i < 3; ++i) f.run.list[i].Removed = true;
    TRecycleBinF w(f.run.list, nullptr);
    w.BuildTree();
    QCOMPARE(w.windowTitle(), QStringLiteral("Removed Files"));
    // one/a.txt, two/b.txt, one/c.txt: a folder row each time the folder changes.
    QCOMPARE(w.Tree()->topLevelItemCount(), 3);
    const QString root = QString::fromStdString(f.run.dir.File("tree/"));
    QCOMPARE(TTreeList::RowText(w.Tree()->topLevelItem(0)), root + QStringLiteral("one/"));
    QCOMPARE(TTreeList::RowText(w.Tree()->topLevelItem(1)), root + QStringLiteral("two/"));
    QCOMPARE(TTreeList::RowText(w.Tree()->topLevelItem(2)), root + QStringLiteral("one/"));
    const QStringList fields = TTreeList::SplitRow(TTreeList::RowText(f.FileRow(w, "a.txt")));
    QCOMPARE(fields.size(), 4);
    // Each file holds "hit" and a line feed, 4 bytes.
    QCOMPARE(fields[1], ToQString(SizeText(4)));
    QCOMPARE(fields[2], ToQString(ShortDateText(f.run.list[0].ModifyDate)));
    QCOMPARE(w.Tree()->headerItem()->text(3), QStringLiteral("File Type"));
    QVERIFY(!w.Tree()->topLevelItem(0)->isExpanded());
    // Not removed: not listed.
    f.run.list[1].Removed = false;
    w.BuildTree();
    // With b.txt no longer removed, a.txt and c.txt are neighbours in the listing, so the second
    // "one/" row is not needed: three folder rows become one.
    QCOMPARE(w.Tree()->topLevelItemCount(), 1);
    QVERIFY(!f.FileRow(w, "b.txt"));
}

void TstRecycleBinF::restoreSelectedSkipsFolderRows() {
    Fixture f;
    QVERIFY(f.run.Run());
    for (int i = 0; i < 3; ++i) f.run.list[i].Removed = true;
    TRecycleBinF w(f.run.list, nullptr);
    w.BuildTree();
    w.show();
    QVERIFY(!w.Changed());
    // This is the folder row of b.txt. Selecting it must not restore the file below it, which is
    // why b.txt is expected to be still removed after the click.
    w.Tree()->topLevelItem(1)->setSelected(true);  // a folder row
    f.FileRow(w, "a.txt")->setSelected(true);
    f.FileRow(w, "c.txt")->setSelected(true);
    QTest::mouseClick(w.RestoreButton(), Qt::LeftButton);
    QVERIFY(w.Changed());
    QVERIFY(!f.run.list[f.run.Position("one/a.txt")].Removed);
    QVERIFY(f.run.list[f.run.Position("two/b.txt")].Removed);
    QVERIFY(!f.run.list[f.run.Position("one/c.txt")].Removed);
    // The folder rows stay, the restored rows are gone.
    QCOMPARE(w.Tree()->topLevelItemCount(), 3);
    QVERIFY(!f.FileRow(w, "a.txt") && !f.FileRow(w, "c.txt") && f.FileRow(w, "b.txt"));
}

void TstRecycleBinF::doubleClickRestoresAndCloseWithoutRestoreChangesNothing() {
    Fixture f;
    QVERIFY(f.run.Run());
    f.run.list[1].Removed = true;
    {
        // The inner block destroys this first window before the second one is built over the same
        // list, so the double click below starts from a fresh window whose changed flag is still
        // clear.
        TRecycleBinF w(f.run.list, nullptr);
        w.BuildTree();
        w.show();
        w.findChild<QPushButton*>(QStringLiteral("CloseBtn"))->click();
        QVERIFY(!w.Changed());
        QVERIFY(f.run.list[1].Removed);
    }
    TRecycleBinF w(f.run.list, nullptr);
    w.BuildTree();
    w.show();
    // Folder rows start collapsed, and visualItemRect gives an empty rectangle for a row that is
    // not shown, so the clicks below would miss b.txt.
    w.Tree()->expandAll();
    QTreeWidgetItem* row = f.FileRow(w, "b.txt");
    w.Tree()->setCurrentItem(row);
    const QRect rect = w.Tree()->visualItemRect(row);
    // An item view accepts a double click only on the row that was pressed before it, so an
    // ordinary click on the same spot comes first.
    QTest::mouseClick(w.Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(w.Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(w.Changed());
    QVERIFY(!f.run.list[1].Removed);
    // Every file restored: only the folder row is left.
    QCOMPARE(w.Tree()->topLevelItemCount(), 1);
    QCOMPARE(w.Tree()->topLevelItem(0)->childCount(), 0);
}

QTEST_MAIN(TstRecycleBinF)
#include "tst_RecycleBinF.moc"
