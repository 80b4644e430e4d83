/*
 * Shows the found files as rows grouped under folder rows and offers the commands on them: remove,
 * open, export and the views reached through hooks. During a run FilesTaken turns new records into
 * row texts at once, while AddPendingRows puts them in the tree when an update is due; RunFinished
 * adds the rest. A file row carries its record's index in the session's result list, so records
 * are flagged as removed instead of being erased. lastDirRow_ and lastDir_ carry the current
 * folder from one batch to the next and must be reset whenever the tree is emptied.
 */
#include "project/FileListPage.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "model/AppDefRec.h"
#include "project/DialogFilters.h"
#include "project/ProjectWindowServices.h"
#include "project/RepFrmF.h"
#include "search/DateTexts.h"
#include "search/SearchSession.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "text/RepLib.h"
#include "widgets/GuiUserMessages.h"
#include "widgets/PTree.h"
#include "widgets/ShellOpen.h"
#include "widgets/SysImageList.h"
#include "widgets/TreeList.h"

namespace {

// How many full paths the removal message names before "...".
constexpr int kRemovedNamesShown = 5;

// The directory part of a full path, with its trailing separator.
QString DirectoryPart(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // Example: "/a/b.txt" gives "/a/", and a bare name gives an empty text.
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString Extension(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    // A dot in a folder name does not count: "/a.b/c" has its last dot before the last slash and
    // gives an empty text, as does a name with neither.
    return dot > slash ? name.mid(dot) : QString();
}

bool HasExecuteBit(const QString& path) {
    const QFileInfo info(path);
    // One execute bit of owner, group or others is enough, whether or not it applies to the
    // current user. Folders are ruled out first, as their execute bits mean that they may be
    // entered.
    return info.isFile() && (info.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                   QFileDevice::ExeOther));
}

}  // namespace

TFileListPage::TFileListPage(TRepFrmF& window, TSearchSession& session,
                             TProjectWindowServices& services, QLabel& status, QObject* parent)
    : QObject(parent), window_(window), session_(session), services_(services), status_(status) {
    setObjectName(QStringLiteral("FileListPage"));
    images_ = std::make_unique<TSysImageList>();
    QWidget* body = window_.FileListBody();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    resultTree_ = new TpTree(body);
    resultTree_->setObjectName(QStringLiteral("ResultTree"));
    TTreeList* tree = resultTree_->Tree();
    tree->SetSections({{QStringLiteral("File"), 200, Qt::AlignLeft},
                       {QStringLiteral("Matches"), 80, Qt::AlignHCenter},
                       {QStringLiteral("Size"), 80, Qt::AlignRight},
                       {QStringLiteral("Modify Date"), 150, Qt::AlignHCenter},
                       {QStringLiteral("File Type"), 180, Qt::AlignLeft}});
    // The tree gets a plain pointer, so images_ is created before it and has to live as long as
    // the tree paints.
    tree->SetImageList(images_.get());
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(resultTree_, 1);

    auto* buttons = new QWidget(body);
    buttons->setObjectName(QStringLiteral("FileBtnPnl"));
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 4, 0, 0);
    auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, buttons);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        row->addWidget(b);
        return b;
    };
    RemoveBtn_ =
        button("RemoveBtn", QStringLiteral("Remove"), QStringLiteral("Remove Selected File"));
    // A narrow button beside a view button opens the menu of the three layouts.
    auto narrow = [&](const char* name) {
        auto* b = new QPushButton(QString(QChar(0x25BE)), buttons);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedWidth(18);
        row->addWidget(b);
        return b;
    };
    ViewDetailBtn_ = button("ViewDetailBtn", QStringLiteral("View Details"), QString());
    ViewDetPBtn_ = narrow("ViewDetPBtn");
    ViewDiffBtn_ = button("ViewDiffBtn", QStringLiteral("View Diff"), QString());
    ViewDiffPBtn_ = narrow("ViewDiffPBtn");
    OtherActBtn_ =
        button("OtherActBtn", QStringLiteral("Other Actions"), QStringLiteral("Show Matches Form"));
    PrintBtn_ = button("PrintBtn", QStringLiteral("Print"), QStringLiteral("Next"));
    row->addStretch(1);
    layout->addWidget(buttons);

    const TProjectActions& actions = window_.Actions();
    auto setAction = [](QAction* a, const QString& text, const QKeySequence& key) {
        a->setText(text);
        if (!key.isEmpty()) a->setShortcut(key);
        return a;
    };
    QAction* remove = window_.Actions().RemoveAct;
    remove->setToolTip(QStringLiteral("Remove Selected File"));
    connect(RemoveBtn_, &QPushButton::clicked, remove, &QAction::trigger);
    QAction* detail = setAction(actions.ViewDetailAct, QStringLiteral("View Detail"), Qt::Key_F11);
    connect(detail, &QAction::triggered, this, [this] { ViewDetail(0); });
    connect(ViewDetailBtn_, &QPushButton::clicked, detail, &QAction::trigger);
    QAction* diff = setAction(actions.ViewDiffAct, QStringLiteral("View Diff"), Qt::Key_F12);
    connect(ViewDiffBtn_, &QPushButton::clicked, diff, &QAction::trigger);
    diff->setToolTip(QStringLiteral("View Diff"));

    // The layout menus: "View Normal", "View 80 Column Text", "View Hex".
    auto layoutMenu = [this](const char* name, const char* prefix, std::function<void(int)> open) {
        auto* menu = new QMenu(&window_);
        menu->setObjectName(QString::fromLatin1(name));
        const char* captions[] = {"View Normal", "View 80 Column Text", "View Hex"};
        const char* suffixes[] = {"NormalMI", "80ColumnMI", "HexMI"};
        for (int kind = 0; kind < 3; ++kind) {
            QAction* a = menu->addAction(QString::fromLatin1(captions[kind]));
            a->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(suffixes[kind]));
            // open and kind are copied into the handler, because both are gone by the time an
            // entry is chosen. The kinds are 0 normal, 1 80 column text and 2 hex, in the order of
            // captions.
            connect(a, &QAction::triggered, this, [open, kind] { open(kind); });
        }
        return menu;
    };
    ViewDetailPUP_ =
        layoutMenu("ViewDetailPUP", "ViewDetail", [this](int kind) { ViewDetail(kind); });
    ViewDiffPUP_ = layoutMenu("ViewDiffPUP", "ViewDiff", [this](int kind) { ViewDiff(kind); });
    auto popupAt = [](QMenu* menu, QWidget* button) {
        menu->popup(button->mapToGlobal(QPoint(button->width(), 0)));
    };
    connect(ViewDetPBtn_, &QPushButton::clicked, this,
            [this, popupAt] { popupAt(ViewDetailPUP_, ViewDetPBtn_); });
    ViewDetailBtn_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ViewDetailBtn_, &QWidget::customContextMenuRequested, this, [this, popupAt] {
        // A right click opens the same menu as the narrow button; the request is ignored while the
        // button is disabled.
        if (ViewDetailBtn_->isEnabled()) popupAt(ViewDetailPUP_, ViewDetailBtn_);
    });
    QAction* diffMenu = window_.Actions().ViewDiffPAct;
    connect(diffMenu, &QAction::triggered, this,
            [this, popupAt] { popupAt(ViewDiffPUP_, ViewDiffPBtn_); });
    connect(ViewDiffPBtn_, &QPushButton::clicked, diffMenu, &QAction::trigger);
    // "ViewDiffPAct" follows "ViewDiffAct" whenever that changes.
    connect(diff, &QAction::enabledChanged, diffMenu, &QAction::setEnabled);
    connect(diffMenu, &QAction::enabledChanged, ViewDiffPBtn_, &QWidget::setEnabled);
    // enabledChanged tells of changes only, so the present state is copied once here.
    diffMenu->setEnabled(diff->isEnabled());
    QAction* shellOpen = setAction(actions.ShOpenAct, QStringLiteral("Shell Open"),
                                   QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_E));
    connect(shellOpen, &QAction::triggered, this, &TFileListPage::ShellOpenSelected);
    QAction* removed = setAction(actions.ShowRemovedAct, QStringLiteral("Show Removed Files"), {});
    connect(removed, &QAction::triggered, this, &TFileListPage::ShowRemovedFiles);
    QAction* matches = setAction(actions.ShowMatchesAct, QStringLiteral("Show Matches Form"),
                                 QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_M));
    connect(matches, &QAction::triggered, this, &TFileListPage::ShowMatches);
    connect(PrintBtn_, &QPushButton::clicked, this, &TFileListPage::PrintFileList);

    OtherActPUP_ = new QMenu(OtherActBtn_);
    OtherActPUP_->setObjectName(QStringLiteral("OtherActPUP"));
    OtherActPUP_->addAction(shellOpen);
    OtherActPUP_->addAction(removed);
    OtherActPUP_->addAction(matches);
    QMenu* exports = OtherActPUP_->addMenu(QStringLiteral("Export File List"));
    exports->setObjectName(QStringLiteral("ExportMenu"));
    for (TExportKind kind : {TExportKind::NamesOnly, TExportKind::FullNames,
                             TExportKind::DetailedText, TExportKind::DetailedCsv}) {
        QAction* a = exports->addAction(ToQString(ExportCaption(kind)));
        connect(a, &QAction::triggered, this, [this, kind] { ExportList(kind); });
    }
    ShowMatchedWordsAct_ = OtherActPUP_->addAction(QStringLiteral("Show Matched Words"));
    QAction* words = ShowMatchedWordsAct_;
    words->setObjectName(QStringLiteral("ShowMatchedWordsAct"));
    connect(words, &QAction::triggered, this, &TFileListPage::ShowMatchedWords);
    ShowMatchedLinesAct_ = OtherActPUP_->addAction(QStringLiteral("Show Matched Lines"));
    QAction* lines = ShowMatchedLinesAct_;
    lines->setObjectName(QStringLiteral("ShowMatchedLinesAct"));
    connect(lines, &QAction::triggered, this, &TFileListPage::ShowMatchedLines);
    connect(OtherActBtn_, &QPushButton::clicked, this, [this] {
        OtherActPUP_->popup(OtherActBtn_->mapToGlobal(QPoint(OtherActBtn_->width(), 0)));
    });

    // Sets the first state: without hooks the view commands start disabled, and SetViewHooks turns
    // them on later.
    UpdateViewCommands();
}

QFileDialog* TFileListPage::SaveDialog() {
    // One dialog is made at the first use and taken again for later ones; the window owns it as
    // its parent.
    if (saveDialog_) return saveDialog_;
    saveDialog_ = new QFileDialog(&window_, QStringLiteral("Save As"));
    saveDialog_->setObjectName(QStringLiteral("SaveDialog1"));
    saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
    return saveDialog_;
}

TFileListPage::~TFileListPage() = default;

TTreeList* TFileListPage::Tree() const { return resultTree_->Tree(); }

TResultList& TFileListPage::Results() { return session_.Results(); }

void TFileListPage::SetStatus(const QString& text) { status_.setText(text); }

void TFileListPage::SetViewHooks(TResultViewHooks hooks) {
    viewHooks_ = std::move(hooks);
    UpdateViewCommands();
}

void TFileListPage::UpdateViewCommands() {
    ViewDetailBtn_->setEnabled(bool(viewHooks_.ViewDetail));
    ViewDetPBtn_->setEnabled(bool(viewHooks_.ViewDetail));
    window_.Actions().ViewDetailAct->setEnabled(bool(viewHooks_.ViewDetail));
    ViewDiffBtn_->setEnabled(IsReplaceMode(window_.ProjectMode()) && bool(viewHooks_.ViewDiff));
    // Shown in every mode, enabled in the replace modes only.
    ViewDiffPBtn_->setEnabled(window_.Actions().ViewDiffAct->isEnabled() &&
                              bool(viewHooks_.ViewDiff));
    window_.Actions().ShowMatchesAct->setEnabled(bool(viewHooks_.ShowMatches));
    PrintBtn_->setEnabled(bool(viewHooks_.PrintFileList));
    ShowMatchedWordsAct_->setEnabled(bool(viewHooks_.ShowMatchedWords));
    ShowMatchedLinesAct_->setEnabled(bool(viewHooks_.ShowMatchedLines));
    QAction* removed = window_.Actions().ShowRemovedAct;
    // Disabled here but not enabled: without knowing whether a record is removed, that is left to
    // RunFinished and RemoveSelected.
    if (!viewHooks_.ShowRemovedFiles) removed->setEnabled(false);
    window_.Actions().ShOpenAct->setEnabled(true);
}

void TFileListPage::ClearRows() {
    // The rows go from the view at once; a long list's items are deleted once the
    // window's thread is free again, so that a new run does not wait for them.
    constexpr int kDeletedLater = 1000;
    TTreeList* tree = Tree();
    int rows = tree->topLevelItemCount();
    // Folder rows are counted first, then their files, only until the limit is reached. With 10
    // folders of 400 files each it goes 410, 810, 1210 and stops after three.
    for (int i = 0; i < tree->topLevelItemCount() && rows < kDeletedLater; ++i)
        rows += tree->topLevelItem(i)->childCount();
    if (rows < kDeletedLater) {
        tree->clear();
    } else {
        // Deleted with the last copy of the call: after it, or with the tree.
        struct TTaken {
            QList<QTreeWidgetItem*> items;
            ~TTaken() { qDeleteAll(items); }
        };
        auto taken = std::make_shared<TTaken>();
        // takeChildren detaches the rows without deleting them, so the view is empty at once and
        // taken owns them.
        taken->items = tree->invisibleRootItem()->takeChildren();
        QTimer::singleShot(0, tree, [taken] {});
    }
    // The row it pointed to has been deleted or is about to be; the next record must open a new
    // folder row.
    lastDirRow_ = nullptr;
    lastDir_.clear();
    rowCache_ = {};
    ForgetPreparedRows();
}

void TFileListPage::FilesTaken() {
    // Texts are made on every call but rows only when due, which spreads the work, so that a view
    // update mostly has rows left to insert.
    PrepareRowTexts();
    if (Results().ViewUpdateDue(TResultList::Clock::now())) AddPendingRows();
}

void TFileListPage::PrepareRowTexts() {
    TResultList& results = Results();
    // A list that lost records since (a new run's) has none of those texts' records.
    if (preparedFrom_ + static_cast<int>(prepared_.size()) > results.Count()) ForgetPreparedRows();
    // With nothing prepared the range starts at the first record without a row. If 10 are shown
    // and 5 texts are ready, the next one made is for record 15.
    if (prepared_.empty()) preparedFrom_ = results.RecordsShown();
    for (int i = preparedFrom_ + static_cast<int>(prepared_.size()); i < results.Count(); ++i)
        prepared_.push_back(MakeRowTexts(results[i], preparedCache_));
}

void TFileListPage::ForgetPreparedRows() {
    prepared_.clear();
    preparedFrom_ = 0;
    preparedCache_ = {};
}

void TFileListPage::RunFinished(int marked) {
    // Adds the records that came in since the last due update, which no later FilesTaken would
    // bring in.
    AddPendingRows();
    window_.Actions().ShowRemovedAct->setEnabled(marked > 0 && bool(viewHooks_.ShowRemovedFiles));
}

void TFileListPage::AddRecordRows(int from, int to) {
    TTreeList* tree = Tree();
    // Rows already in the tree tell the view of each text set on them; these are made
    // first and put in with one notice per folder.
    TRowBatch batch;
    for (int i = from; i < to; ++i) AddRecordRows(i, batch);
    PlaceFileRows(batch);
    // No new folder means that the files went under a row already in the tree, carried over from
    // the batch before.
    if (batch.Folders.isEmpty()) return;
    tree->addTopLevelItems(batch.Folders);
    // Once per folder: each call records the folder in the view's expanded set again.
    for (QTreeWidgetItem* folder : std::as_const(batch.Folders)) folder->setExpanded(true);
}

void TFileListPage::PlaceFileRows(TRowBatch& batch) {
    if (batch.Files.isEmpty()) return;
    // The files belong to the folder row current until now, so this has to run before lastDirRow_
    // changes. A file is appended only after a folder row exists, so the pointer is set here. The
    // list is then emptied, as the folder row owns its children.
    lastDirRow_->addChildren(batch.Files);
    batch.Files.clear();
}

TFileListPage::TRowTexts TFileListPage::MakeRowTexts(const TFoundFileRec& rec,
                                                     TRowTextCache& cache) const {
    TRowTexts row;
    // The texts of the folder, the icon and the time are made when they change: most
    // rows share them with the row before.
    const PStringView fullName = rec.FileName;
    // The key keeps its slash; without one rfind gives npos, and npos + 1 wraps to 0, an empty
    // key.
    const PStringView dirKey = fullName.substr(0, fullName.rfind(PChar('/')) + 1);
    if (cache.Dir.isNull() || dirKey != PStringView(cache.DirKey)) {
        cache.Dir = DirectoryPart(ToQString(fullName));
        cache.DirKey.assign(dirKey);
    }
    row.Dir = cache.Dir;
    const PStringView shortName = rec.ShortName;
    const size_t dot = shortName.rfind(PChar('.'));
    const PStringView extKey = dot == PStringView::npos ? PStringView() : shortName.substr(dot);
    row.Image = cache.ExtImage;
    // A negative ExtImage means that no shared icon is held, so the lookup runs even if the
    // extension is the same as before.
    if (row.Image < 0 || extKey != PStringView(cache.ExtKey)) {
        const QString pattern = QLatin1Char('*') + Extension(ToQString(shortName));
        const QString upper = pattern.toUpper();
        const bool ofFile = upper == QLatin1String("*.EXE") || upper == QLatin1String("*.ICO");
        // An executable's or an icon file's own icon: looked up for each file.
        row.Image =
            ofFile ? images_->IndexOfFile(ToQString(fullName)) : images_->IndexOfPattern(pattern);
        cache.ExtKey.assign(extKey);
        // -1 keeps the icon of one .exe or .ico from being used for the next; for other types the
        // icon is shared by extension.
        cache.ExtImage = ofFile ? -1 : row.Image;
    }
    // Made in one text: the columns, each followed by the separator.
    constexpr QChar sep = TTreeList::kSeparator;
    // For a.txt with 3 matches the text holds a.txt, 3, the size, the date and the type, with five
    // separators in all.
    QString& text = row.Text;
    text.reserve(static_cast<qsizetype>(shortName.size() + rec.FileType.size()) + 48);
    AppendToQString(text, shortName);
    text += sep;
    text += QString::number(rec.MatchCount);
    text += sep;
    AppendToQString(text, SizeText(rec.FileSize));
    text += sep;
    if (rec.ModifyDate > 0) {
        if (rec.ModifyDate != cache.Date || cache.DateText.isNull()) {
            cache.Date = rec.ModifyDate;
            cache.DateText = ToQString(ShortDateText(rec.ModifyDate));
        }
        text += cache.DateText;
    }
    // Written even without a date, so that the file type stays in the fifth column.
    text += sep;
    AppendToQString(text, rec.FileType);
    text += sep;
    return row;
}

void TFileListPage::AddRecordRows(int index, TRowBatch& batch) {
    const TFoundFileRec& rec = Results()[index];
    // Skipped before a folder row is made, so a folder whose records are all removed gets no row
    // when the tree is rebuilt.
    if (rec.Removed) return;
    const size_t at = static_cast<size_t>(index - preparedFrom_);
    // index is compared first because a smaller one would wrap at to a huge value. A prepared text
    // is moved out and can be used just once; records without one, as in a rebuild, get theirs
    // made here with rowCache_.
    const TRowTexts row = index >= preparedFrom_ && at < prepared_.size()
                              ? std::move(prepared_[at])
                              : MakeRowTexts(rec, rowCache_);
    // Only the folder of the record before is compared, so records of /a/, /b/ and /a/ again give
    // three folder rows in that order.
    if (!lastDirRow_ || row.Dir != lastDir_) {
        PlaceFileRows(batch);
        lastDirRow_ = Tree()->NewRow(row.Dir, images_->IndexOfFolder());
        lastDir_ = row.Dir;
        batch.Folders.append(lastDirRow_);
    }
    // index is the row's data, through which CurrentRecord and RemoveSelected find the record.
    batch.Files.append(Tree()->NewRow(row.Text, row.Image, index));
}

void TFileListPage::AddPendingRows() {
    TTreeList* tree = Tree();
    const bool hadFocus = tree->hasFocus();
    tree->setUpdatesEnabled(false);
    tree->BeginRows();
    AddRecordRows(Results().RecordsShown(), Results().Count());
    tree->EndRows();
    Results().NoteViewUpdated(TResultList::Clock::now());
    // The texts used were moved out, so the leftovers must not be taken for a later range.
    ForgetPreparedRows();
    tree->setUpdatesEnabled(true);
    // Focus is given back only to a visible tree that had it, so that an update does not pull it
    // from another control.
    if (hadFocus && tree->isVisible()) tree->setFocus();
}

void TFileListPage::RebuildResultTree() {
    TTreeList* tree = Tree();
    // The rebuilt tree keeps the folders the user had open, and the status bar its text
    // (the run's final one) once the list is ready.
    const QString status = status_.text();
    // Folders are remembered by their text, because clear() deletes the items.
    QSet<QString> expanded;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->isExpanded())
            expanded.insert(TTreeList::RowText(tree->topLevelItem(i)));
    tree->setUpdatesEnabled(false);
    tree->clear();
    lastDirRow_ = nullptr;
    lastDir_.clear();
    rowCache_ = {};
    // Texts may be waiting for records not yet shown; the rebuild starts at record 0 and makes
    // every text anew.
    ForgetPreparedRows();
    SetStatus(PreparingListText());
    tree->BeginRows();
    AddRecordRows(0, Results().Count());
    tree->EndRows();
    Results().NoteViewUpdated(TResultList::Clock::now());
    // AddRecordRows opens each new folder, so all are closed first and the remembered ones opened
    // again. A folder that was not in the old tree stays closed.
    tree->CollapseTopLevel();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* folder = tree->topLevelItem(i);
        if (expanded.contains(TTreeList::RowText(folder))) folder->setExpanded(true);
    }
    tree->setUpdatesEnabled(true);
    tree->Relayout();
    SetStatus(status);
}

int TFileListPage::CurrentRecord() const {
    QTreeWidgetItem* item = Tree()->currentItem();
    // The current item can be unselected, for instance after a Ctrl click on it; it then names no
    // record.
    if (!item || !item->isSelected()) return -1;
    const QVariant data = TTreeList::RowData(item);
    return data.isValid() ? data.toInt() : -1;
}

void TFileListPage::RemoveSelected() {
    TTreeList* tree = Tree();
    QList<QTreeWidgetItem*> rows = tree->selectedItems();
    if (rows.isEmpty()) return;
    QStringList names;
    // From the last selected to the first.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        QTreeWidgetItem* row = *it;
        const QVariant data = TTreeList::RowData(row);
        if (!data.isValid()) continue;  // a directory row
        const int index = data.toInt();
        if (index < 0 || index >= Results().Count()) continue;
        // Flagged, not erased: the indices kept in the other rows stay right, and the record
        // itself stays in the list.
        Results()[index].Removed = true;
        names << ToQString(Results()[index].FileName);
        // Deleting the item takes it out of the tree. Only file rows, which have no children, are
        // deleted, so the other pointers in rows stay valid.
        delete row;
    }
    if (names.isEmpty()) return;
    window_.Actions().ShowRemovedAct->setEnabled(bool(viewHooks_.ShowRemovedFiles));
    window_.SetProjectChanged(true);
    // Sent after the loop, so a receiver finds every chosen record flagged and its row gone.
    for (const QString& name : names) Q_EMIT fileRemoved(FromQString(name));
    QString list;
    for (int i = 0; i < names.size() && i < kRemovedNamesShown; ++i)
        list += QLatin1Char('\n') + names[i];
    // Seven names show five and then the dots; exactly five show no dots.
    if (names.size() > kRemovedNamesShown) list += QStringLiteral("\n...");
    QString message = QStringLiteral("Selected file(s) \"$file\" is removed from list.");
    message.replace(QStringLiteral("$file"), list);
    services_.ShowInfo(message);
}

void TFileListPage::ShellOpenSelected() {
    const int index = CurrentRecord();
    if (index < 0 || index >= Results().Count()) return;
    const QString path = ToQString(Results()[index].FileName);
    // Patterns of the settings and programs (an execute permission) ask first.
    if (MatchesMaskList(Results()[index].FileName, AppDef().WarmBeforeOpenPtr) ||
        HasExecuteBit(path)) {
        QString question = QStringLiteral("Are you sure open the file \"$dosyaadi\" ?");
        question.replace(QStringLiteral("$dosyaadi"), path);
        // No and Cancel both stop here; a file that needs the question is not opened without a
        // Yes.
        if (UserMessages().AskDefaultNo(question.toStdString()) != TUserMessages::Yes) return;
    }
    OpenWithShell(path);
}

void TFileListPage::ExportList(TExportKind kind) {
    QFileDialog* dialog = SaveDialog();
    dialog->setNameFilters(DialogFilters(ToQString(ExportFilter(kind))));
    // Clears the name left from an earlier export, as the dialog is used again.
    dialog->selectFile(QString());
    if (dialog->exec() != QDialog::Accepted) return;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty() || QFileInfo(chosen.front()).isDir()) return;
    const PString name = ExportFileName(FromQString(chosen.front()), kind);
    std::string error;
    if (!WriteExport(Results(), kind, name, &error))
        services_.ShowError(QString::fromStdString(error));
}

// The commands of the other result windows; each runs its hook when one is set.
void TFileListPage::ViewDetail(int viewKind) {
    const int index = CurrentRecord();
    if (viewHooks_.ViewDetail && index >= 0) viewHooks_.ViewDetail(index, viewKind);
}

void TFileListPage::ViewDiff(int viewKind) {
    const int index = CurrentRecord();
    if (viewHooks_.ViewDiff && index >= 0) viewHooks_.ViewDiff(index, viewKind);
}

// Opens the diff for a record given by the caller instead of the selected one, in the normal
// layout. The result tells whether the hook was called.
bool TFileListPage::ViewDiffOfRecord(int recordIndex) {
    if (!viewHooks_.ViewDiff || recordIndex < 0) return false;
    viewHooks_.ViewDiff(recordIndex, 0);
    return true;
}

void TFileListPage::ShowRemovedFiles() {
    if (viewHooks_.ShowRemovedFiles) viewHooks_.ShowRemovedFiles();
}

void TFileListPage::ShowMatches() {
    if (viewHooks_.ShowMatches) viewHooks_.ShowMatches();
}

void TFileListPage::ShowMatchedWords() {
    // Unlike the matches form, this view gets its data handed over from the session, read at the
    // moment of the call.
    if (viewHooks_.ShowMatchedWords) viewHooks_.ShowMatchedWords(session_.MatchedWords());
}

void TFileListPage::ShowMatchedLines() {
    if (viewHooks_.ShowMatchedLines) viewHooks_.ShowMatchedLines(session_.MatchedLines());
}

void TFileListPage::PrintFileList() {
    if (viewHooks_.PrintFileList) viewHooks_.PrintFileList();
}
