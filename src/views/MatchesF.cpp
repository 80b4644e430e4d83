/*
 * Shows the matched lines of a result list page by page and composes the same panels for printing.
 * ComputePages has the pager divide the list and fills the drop-down list; ShowPage then turns one
 * page into panels, each filled by ReadMatchesRows with just the rows that belong to the page. The
 * pages hold positions in the list, so they must be computed before a page is shown. Cells keep
 * the raw coloured text, which the delegate, the tool tips and ComposePages each parse when they
 * need it.
 */
#include "views/MatchesF.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/HeldFiles.h"
#include "engine/OutputFiles.h"
#include "search/ResultList.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "views/MatchCellPainter.h"
#include "views/PreviewF.h"
#include "widgets/CollapsePanel.h"
#include "widgets/CutOffTips.h"
#include "widgets/MemoryRelease.h"

namespace {

constexpr int kNumberWidth = 58;
// The least width of the line column on screen, and its fixed width in print.
constexpr int kLineWidth = 530;

// The rows firstRow..lastRow (counted from 1) of the matches file of file fileNo, each
// split into the line number and the rest. False when the file cannot be read.
bool ReadMatchesRows(const std::filesystem::path& tempDir, int runNo, int fileNo, int firstRow,
                     int lastRow, QStringList& numbers, QStringList& lines) {
    // The file is held in memory by the run or on disk.
    const std::optional<std::string> held = HeldRunFiles().Find(tempDir, runNo, fileNo, 0);
    QFile disk(QString::fromStdString(MatchesFileName(tempDir, runNo, fileNo).string()));
    QBuffer memory;
    // The buffer uses the bytes of held without copying them, so held must stay alive and
    // unchanged while memory is read. It is declared first and therefore destroyed last.
    if (held)
        memory.setData(QByteArray::fromRawData(held->data(), static_cast<qsizetype>(held->size())));
    QIODevice& file = held ? static_cast<QIODevice&>(memory) : disk;
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Read in pieces and only as far as the last row wanted: a page near the start of a
    // large file does not read the rest of it.
    constexpr qint64 kPiece = qint64(1) << 20;
    // Carries an unfinished row over to the next piece, also when the piece ends between CR and
    // LF.
    QString pending;  // decoded text not yet split into rows
    int row = 0;
    // Takes the complete rows of pending (and at the end the last one without a line
    // break); false once past lastRow.
    auto takeRows = [&](bool atEnd) {
        qsizetype start = 0;
        bool more = true;
        while (start < pending.size()) {
            qsizetype end = pending.indexOf(QLatin1String("\r\n"), start);
            if (end < 0) {
                // The row may go on in the next piece, so it stays in pending and is not counted
                // yet.
                if (!atEnd) break;
                end = pending.size();
            }
            // Rows before firstRow are counted too, but not stored. The row after lastRow ends the
            // reading: with 1..1000 wanted, that is row 1001.
            if (++row > lastRow) {
                more = false;
                break;
            }
            if (row >= firstRow) {
                const QStringView line = QStringView(pending).mid(start, end - start);
                // Only the first semicolon splits the row, as the line part has its own:
                // "12;0,16777215;abc;" gives "12" and "0,16777215;abc;". A row without one becomes
                // a number with an empty line, so both lists keep the same length.
                const qsizetype semi = line.indexOf(QLatin1Char(';'));
                numbers << (semi < 0 ? line : line.left(semi)).toString();
                lines << (semi < 0 ? QString() : line.mid(semi + 1).toString());
            }
            start = end + 2;
        }
        // A last row without a line break puts start 2 past the end, hence the limit.
        pending.remove(0, std::min(start, pending.size()));
        return more;
    };
#if PLUREVO_UNICODE
    // UTF-16LE after its byte-order mark; UTF-8 without one.
    const QByteArray head = file.peek(2);
    const bool utf16 = head.size() == 2 && static_cast<uchar>(head[0]) == 0xFF &&
                       static_cast<uchar>(head[1]) == 0xFE;
    // peek left the mark in place; it is read here so that it does not become part of the first
    // row.
    if (utf16) file.read(2);
    // One decoder serves all pieces because it remembers a character cut in two at the end of a
    // piece.
    QStringDecoder decoder(utf16 ? QStringDecoder::Utf16LE : QStringDecoder::Utf8);
#endif
    for (;;) {
        const QByteArray piece = file.read(kPiece);
        if (piece.isEmpty()) break;
#if PLUREVO_UNICODE
        pending += decoder.decode(piece);
#else
        pending += QString::fromStdU16String(
            DecodeCodePage(std::string_view(piece.constData(), static_cast<size_t>(piece.size()))));
#endif
        if (!takeRows(false)) return true;
    }
    // Takes a last row that has no line break. If the text ended with CR LF, pending is empty and
    // no extra row appears.
    takeRows(true);
    return true;
}

// Paints a cell wholly through the match painters instead of the style. The painter is shared by
// the view's cells, so its state is saved and restored around each one, and the cell's font is set
// first because the pieces are measured with it.
class TMatchCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setFont(option.font);
        const QString text = index.data().toString();
        if (index.column() == 0)
            DrawLineNumberCell(*painter, option.rect, text);
        else
            DrawMatchLineCell(*painter, option.rect, text);
        painter->restore();
    }
};

// The grid of one file: column 1 takes the panel's width less 80 when that is wider.
class TMatchGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    // A grid 700 wide gives the line column 620. At 600 the result would be 520, so the minimum of
    // 530 holds and the grid scrolls sideways.
    void resizeEvent(QResizeEvent* event) override {
        QTableWidget::resizeEvent(event);
        setColumnWidth(1, std::max(kLineWidth, width() - 80));
    }
};

}  // namespace

TMatchesF::TMatchesF(const TResultList& list, std::filesystem::path tempDir, int runNo,
                     QWidget* parent)
    : QWidget(parent, Qt::Window), list_(list), tempDir_(std::move(tempDir)), runNo_(runNo) {
    setWindowTitle(QStringLiteral("Matches"));
    setObjectName(QStringLiteral("MatchesF"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* matchPnl = new QWidget(this);
    matchPnl->setObjectName(QStringLiteral("MatchPnl"));
    matchPnl->setAutoFillBackground(true);
    QPalette white = matchPnl->palette();
    white.setColor(QPalette::Window, Qt::white);
    matchPnl->setPalette(white);
    auto* matchLayout = new QVBoxLayout(matchPnl);
    matchLayout->setContentsMargins(0, 0, 0, 0);
    scrollBox_ = new QScrollArea(matchPnl);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox1"));
    scrollBox_->setWidgetResizable(true);
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBox_->setPalette(white);
    panelHost_ = new QWidget;
    panelHost_->setAutoFillBackground(true);
    panelHost_->setPalette(white);
    panelLayout_ = new QVBoxLayout(panelHost_);
    panelLayout_->setContentsMargins(0, 0, 0, 0);
    panelLayout_->setSpacing(0);
    // The stretch stays last, since panels are inserted at index 0, and it pushes a few short
    // panels to the top.
    panelLayout_->addStretch(1);
    scrollBox_->setWidget(panelHost_);
    matchLayout->addWidget(scrollBox_);
    layout->addWidget(matchPnl, 1);

    auto* bottom = new QWidget(this);
    auto* row = new QHBoxLayout(bottom);
    auto* label = new QLabel(QStringLiteral("&Page"), bottom);
    label->setObjectName(QStringLiteral("Label9"));
    pageList_ = new QComboBox(bottom);
    pageList_->setObjectName(QStringLiteral("MatchListPageE"));
    pageList_->setMinimumWidth(70);
    label->setBuddy(pageList_);
    rowsHint_ = new QLabel(QStringLiteral("ever page consist of max 1000 lines."), bottom);
    rowsHint_->setObjectName(QStringLiteral("PageRowsHintL"));
    auto* printBtn = new QPushButton(QStringLiteral("P&rint"), bottom);
    printBtn->setObjectName(QStringLiteral("BitBtn1"));
    auto* closeBtn = new QPushButton(QStringLiteral("&Close"), bottom);
    closeBtn->setObjectName(QStringLiteral("BitBtn2"));
    row->addWidget(label);
    row->addWidget(pageList_);
    row->addWidget(rowsHint_);
    row->addStretch(1);
    row->addWidget(printBtn);
    row->addWidget(closeBtn);
    layout->addWidget(bottom);

    showTimer_ = new QTimer(this);
    showTimer_->setObjectName(QStringLiteral("PGosterTim"));
    showTimer_->setInterval(100);
    showTimer_->setSingleShot(true);
    // The page is read when the timer fires, so a choice made during the delay is respected.
    connect(showTimer_, &QTimer::timeout, this,
            [this] { ShowPage(pageList_->currentIndex() + 1); });
    connect(pageList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Filling the list also changes its index; without filling_, ComputePages would build a
        // page at once.
        if (!filling_ && pageList_->isEnabled() && index >= 0) ShowPage(index + 1);
    });
    connect(printBtn, &QPushButton::clicked, this, [this] { PrintPanels(); });
    // Closing by this button only hides the window, so it can be shown again with ShowMatchesForm.
    connect(closeBtn, &QPushButton::clicked, this, &QWidget::hide);
    resize(720, 560);
}

TMatchesF::~TMatchesF() { ReleaseFreedMemory(); }

// Goes back to the first page but builds no panels, as filling_ suppresses the change signal. The
// caller has to show the page itself, which ShowMatchesForm does through the timer.
void TMatchesF::ComputePages() {
    filling_ = true;
    pageList_->clear();
    pager_.Compute(list_);
    for (int p = 1; p <= pager_.EntryCount(); ++p) pageList_->addItem(QString::number(p));
    pageList_->setCurrentIndex(0);
    filling_ = false;
}

void TMatchesF::ShowMatchesForm() {
    ComputePages();
    show();
    raise();
    // A second call within the 100 ms restarts the timer, so the page is built once.
    showTimer_->start();
}

void TMatchesF::FreePanels() {
    // Panels() returns a separate list, so deleting a panel, which also takes it out of the
    // layout, does not disturb the loop.
    for (TCollapsePanel* panel : Panels()) delete panel;
}

QList<TCollapsePanel*> TMatchesF::Panels() const {
    QList<TCollapsePanel*> panels;
    // The stretch is a layout item without a widget, and the cast leaves it out.
    for (int i = 0; i < panelLayout_->count(); ++i)
        if (auto* p = qobject_cast<TCollapsePanel*>(panelLayout_->itemAt(i)->widget())) panels << p;
    return panels;
}

QTableWidget* TMatchesF::PanelGrid(const TCollapsePanel* panel) {
    return panel ? qobject_cast<QTableWidget*>(panel->Content()) : nullptr;
}

// Replaces the current panels with those of the page. The scroll area is hidden while they are
// built, and an early return leaves it hidden, which is how a page that does not exist shows
// nothing. The next valid page brings it back.
void TMatchesF::ShowPage(int page) {
    scrollBox_->hide();
    FreePanels();
    if (list_.Empty() || page < 1 || page > static_cast<int>(pager_.Pages.size())) return;
    const TMatchPage& mp = pager_.Pages[static_cast<size_t>(page - 1)];
    // Runs from the last file to the first because AddFilePanel puts each panel on top; the first
    // file ends up uppermost.
    for (int q = mp.LastFile; q >= mp.FirstFile; --q) {
        const TFoundFileRec& rec = list_[q];
        if (rec.Removed) continue;
        if (!RunFileExists(tempDir_, runNo_, rec.FileNo, 0)) continue;
        // Only the files at the ends of the page are cut. With FirstFile 2, FirstLine 501,
        // LastFile 4 and LastLine 200, file 2 starts at row 501, file 3 is shown whole and file 4
        // ends at row 200. If one file fills the page, both limits apply to it.
        const int firstRow = q == mp.FirstFile ? std::max(1, mp.FirstLine) : 1;
        const int lastRow = q == mp.LastFile ? mp.LastLine : MatchesLineCount(rec);
        AddFilePanel(q, firstRow, lastRow);
    }
    scrollBox_->verticalScrollBar()->setValue(0);
    scrollBox_->show();
}

// Builds the panel of one list position with rows firstRow..lastRow of its matches file and puts
// it above the existing panels. If the file cannot be read, the panel still appears, with its
// caption and an empty grid.
TCollapsePanel* TMatchesF::AddFilePanel(int position, int firstRow, int lastRow) {
    const TFoundFileRec& rec = list_[position];
    auto* panel = new TCollapsePanel(panelHost_);
    panel->SetCaption(ToQString(rec.FileName));
    auto* grid = new TMatchGrid(panel);
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    grid->setFont(font);
    grid->setColumnCount(2);
    grid->setColumnWidth(0, kNumberWidth);
    grid->setColumnWidth(1, kLineWidth);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    grid->setShowGrid(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setItemDelegate(new TMatchCellDelegate(grid));
    // A long line runs past the cell: its plain text as the tool tip.
    ShowCutOffCellTips(grid, {.FullText = [](const QModelIndex& index) {
                                  const QString cell = index.data().toString();
                                  if (index.column() == 0) return cell;
                                  QString text;
                                  // Joins the texts without their colour fields, so the tip shows
                                  // the line as it reads and not as it is stored.
                                  for (const TMatchPiece& piece : ParseMatchPieces(cell))
                                      text += piece.Text;
                                  return text;
                              },
                              .IsCut = nullptr});
    QStringList numbers, lines;
    int rows = 0;
    if (ReadMatchesRows(tempDir_, runNo_, rec.FileNo, firstRow, lastRow, numbers, lines)) {
        rows = static_cast<int>(numbers.size());
        grid->setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            grid->setItem(r, 0, new QTableWidgetItem(numbers[r]));
            grid->setItem(r, 1, new QTableWidgetItem(lines[r]));
        }
        // The panel shows between 1 and 10 rows and the grid scrolls for the rest. With 40 pixels
        // added, 3 rows give 20 * 3 + 40 = 100, and 25 rows give 240.
        const int shownRows = rows > 10 ? 10 : (rows >= 2 ? rows : 1);
        panel->SetExpandedHeight(kRowHeight * shownRows + 40);
    }
    panel->SetContent(grid);
    panel->Expand();
    panelLayout_->insertWidget(0, panel);
    return panel;
}

// The caption was made with the same conversion from the file name, so the two texts can be
// compared directly. The pages are not computed again, so the rows freed here are not filled up
// from the next page.
void TMatchesF::FreeFilePanel(PStringView fileName) {
    const QString caption = ToQString(fileName);
    for (TCollapsePanel* panel : Panels()) {
        if (panel->Caption() == caption) {
            delete panel;
            return;
        }
    }
}

// Uses the pages as last computed. With nothing selected the index is -1, which asks for page 0
// and leaves the area hidden.
void TMatchesF::RebuildCurrentPage() { ShowPage(pageList_->currentIndex() + 1); }

// Draws the panels one below another: a bold caption, then all rows of the grid, including those
// scrolled out of view. y is the top of the next item, and canvas has to be replaced whenever a
// new page starts. The preview must have started its document before this call.
void TMatchesF::ComposePages(TPreviewF& preview) const {
    QPainter* canvas = preview.NewPage();
    int y = preview.TopMargin();
    const int left = preview.LeftMargin();
    const int bottom = preview.PageHeight() - preview.BottomMargin();
    for (TCollapsePanel* panel : Panels()) {
        const QTableWidget* grid = PanelGrid(panel);
        if (!grid) continue;
        QFont font = grid->font();
        font.setBold(true);
        canvas->setFont(font);
        const QFontMetrics fm(font);
        const QString caption = panel->Caption();
        // A long caption is limited to the space between the margins.
        const int width = std::min(fm.horizontalAdvance(caption) + 4,
                                   preview.PageWidth() - preview.RightMargin() - left);
        const int height = fm.height() + 4;
        if (y + height > bottom) {
            canvas = preview.NewPage();
            // The new page's painter does not have the font chosen for the old one, so it is set
            // again.
            canvas->setFont(font);
            y = preview.TopMargin();
        }
        const QRect head(left, y, width, height);
        canvas->fillRect(head, Qt::white);
        canvas->setPen(Qt::black);
        canvas->drawText(head.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, caption);
        y += height;
        font.setBold(false);
        canvas->setFont(font);
        for (int r = 0; r < grid->rowCount(); ++r) {
            const int rh = grid->rowHeight(r);
            // An item that ends exactly at bottom still fits: with bottom 1000 and a height of 20,
            // y = 980 stays on the page and 981 moves to the next. The caption is not repeated
            // there.
            if (y + rh > bottom) {
                canvas = preview.NewPage();
                canvas->setFont(font);
                y = preview.TopMargin();
            }
            const QRect numberCell(left, y, grid->columnWidth(0), rh);
            // Starts right after the number cell and uses the fixed width, so the print does not
            // depend on how wide the window is.
            const QRect lineCell(numberCell.right() + 1, y, kLineWidth, rh);
            DrawLineNumberCell(*canvas, numberCell, grid->item(r, 0)->text());
            DrawMatchLineCell(*canvas, lineCell, grid->item(r, 1)->text());
            y += rh;
        }
    }
    preview.EndPage();
}

TPreviewF* TMatchesF::PrintPanels() {
    TPreviewF* preview = OpenPreviewWindow(nullptr);
    // Must come before ComposePages, which asks for its first page at once.
    preview->StartDocument();
    ComposePages(*preview);
    return preview;
}

TMatchesF* OpenMatchesWindow(TMatchesF* window, const TResultList& list,
                             const std::filesystem::path& tempDir, int runNo, QWidget* parent) {
    // An existing window keeps the list, folder and run number it was created with; the arguments
    // passed now are used only for a new one.
    if (!window) window = new TMatchesF(list, tempDir, runNo, parent);
    window->ShowMatchesForm();
    return window;
}
