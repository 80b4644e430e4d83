/*
 * Shows the line differences of two texts in a window of its own, with a grid of rows and a pane
 * that spells out the current row. The texts are split into lines for the chosen layout and put
 * into two hidden grids; the comparison reads them back from there and keeps one row list per side
 * style. ShowRows then filters one of these lists into shown_, rebuilds the hunks and the visible
 * grid from it, and restores the user's place. Grid rows, shown_ and hunks_ share the same row
 * numbers, so they have to be replaced together.
 */
#include "views/DiffUtilF.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/AppDefRec.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "text/RepLib.h"
#include "widgets/CutOffTips.h"
#include "widgets/ShellOpen.h"

namespace {

// The bytes the 80-column and hex layouts show: the 8-bit text as it is, the UTF-16
// text as UTF-8.
std::string TextBytes(PStringView text) {
    if constexpr (kUnicodeBuild) {
        return ToUtf8(text);
    } else {
        return std::string(text.begin(), text.end());
    }
}

// The two fixed-width layouts cut the bytes of the text, whereas the normal layout splits the text
// itself into lines, so a UTF-16 text is converted just for the former.
std::vector<PString> LayoutLines(PStringView text, TDiffLayout layout) {
    switch (layout) {
        case TDiffLayout::EightyColumn:
            return EightyColumnLines(TextBytes(text));
        case TDiffLayout::Hex:
            return HexLines(TextBytes(text));
        case TDiffLayout::Normal:
            break;
    }
    return SplitDiffLines(text);
}

// Line number 0 means the row has no line on that side, and its place is left blank.
QString NumberText(int n) { return n == 0 ? QString() : QString::number(n); }

QColor RowColour(TDiffKind kind) {
    switch (kind) {
        case TDiffKind::Deleted:
            return QColor(255, 221, 221);
        case TDiffKind::Inserted:
            return QColor(221, 255, 221);
        case TDiffKind::Changed:
            return QColor(255, 244, 196);
        case TDiffKind::Same:
        case TDiffKind::Gap:
            break;
    }
    // An invalid colour tells ShowRows to leave the cell's background alone, as for unchanged rows
    // and gaps.
    return QColor();
}

QTableWidgetItem* ReadOnlyItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Table items are editable unless this flag is taken away.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QTableWidget* NewGrid(int columns, QWidget* parent) {
    auto* grid = new QTableWidget(0, columns, parent);
    grid->verticalHeader()->hide();
    grid->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Measured after the font is set, so that the row height fits the fixed-width font.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->setWordWrap(false);
    ShowCutOffCellTips(grid);  // long lines, and the hex layout's wide rows
    return grid;
}

}  // namespace

// The order matters: the layout needs the tool bar and the splitter from the two Build methods,
// and the comparison reads the grids, so both must be filled before it runs. The comparison is
// finished when the constructor returns, and the window deletes itself when closed.
TDiffUtilF::TDiffUtilF(PStringView fromText, PStringView toText, PStringView fileName,
                       TDiffLayout layout, QWidget* parent)
    : QWidget(parent, Qt::Window), fileName_(fileName) {
    setObjectName(QStringLiteral("DiffUtilF"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Diff Utility"));
    resize(760, 520);

    BuildActions();
    BuildPages();

    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    layoutBox->setSpacing(0);
    layoutBox->addWidget(toolBar_);
    layoutBox->addWidget(splitter_, 1);

    FillGrid(fromGrd_, LayoutLines(fromText, layout));
    FillGrid(toGrd_, LayoutLines(toText, layout));
    DiffActExecute();
}

void TDiffUtilF::BuildActions() {
    diffAct_ = new QAction(QStringLiteral("&Diff"), this);
    diffAct_->setObjectName(QStringLiteral("DiffAct"));
    // Hidden, so its place in the tool bar stays empty; the constructor runs the comparison
    // directly.
    diffAct_->setVisible(false);
    connect(diffAct_, &QAction::triggered, this, &TDiffUtilF::DiffActExecute);

    shellOpenAct_ = new QAction(QStringLiteral("Shell &Open"), this);
    shellOpenAct_->setObjectName(QStringLiteral("ShellOpenAct"));
    // Checked once, while the window is being built; a file that appears or disappears later does
    // not change the action.
    shellOpenAct_->setEnabled(!fileName_.empty() && QFileInfo(ToQString(fileName_)).isFile());
    connect(shellOpenAct_, &QAction::triggered, this, &TDiffUtilF::ShellOpenClick);

    closeAct_ = new QAction(QStringLiteral("&Close"), this);
    closeAct_->setObjectName(QStringLiteral("CloseAct"));
    connect(closeAct_, &QAction::triggered, this, &QWidget::close);

    // Makes a navigation action from a function that picks a row out of the hunks. The hunks and
    // the current row are read when the action fires, so it follows the view style shown at that
    // moment. GoToRow ignores a picked row outside the grid, which leaves the selection where it
    // is.
    auto navAction = [this](const char* caption, const char* name, Qt::Key key,
                            int (*pick)(const std::vector<THunkSpan>&, int)) {
        auto* a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(QKeySequence(key));
        connect(a, &QAction::triggered, this,
                [this, pick] { GoToRow(pick(hunks_, grd1_->currentRow())); });
        return a;
    };
    nextDiffAct_ = navAction("Next difference", "NextDiffAct", Qt::Key_F5, &NextHunkRow);
    prevChangeAct_ = navAction("Previous Change", "PrevChangeAct", Qt::Key_F6, &PriorHunkRow);
    // The first and last hunk do not depend on the current row, so these lambdas drop it to fit
    // the signature of pick.
    firstChangeAct_ =
        navAction("First Change", "FirstChangeAct", Qt::Key_F7,
                  [](const std::vector<THunkSpan>& h, int) { return FirstHunkRow(h); });
    lastChangeAct_ = navAction("Last Change", "LastChangeAct", Qt::Key_F8,
                               [](const std::vector<THunkSpan>& h, int) { return LastHunkRow(h); });

    // Makes a checkable action that belongs to a group. A QActionGroup is exclusive by default, so
    // checking one action unchecks the others of its group, and ShowRows can read the choice from
    // the check marks.
    auto styleAction = [this](const char* caption, const char* name, QKeyCombination key,
                              QActionGroup* group) {
        auto* a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(QKeySequence(key));
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, &TDiffUtilF::ShowRows);
        return a;
    };
    // Two separate groups make the side style and the filter independent: Combined View can go
    // with Full Diff, Context Diff or Diffs Only.
    auto* sideGroup = new QActionGroup(this);
    bothViewAct_ = styleAction("Both View", "BothViewAct", Qt::CTRL | Qt::Key_F5, sideGroup);
    combinedViewAct_ =
        styleAction("Combined View", "CombinedViewAct", Qt::CTRL | Qt::Key_F6, sideGroup);
    auto* filterGroup = new QActionGroup(this);
    fullDiffAct_ = styleAction("Full Diff", "FullDiffAct", Qt::CTRL | Qt::Key_F7, filterGroup);
    contextDiffAct_ =
        styleAction("Context Diff", "ContextDiffAct", Qt::CTRL | Qt::Key_F8, filterGroup);
    diffsOnlyAct_ = styleAction("Diffs Only", "DiffsOnlyAct", Qt::CTRL | Qt::Key_F9, filterGroup);
    // setChecked does not emit triggered, so these defaults do not call ShowRows, whose grid does
    // not exist until BuildPages has run.
    bothViewAct_->setChecked(true);
    fullDiffAct_->setChecked(true);

    // The window holds every action so that the shortcuts work without opening a menu.
    addActions({diffAct_, shellOpenAct_, closeAct_, nextDiffAct_, prevChangeAct_, firstChangeAct_,
                lastChangeAct_, bothViewAct_, combinedViewAct_, fullDiffAct_, contextDiffAct_,
                diffsOnlyAct_});
    for (QAction* a : actions()) a->setShortcutContext(Qt::WindowShortcut);

    // The menus hold the same action objects as the window, so check marks and shortcuts need no
    // syncing.
    auto* editMenu = new QMenu(this);
    editMenu->addActions({nextDiffAct_, prevChangeAct_, firstChangeAct_, lastChangeAct_});
    auto* styleMenu = new QMenu(this);
    styleMenu->addActions({bothViewAct_, combinedViewAct_});
    styleMenu->addSeparator();
    styleMenu->addActions({fullDiffAct_, contextDiffAct_, diffsOnlyAct_});

    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar_->addAction(diffAct_);
    toolBar_->addAction(shellOpenAct_);
    auto dropDown = [this](const char* caption, const char* name, QMenu* menu) {
        auto* b = new QToolButton(toolBar_);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(caption));
        b->setMenu(menu);
        // The button has no command of its own; pressing it opens the menu at once.
        b->setPopupMode(QToolButton::InstantPopup);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        toolBar_->addWidget(b);
        return b;
    };
    editBtn_ = dropDown("&Edit", "EditBtn", editMenu);
    viewStyleBtn_ = dropDown("&View Style", "ViewStyleBtn", styleMenu);
    toolBar_->addAction(closeAct_);
}

// Builds the tab widget with its three grids, the line pane and the resize timer. The From and To
// grids serve as storage for the compared lines, while Grd1 shows the result.
void TDiffUtilF::BuildPages() {
    splitter_ = new QSplitter(Qt::Horizontal, this);
    pg1_ = new QTabWidget(splitter_);
    pg1_->setObjectName(QStringLiteral("pg1"));

    fromGrd_ = NewGrid(1, pg1_);
    fromGrd_->setObjectName(QStringLiteral("FromGrd"));
    fromGrd_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    toGrd_ = NewGrid(1, pg1_);
    toGrd_->setObjectName(QStringLiteral("ToGrd"));
    // Both hold one line per row in a single stretched column, so a header would add nothing.
    for (QTableWidget* g : {fromGrd_, toGrd_}) {
        g->horizontalHeader()->hide();
        g->horizontalHeader()->setStretchLastSection(true);
    }

    grd1_ = NewGrid(3, pg1_);
    grd1_->setObjectName(QStringLiteral("Grd1"));
    grd1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grd1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grd1_->setHorizontalHeaderLabels(
        {QStringLiteral("Line"), QStringLiteral(""), QStringLiteral("Text")});
    grd1_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grd1_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    grd1_->setColumnWidth(0, 71);
    grd1_->setColumnWidth(1, 30);
    grd1_->setColumnWidth(2, 318);
    // Follows moves by mouse and keyboard; ShowRows silences this signal while it rebuilds the
    // grid.
    connect(grd1_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { Grd1CurrentChanged(row); });

    pg1_->addTab(fromGrd_, QStringLiteral("From"));
    pg1_->addTab(toGrd_, QStringLiteral("To"));
    pg1_->addTab(grd1_, QStringLiteral("Diff View"));
    // The indexes follow the order of the addTab calls above, so a tab put in front of these two
    // would shift them.
    pg1_->setTabVisible(0, false);
    pg1_->setTabVisible(1, false);
    pg1_->setCurrentWidget(grd1_);

    // The pane beside the grid shows both sides of the current row in full.
    linePane_ = new QPlainTextEdit(splitter_);
    linePane_->setObjectName(QStringLiteral("LinePane"));
    linePane_->setReadOnly(true);
    linePane_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Sets the order in the splitter, grid first and pane second, which the stretch factors below
    // refer to by index. With 4 to 1 the grid takes most of the added width.
    splitter_->addWidget(pg1_);
    splitter_->addWidget(linePane_);
    splitter_->setStretchFactor(0, 4);
    splitter_->setStretchFactor(1, 1);

    resizeTim_ = new QTimer(this);
    resizeTim_->setObjectName(QStringLiteral("ResizeTim"));
    // A single shot that resizeEvent restarts, so the column is refitted once the size has rested
    // for 100 ms and not at every step of a drag.
    resizeTim_->setInterval(100);
    resizeTim_->setSingleShot(true);
    connect(resizeTim_, &QTimer::timeout, this, &TDiffUtilF::ResizeTimTimer);
}

// Old items go first, then the row count is set to the number of lines, so a shorter text leaves
// no rows of a longer one behind.
void TDiffUtilF::FillGrid(QTableWidget* grid, const std::vector<PString>& lines) {
    grid->clearContents();
    grid->setRowCount(static_cast<int>(lines.size()));
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(ToQString(lines[i])));
    }
}

// Compares the lines that the From and To grids hold at the time of the call. Both side styles are
// worked out here, so changing the style or the filter later needs no new comparison.
void TDiffUtilF::DiffActExecute() {
    auto gridLines = [](const QTableWidget* grid) {
        std::vector<PString> lines;
        lines.reserve(grid->rowCount());
        for (int i = 0; i < grid->rowCount(); ++i) {
            const QTableWidgetItem* item = grid->item(i, 0);
            // A cell without an item counts as an empty line, which keeps the row numbers and line
            // numbers in step.
            lines.push_back(item ? FromQString(item->text()) : PString());
        }
        return lines;
    };
    // Long texts with many changes take seconds to compare.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<PString> from = gridLines(fromGrd_);
    const std::vector<PString> to = gridLines(toGrd_);
    bothRows_ = DiffRows(from, to, false);
    combinedRows_ = DiffRows(from, to, true);
    QApplication::restoreOverrideCursor();
    ShowRows();
}

// Rebuilds the visible grid from the finished comparison. The user's line numbers are taken from
// the old shown_ before it is replaced, because a row number means nothing after a change of
// filter.
void TDiffUtilF::ShowRows() {
    const std::vector<TDiffRow>& all = combinedViewAct_->isChecked() ? combinedRows_ : bothRows_;
    // Keep the line the user was on when the style changes.
    int keepFrom = 0;
    int keepTo = 0;
    if (const int cur = grd1_->currentRow(); cur >= 0 && cur < static_cast<int>(shown_.size())) {
        keepFrom = shown_[cur].FromLine;
        keepTo = shown_[cur].ToLine;
    }
    if (contextDiffAct_->isChecked()) {
        shown_ = ContextRows(all, kContextLines);
    } else if (diffsOnlyAct_->isChecked()) {
        shown_ = ChangedRows(all);
    } else {
        shown_ = all;
    }
    // Taken from the filtered rows, not from the full list, since navigation uses these spans as
    // grid rows.
    hunks_ = DiffHunks(shown_);

    const QColor fixedColour = palette().color(QPalette::Button);
    const int n = static_cast<int>(shown_.size());
    int maxLine = 0;
    // Falls back to the first row when the kept line was filtered out, and to -1 when there are no
    // rows.
    int keepRow = n > 0 ? 0 : -1;
    bool kept = false;
    // Emptying and resizing the grid can move its current cell; without the block, the line pane
    // would be updated from a half-built grid.
    grd1_->blockSignals(true);
    grd1_->clearContents();
    grd1_->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        const TDiffRow& r = shown_[i];
        maxLine = std::max({maxLine, r.FromLine, r.ToLine});
        QString text;
        if (r.Kind == TDiffKind::Gap) {
            text = QStringLiteral("... %1 unchanged line%2")
                       .arg(r.Skipped)
                       .arg(r.Skipped == 1 ? QString() : QStringLiteral("s"));
        } else {
            text = ToQString(r.Text);
        }
        auto* numbers = ReadOnlyItem(
            QStringLiteral("%1 %2").arg(NumberText(r.FromLine), 4).arg(NumberText(r.ToLine), 4));
        auto* mark = ReadOnlyItem(QString(QChar(char16_t(DiffMark(r.Kind)))));
        mark->setTextAlignment(Qt::AlignCenter);
        auto* line = ReadOnlyItem(text);
        numbers->setBackground(fixedColour);
        mark->setBackground(fixedColour);
        if (const QColor c = RowColour(r.Kind); c.isValid()) line->setBackground(c);
        if (r.Kind == TDiffKind::Gap)
            line->setForeground(palette().color(QPalette::PlaceholderText));
        if (r.Kind == TDiffKind::Changed) {
            // The cell shows the To side of a changed line, so the From side goes into the tip.
            line->setToolTip(QStringLiteral("From: ") + ToQString(r.FromText));
        }
        grd1_->setItem(i, 0, numbers);
        grd1_->setItem(i, 1, mark);
        grd1_->setItem(i, 2, line);
        // The first row that matches on either side wins. Number 0 is left out of the test, since
        // it would match rows that have no line on that side.
        if (!kept && (keepFrom != 0 || keepTo != 0) &&
            ((keepFrom != 0 && r.FromLine == keepFrom) || (keepTo != 0 && r.ToLine == keepTo))) {
            keepRow = i;
            kept = true;
        }
    }
    grd1_->blockSignals(false);
    // The number column keeps its first width unless both numbers need more.
    const int digits = std::max(4, static_cast<int>(QString::number(maxLine).size()));
    // Measures two numbers and the space between them: with 12345 as the highest line number, that
    // is 11 nines plus 12 pixels of margin.
    const int numbersWidth =
        grd1_->fontMetrics().horizontalAdvance(QString(2 * digits + 1, QLatin1Char('9'))) + 12;
    grd1_->setColumnWidth(0, std::max(71, numbersWidth));
    // Called directly, as the text column depends on the number column's width that was just set.
    ResizeTimTimer();
    GoToRow(keepRow);
    // GoToRow returns early for -1, so the pane has to be cleared here.
    if (keepRow < 0) Grd1CurrentChanged(-1);
}

// Makes the row current, centres it and refreshes the pane; a row outside the grid does nothing.
// The direct call at the end is needed because the grid sends no signal when the cell was already
// current, although ShowRows may have put other text there.
void TDiffUtilF::GoToRow(int row) {
    if (row < 0 || row >= grd1_->rowCount()) return;
    grd1_->setCurrentCell(row, 2);
    grd1_->scrollTo(grd1_->model()->index(row, 2), QAbstractItemView::PositionAtCenter);
    Grd1CurrentChanged(row);
}

// Fills the pane from shown_. A deleted row 7 reads "From 7:" with its text below and "To: -"
// after a blank line; a row number outside the list empties the pane.
void TDiffUtilF::Grd1CurrentChanged(int row) {
    if (row < 0 || row >= static_cast<int>(shown_.size())) {
        linePane_->clear();
        return;
    }
    const TDiffRow& r = shown_[row];
    QString from;
    QString to;
    switch (r.Kind) {
        case TDiffKind::Same:
            from = to = ToQString(r.Text);
            break;
        case TDiffKind::Deleted:
            from = ToQString(r.Text);
            break;
        case TDiffKind::Inserted:
            to = ToQString(r.Text);
            break;
        case TDiffKind::Changed:
            from = ToQString(r.FromText);
            to = ToQString(r.Text);
            break;
        case TDiffKind::Gap:
            break;
    }
    auto side = [](const char* name, int line, const QString& text) {
        // The line number decides, not the text, so an empty line still appears under its number.
        // The text is filled in last, because a "%1" inside it would otherwise be replaced by a
        // later arg call.
        return line == 0
                   ? QStringLiteral("%1: -").arg(QLatin1String(name))
                   : QStringLiteral("%1 %2:\n%3").arg(QLatin1String(name)).arg(line).arg(text);
    };
    linePane_->setPlainText(side("From", r.FromLine, from) + QStringLiteral("\n\n") +
                            side("To", r.ToLine, to));
}

// Opens the compared file with the desktop's program, asking first when its name matches one of
// the configured masks. No is the default button, and an answer other than Yes cancels.
void TDiffUtilF::ShellOpenClick() {
    if (fileName_.empty()) return;
    if (MatchesMaskList(fileName_, AppDef().WarmBeforeOpenPtr)) {
        QString question = QStringLiteral("Are you sure open the file \"$dosyaadi\" ?");
        question.replace(QStringLiteral("$dosyaadi"), ToQString(fileName_));
        if (QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) != QMessageBox::Yes) {
            return;
        }
    }
    OpenWithShell(ToQString(fileName_));
}

void TDiffUtilF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The timer comes into being late in the constructor, so it is tested before use.
    if (resizeTim_) resizeTim_->start();
}

void TDiffUtilF::ResizeTimTimer() {
    // The text column fills what the fixed columns leave, but never below its first width.
    const int rest = grd1_->viewport()->width() - grd1_->columnWidth(0) - grd1_->columnWidth(1);
    grd1_->setColumnWidth(2, std::max(318, rest));
}

TDiffUtilF* OpenDiffWindow(QWidget* parent, PStringView fromText, PStringView toText,
                           PStringView fileName, TDiffLayout layout) {
    // The window frees itself on closing, so the returned pointer must not be used after that.
    auto* window = new TDiffUtilF(fromText, toText, fileName, layout, parent);
    // Centred on the screen, not on the window that opened it.
    if (const QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
