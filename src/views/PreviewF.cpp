/*
 * Composes pages as recorded drawings, shows them in a Qt print preview and prints them. A
 * composer calls StartDocument, then NewPage for a painter on each page, and EndPage once at the
 * end, which makes the preview redraw. The preview answers with paintRequested, and RenderAll
 * replays the recordings through PrintPages, the routine that PrintBtnClick also uses for a real
 * printer, so screen and paper share one drawing path. Page numbers count from 1 in the lists of
 * pages to print and from 0 in CurrentPage and Page.
 */
#include "views/PreviewF.h"

#include <QEvent>
#include <QKeyEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <cmath>

#include "widgets/TreeList.h"

TPreviewF::TPreviewF(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Print Preview"));
    setObjectName(QStringLiteral("PreviewF"));
    printer_.setPageSize(QPageSize(QPageSize::Letter));
    // With full page on, the painter's origin is the corner of the paper, not of the printable
    // area, so the margins come solely from where the composer draws.
    printer_.setFullPage(true);
    printer_.setDocName(windowTitle());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(4, 4, 4, 4);
    auto add = [&](const char* name, const char* caption, auto&& handler) {
        auto* b = new QPushButton(QString::fromLatin1(caption), buttons);
        b->setObjectName(QString::fromLatin1(name));
        // A click on a button leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, handler);
        row->addWidget(b);
    };
    preview_ = new QPrintPreviewWidget(&printer_, this);
    add("DefaultBtn", "Default", [this] { SetMouseMode(TMouseMode::Normal); });
    add("DragBtn", "Drag", [this] { SetMouseMode(TMouseMode::Drag); });
    add("ZoomInBtn", "Zoom In", [this] { SetMouseMode(TMouseMode::ZoomIn); });
    add("ZoomOutBtn", "Zoom Out", [this] { SetMouseMode(TMouseMode::ZoomOut); });
    add("FitToWidthBtn", "Fit To Width", [this] {
        preview_->setViewMode(QPrintPreviewWidget::SinglePageView);
        preview_->fitToWidth();
    });
    add("WholePageBtn", "Whole Page", [this] {
        preview_->setViewMode(QPrintPreviewWidget::SinglePageView);
        preview_->fitInView();
    });
    add("TwoPagesBtn", "Two Pages", [this] {
        preview_->setViewMode(QPrintPreviewWidget::FacingPagesView);
        preview_->fitInView();
    });
    add("FourPagesBtn", "Four Pages",
        [this] { preview_->setViewMode(QPrintPreviewWidget::AllPagesView); });
    add("ActualSizeBtn", "Actual Size", [this] {
        preview_->setViewMode(QPrintPreviewWidget::SinglePageView);
        preview_->setZoomMode(QPrintPreviewWidget::CustomZoom);
        preview_->setZoomFactor(1.0);
    });
    add("PrintBtn", "Print", [this] { PrintBtnClick(); });
    row->addStretch(1);
    layout->addWidget(buttons);
    layout->addWidget(preview_, 1);
    status_ = new QStatusBar(this);
    pageLabel_ = new QLabel(status_);
    zoomLabel_ = new QLabel(status_);
    status_->addWidget(pageLabel_, 1);
    status_->addWidget(zoomLabel_, 1);
    layout->addWidget(status_);

    connect(preview_, &QPrintPreviewWidget::paintRequested, this, &TPreviewF::RenderAll);
    connect(preview_, &QPrintPreviewWidget::previewChanged, this, &TPreviewF::UpdateStatus);
    // The graphics view is an inner child of the preview widget. If none is found, click zooming
    // and the page number's scroll tracking are left out.
    if (auto* view = preview_->findChild<QGraphicsView*>()) {
        view->viewport()->installEventFilter(this);
        // The current page follows scrolling, which the preview does not announce.
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &TPreviewF::UpdateStatus);
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &TPreviewF::UpdateStatus);
    }
    resize(900, 700);
    UpdateStatus();
}

// The painter must end before the QPicture it records into is destroyed.
TPreviewF::~TPreviewF() { canvas_.reset(); }

void TPreviewF::StartDocument() {
    // Goes before the clear: destroying an active painter still ends it on its picture, which must
    // exist then.
    canvas_.reset();
    pages_.clear();
}

// The painter stays owned by the window and is valid until the next NewPage, EndPage or
// StartDocument. The preview is not refreshed here, so several pages can be added before one
// EndPage.
QPainter* TPreviewF::NewPage() {
    FinishCanvas();
    // Each picture is a separate heap object, so growth of the vector does not move a recorded
    // page.
    pages_.push_back(std::make_unique<QPicture>());
    canvas_ = std::make_unique<QPainter>(pages_.back().get());
    canvas_->setClipRect(0, 0, PageWidth(), PageHeight());
    canvas_->setClipping(false);
    return canvas_.get();
}

// A picture can be replayed once its painter has ended, so this runs before a new page is begun
// and before the preview is refreshed. Calling it without a canvas does nothing.
void TPreviewF::FinishCanvas() {
    if (canvas_) canvas_->end();
    canvas_.reset();
}

void TPreviewF::EndPage() {
    FinishCanvas();
    preview_->updatePreview();
    UpdateStatus();
}

// The preview widget counts pages from 1; the result is 0 for an empty document too.
int TPreviewF::CurrentPage() const {
    return pages_.empty() ? 0 : std::max(0, preview_->currentPage() - 1);
}

double TPreviewF::ZoomFactor() const { return preview_->zoomFactor(); }

// Panel 0 is the page text, any other number the zoom text. A zoom factor of 0.666 is rounded to
// 67%.
QString TPreviewF::StatusText(int panel) const {
    if (panel == 0) return QStringLiteral("Page %1 of %2").arg(CurrentPage() + 1).arg(PageCount());
    return QStringLiteral("Magnification %1%").arg(std::lround(ZoomFactor() * 100));
}

void TPreviewF::UpdateStatus() {
    pageLabel_->setText(StatusText(0));
    zoomLabel_->setText(StatusText(1));
}

QPushButton* TPreviewF::Button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

void TPreviewF::SetMouseMode(TMouseMode mode) {
    mouseMode_ = mode;
    if (auto* view = preview_->findChild<QGraphicsView*>()) {
        // Entering or leaving ScrollHandDrag changes the viewport's cursor as well, so the cursor
        // is set afterwards. In the other order the cross would be lost on going from Drag to
        // ZoomIn.
        view->setDragMode(mode == TMouseMode::Drag ? QGraphicsView::ScrollHandDrag
                                                   : QGraphicsView::NoDrag);
        view->viewport()->setCursor(mode == TMouseMode::ZoomIn || mode == TMouseMode::ZoomOut
                                        ? Qt::CrossCursor
                                        : Qt::ArrowCursor);
    }
    UpdateStatus();
}

void TPreviewF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Installed on the preview's viewport, it zooms one step per left button release in a zoom mode.
// The event is not consumed, so the view still gets it and can finish a hand drag.
bool TPreviewF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            if (mouseMode_ == TMouseMode::ZoomIn) preview_->zoomIn();
            if (mouseMode_ == TMouseMode::ZoomOut) preview_->zoomOut();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The upper end is cut to the page count: 2 to 9 of 5 pages gives 2, 3, 4, 5. A first above last,
// or a 0 in either, gives an empty list, which PrintPages ignores.
std::vector<int> TPreviewF::PagesToPrint(QPrinter::PrintRange range, int first, int last) const {
    std::vector<int> pages;
    switch (range) {
        case QPrinter::Selection:
        case QPrinter::CurrentPage:
            if (PageCount() > 0) pages.push_back(CurrentPage() + 1);
            break;
        case QPrinter::PageRange:
            if (first > 0 && last > 0)
                for (int p = first; p <= std::min(last, PageCount()); ++p) pages.push_back(p);
            break;
        case QPrinter::AllPages:
            for (int p = 1; p <= PageCount(); ++p) pages.push_back(p);
            break;
    }
    return pages;
}

void TPreviewF::PrintPages(QPrinter& printer, const std::vector<int>& pages) const {
    // Returning before a painter is opened means that no print job is started for an empty list.
    if (pages.empty()) return;
    // The resolution must be set before the painter starts and before the paper size is read in
    // device pixels, as both depend on it.
    printer.setResolution(PageWidth() * 100 / 850);  // 96 per inch: Letter is 8.5 inches wide
    QPainter painter(&printer);
    if (!painter.isActive()) return;
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    bool first = true;
    for (int p : pages) {
        if (p < 1 || p > PageCount()) continue;
        // The sheet break comes before every drawn page but the first, and skipped numbers do not
        // count: for 0, 2, 3 of 3 pages, page 2 goes on the first sheet and one break precedes
        // page 3.
        if (!first) printer.newPage();
        first = false;
        painter.save();
        // On Letter both factors are 1, as 8.5 x 96 = 816. Other paper stretches width and height
        // separately: A4, about 794 x 1123, gives roughly 0.97 and 1.06. The save and restore
        // around it keep the factors of successive pages from multiplying.
        painter.scale(paper.width() / PageWidth(), paper.height() / PageHeight());
        painter.drawPicture(0, 0, Page(p - 1));
        painter.restore();
    }
}

void TPreviewF::RenderAll(QPrinter* printer) {
    std::vector<int> all;
    for (int p = 1; p <= PageCount(); ++p) all.push_back(p);
    PrintPages(*printer, all);
}

void TPreviewF::PreparePrinter(QPrinter& printer) const {
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setFullPage(true);
    printer.setDocName(windowTitle());
    // Without pages the range would be 1 to 0, so it is kept at 1 to 1.
    printer.setFromTo(1, std::max(1, PageCount()));
    printer.setPrintRange(QPrinter::AllPages);
}

void TPreviewF::PrintBtnClick() {
    // A printer of its own, so choices made in the dialog do not alter the one behind the preview.
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection |
                      QAbstractPrintDialog::PrintToFile);
    dialog.setMinMax(1, std::max(1, PageCount()));
    if (dialog.exec() != QDialog::Accepted) return;
    PrintPages(printer, PagesToPrint(printer.printRange(), printer.fromPage(), printer.toPage()));
}

void TPreviewF::ComposeFileList(const TTreeList& tree) {
    StartDocument();
    QPainter* canvas = NewPage();
    const int lineHeight = canvas->fontMetrics().boundingRect(QStringLiteral("A")).height();
    const QHeaderView* header = tree.header();
    const int sections = header->count();
    std::vector<int> lefts;
    int x = LeftMargin();
    // Columns start where the tree's widths, taken as page units, put them: widths 200 and 80 give
    // left edges 96, 296 and 376.
    for (int s = 0; s < sections; ++s) {
        lefts.push_back(x);
        x += header->sectionSize(s);
    }
    int y = TopMargin();
    auto drawAt = [&](int left, const QString& text) {
        // drawText places the baseline, so the ascent is added to make y the top of the line.
        canvas->drawText(QPoint(left, y + canvas->fontMetrics().ascent()), text);
    };
    auto headerLine = [&] {
        for (int s = 0; s < sections; ++s)
            drawAt(lefts[static_cast<size_t>(s)], tree.headerItem()->text(s));
        y += lineHeight;
    };
    // The lower limit is 1056 - 96 = 960. With a line height of 15 the header ends at 111, and 56
    // rows follow, the last at 936; one at 951 would end at 966 and goes to a new page.
    auto fits = [&] { return y + lineHeight <= PageHeight() - BottomMargin(); };
    headerLine();
    auto printRow = [&](const QTreeWidgetItem* item) {
        if (!fits()) {
            // The drawing lambdas hold canvas and y by reference, so this assignment moves them to
            // the new page; the old painter is gone by then.
            canvas = NewPage();
            y = TopMargin();
            headerLine();
        }
        const QString text = TTreeList::RowText(item);
        // A row without separators, such as a folder, is written whole across the columns. In
        // other rows, fields beyond the last column are dropped, which also keeps the index within
        // lefts.
        if (!text.contains(TTreeList::kSeparator)) {
            drawAt(LeftMargin(), text);
        } else {
            const QStringList fields = TTreeList::SplitRow(text);
            for (int f = 0; f < fields.size() && f < sections; ++f)
                drawAt(lefts[static_cast<size_t>(f)], fields[f]);
        }
        y += lineHeight;
    };
    for (int t = 0; t < tree.topLevelItemCount(); ++t) {
        const QTreeWidgetItem* top = tree.topLevelItem(t);
        printRow(top);
        for (int c = 0; c < top->childCount(); ++c) printRow(top->child(c));
    }
    EndPage();
}

// The window deletes itself when closed, so the returned pointer must not be used after that.
TPreviewF* OpenPreviewWindow(QWidget* parent) {
    auto* preview = new TPreviewF(parent);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return preview;
}

// The window appears empty and is filled when ComposeFileList reaches EndPage. The tree is read
// during this call alone; later changes to it do not reach the recorded pages.
TPreviewF* PrintFileList(const TTreeList& tree, QWidget* parent) {
    TPreviewF* preview = OpenPreviewWindow(parent);
    preview->ComposeFileList(tree);
    return preview;
}
