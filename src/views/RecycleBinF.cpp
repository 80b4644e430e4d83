/*
 * Lists the records flagged as removed and clears that flag on the ones the user restores.
 * BuildTree stores each record's index in the result list as the data of its file row, and
 * RestoreSelected uses that index to find the record again. The list must therefore keep its order
 * and outlive the window while it is open. ShowRemovedFiles ties the steps together: build, run
 * modally, report whether anything was restored.
 */
#include "views/RecycleBinF.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

#include "search/DateTexts.h"
#include "search/ResultList.h"
#include "text/QtText.h"
#include "text/RepLib.h"
#include "widgets/PTree.h"
#include "widgets/SysImageList.h"
#include "widgets/TreeList.h"

TRecycleBinF::TRecycleBinF(TResultList& list, TSysImageList* images, QWidget* parent)
    : QDialog(parent), list_(list), images_(images) {
    setWindowTitle(QStringLiteral("Removed Files"));
    setObjectName(QStringLiteral("RecycleBinF"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Has to exist before the first call of Tree(), which reaches the list widget through it.
    tree_ = new TpTree(this);
    Tree()->SetSections({{QStringLiteral("File"), 200, Qt::AlignLeft},
                         {QStringLiteral("Size"), 80, Qt::AlignRight},
                         {QStringLiteral("Modify Date"), 150, Qt::AlignHCenter},
                         {QStringLiteral("File Type"), 180, Qt::AlignLeft}});
    Tree()->SetImageList(images_);
    layout->addWidget(tree_, 1);
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("FileBtnPnl"));
    auto* row = new QHBoxLayout(buttons);
    restoreBtn_ = new QPushButton(QStringLiteral("&Restore"), buttons);
    restoreBtn_->setObjectName(QStringLiteral("RestoreBtn"));
    auto* closeBtn = new QPushButton(QStringLiteral("&Close"), buttons);
    closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    progress_ = new QProgressBar(buttons);
    progress_->setObjectName(QStringLiteral("PBar1"));
    progress_->setTextVisible(false);
    row->addWidget(restoreBtn_);
    row->addWidget(closeBtn);
    row->addWidget(progress_, 1);
    layout->addWidget(buttons);
    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("SBar1"));
    status_->setSizeGripEnabled(false);
    layout->addWidget(status_);
    connect(restoreBtn_, &QPushButton::clicked, this, &TRecycleBinF::RestoreSelected);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Works on the selection, not on the row that was clicked, so the signal's arguments are
    // dropped.
    connect(Tree(), &QTreeWidget::itemDoubleClicked, this, [this] { RestoreSelected(); });
    resize(700, 420);
}

TTreeList* TRecycleBinF::Tree() const { return tree_->Tree(); }

void TRecycleBinF::BuildTree() {
    TTreeList* tree = Tree();
    tree->hide();
    tree->clear();
    // At least 1, because a QProgressBar with the range 0 to 0 turns into a busy indicator.
    progress_->setRange(0, std::max(1, list_.Count()));
    QTreeWidgetItem* folderRow = nullptr;
    PString lastFolder;
    for (int i = 0; i < list_.Count(); ++i) {
        const TFoundFileRec& rec = list_[i];
        if (!rec.Removed) continue;
        const PString folder = SplitFileName(rec.FileName).Dir + PL("/");
        // Compares with the previous removed record only, so the folders a, b, a in list order
        // give three folder rows. Records that are not removed do not break a run.
        if (!folderRow || folder != lastFolder) {
            folderRow =
                tree->AddRow(nullptr, ToQString(folder), images_ ? images_->IndexOfFolder() : -1);
            lastFolder = folder;
        }
        const PString date = rec.ModifyDate > 0 ? ShortDateText(rec.ModifyDate) : PString();
        // One field per section, in the order set in the constructor. A missing date still leaves
        // its separator, so the file type stays in its own column.
        const PString text = rec.ShortName + PL("|") + SizeText(rec.FileSize) + PL("|") + date +
                             PL("|") + rec.FileType + PL("|");
        const int icon = images_ ? images_->IndexOfFile(ToQString(rec.FileName)) : -1;
        tree->AddRow(folderRow, ToQString(text), icon, i);
        // The position in the whole list, matching the range: with records 2 and 7 of 10 removed,
        // the bar goes to 2, then 7, and the step after the loop fills it.
        progress_->setValue(i);
        status_->showMessage(QStringLiteral("Preparing the list of founded files"));
        progress_->repaint();
        status_->repaint();
    }
    progress_->setValue(progress_->maximum());
    QThread::msleep(50);
    status_->clearMessage();
    progress_->reset();
    tree->CollapseTopLevel();
    tree->show();
}

void TRecycleBinF::RestoreSelected() {
    QList<QTreeWidgetItem*> rows = Tree()->selectedItems();
    // With nothing selected, the current row is taken instead.
    if (rows.isEmpty() && Tree()->currentItem()) rows << Tree()->currentItem();
    bool restored = false;
    // From the last selected to the first, as the rows are deleted on the way.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const QVariant data = TTreeList::RowData(*it);
        // Skipping folder rows also protects the loop: deleting one would delete its children,
        // whose pointers may still be waiting in rows.
        if (!data.isValid() || (*it)->parent() == nullptr) continue;
        const int index = data.toInt();
        if (index < 0 || index >= list_.Count()) continue;
        // The record stays in the list, so the indexes held by the remaining rows remain right.
        list_[index].Removed = false;
        // Deleting the item takes it out of the tree. Its folder row stays, even when it was the
        // last file there.
        delete *it;
        restored = true;
    }
    // Set but not cleared again, so a later call that restores nothing keeps an earlier success.
    if (restored) changed_ = true;
}

bool ShowRemovedFiles(TResultList& list, TSysImageList* images, QWidget* parent) {
    TRecycleBinF window(list, images, parent);
    window.BuildTree();
    window.exec();
    // The answer comes from the flag rather than from exec(), so it does not matter how the window
    // was closed.
    return window.Changed();
}
