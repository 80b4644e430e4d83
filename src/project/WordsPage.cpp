/*
 * Builds the word grid page and turns its buttons, double clicks and row drags into changes to the
 * word list reached through the context. The list holds the data and the grid only shows it; the
 * dialogs work on copies, and Changed is called once a change has gone through. SetColumns must
 * run before rows are written, and the rows must be rewritten after it, because it sets the flag
 * by which WriteRow places its cells.
 */
#include "project/WordsPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cassert>
#include <utility>

#include "model/AppDefRec.h"
#include "project/GridCells.h"
#include "project/ProjectWindowServices.h"
#include "text/QtText.h"
#include "widgets/CutOffTips.h"

namespace {

const QString kSelectWordItem = QStringLiteral("Please select a word");

QPushButton* NewButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QString Flag(bool value) { return value ? QStringLiteral("Y") : QStringLiteral("N"); }

}  // namespace

// The handlers connected here run later and look up context_ then, so SetContext may follow
// construction but must precede their use.
TWordsPage::TWordsPage(QWidget* parent) : QWidget(parent) {
    WordsSayfaLbl = new QLabel(QStringLiteral("Words"), this);
    WordsSayfaLbl->setObjectName(QStringLiteral("WordsSayfaLbl"));
    QFont titleFont = WordsSayfaLbl->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    WordsSayfaLbl->setFont(titleFont);

    AddWordBtn = NewButton("Add", "AddWordBtn", this);
    EditWordBtn = NewButton("Edit", "EditWordBtn", this);
    EraseWordBtn = NewButton("Delete", "EraseWordBtn", this);
    Next3Btn = NewButton("Next", "Next3Btn", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddWordBtn);
    buttons->addWidget(EditWordBtn);
    buttons->addWidget(EraseWordBtn);
    buttons->addStretch(1);
    buttons->addWidget(Next3Btn);

    WordGrid = new QTableWidget(this);
    WordGrid->setObjectName(QStringLiteral("WordGrid"));
    WordGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WordGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected for Delete; Edit works on the current row alone.
    WordGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ShowCutOffCellTips(WordGrid);
    WordGrid->setWordWrap(false);
    WordGrid->verticalHeader()->setSectionsMovable(true);
    WordGrid->verticalHeader()->setMinimumWidth(12);
    WordGrid->horizontalHeader()->setHighlightSections(false);
    connect(WordGrid->verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int oldVisual, int newVisual) {
                // The header has already moved the section, so it is put back and the word is
                // moved in the list instead. Signals are blocked because moveSection would
                // otherwise trigger this handler again without end.
                QHeaderView* header = WordGrid->verticalHeader();
                const QSignalBlocker blocker(header);
                header->moveSection(newVisual, oldVisual);
                MoveWordItem(oldVisual, newVisual);
            });
    connect(AddWordBtn, &QPushButton::clicked, this, &TWordsPage::AddWordItem);
    connect(EditWordBtn, &QPushButton::clicked, this, &TWordsPage::EditWordItem);
    connect(EraseWordBtn, &QPushButton::clicked, this, &TWordsPage::DeleteWordItems);
    // The slot drops the signal's row and column; it can use the current row because the click has
    // already made that row current.
    connect(WordGrid, &QTableWidget::cellDoubleClicked, this, &TWordsPage::EditWordItem);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WordsSayfaLbl);
    layout->addLayout(buttons);
    layout->addWidget(WordGrid, 1);
}

void TWordsPage::SetColumns(int mode) {
    // Kept for WriteRow, which must fill the same columns as are set up here.
    replaceColumns_ = IsReplaceMode(mode);
    if (replaceColumns_) {
        SetGridColumns(WordGrid,
                       {QString(), QStringLiteral("Search Text"), QStringLiteral("Sub Match Text"),
                        QStringLiteral("Replace Text"), QStringLiteral("Case Sensitive"),
                        QStringLiteral("Regular Expressions")},
                       {40, 130, 130, 130, 80, 110});
    } else {
        SetGridColumns(WordGrid,
                       {QString(), QStringLiteral("Search Text"), QStringLiteral("Case Sensitive"),
                        QStringLiteral("Regular Expressions")},
                       {40, 140, 80, 110});
    }
}

void TWordsPage::ShowList(const TWordList& words) {
    // Without this, the row left for an empty list could keep old text.
    WordGrid->clearContents();
    SetGridDataRows(WordGrid, words.Count());
    for (int i = 0; i < words.Count(); ++i) WriteRow(i, words[i]);
}

void TWordsPage::WriteRow(int index, const TWordObj& item) {
    if (WordGrid->rowCount() < index + 1) SetGridDataRows(WordGrid, index + 1);
    // A running column number lets one sequence serve both layouts: the two flags land in columns
    // 4 and 5 with the replace columns, and in 2 and 3 without them.
    int c = 0;
    SetGridCell(WordGrid, index, c++, QString::number(index + 1));
    SetGridCell(WordGrid, index, c++, ToQString(item.SearchText));
    if (replaceColumns_) {
        SetGridCell(WordGrid, index, c++, ToQString(item.SubMatchText));
        SetGridCell(WordGrid, index, c++, ToQString(item.ReplaceText));
    }
    SetGridCell(WordGrid, index, c++, Flag(item.CaseSensitive));
    SetGridCell(WordGrid, index, c++, Flag(item.RegularExpression));
}

// The selection model promises no order, so the rows are sorted ascending; DeleteWordItems relies
// on that.
std::vector<int> TWordsPage::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : WordGrid->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Sets the current cell as well as the selection, because EditWordItem goes by the current row.
void TWordsPage::SelectItem(int index) {
    WordGrid->setCurrentCell(index, 0);
    WordGrid->selectRow(index);
}

// Words and Services are borrowed and must stay alive while the page uses them.
void TWordsPage::SetContext(TWordsContext context) { context_ = std::move(context); }

void TWordsPage::AddWordItem() {
    assert(context_.Words && context_.Services);
    TWordList& words = *context_.Words;
    const int mode = context_.Mode();
    TWordObj item = NewWordDefaults(AppDef());
    if (!context_.Services->AddWord(mode, item)) return;
    // The list can refuse the word; then nothing is reported and the grid stays as it is.
    if (!words.Add(item, mode)) return;
    context_.Changed();
    ShowList(words);
    // Selects the last row: with 5 words after the addition, row 4.
    SelectItem(words.Count() - 1);
}

void TWordsPage::EditWordItem() {
    assert(context_.Words && context_.Services);
    TWordList& words = *context_.Words;
    const int row = WordGrid->currentRow();
    if (row < 0 || row >= words.Count()) {
        context_.Services->ShowInfo(kSelectWordItem);
        return;
    }
    // A copy, so that a dialog that returns false leaves the word unchanged.
    TWordObj copy = words[row];
    if (!context_.Services->EditWord(context_.Mode(), copy)) return;
    words.Update(row, copy);
    // Written from the list, not from the copy, so the row shows what the list now holds.
    WriteRow(row, words[row]);
    context_.Changed();
}

void TWordsPage::DeleteWordItems() {
    assert(context_.Words && context_.Services);
    TWordList& words = *context_.Words;
    TProjectWindowServices& services = *context_.Services;
    std::vector<int> rows = SelectedRows();
    // With one selected row or none, the current row is the one deleted.
    if (rows.size() <= 1) {
        const int row = WordGrid->currentRow();
        if (row < 0 || row >= words.Count()) {
            services.ShowInfo(kSelectWordItem);
            return;
        }
        rows = {row};
    } else if (words.Empty()) {
        services.ShowInfo(kSelectWordItem);
        return;
    }
    if (services.AskUser(TProjectWindowServices::akYesNoCancel,
                         QStringLiteral("Are you sure want to delete?")) !=
        TProjectWindowServices::anYes)
        return;
    // Goes from the highest row down so that the remaining indexes stay valid. For rows 1 and 3 of
    // 5, removing 1 first would shift the old row 3 to 2, and the old row 4 would be removed in
    // its place. Rows without a word are passed over.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it < words.Count()) words.Remove(*it);
    ShowList(words);
    context_.Changed();
}

void TWordsPage::MoveWordItem(int from, int to) {
    if (!context_.Words) return;
    TWordList& words = *context_.Words;
    const int count = words.Count();
    if (from < 0 || from >= count || to < 0) return;
    // A drop past the end means the last word: with 4 words, moving 1 to 6 becomes 1 to 3, while
    // moving 3 to 6 ends at the next test without a change.
    if (to >= count) to = count - 1;
    if (from == to) return;
    words.Move(from, to);
    ShowList(words);
    // ShowList has rebuilt the cells, so the moved word is selected again at its new row.
    SelectItem(to);
    context_.Changed();
}
