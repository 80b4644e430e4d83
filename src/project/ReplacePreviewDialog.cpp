/*
 * Shows one table row for each file of a replace preview, with the diff of the current row below.
 * Row n of the table stands for files_[n] everywhere: the diff, the difference view and LeftOut
 * all find their file by row number, so sorting or removing rows without changing files_ would
 * pick the wrong file. The ticks are held only in the table items, so LeftOut has to be read while
 * the dialog still exists.
 */
#include "project/ReplacePreviewDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "text/QtText.h"

namespace {

// colCount must stay last: its value, 3 with the columns above it, is the number of columns the
// table is made with.
enum { colFile, colTarget, colChanges, colCount };

}  // namespace

TReplacePreviewDialog::TReplacePreviewDialog(std::vector<TReplacePreview::TFile> files,
                                             const std::set<PString>& leftOut,
                                             std::function<void(const PString&)> viewDiff,
                                             QWidget* parent)
    : QDialog(parent), files_(std::move(files)), viewDiff_(std::move(viewDiff)) {
    setObjectName(QStringLiteral("ReplacePreviewDialog"));
    setWindowTitle(QStringLiteral("Replace Preview"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(
        QStringLiteral("The replace would write these %1 files. Untick a file to leave it "
                       "alone when \"Start Replace\" runs.")
            .arg(files_.size()),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);

    table_ = new QTableWidget(static_cast<int>(files_.size()), colCount, this);
    table_->setObjectName(QStringLiteral("PreviewFilesGrid"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("File"), QStringLiteral("Target"), QStringLiteral("Changes")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(colFile, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(colTarget, QHeaderView::Stretch);
    for (int row = 0; row < table_->rowCount(); ++row) {
        const TReplacePreview::TFile& f = files_[static_cast<size_t>(row)];
        auto* file = new QTableWidgetItem(ToQString(f.FileName));
        // Ticking depends on this flag and not on the edit triggers, so it works although
        // NoEditTriggers keeps the texts from being edited.
        file->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Earlier choices carry over as cleared ticks. A name in leftOut that is not among the
        // files gets no row, so LeftOut will not return it.
        file->setCheckState(leftOut.count(f.FileName) ? Qt::Unchecked : Qt::Checked);
        table_->setItem(row, colFile, file);
        table_->setItem(row, colTarget, new QTableWidgetItem(ToQString(f.Target)));
        auto* changes = new QTableWidgetItem(QString::number(f.Changes));
        changes->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, colChanges, changes);
    }

    diff_ = new QPlainTextEdit(this);
    diff_->setObjectName(QStringLiteral("PreviewDiffMemo"));
    diff_->setReadOnly(true);
    diff_->setLineWrapMode(QPlainTextEdit::NoWrap);
    diff_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(table_);
    split->addWidget(diff_);
    layout->addWidget(split, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    viewDiffBtn_ = buttons->addButton(QStringLiteral("View Diff"), QDialogButtonBox::ActionRole);
    viewDiffBtn_->setObjectName(QStringLiteral("PreviewViewDiffBtn"));
    viewDiffBtn_->setEnabled(bool(viewDiff_));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The button has the action role, so a click does not close the dialog. The current row is -1
    // when the list is empty, hence the check before indexing.
    connect(viewDiffBtn_, &QPushButton::clicked, this, [this] {
        const int row = table_->currentRow();
        if (viewDiff_ && row >= 0) viewDiff_(files_[static_cast<size_t>(row)].FileName);
    });
    connect(table_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { ShowRow(row); });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (viewDiff_) viewDiff_(files_[static_cast<size_t>(row)].FileName);
    });
    resize(760, 520);
    // Must come after the connection to ShowRow and after diff_ is made: the change from no
    // current cell to row 0 is what fills in the first diff.
    if (!files_.empty()) table_->setCurrentCell(0, colFile);
}

// Row -1, which the table reports when it has no current cell, clears the diff so that no other
// file's text stays on view.
void TReplacePreviewDialog::ShowRow(int row) {
    if (row < 0 || row >= static_cast<int>(files_.size())) {
        diff_->clear();
        return;
    }
    const std::string& d = files_[static_cast<size_t>(row)].Diff;
    diff_->setPlainText(QString::fromUtf8(d.data(), static_cast<qsizetype>(d.size())));
}

// Goes by the ticks at the time of the call. The result is a set of names, so if a name were
// listed twice, clearing one of its ticks would be enough to include it.
std::set<PString> TReplacePreviewDialog::LeftOut() const {
    std::set<PString> out;
    for (int row = 0; row < table_->rowCount(); ++row)
        if (table_->item(row, colFile)->checkState() != Qt::Checked)
            out.insert(files_[static_cast<size_t>(row)].FileName);
    return out;
}
