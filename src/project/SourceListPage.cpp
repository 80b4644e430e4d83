/*
 * Builds the source grid page and turns button clicks, cell clicks, header drags, drops and pastes
 * into changes to the session's source list, reached through a pointer in the context. The list
 * holds the data and the grid only shows it: an edit, removal or move changes the list first, then
 * rewrites rows from it, then calls Changed. New sources go another way: a dialog in Services
 * leaves entry lines and TakeEntries takes them over. SetContext must come before these actions,
 * and SetColumns before rows are written, because WriteRow looks at the column count.
 */
#include "project/SourceListPage.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cassert>
#include <utility>

#include "model/AppDefRec.h"
#include "model/WordObj.h"
#include "project/GridCells.h"
#include "project/ProjectWindowServices.h"
#include "text/QtText.h"
#include "widgets/CutOffTips.h"

namespace {

// Shown when the list has sources but the given row names none of them: EditSource uses it for -1
// and for rows past the end, DeleteSource only for rows past the end.
const QString kSelectSource = QStringLiteral("Please select a source item.");

// Both strings are read as Latin-1, so other characters in a UTF-8 literal would come out garbled.
// The parent owns the button.
QPushButton* NewSourceButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

// context_ is still empty while the page is built, so the handlers connected here read it when
// they run, not when they are connected.
TSourceListPage::TSourceListPage(QWidget* parent) : QWidget(parent) {
    FileSelPgLbl = new QLabel(QStringLiteral("File Selection List"), this);
    FileSelPgLbl->setObjectName(QStringLiteral("FileSelPgLbl"));
    QFont titleFont = FileSelPgLbl->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    FileSelPgLbl->setFont(titleFont);

    SrcAddBtn = NewSourceButton("Add", "SrcAddBtn", this);
    SrcAddBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    SrcEditBtn = NewSourceButton("Edit", "SrcEditBtn", this);
    // WriteRow copies the Edit and Delete button icons into the grid cells, so changing an icon
    // here changes the grid as well.
    SrcEditBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    SrcDelBtn = NewSourceButton("Delete", "SrcDelBtn", this);
    SrcDelBtn->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    SrcNext1Btn = NewSourceButton("Next", "SrcNext1Btn", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SrcAddBtn);
    buttons->addWidget(SrcEditBtn);
    buttons->addWidget(SrcDelBtn);
    buttons->addStretch(1);
    buttons->addWidget(SrcNext1Btn);

    SelList1 = new QTableWidget(this);
    SelList1->setObjectName(QStringLiteral("SelList1"));
    // The cells are copies of the records; text typed into them would not reach the list, so
    // editing goes through the dialog.
    SelList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SelList1->setSelectionBehavior(QAbstractItemView::SelectRows);
    SelList1->setSelectionMode(QAbstractItemView::SingleSelection);
    SelList1->setIconSize(QSize(20, 20));
    SelList1->setWordWrap(false);
    ShowCutOffCellTips(SelList1);
    SelList1->verticalHeader()->setDefaultSectionSize(34);
    // Fixed heights keep a drag on the header from resizing a row instead of moving it.
    SelList1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The vertical header is the drag handle for moving rows; column 0 shows the number.
    SelList1->verticalHeader()->setSectionsMovable(true);
    SelList1->verticalHeader()->setMinimumWidth(12);
    SelList1->horizontalHeader()->setHighlightSections(false);
    SelList1->setAcceptDrops(true);
    // Drag and drop events of an item view arrive at its viewport, so that is where eventFilter
    // looks for them.
    SelList1->viewport()->setAcceptDrops(true);
    connect(SelList1->verticalHeader(), &QHeaderView::sectionMoved, this,
            &TSourceListPage::SectionMoved);

    ProjectDestDirPan = new QGroupBox(QStringLiteral("Default Destination Directory "), this);
    ProjectDestDirPan->setObjectName(QStringLiteral("ProjectDestDirPan"));
    // The application's default is read once, here. From then on the text of this field is the
    // default destination.
    ProjectDestE1 = new QLineEdit(ToQString(AppDef().DestDir), ProjectDestDirPan);
    ProjectDestE1->setObjectName(QStringLiteral("ProjectDestE1"));
    DestBtn1 = new QToolButton(ProjectDestDirPan);
    DestBtn1->setObjectName(QStringLiteral("DestBtn1"));
    DestBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    auto* destRow = new QHBoxLayout(ProjectDestDirPan);
    destRow->addWidget(ProjectDestE1, 1);
    destRow->addWidget(DestBtn1);

    BitBtn4 = NewSourceButton("Next", "BitBtn4", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ProjectDestDirPan, 1);
    bottom->addWidget(BitBtn4, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FileSelPgLbl);
    layout->addLayout(buttons);
    layout->addWidget(SelList1, 1);
    layout->addLayout(bottom);

    connect(SrcAddBtn, &QPushButton::clicked, this, &TSourceListPage::AddSource);
    // The lambda is needed here and for Delete: connected directly, the signal's bool would be
    // converted to the row number, and the button would act on row 0 whatever row is current.
    connect(SrcEditBtn, &QPushButton::clicked, this, [this] { EditSource(CurrentRow()); });
    connect(SrcDelBtn, &QPushButton::clicked, this, [this] { DeleteSource(CurrentRow()); });
    connect(DestBtn1, &QAbstractButton::clicked, this, &TSourceListPage::DestBtn1Click);
    // The grid's edit and delete columns act on their row; the empty row has no source.
    connect(SelList1, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // With an empty list, a click on row 0 stops here because 0 >= 0, so it opens nothing,
        // whereas the Edit button goes on to AddSource.
        if (!context_.Sources || row >= context_.Sources->Count()) return;
        if (column == colEdit) EditSource(row);
        if (column == colDelete) DeleteSource(row);
    });
    // Key presses go to the table and drops to its viewport, so both are watched.
    SelList1->installEventFilter(this);
    SelList1->viewport()->installEventFilter(this);
}

// Sources and Services are borrowed: they are not deleted here and must stay alive as long as the
// page uses them.
void TSourceListPage::SetContext(TSourceListContext context) { context_ = std::move(context); }

// URLs that are not local files are skipped, and null data gives an empty list. eventFilter uses
// an empty result to leave the event to the grid.
QStringList TSourceListPage::LocalPaths(const QMimeData* mime) {
    QStringList paths;
    if (!mime) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

// The titles must follow the order of the column enum and match the widths one for one. The
// destination column comes last, so leaving it out shifts no other column.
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
    // Old cells go first; otherwise the one row kept for an empty list could still show the
    // previous source.
    SelList1->clearContents();
    SetGridDataRows(SelList1, sources.Count());
    for (int i = 0; i < sources.Count(); ++i) WriteRow(i, sources[i]);
}

// Adds rows but does not remove any, so a shorter list needs ShowList.
void TSourceListPage::WriteRow(int index, const TSrcFileSelRec& source) {
    if (SelList1->rowCount() < index + 1) SetGridDataRows(SelList1, index + 1);
    SetGridCell(SelList1, index, colId, QString::number(index + 1));
    SetGridCell(SelList1, index, colEdit, QString());
    // The empty text is written first because item() returns null for a cell that has no item yet.
    SelList1->item(index, colEdit)->setIcon(SrcEditBtn->icon());
    SetGridCell(SelList1, index, colDelete, QString());
    SelList1->item(index, colDelete)->setIcon(SrcDelBtn->icon());
    SetGridCell(SelList1, index, colSource, ToQString(source.SourceDir));
    SetGridCell(SelList1, index, colInclude, ToQString(source.IncludeMask));
    SetGridCell(SelList1, index, colExclude, ToQString(source.ExcludeMask));
    SetGridCell(SelList1, index, colKind, QString(QLatin1Char(source.SourceKind)));
    SetGridCell(SelList1, index, colSubDirs, QString(QLatin1Char(source.SubDirs)));
    // colDest is 8: the 8 columns of the other modes fail this test, and the 9 of a replace mode
    // pass it.
    if (SelList1->columnCount() > colDest)
        SetGridCell(SelList1, index, colDest, ToQString(source.DestDir));
}

// The signal comes after the header has already moved the section. Undoing that keeps visual
// positions equal to list indexes: dragging row 3 to 1 moves the section back from 1 to 3, then
// calls MoveSource(3, 1).
void TSourceListPage::SectionMoved(int /*logical*/, int oldVisual, int newVisual) {
    // Put the header back in order; the window moves the record and rewrites the rows.
    QHeaderView* header = SelList1->verticalHeader();
    // moveSection emits sectionMoved itself; unblocked, each undo would call this slot again
    // without end.
    const QSignalBlocker blocker(header);
    header->moveSection(newVisual, oldVisual);
    MoveSource(oldVisual, newVisual);
}

// Gives -1 when no cell is current; EditSource and DeleteSource both handle that.
int TSourceListPage::CurrentRow() const { return SelList1->currentRow(); }

PString TSourceListPage::Destination() const { return FromQString(ProjectDestE1->text()); }

// The record must already be in the list, since the row is written from there. Only index 0
// reports the first source as changed.
void TSourceListPage::WriteSource(int index) {
    assert(context_.Sources && index >= 0 && index < context_.Sources->Count());
    WriteRow(index, (*context_.Sources)[index]);
    context_.Changed(index == 0);
}

// Does not touch the list or the grid itself. A false result from the dialog leaves everything as
// it was.
void TSourceListPage::AddSource() {
    assert(context_.Services);
    if (context_.Services->AddFileSource(Destination(), context_.Mode())) context_.TakeEntries();
}

void TSourceListPage::EditSource(int row) {
    assert(context_.Sources && context_.Services);
    TSrcFileList& sources = *context_.Sources;
    // Tested before the range, so that Edit with no current row (-1) on an empty list offers a new
    // source instead of a message.
    if (sources.Empty()) {
        AddSource();
        return;
    }
    if (row < 0 || row >= sources.Count()) {
        context_.Services->ShowInfo(kSelectSource);
        return;
    }
    // The dialog works on a copy, so the record stays unchanged when the dialog returns false.
    TSrcFileSelRec source = sources[row];
    if (!context_.Services->EditFileSource(Destination(), context_.Mode(), source)) return;
    // Must precede WriteSource, which reads the record back from the list.
    sources.AddOrUpdate(row, source);
    WriteSource(row);
}

void TSourceListPage::DeleteSource(int row) {
    assert(context_.Sources && context_.Services);
    TSrcFileList& sources = *context_.Sources;
    TProjectWindowServices& services = *context_.Services;
    if (row < 0) {
        services.ShowInfo(QStringLiteral("A row should be selected"));
        return;
    }
    // Comes before the range test so that the blank row of an empty list, row 0 with a count of 0,
    // gets the message about the empty list.
    if (sources.Empty()) {
        services.ShowInfo(QStringLiteral("File selection list is empty."));
        return;
    }
    if (row >= sources.Count()) {
        services.ShowInfo(kSelectSource);
        return;
    }
    // Both No and Cancel stop here.
    if (services.AskUser(TProjectWindowServices::akYesNoCancel,
                         QStringLiteral("Are you sure want to delete?")) !=
        TProjectWindowServices::anYes)
        return;
    sources.Remove(row);
    // Every later row moves up and gets a new number, so the whole grid is rewritten: removing
    // index 1 of 4 turns 2 and 3 into 1 and 2.
    ShowList(sources);
    context_.Changed(true);
}

void TSourceListPage::MoveSource(int from, int to) {
    if (!context_.Sources) return;
    TSrcFileList& sources = *context_.Sources;
    const int count = sources.Count();
    if (from < 0 || from >= count || to < 0) return;
    // A target past the end means the last source: with 3 sources, moving 0 to 5 becomes 0 to 2.
    // The equality test comes after this, so moving 2 to 5 does nothing and reports no change.
    if (to >= count) to = count - 1;
    if (from == to) return;
    sources.Move(from, to);
    ShowList(sources);
    // The selection follows the moved source, so Edit and Delete go on acting on it.
    SelList1->setCurrentCell(to, colId);
    context_.Changed(false);
}

void TSourceListPage::DestBtn1Click() {
    assert(context_.Services);
    const PString chosen = context_.Services->SelectDir(Destination());
    // An empty result leaves the field alone. An equal one is skipped because setText would clear
    // the undo history and move the cursor.
    if (!chosen.empty() && ToQString(chosen) != ProjectDestE1->text())
        ProjectDestE1->setText(ToQString(chosen));
}

// Keeps the order of the paths. When none is left, no dialog opens; for example, three paths with
// one missing and checkExists set pass on two.
void TSourceListPage::ImportPaths(const QStringList& paths, bool checkExists,
                                  const PString& destination) {
    assert(context_.Services);
    QStringList taken;
    for (const QString& path : paths)
        if (!checkExists || QFileInfo::exists(path)) taken << path;
    if (taken.isEmpty()) return;
    if (context_.Services->ImportFileSources(taken, context_.Mode(), destination))
        context_.TakeEntries();
}

// Pasted paths go on without the existence check that dropped ones get.
void TSourceListPage::PasteFiles(const PString& destination) {
    ImportPaths(LocalPaths(QApplication::clipboard()->mimeData()), false, destination);
}

// Returning true keeps the event from the grid; whatever is not handled here goes on to it.
bool TSourceListPage::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == SelList1->viewport() &&
        (type == QEvent::DragEnter || type == QEvent::DragMove)) {
        // The enter and move events both derive from QDropEvent, so one cast serves both.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!LocalPaths(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (watched == SelList1->viewport() && type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = LocalPaths(drop->mimeData());
        if (!paths.isEmpty()) {
            // Accepted whether or not the import dialog is then confirmed.
            drop->acceptProposedAction();
            ImportPaths(paths, true, Destination());
            return true;
        }
    }
    if (watched == SelList1 && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Insert is tested separately because it is not a paste key on every platform.
        if (key->matches(QKeySequence::Paste) ||
            (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier)) {
            PasteFiles(Destination());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
