/*
 * Drives the diff window through its actions and compares what its grid shows with rows written
 * out by hand. FromText and ToText give one pair of texts with a change, a deletion and an
 * insertion. Row and MiddleRows spell the expected rows in the form in which ShownRow reads the
 * real ones, so a whole view compares as one string list. The expected tables and the row numbers
 * in the navigation test follow from these two texts, so a change to either text means working
 * them out again.
 */
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <string>

#include "text/Encoding.h"
#include "text/QtText.h"
#include "views/DiffUtilF.h"

namespace {

// What one row of "Diff View" shows: "numbers|mark|text".
QString ShownRow(const QTableWidget* grid, int row) {
    // item() gives null for a cell that was never filled, so the row needs an item in columns 0, 1
    // and 2 before it can be read here.
    return grid->item(row, 0)->text() + "|" + grid->item(row, 1)->text() + "|" +
           grid->item(row, 2)->text();
}

QStringList ShownRows(const QTableWidget* grid) {
    QStringList rows;
    for (int i = 0; i < grid->rowCount(); ++i) rows << ShownRow(grid, i);
    return rows;
}

// Sixteen lines; line 2 changed, line 6 deleted, a line inserted after line 15.
PString FromText() {
    PString t;
    // The last line ends in a line break too, yet the grids are expected to hold 16 rows, with no
    // empty row 17.
    for (int i = 1; i <= 16; ++i) t += FromAscii("l" + std::to_string(i) + "\r\n");
    return t;
}
PString ToText() {
    PString t;
    for (int i = 1; i <= 16; ++i) {
        if (i == 6) continue;
        t += FromAscii((i == 2 ? "L" : "l") + std::to_string(i) + "\r\n");
        if (i == 15) t += PL("new\r\n");
    }
    return t;
}

// A row as ShownRow writes it; 0 for a line number the row has not.
QString Row(int from, int to, char mark, const QString& text) {
    // A missing number becomes an empty string, which arg() pads to four blanks. Row(6, 0, '-',
    // "l6") thus gives "   6     |-|l6". The text goes in last, so a percent sign in it is not
    // taken for a placeholder.
    auto num = [](int n) { return QString(n == 0 ? QString() : QString::number(n)); };
    return QString("%1 %2|%3|%4").arg(num(from), 4).arg(num(to), 4).arg(QChar(mark)).arg(text);
}

// The same lines 7..15 (to 6..14) as rows.
QStringList MiddleRows(int first, int last) {
    QStringList rows;
    for (int i = first; i <= last; ++i) rows << Row(i, i - 1, ' ', "l" + QString::number(i));
    return rows;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot named with _data fills the table for the slot of
// the same name, which then runs once for each row.
class TestDiffUtilF : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutOfTheWindow();
    void viewStyles_data();
    void viewStyles();
    void navigation();
    void shortcuts_data();
    void shortcuts();
    void eightyColumnAndHexLayouts();
    void identicalTextsHaveNothingToVisit();
};

void TestDiffUtilF::layoutOfTheWindow() {
    // A file name that names no file (in a folder of its own).
    const QTemporaryDir dir;
    TDiffUtilF w(FromText(), ToText(), FromQString(dir.filePath(QStringLiteral("a.txt"))));
    QCOMPARE(w.windowTitle(), QString("Diff Utility"));  // the caption alone, no path
    QCOMPARE(w.Pg1()->count(), 3);
    QCOMPARE(w.Pg1()->tabText(0), QString("From"));
    QCOMPARE(w.Pg1()->tabText(1), QString("To"));
    QCOMPARE(w.Pg1()->tabText(2), QString("Diff View"));
    // Hidden tabs still count and keep their captions, which is why three tabs are found above
    // although the user sees one.
    QVERIFY(!w.Pg1()->isTabVisible(0));
    QVERIFY(!w.Pg1()->isTabVisible(1));
    QCOMPARE(w.Pg1()->currentWidget(), w.Grd1());
    QCOMPARE(w.FromGrd()->rowCount(), 16);
    QCOMPARE(w.ToGrd()->rowCount(), 16);
    QCOMPARE(w.FromGrd()->item(1, 0)->text(), QString("l2"));
    QCOMPARE(w.ToGrd()->item(1, 0)->text(), QString("L2"));
    QCOMPARE(w.Grd1()->columnCount(), 3);
    // The number column starts at 71 pixels and widens so that both numbers show in full.
    QVERIFY(w.Grd1()->columnWidth(0) >= 71);
    QVERIFY(w.Grd1()->fontMetrics().horizontalAdvance(w.Grd1()->item(0, 0)->text()) <
            w.Grd1()->columnWidth(0));
    QCOMPARE(w.Grd1()->columnWidth(1), 30);

    // Tool bar captions, "&Diff" hidden, and the two drop-down menus in order.
    QVERIFY(!w.DiffAct()->isVisible());
    QCOMPARE(w.DiffAct()->text(), QString("&Diff"));
    QCOMPARE(w.ShellOpenAct()->text(), QString("Shell &Open"));
    QCOMPARE(w.CloseAct()->text(), QString("&Close"));
    QCOMPARE(w.EditBtn()->text(), QString("&Edit"));
    QCOMPARE(w.ViewStyleBtn()->text(), QString("&View Style"));
    QStringList edit;
    for (QAction* a : w.EditBtn()->menu()->actions()) edit << a->text();
    QCOMPARE(edit,
             QStringList({"Next difference", "Previous Change", "First Change", "Last Change"}));
    QStringList style;
    for (QAction* a : w.ViewStyleBtn()->menu()->actions()) {
        // Separators are left out, so the check covers the order of the captions but not where the
        // groups are divided.
        if (!a->isSeparator()) style << a->text();
    }
    QCOMPARE(style, QStringList(
                        {"Both View", "Combined View", "Full Diff", "Context Diff", "Diffs Only"}));
    // The navigation test relies on these two defaults: it starts counting rows without choosing a
    // style first.
    QVERIFY(w.BothViewAct()->isChecked());
    QVERIFY(w.FullDiffAct()->isChecked());
    // A file that does not exist cannot be opened with the shell.
    QVERIFY(!w.ShellOpenAct()->isEnabled());
}

void TestDiffUtilF::viewStyles_data() {
    QTest::addColumn<bool>("combined");
    QTest::addColumn<int>("filter");  // 0 full, 1 context, 2 diffs only
    QTest::addColumn<QStringList>("rows");
    const QStringList head{Row(1, 1, ' ', "l1")};
    const QStringList sameThreeToFive{Row(3, 3, ' ', "l3"), Row(4, 4, ' ', "l4"),
                                      Row(5, 5, ' ', "l5"), Row(6, 0, '-', "l6")};
    const QStringList tail{Row(0, 15, '+', "new"), Row(16, 16, ' ', "l16")};
    QTest::addRow("both, full") << false << 0
                                << head + QStringList{Row(2, 0, '-', "l2"), Row(0, 2, '+', "L2")} +
                                       sameThreeToFive + MiddleRows(7, 15) + tail;
    QTest::addRow("combined, full")
        << true << 0
        << head + QStringList{Row(2, 2, '!', "L2")} + sameThreeToFive + MiddleRows(7, 15) + tail;
    QTest::addRow("combined, context")
        << true << 1
        << head + QStringList{Row(2, 2, '!', "L2")} + sameThreeToFive + MiddleRows(7, 9) +
               QStringList{Row(0, 0, ' ', "... 3 unchanged lines")} + MiddleRows(13, 15) + tail;
    QTest::addRow("both, diffs only") << false << 2
                                      << QStringList{Row(2, 0, '-', "l2"), Row(0, 2, '+', "L2"),
                                                     Row(6, 0, '-', "l6"), Row(0, 15, '+', "new")};
}

void TestDiffUtilF::viewStyles() {
    QFETCH(bool, combined);
    QFETCH(int, filter);
    QFETCH(QStringList, rows);
    TDiffUtilF w(FromText(), ToText(), PL("a.txt"));
    (combined ? w.CombinedViewAct() : w.BothViewAct())->trigger();
    // The order must match the codes in the filter column: 0 full, 1 context, 2 diffs only.
    QAction* filters[] = {w.FullDiffAct(), w.ContextDiffAct(), w.DiffsOnlyAct()};
    filters[filter]->trigger();
    // With filter 0 the action was checked from the start, so triggering it again must not uncheck
    // it.
    QVERIFY(filters[filter]->isChecked());
    QCOMPARE(ShownRows(w.Grd1()), rows);
}

void TestDiffUtilF::navigation() {
    TDiffUtilF w(FromText(), ToText(), PL("a.txt"));
    w.show();
    QTableWidget* g = w.Grd1();
    // Both view, full diff: hunks start at rows 1, 6 and 16.
    w.FirstChangeAct()->trigger();
    QCOMPARE(g->currentRow(), 1);
    QVERIFY(w.LinePane()->toPlainText().contains("From 2:\nl2"));
    w.NextDiffAct()->trigger();
    QCOMPARE(g->currentRow(), 6);
    w.NextDiffAct()->trigger();
    QCOMPARE(g->currentRow(), 16);
    w.NextDiffAct()->trigger();  // at the last change: stays
    QCOMPARE(g->currentRow(), 16);
    w.PrevChangeAct()->trigger();
    QCOMPARE(g->currentRow(), 6);
    w.LastChangeAct()->trigger();
    QCOMPARE(g->currentRow(), 16);
    w.FirstChangeAct()->trigger();
    w.PrevChangeAct()->trigger();  // at the first change: stays
    QCOMPARE(g->currentRow(), 1);

    // Switching to "Diffs Only" keeps the line and the navigation follows the new rows.
    w.NextDiffAct()->trigger();
    w.DiffsOnlyAct()->trigger();
    // The deleted line moves from row 6 to row 2 here, so its content is compared and not its row
    // number.
    QCOMPARE(ShownRow(g, g->currentRow()), Row(6, 0, '-', "l6"));
    w.NextDiffAct()->trigger();
    QCOMPARE(ShownRow(g, g->currentRow()), Row(0, 15, '+', "new"));
}

void TestDiffUtilF::shortcuts_data() {
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("action");
    // A bare Qt::Key is a different type from the column's, so it is wrapped. With Ctrl the |
    // operator already yields a QKeyCombination.
    QTest::addRow("F5") << QKeyCombination(Qt::Key_F5) << "NextDiffAct";
    QTest::addRow("F6") << QKeyCombination(Qt::Key_F6) << "PrevChangeAct";
    QTest::addRow("F7") << QKeyCombination(Qt::Key_F7) << "FirstChangeAct";
    QTest::addRow("F8") << QKeyCombination(Qt::Key_F8) << "LastChangeAct";
    QTest::addRow("Ctrl+F5") << (Qt::CTRL | Qt::Key_F5) << "BothViewAct";
    QTest::addRow("Ctrl+F6") << (Qt::CTRL | Qt::Key_F6) << "CombinedViewAct";
    QTest::addRow("Ctrl+F7") << (Qt::CTRL | Qt::Key_F7) << "FullDiffAct";
    QTest::addRow("Ctrl+F8") << (Qt::CTRL | Qt::Key_F8) << "ContextDiffAct";
    QTest::addRow("Ctrl+F9") << (Qt::CTRL | Qt::Key_F9) << "DiffsOnlyAct";
}

void TestDiffUtilF::shortcuts() {
    QFETCH(QKeyCombination, key);
    QFETCH(QString, action);
    TDiffUtilF w(FromText(), ToText(), PL("a.txt"));
    w.show();
    w.activateWindow();
    // Shortcuts fire just in the active window, so a key sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* a = w.findChild<QAction*>(action);
    QVERIFY(a);
    QCOMPARE(a->shortcut(), QKeySequence(key));
    // Start away from every change and style so that each key shows an effect.
    w.LastChangeAct()->trigger();
    w.CombinedViewAct()->trigger();
    w.DiffsOnlyAct()->trigger();
    // Combined and reduced to the differences, the grid has three rows: L2, l6 and "new". From the
    // middle one, next and last lead to row 2, previous and first to row 0, so a navigation key
    // must move.
    w.Grd1()->setCurrentCell(1, 2);
    // For these two actions the start style is the one the key selects, so the opposite is set
    // first. Otherwise the rows could not change.
    if (a == w.CombinedViewAct()) w.BothViewAct()->trigger();
    if (a == w.DiffsOnlyAct()) w.FullDiffAct()->trigger();
    // Read after the style switches, because those may move the current row.
    const int before = w.Grd1()->currentRow();
    const QStringList rowsBefore = ShownRows(w.Grd1());
    QTest::keyClick(w.Grd1(), key.key(), key.keyboardModifiers());
    // The style actions are checkable and the navigation actions are not, which decides what
    // effect to look for.
    if (a->isCheckable()) {
        QVERIFY(a->isChecked());
        QVERIFY(ShownRows(w.Grd1()) != rowsBefore);
    } else {
        QVERIFY(w.Grd1()->currentRow() != before);
    }
}

void TestDiffUtilF::eightyColumnAndHexLayouts() {
    PString from(100, PChar('a'));
    PString to = from;
    // Index 90 falls into the second piece of 80 columns, at offset 10. That piece has 20
    // characters: ten a, the b and nine a. The first piece is equal on both sides and drops out of
    // "Diffs Only".
    to[90] = PChar('b');
    TDiffUtilF cols(from, to, PL("a.txt"), TDiffLayout::EightyColumn);
    QCOMPARE(cols.FromGrd()->rowCount(), 2);
    QCOMPARE(cols.FromGrd()->item(0, 0)->text(), QString(80, 'a'));
    cols.DiffsOnlyAct()->trigger();
    QCOMPARE(ShownRows(cols.Grd1()),
             QStringList({"   2     |-|" + QString(20, 'a'),
                          "        2|+|" + QString(10, 'a') + "b" + QString(9, 'a')}));

    // Each text has 20 characters, so 16 fill the first row and four are left. The line break does
    // not split a row here but appears as the bytes 0D 0A.
    TDiffUtilF hex(PL("0123456789ABCDEF\r\nxy"), PL("0123456789ABCDEF\r\nxz"), PL("h.bin"),
                   TDiffLayout::Hex);
    QCOMPARE(hex.ToGrd()->rowCount(), 2);
    QCOMPARE(hex.ToGrd()->item(0, 0)->text(),
             QString(";00000  30 31 32 33  34 35 36 37  38 39 41 42  43 44 45 46    "
                     "0123456789ABCDEF"));
    hex.CombinedViewAct()->trigger();
    QCOMPARE(ShownRows(hex.Grd1()).size(), 2);
    // The first 31 characters end right after the last byte, which leaves out the padding and the
    // character column. The combined row shows the second text, hence 7A for z.
    QCOMPARE(ShownRow(hex.Grd1(), 1).left(31), QString("   2    2|!|;00010  0D 0A 78 7A"));
}

void TestDiffUtilF::identicalTextsHaveNothingToVisit() {
    TDiffUtilF w(PL("same\r\ntext"), PL("same\r\ntext"), PL(""));
    QCOMPARE(w.windowTitle(), QString("Diff Utility"));
    QCOMPARE(w.Grd1()->rowCount(), 2);
    w.Grd1()->setCurrentCell(0, 2);
    // With no change to go to, both actions must leave the current row where it is.
    w.NextDiffAct()->trigger();
    w.LastChangeAct()->trigger();
    QCOMPARE(w.Grd1()->currentRow(), 0);
    w.DiffsOnlyAct()->trigger();
    QCOMPARE(w.Grd1()->rowCount(), 0);
    w.ContextDiffAct()->trigger();
    // No change is near enough to keep a line in view, so both fold into one row with blank
    // numbers.
    QCOMPARE(ShownRows(w.Grd1()), QStringList({"         | |... 2 unchanged lines"}));
}

// The macro supplies main() with a QApplication. The .moc file has to be included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDiffUtilF)
#include "tst_DiffUtilF.moc"
