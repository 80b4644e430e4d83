// The Matches window over the results of real runs: its pages, panels, coloured rows,
// removed and restored files, closing and printing.
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

#include "ViewsTestSupport.h"
#include "views/MatchCellPainter.h"
#include "views/MatchesF.h"
#include "views/PreviewF.h"
#include "widgets/CollapsePanel.h"

namespace {

// One shown panel: its file (name in the tree) and its first and last line numbers.
struct ShownPanel {
    QString file;
    // First and last numbers are 0 for a grid without rows.
    int firstLine;
    int lastLine;
    // Compared along with the line numbers, because a row lost in the middle would leave the first
    // and last numbers unchanged.
    int rows;
};

// Turns the window's current panels, in their order from the top, into plain records that a test
// can compare. The file name is the caption with the length of the run's tree folder cut off its
// front, with no check that the caption starts with that folder. Column 0 of a grid holds the line
// number as text, and the row count is tested first because an empty grid has no item to read.
QList<ShownPanel> Shown(const TMatchesF& window, const RunResults& run) {
    QList<ShownPanel> shown;
    const QString prefix = QString::fromStdString(run.dir.File("tree/"));
    for (TCollapsePanel* panel : window.Panels()) {
        QTableWidget* grid = TMatchesF::PanelGrid(panel);
        const int rows = grid->rowCount();
        shown.append({panel->Caption().mid(prefix.size()),
                      rows ? grid->item(0, 0)->text().toInt() : 0,
                      rows ? grid->item(rows - 1, 0)->text().toInt() : 0, rows});
    }
    return shown;
}

using FileRows = QList<QPair<QString, int>>;  // file name, matched lines
using PageList = QList<QList<ShownPanel>>;    // per page: its panels from the top

}  // namespace

// Qt Test needs these declarations to carry the types through addColumn and QFETCH. The aliases
// are needed too: the comma in QPair<QString, int> would split the macro's argument in two.
Q_DECLARE_METATYPE(FileRows)
Q_DECLARE_METATYPE(PageList)

class TstMatchesF : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pages_data();
    void pages();
    void rowsAreColouredPieces();
    void removedFileLosesItsPanelAndComesBack();
    void closeHidesAndPrintComposesPages();
};

// The expected pages follow from a limit of 1000 rows per page, counted across files. With 600 and
// 700 rows, the first page takes all of a.txt and 400 rows of b.txt, and the second goes on at row
// 401 with the remaining 300.
void TstMatchesF::pages_data() {
    QTest::addColumn<FileRows>("files");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<PageList>("pages");
    QTest::addColumn<bool>("held");  // the run holds its match files in memory
    QTest::addRow("one file of 1500 rows")
        << FileRows{{"a.txt", 1500}} << QStringList{}
        << PageList{{{"a.txt", 1, 1000, 1000}}, {{"a.txt", 1001, 1500, 500}}} << false;
    QTest::addRow("one file of 2500 rows") << FileRows{{"a.txt", 2500}} << QStringList{}
                                           << PageList{{{"a.txt", 1, 1000, 1000}},
                                                       {{"a.txt", 1001, 2000, 1000}},
                                                       {{"a.txt", 2001, 2500, 500}}}
                                           << false;
    // The same pages are expected whether the matches are read from disk or from memory.
    for (const bool held : {false, true}) {
        const char* how = held ? " held in memory" : "";
        QTest::addRow("600 then 700 rows%s", how)
            << FileRows{{"a.txt", 600}, {"b.txt", 700}} << QStringList{}
            << PageList{{{"a.txt", 1, 600, 600}, {"b.txt", 1, 400, 400}},
                        {{"b.txt", 401, 700, 300}}}
            << held;
        // With b.txt counted there would be 1800 rows and two pages; without it 900 rows fit on
        // one.
        QTest::addRow("removed file takes no room%s", how)
            << FileRows{{"a.txt", 600}, {"b.txt", 900}, {"c.txt", 300}} << QStringList{"b.txt"}
            << PageList{{{"a.txt", 1, 600, 600}, {"c.txt", 1, 300, 300}}} << held;
    }
}

void TstMatchesF::pages() {
    QFETCH(FileRows, files);
    QFETCH(QStringList, removed);
    QFETCH(PageList, pages);
    QFETCH(bool, held);
    RunResults run;
    for (const auto& f : files) run.Write(f.first.toStdString(), HitLines(f.second));
    run.AddItem("hit");
    // Set before the run, because the check after it looks at what the run left on disk.
    run.controller.SetHoldMatchFiles(held);
    QVERIFY(run.Run());
    // Held: nothing on disk, the view reads them from memory.
    QCOMPARE(std::filesystem::exists(MatchesFileName(run.tempDir, run.RunNo(), 0)), !held);
    for (const QString& name : removed) {
        const int pos = run.Position(name.toStdString());
        // A negative position must not reach the index below.
        QVERIFY(pos >= 0);
        // The mark is set before the window computes its pages, so the file is left out of the
        // count from the start.
        run.list[pos].Removed = true;
    }
    TMatchesF window(run.list, run.tempDir, run.RunNo());
    window.ShowMatchesForm();
    QCOMPARE(window.PageList()->count(), pages.size());
    QCOMPARE(window.PageList()->itemText(0), QStringLiteral("1"));
    QCOMPARE(window.Pager().PageCount, pages.size());
    // The first page is built by the timer, 100 ms after showing.
    QVERIFY(window.Panels().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!window.Panels().isEmpty(), 2000);
    for (int p = 0; p < pages.size(); ++p) {
        // A combo box sends no change signal when it is given the index it already has, so the
        // first pass can check the page that the timer built. Later passes read the panels
        // straight after the change, so a page has to be built within this call and not by a
        // timer.
        window.PageList()->setCurrentIndex(p);
        const QList<ShownPanel> shown = Shown(window, run);
        QCOMPARE(shown.size(), pages[p].size());
        // The smallest panel in the table has 300 rows, so the height check below uses the upper
        // limit of 10 each time. The one-row height is checked in rowsAreColouredPieces.
        for (int i = 0; i < shown.size(); ++i) {
            QCOMPARE(shown[i].file, pages[p][i].file);
            QCOMPARE(shown[i].firstLine, pages[p][i].firstLine);
            QCOMPARE(shown[i].lastLine, pages[p][i].lastLine);
            QCOMPARE(shown[i].rows, pages[p][i].rows);
            // More than 10 rows: 10 rows high plus 40.
            QCOMPARE(window.Panels()[i]->ExpandedHeight(),
                     std::clamp(shown[i].rows, 1, 10) * TMatchesF::kRowHeight + 40);
        }
        QVERIFY(window.ScrollBox()->isVisible());
    }
}

// Follows a matched line from the cell's packed text, through ParseMatchPieces, to the pixels that
// DrawMatchLineCell paints.
void TstMatchesF::rowsAreColouredPieces() {
    RunResults run;
    run.Write("a.txt", "one\nalpha and beta\nthree beta\n");
    run.Write("b.txt", "x;y,alpha\n");
    run.AddItem("alpha");
    run.AddItem("beta");
    QVERIFY(run.Run());
    TMatchesF window(run.list, run.tempDir, run.RunNo());
    // Called directly here, in place of ShowMatchesForm and its timer, so the page can be checked
    // without waiting. ShowPage counts pages from 1, while Pager().Pages counts from 0.
    window.ComputePages();
    window.show();
    window.ShowPage(1);
    const QList<TCollapsePanel*> panels = window.Panels();
    QCOMPARE(panels.size(), 2);
    QCOMPARE(panels[0]->Caption(), QString::fromStdString(run.dir.File("tree/a.txt")));
    QCOMPARE(panels[1]->Caption(), QString::fromStdString(run.dir.File("tree/b.txt")));
    // Fewer than two rows: one row high.
    QCOMPARE(panels[1]->ExpandedHeight(), TMatchesF::kRowHeight + 40);
    QTableWidget* grid = TMatchesF::PanelGrid(panels[0]);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(grid->columnWidth(0), 58);
    QVERIFY(grid->columnWidth(1) >= 530);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("2"));
    QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("3"));
    auto pieces = ParseMatchPieces(grid->item(0, 1)->text());
    // The line starts and ends with a match, so three pieces also show that no empty piece is
    // added at either end.
    QCOMPARE(pieces.size(), size_t(3));
    QCOMPARE(pieces[0].Text, QStringLiteral("alpha"));
    QCOMPARE(pieces[0].Foreground, QColor(0, 128, 0));  // first item: style 1
    QCOMPARE(pieces[0].Background, QColor(Qt::white));
    QCOMPARE(pieces[1].Text, QStringLiteral(" and "));
    QCOMPARE(pieces[1].Foreground, QColor(Qt::black));
    QCOMPARE(pieces[2].Text, QStringLiteral("beta"));
    QCOMPARE(pieces[2].Foreground, QColor(0, 0, 255));  // second item: style 2
    // ";" and "," inside the text come back unescaped.
    auto escaped = ParseMatchPieces(TMatchesF::PanelGrid(panels[1])->item(0, 1)->text());
    // One plain piece and the match "alpha"; a separator read as a real one would change this
    // split.
    QCOMPARE(escaped.size(), size_t(2));
    QCOMPARE(escaped[0].Text, QStringLiteral("x;y,"));
    // The drawn row: the matched word's pixels are green on white.
    QImage image(600, 20, QImage::Format_RGB32);
    // Red is neither the text nor the background colour, so a spot the painter misses stays
    // visible.
    image.fill(Qt::red);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        painter.setFont(grid->font());
        DrawMatchLineCell(painter, QRect(0, 0, 600, 20), grid->item(0, 1)->text());
    }
    bool green = false;
    // The line begins with "alpha", so its left 60 pixels are enough. Smoothed glyph edges have
    // mixed colours, so one exact green pixel counts, and both loops stop there before a later
    // pixel can overwrite the result.
    for (int x = 0; x < 60 && !green; ++x)
        for (int y = 0; y < 20 && !green; ++y) green = image.pixelColor(x, y) == QColor(0, 128, 0);
    QVERIFY(green);
    // Far right of the text, so the background must fill the whole cell and not just the part
    // behind the words.
    QCOMPARE(image.pixelColor(599, 10), QColor(Qt::white));
}

void TstMatchesF::removedFileLosesItsPanelAndComesBack() {
    RunResults run;
    run.Write("a.txt", HitLines(3));
    run.Write("b.txt", HitLines(4));
    run.Write("c.txt", HitLines(5));
    run.AddItem("hit");
    QVERIFY(run.Run());
    TMatchesF window(run.list, run.tempDir, run.RunNo());
    window.ComputePages();
    window.ShowPage(1);
    // A copy, kept to compare with the pager after the panel is gone.
    const TMatchPage page = window.Pager().Pages.at(0);
    const int b = run.Position("b.txt");
    // The window was built from this list, and changing the mark here decides what a later rebuild
    // shows. FreeFilePanel then takes away the panel already on screen.
    run.list[b].Removed = true;
    window.FreeFilePanel(run.list[b].FileName);
    QList<ShownPanel> shown = Shown(window, run);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].file, QStringLiteral("a.txt"));
    QCOMPARE(shown[1].file, QStringLiteral("c.txt"));
    // Removing a panel does not divide the pages again, so the page still covers the rows of b.txt
    // and a rebuild can bring them back.
    QVERIFY(window.Pager().Pages.at(0) == page);
    run.list[b].Removed = false;
    window.RebuildCurrentPage();
    shown = Shown(window, run);
    QCOMPARE(shown.size(), 3);
    // The file returns to its old place between the other two, not to the end.
    QCOMPARE(shown[1].file, QStringLiteral("b.txt"));
    QCOMPARE(shown[1].rows, 4);
}

void TstMatchesF::closeHidesAndPrintComposesPages() {
    RunResults run;
    run.Write("a.txt", HitLines(70));
    run.AddItem("hit");
    QVERIFY(run.Run());
    // A null window makes a new one, which this test deletes at the end. Passing an existing
    // window shows that same one again.
    auto* window = OpenMatchesWindow(nullptr, run.list, run.tempDir, run.RunNo());
    QVERIFY(window->isVisible());
    // The panel is built by the timer, so it has to be waited for before printing.
    QTRY_COMPARE(window->Panels().size(), 1);
    TPreviewF preview;
    preview.StartDocument();
    // The rows alone take 70 * 20 = 1400 units, more than one page of 864 and less than two pages,
    // which hold 1728.
    window->ComposePages(preview);
    // 70 rows of 20 units below a caption: 864 units of room give two pages.
    QCOMPARE(preview.PageCount(), 2);
    // The button is found by its object name, so renaming it breaks this line. The click hides the
    // window without deleting it, and the pointer stays usable below.
    window->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    QVERIFY(!window->isVisible());
    QCOMPARE(OpenMatchesWindow(window, run.list, run.tempDir, run.RunNo()), window);
    QVERIFY(window->isVisible());
    delete window;

    // With no rows at all: the single entry "1" and nothing shown.
    RunResults none;
    none.Write("a.txt", "nothing here\n");
    none.AddItem("hit");
    QVERIFY(none.Run());
    TMatchesF empty(none.list, none.tempDir, none.RunNo());
    empty.ShowMatchesForm();
    QCOMPARE(empty.PageList()->count(), 1);
    QCOMPARE(empty.PageList()->itemText(0), QStringLiteral("1"));
    // Longer than the 100 ms timer, so the empty panel list means nothing was built, not that it
    // is still to come.
    QTest::qWait(200);
    QVERIFY(empty.Panels().isEmpty());
    QVERIFY(!empty.ScrollBox()->isVisible());
}

QTEST_MAIN(TstMatchesF)
#include "tst_MatchesF.moc"
