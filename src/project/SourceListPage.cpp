#include "project/SourceListPage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/AppDefRec.h"
#include "model/WordObj.h"
#include "project/GridCells.h"
#include "text/QtText.h"

namespace {

QPushButton* NewButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

TSourceListPage::TSourceListPage(QWidget* parent) : QWidget(parent) {
    FileSelPgLbl = new QLabel(QStringLiteral("File Selection List"), this);
    FileSelPgLbl->setObjectName(QStringLiteral("FileSelPgLbl"));
    QFont titleFont = FileSelPgLbl->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    FileSelPgLbl->setFont(titleFont);

    SrcAddBtn = NewButton("Add", "SrcAddBtn", this);
    SrcAddBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    SrcEditBtn = NewButton("Edit", "SrcEditBtn", this);
    SrcEditBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    SrcDelBtn = NewButton("Delete", "SrcDelBtn", this);
    SrcDelBtn->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    SrcNext1Btn = NewButton("Next", "SrcNext1Btn", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SrcAddBtn);
    buttons->addWidget(SrcEditBtn);
    buttons->addWidget(SrcDelBtn);
    buttons->addStretch(1);
    buttons->addWidget(SrcNext1Btn);

    SelList1 = new QTableWidget(this);
    SelList1->setObjectName(QStringLiteral("SelList1"));
    SelList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SelList1->setSelectionBehavior(QAbstractItemView::SelectRows);
    SelList1->setSelectionMode(QAbstractItemView::SingleSelection);
    SelList1->setIconSize(QSize(20, 20));
    SelList1->setWordWrap(false);
    SelList1->verticalHeader()->setDefaultSectionSize(34);
    SelList1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The vertical header is the drag handle for moving rows; column 0 shows the number.
    SelList1->verticalHeader()->setSectionsMovable(true);
    SelList1->verticalHeader()->setMinimumWidth(12);
    SelList1->horizontalHeader()->setHighlightSections(false);
    SelList1->setAcceptDrops(true);
    SelList1->viewport()->setAcceptDrops(true);
    connect(SelList1->verticalHeader(), &QHeaderView::sectionMoved, this,
            &TSourceListPage::SectionMoved);

    ProjectDestDirPan = new QGroupBox(QStringLiteral("Default Destination Directory "), this);
    ProjectDestDirPan->setObjectName(QStringLiteral("ProjectDestDirPan"));
    ProjectDestE1 = new QLineEdit(ToQString(AppDef().DestDir), ProjectDestDirPan);
    ProjectDestE1->setObjectName(QStringLiteral("ProjectDestE1"));
    DestBtn1 = new QToolButton(ProjectDestDirPan);
    DestBtn1->setObjectName(QStringLiteral("DestBtn1"));
    DestBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    auto* destRow = new QHBoxLayout(ProjectDestDirPan);
    destRow->addWidget(ProjectDestE1, 1);
    destRow->addWidget(DestBtn1);

    BitBtn4 = NewButton("Next", "BitBtn4", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ProjectDestDirPan, 1);
    bottom->addWidget(BitBtn4, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FileSelPgLbl);
    layout->addLayout(buttons);
    layout->addWidget(SelList1, 1);
    layout->addLayout(bottom);
}

void TSourceListPage::SetColumns(int mode) {
    QStringList titles = {QStringLiteral("ID"),
                          QString(),
                          QString(),
                          QStringLiteral("Source"),
                          QStringLiteral("Inc.File Ptr"),
                          QStringLiteral("Exc.File Ptr"),
                          QStringLiteral("F/D"),
                          QStringLiteral("Sub Dirs")};
    std::vector<int> widths = {50, 34, 34, 130, 65, 65, 30, 50};
    if (IsReplaceMode(mode)) {
        titles << QStringLiteral("Destination Dir.");
        widths.push_back(130);
    }
    SetGridColumns(SelList1, titles, widths);
}

void TSourceListPage::ShowList(const TSrcFileList& sources) {
    SelList1->clearContents();
    SetGridDataRows(SelList1, sources.Count());
    for (int i = 0; i < sources.Count(); ++i) WriteRow(i, sources[i]);
}

void TSourceListPage::WriteRow(int index, const TSrcFileSelRec& source) {
    if (SelList1->rowCount() < index + 1) SetGridDataRows(SelList1, index + 1);
    SetGridCell(SelList1, index, colId, QString::number(index + 1));
    SetGridCell(SelList1, index, colEdit, QString());
    SelList1->item(index, colEdit)->setIcon(SrcEditBtn->icon());
    SetGridCell(SelList1, index, colDelete, QString());
    SelList1->item(index, colDelete)->setIcon(SrcDelBtn->icon());
    SetGridCell(SelList1, index, colSource, ToQString(source.SourceDir));
    SetGridCell(SelList1, index, colInclude, ToQString(source.IncludeMask));
    SetGridCell(SelList1, index, colExclude, ToQString(source.ExcludeMask));
    SetGridCell(SelList1, index, colKind, QString(QLatin1Char(source.SourceKind)));
    SetGridCell(SelList1, index, colSubDirs, QString(QLatin1Char(source.SubDirs)));
    if (SelList1->columnCount() > colDest)
        SetGridCell(SelList1, index, colDest, ToQString(source.DestDir));
}

void TSourceListPage::SectionMoved(int /*logical*/, int oldVisual, int newVisual) {
    // Put the header back in order; the window moves the record and rewrites the rows.
    QHeaderView* header = SelList1->verticalHeader();
    const QSignalBlocker blocker(header);
    header->moveSection(newVisual, oldVisual);
    Q_EMIT rowMoved(oldVisual, newVisual);
}
