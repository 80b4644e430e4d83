// The print preview window: composed pages, the file list with its header line on
// every page, the status texts and the pages a print choice prints.
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "views/PreviewF.h"
#include "widgets/PTree.h"
#include "widgets/TreeList.h"

namespace {

// A result tree with folders rows rows and five file rows under each.
void FillTree(TTreeList& tree, int folders) {
    // Widths place the columns: with a left margin of 96, "File" starts at x 96 and "Matches" at
    // 96 + 200 = 296, which fileListPages probes. A changed width moves those probe points.
    tree.SetSections({{QStringLiteral("File"), 200, Qt::AlignLeft},
                      {QStringLiteral("Matches"), 80, Qt::AlignHCenter},
                      {QStringLiteral("Size"), 80, Qt::AlignRight},
                      {QStringLiteral("Modify Date"), 150, Qt::AlignHCenter},
                      {QStringLiteral("File Type"), 180, Qt::AlignLeft}});
    // With folders 0 the loop adds nothing, so the tree has sections but no rows.
    for (int f = 0; f < folders; ++f) {
        QTreeWidgetItem* dir = tree.AddRow(nullptr, QStringLiteral("/data/dir%1/").arg(f));
        for (int r = 0; r < 5; ++r)
            tree.AddRow(dir, QStringLiteral("f%1.txt|%2|1 KB|01.02.2024|Text|").arg(r).arg(r + 1));
    }
    // The folders are collapsed before composing, yet fileListPages expects six printed rows per
    // folder, so collapsed file rows must be printed too.
    tree.CollapseTopLevel();
}

// Does the page's picture draw dark pixels in the band where a header line would be?
bool HasTextAt(const QPicture& page, int y, int height, int x, int width) {
    // The page is drawn at 0,0 with no scaling asked for, so the probe coordinates are page
    // coordinates. The probed band must stay inside this size.
    QImage image(816, 1056, QImage::Format_RGB32);
    // A new QImage holds uninitialized memory; without the fill, leftover values could count as
    // dark pixels.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&image);
        p.drawPicture(0, 0, page);
    }
    // Both ranges exclude their end. A gray value below 128 counts as text, so faint smoothing at
    // glyph edges does not.
    for (int yy = y; yy < y + height; ++yy)
        for (int xx = x; xx < x + width; ++xx)
            if (qGray(image.pixel(xx, yy)) < 128) return true;
    return false;
}

}  // namespace

// Qt Test calls the private slots in the order declared and runs a slot once per row of its
// "_data" partner. The slots share no fields: each builds its own preview, so none depends on what
// an earlier one composed.
class TstPreviewF : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileListPages_data();
    void fileListPages();
    void statusAndButtons();
    void pagesToPrint();
    void printedPdfHoldsEveryPage();
    void printDialogStartsWithAllPages();
    void escapeCloses();
};

void TstPreviewF::fileListPages_data() {
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("minPages");
    QTest::addRow("empty tree: one page with the header") << 0 << 1;
    QTest::addRow("one folder: one page") << 1 << 1;
    QTest::addRow("many rows: header on every page") << 30 << 3;
}

// Composes the list, works out the expected page count from the font's line height, then renders
// the pages and looks for ink where the header's first two columns belong.
void TstPreviewF::fileListPages() {
    QFETCH(int, folders);
    QFETCH(int, minPages);
    TpTree tree;
    FillTree(*tree.Tree(), folders);
    TPreviewF preview;
    preview.ComposeFileList(*tree.Tree());
    QVERIFY(preview.PageCount() >= minPages);
    // Zero or six rows must fit one page; the formula below alone would not show that.
    if (folders < 2) QCOMPARE(preview.PageCount(), 1);
    // Rows per page from the line height: the page count follows.
    QPainter probe;
    QPicture pic;
    // The font is measured on a QPicture because the pages are pictures as well; another paint
    // device could report other metrics.
    probe.begin(&pic);
    const int line = probe.fontMetrics().boundingRect(QStringLiteral("A")).height();
    // pic is declared after probe and so destroyed first; the painter has to let go of it before
    // that.
    probe.end();
    // The 96 at top and bottom leave 864. With a line height of 16, for example, that is 54 lines:
    // the header and 53 rows.
    const int perPage = (1056 - 96 - 96) / line;  // header included
    const int rows = folders * 6;
    // Rounds rows / (perPage - 1) up. With 54 lines, 180 rows give (180 + 52) / 53 = 4 pages. No
    // rows would give 0, hence the separate case for the single header page.
    QCOMPARE(preview.PageCount(), rows == 0 ? 1 : (rows + perPage - 2) / (perPage - 1));
    // The header line is at the top margin of every page: "Matches" at x 296.
    for (int p = 0; p < preview.PageCount(); ++p) {
        QVERIFY2(HasTextAt(preview.Page(p), 96, line, 96, 40), qPrintable(QString::number(p)));
        QVERIFY(HasTextAt(preview.Page(p), 96, line, 296, 40));
        // Nothing left of the margin.
        QVERIFY(!HasTextAt(preview.Page(p), 0, 1056, 0, 90));
    }
}

void TstPreviewF::statusAndButtons() {
    TPreviewF preview;
    // The order matters: StartDocument, then NewPage before drawing a page, and EndPage once after
    // the last.
    preview.StartDocument();
    for (int i = 0; i < 3; ++i) {
        QPainter* canvas = preview.NewPage();
        canvas->drawText(100, 200, QStringLiteral("page %1").arg(i + 1));
    }
    preview.EndPage();
    preview.show();
    // Polled, since the widget may lay out its pages after show() has returned.
    QTRY_COMPARE(preview.PreviewWidget()->pageCount(), 3);
    QCOMPARE(preview.windowTitle(), QStringLiteral("Print Preview"));
    QCOMPARE(preview.StatusText(0), QStringLiteral("Page 1 of 3"));
    preview.Button(QStringLiteral("ActualSizeBtn"))->click();
    QCOMPARE(preview.StatusText(1), QStringLiteral("Magnification 100%"));
    preview.Button(QStringLiteral("DragBtn"))->click();
    QCOMPARE(preview.MouseMode(), TPreviewF::TMouseMode::Drag);
    preview.Button(QStringLiteral("ZoomInBtn"))->click();
    // Choosing another mode replaces the current one; Drag need not be switched off first.
    QCOMPARE(preview.MouseMode(), TPreviewF::TMouseMode::ZoomIn);
    preview.Button(QStringLiteral("DefaultBtn"))->click();
    QCOMPARE(preview.MouseMode(), TPreviewF::TMouseMode::Normal);
    // QPrintPreviewWidget numbers pages from 1, so this is the second page, as the status text
    // says.
    preview.PreviewWidget()->setCurrentPage(2);
    QTRY_COMPARE(preview.StatusText(0), QStringLiteral("Page 2 of 3"));
    // Reads the labels themselves, to prove that the text is on the window and not just returned
    // by StatusText.
    const QStringList labels = [&] {
        QStringList l;
        for (QLabel* label : preview.findChildren<QLabel*>()) l << label->text();
        return l;
    }();
    QVERIFY(labels.contains(QStringLiteral("Page 2 of 3")));
}

// Checks how a print range becomes a list of page numbers counted from 1, then that PrintPages
// puts out one sheet per number.
void TstPreviewF::pagesToPrint() {
    TPreviewF preview;
    preview.StartDocument();
    for (int i = 0; i < 4; ++i) preview.NewPage();
    preview.EndPage();
    preview.show();
    QTRY_COMPARE(preview.PreviewWidget()->pageCount(), 4);
    // For AllPages the two limits are ignored; 0 and 0 still give the whole document.
    QCOMPARE(preview.PagesToPrint(QPrinter::AllPages, 0, 0), (std::vector<int>{1, 2, 3, 4}));
    QCOMPARE(preview.PagesToPrint(QPrinter::PageRange, 2, 3), (std::vector<int>{2, 3}));
    // A range starting at 0 gives an empty list; it is not moved up to page 1.
    QCOMPARE(preview.PagesToPrint(QPrinter::PageRange, 0, 3), std::vector<int>{});
    preview.PreviewWidget()->setCurrentPage(3);
    // CurrentPage counts from 0 while the widget counts from 1, so the widget's page 3 is 2 here.
    QTRY_COMPARE(preview.CurrentPage(), 2);
    // Selection means the current page alone, whatever the limits: index 2 becomes page 3.
    QCOMPARE(preview.PagesToPrint(QPrinter::Selection, 1, 4), std::vector<int>{3});
    // Printed to a PDF: one sheet per chosen page.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    preview.PrintPages(printer, preview.PagesToPrint(QPrinter::PageRange, 2, 3));
    QFile pdf(printer.outputFileName());
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The line break after "/Page" keeps the "/Type /Pages" tree node out of the count.
    QCOMPARE(pdf.readAll().count("/Type /Page\n") + 0, 2);
}

// Printed pages were blank: the text was drawn about 9 times too large, off the page.
void TstPreviewF::printedPdfHoldsEveryPage() {
    TpTree tree;
    FillTree(*tree.Tree(), 30);
    TPreviewF preview;
    preview.ComposeFileList(*tree.Tree());
    QVERIFY(preview.PageCount() >= 3);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    preview.PreparePrinter(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("list.pdf")));
    preview.PrintPages(printer, preview.PagesToPrint(QPrinter::AllPages, 0, 0));

    // The words of each page with their boxes, in points.
    QProcess pdftotext;
    // The "-" sends the result to standard output. If the pdftotext program cannot be started, the
    // wait below returns false and the test fails.
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-bbox"), printer.outputFileName(), QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(60000));
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // The first piece is the text before the first page tag, so mid(1) drops it and pages[p]
    // belongs to page p.
    const QStringList pages = html.split(QStringLiteral("<page "), Qt::SkipEmptyParts).mid(1);
    QCOMPARE(pages.size(), preview.PageCount());
    // Each piece starts inside its page tag, so the first match is the page's own size.
    const QRegularExpression size(QStringLiteral(R"re(width="([\d.]+)" height="([\d.]+)")re"));
    const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    // A set, because a folder name counts once however often it is found.
    QSet<QString> folders;
    for (int p = 0; p < pages.size(); ++p) {
        const QRegularExpressionMatch page = size.match(pages[p]);
        QVERIFY(page.hasMatch());
        const double width = page.captured(1).toDouble(), height = page.captured(2).toDouble();
        QStringList words;
        for (const QRegularExpressionMatch& w : word.globalMatch(pages[p])) {
            words << w.captured(5);
            if (w.captured(5).startsWith(QStringLiteral("/data/dir"))) folders << w.captured(5);
            // Inside the page, at the size of normal text (about 9 points).
            QVERIFY2(w.captured(3).toDouble() <= width && w.captured(4).toDouble() <= height,
                     qPrintable(w.captured(5)));
            // yMax minus yMin. Text nine times too large, about 81 points, would break the upper
            // limit.
            const double wordHeight = w.captured(4).toDouble() - w.captured(2).toDouble();
            QVERIFY2(wordHeight > 4 && wordHeight < 20, qPrintable(QString::number(wordHeight)));
        }
        // The header line on every page, and rows under it.
        QVERIFY2(words.contains(QStringLiteral("Matches")), qPrintable(QString::number(p)));
        // File names repeat every six rows, so any six rows in a row include an "f4.txt".
        QVERIFY2(words.contains(QStringLiteral("f4.txt")), qPrintable(QString::number(p)));
    }
    // All 30 folder rows must turn up, so none was lost at a page break.
    QCOMPARE(folders.size(), 30);
}

void TstPreviewF::printDialogStartsWithAllPages() {
    TPreviewF preview;
    preview.StartDocument();
    // The window is never shown here, so the page count of 3 has to come from the composed pages,
    // not from the preview widget.
    for (int i = 0; i < 3; ++i) preview.NewPage();
    preview.EndPage();
    QPrinter printer(QPrinter::HighResolution);
    preview.PreparePrinter(printer);
    QCOMPARE(printer.printRange(), QPrinter::AllPages);
    QCOMPARE(printer.fromPage(), 1);
    QCOMPARE(printer.toPage(), 3);
}

void TstPreviewF::escapeCloses() {
    TPreviewF preview;
    preview.show();
    // The key press needs an active window; without this wait it could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QTest::keyClick(&preview, Qt::Key_Escape);
    QTRY_VERIFY(!preview.isVisible());
}

QTEST_MAIN(TstPreviewF)
#include "tst_PreviewF.moc"
