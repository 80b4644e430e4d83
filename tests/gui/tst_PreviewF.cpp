// The print preview window: composed pages, the file list with its header line on
// every page, the status texts and the pages a print choice prints.
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "views/PreviewF.h"
#include "widgets/PTree.h"
#include "widgets/TreeList.h"

namespace {

// A result tree with folders rows rows and five file rows under each.
void FillTree(TTreeList& tree, int folders) {
    tree.SetSections({{QStringLiteral("File"), 200, Qt::AlignLeft},
                      {QStringLiteral("Matches"), 80, Qt::AlignHCenter},
                      {QStringLiteral("Size"), 80, Qt::AlignRight},
                      {QStringLiteral("Modify Date"), 150, Qt::AlignHCenter},
                      {QStringLiteral("File Type"), 180, Qt::AlignLeft}});
    for (int f = 0; f < folders; ++f) {
        QTreeWidgetItem* dir = tree.AddRow(nullptr, QStringLiteral("/data/dir%1/").arg(f));
        for (int r = 0; r < 5; ++r)
            tree.AddRow(dir, QStringLiteral("f%1.txt|%2|1 KB|01.02.2024|Text|").arg(r).arg(r + 1));
    }
    tree.CollapseTopLevel();
}

// Does the page's picture draw dark pixels in the band where a header line would be?
bool HasTextAt(const QPicture& page, int y, int height, int x, int width) {
    QImage image(816, 1056, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.drawPicture(0, 0, page);
    }
    for (int yy = y; yy < y + height; ++yy)
        for (int xx = x; xx < x + width; ++xx)
            if (qGray(image.pixel(xx, yy)) < 128) return true;
    return false;
}

}  // namespace

class TstPreviewF : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileListPages_data();
    void fileListPages();
    void statusAndButtons();
    void pagesToPrint();
};

void TstPreviewF::fileListPages_data() {
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("minPages");
    QTest::addRow("empty tree: one page with the header") << 0 << 1;
    QTest::addRow("one folder: one page") << 1 << 1;
    QTest::addRow("many rows: header on every page") << 30 << 3;
}

void TstPreviewF::fileListPages() {
    QFETCH(int, folders);
    QFETCH(int, minPages);
    TpTree tree;
    FillTree(*tree.Tree(), folders);
    TPreviewF preview;
    preview.ComposeFileList(*tree.Tree());
    QVERIFY(preview.PageCount() >= minPages);
    if (folders < 2) QCOMPARE(preview.PageCount(), 1);
    // Rows per page from the line height: the page count follows.
    QPainter probe;
    QPicture pic;
    probe.begin(&pic);
    const int line = probe.fontMetrics().boundingRect(QStringLiteral("A")).height();
    probe.end();
    const int perPage = (1056 - 96 - 96) / line;  // header included
    const int rows = folders * 6;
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
    preview.StartDocument();
    for (int i = 0; i < 3; ++i) {
        QPainter* canvas = preview.NewPage();
        canvas->drawText(100, 200, QStringLiteral("page %1").arg(i + 1));
    }
    preview.EndPage();
    preview.show();
    QTRY_COMPARE(preview.PreviewWidget()->pageCount(), 3);
    QCOMPARE(preview.windowTitle(), QStringLiteral("Print Preview"));
    QCOMPARE(preview.StatusText(0), QStringLiteral("Page 1 of 3"));
    preview.Button(QStringLiteral("ActualSizeBtn"))->click();
    QCOMPARE(preview.StatusText(1), QStringLiteral("Magnification 100%"));
    preview.Button(QStringLiteral("DragBtn"))->click();
    QCOMPARE(preview.MouseMode(), TPreviewF::TMouseMode::Drag);
    preview.Button(QStringLiteral("ZoomInBtn"))->click();
    QCOMPARE(preview.MouseMode(), TPreviewF::TMouseMode::ZoomIn);
    preview.Button(QStringLiteral("DefaultBtn"))->click();
    QCOMPARE(preview.MouseMode(), TPreviewF::TMouseMode::Normal);
    preview.PreviewWidget()->setCurrentPage(2);
    QTRY_COMPARE(preview.StatusText(0), QStringLiteral("Page 2 of 3"));
    const QStringList labels = [&] {
        QStringList l;
        for (QLabel* label : preview.findChildren<QLabel*>()) l << label->text();
        return l;
    }();
    QVERIFY(labels.contains(QStringLiteral("Page 2 of 3")));
}

void TstPreviewF::pagesToPrint() {
    TPreviewF preview;
    preview.StartDocument();
    for (int i = 0; i < 4; ++i) preview.NewPage();
    preview.EndPage();
    preview.show();
    QTRY_COMPARE(preview.PreviewWidget()->pageCount(), 4);
    QCOMPARE(preview.PagesToPrint(QPrinter::AllPages, 0, 0), (std::vector<int>{1, 2, 3, 4}));
    QCOMPARE(preview.PagesToPrint(QPrinter::PageRange, 2, 3), (std::vector<int>{2, 3}));
    QCOMPARE(preview.PagesToPrint(QPrinter::PageRange, 0, 3), std::vector<int>{});
    preview.PreviewWidget()->setCurrentPage(3);
    QTRY_COMPARE(preview.CurrentPage(), 2);
    QCOMPARE(preview.PagesToPrint(QPrinter::Selection, 1, 4), std::vector<int>{3});
    // Printed to a PDF: one sheet per chosen page.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    preview.PrintPages(printer, preview.PagesToPrint(QPrinter::PageRange, 2, 3));
    QFile pdf(printer.outputFileName());
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QCOMPARE(pdf.readAll().count("/Type /Page\n") + 0, 2);
}

QTEST_MAIN(TstPreviewF)
#include "tst_PreviewF.moc"
