/*
 * Builds the check page and runs a pairwise test over the search items to find earlier ones whose
 * text matches inside a later one's text. RunCheck clears the old results, asks the matcher about
 * each pair, writes hits to the grid and sums them up in the message box. The grid stores item
 * indices as text, and ItemAt reads them back from there, so the two must agree on the columns.
 */
#include "project/ControlsPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "project/GridCells.h"
#include "text/QtText.h"
#include "widgets/CutOffTips.h"

TControlsPage::TControlsPage(QWidget* parent) : QWidget(parent) {
    CheckHeadL = new QLabel(this);
    CheckHeadL->setObjectName(QStringLiteral("CheckHeadL"));
    QFont titleFont = CheckHeadL->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    CheckHeadL->setFont(titleFont);

    ControlPgNotLbl = new QLabel(
        QStringLiteral("  Notice: This page is used to find faulty records. Especially as results "
                       "of Regular Expressions there may be some lines that can be seen here "
                       "faulty In this case check the lines seen as faulty. If there is any "
                       "faulty record , start the search operation."),
        this);
    ControlPgNotLbl->setObjectName(QStringLiteral("ControlPgNotLbl"));
    ControlPgNotLbl->setWordWrap(true);

    WrongRowsGrid = new QTableWidget(this);
    WrongRowsGrid->setObjectName(QStringLiteral("WrongRowsGrid"));
    WrongRowsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WrongRowsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    WrongRowsGrid->verticalHeader()->hide();
    WrongRowsGrid->setWordWrap(false);
    ShowCutOffCellTips(WrongRowsGrid);
    WrongRowsGrid->horizontalHeader()->setHighlightSections(false);
    SetGridColumns(WrongRowsGrid,
                   {QStringLiteral("Line No"), QStringLiteral("Search Text"),
                    QStringLiteral("Line No"), QStringLiteral("Search Text")},
                   {65, 231, 68, 230});
    // Starts the grid in the same state ClearResults leaves it in, which RunCheck's row handling
    // counts on.
    SetGridDataRows(WrongRowsGrid, 0);

    CheckResultLbl = new QLabel(QStringLiteral("  Check Result"), this);
    CheckResultLbl->setObjectName(QStringLiteral("CheckResultLbl"));
    ErrMsgBox = new QPlainTextEdit(this);
    ErrMsgBox->setObjectName(QStringLiteral("ErrMsgBox"));
    ErrMsgBox->setReadOnly(true);
    ErrMsgBox->setMaximumHeight(64);

    KontrolBtn = new QPushButton(QStringLiteral("Check"), this);
    KontrolBtn->setObjectName(QStringLiteral("KontrolBtn"));
    SearchBtn = new QPushButton(QStringLiteral("Start Search"), this);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    SearchBtn->setToolTip(QStringLiteral("Start Search (F3)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(KontrolBtn);
    buttons->addWidget(SearchBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckHeadL);
    layout->addWidget(ControlPgNotLbl);
    layout->addWidget(WrongRowsGrid, 1);
    layout->addWidget(CheckResultLbl);
    layout->addWidget(ErrMsgBox);
    layout->addLayout(buttons);
}

void TControlsPage::ArrangeForMode(int mode) {
    CheckHeadL->setText(IsReplaceMode(mode) ? QStringLiteral("  Check replace operation")
                                            : QStringLiteral("  Check search operation"));
}

void TControlsPage::ClearResults() {
    ErrMsgBox->clear();
    // Takes out the texts of an earlier check, as one row stays in the grid with no results.
    WrongRowsGrid->clearContents();
    SetGridDataRows(WrongRowsGrid, 0);
}

int TControlsPage::RunCheck(const TWordList& words, const TPairMatcher& matcher) {
    ClearResults();
    int found = 0;
    // Starts at 1 because item 0 has no earlier item; a list of one item therefore reports no
    // faulty row. Four items give 1 + 2 + 3 = 6 matcher calls.
    for (int k = 1; k < words.Count(); ++k) {
        const TWordObj& textItem = words[k];
        // Item j is searched in item k's text with item k's options, plain scope.
        TWordObj pattern;
        pattern.CaseSensitive = textItem.CaseSensitive;
        pattern.WholeWordsOnly = textItem.WholeWordsOnly;
        pattern.RegularExpression = textItem.RegularExpression;
        for (int j = 0; j < k; ++j) {
            // Only the text changes between earlier items; the flags stay those of item k, even
            // where item j has different ones.
            pattern.SearchText = words[j].SearchText;
            if (!matcher(pattern, textItem.SearchText)) continue;
            // The cleared grid already has one empty row for the first hit. The second hit, found
            // = 1, grows it to two rows and is written to row 1.
            if (found > 0) SetGridDataRows(WrongRowsGrid, found + 1);
            // 0-based list position, the form ItemAt returns.
            SetGridCell(WrongRowsGrid, found, 0, QString::number(j));
            SetGridCell(WrongRowsGrid, found, 1, ToQString(words[j].SearchText));
            SetGridCell(WrongRowsGrid, found, 2, QString::number(k));
            SetGridCell(WrongRowsGrid, found, 3, ToQString(textItem.SearchText));
            ++found;
        }
    }
    if (found == 0)
        ErrMsgBox->setPlainText(QStringLiteral("Check Completed."));
    else if (found == 1)
        ErrMsgBox->setPlainText(QStringLiteral("1 a faulty row is found"));
    else
        ErrMsgBox->setPlainText(QString::number(found) + QStringLiteral(" faulty row's found"));
    return found;
}

int TControlsPage::ItemAt(int row, int column) const {
    // Columns 0 and 1 belong to the earlier item, 2 and 3 to the later one, so a click on either
    // text is led to the number beside it. The empty row's text is no number and gives -1.
    const QString text = GridCell(WrongRowsGrid, row, column >= 2 ? 2 : 0);
    bool ok = false;
    const int item = text.toInt(&ok);
    return ok ? item : -1;
}
