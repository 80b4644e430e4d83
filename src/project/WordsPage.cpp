#include "project/WordsPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "project/GridCells.h"
#include "text/QtText.h"

namespace {

QPushButton* NewButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QString Flag(bool value) { return value ? QStringLiteral("Y") : QStringLiteral("N"); }

}  // namespace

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
    WordGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    WordGrid->setWordWrap(false);
    WordGrid->verticalHeader()->setSectionsMovable(true);
    WordGrid->verticalHeader()->setMinimumWidth(12);
    WordGrid->horizontalHeader()->setHighlightSections(false);
    connect(WordGrid->verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int oldVisual, int newVisual) {
                QHeaderView* header = WordGrid->verticalHeader();
                const QSignalBlocker blocker(header);
                header->moveSection(newVisual, oldVisual);
                Q_EMIT rowMoved(oldVisual, newVisual);
            });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WordsSayfaLbl);
    layout->addLayout(buttons);
    layout->addWidget(WordGrid, 1);
}

void TWordsPage::SetColumns(int mode) {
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
    WordGrid->clearContents();
    SetGridDataRows(WordGrid, words.Count());
    for (int i = 0; i < words.Count(); ++i) WriteRow(i, words[i]);
}

void TWordsPage::WriteRow(int index, const TWordObj& item) {
    if (WordGrid->rowCount() < index + 1) SetGridDataRows(WordGrid, index + 1);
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

std::vector<int> TWordsPage::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : WordGrid->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TWordsPage::SelectItem(int index) {
    WordGrid->setCurrentCell(index, 0);
    WordGrid->selectRow(index);
}
