/*
 * Edits the size and date bounds of a file search on a private copy. The constructor builds the
 * widgets, loads the given values and connects the signals last; from then on the checked radio
 * buttons decide which custom group is visible. "Ok" builds a fresh set of bounds from the
 * widgets, checks the sizes, and fills out_ and result_ before closing, while "Cancel" leaves
 * result_ false. Sizes are bytes in TSearchProperties but KB in the custom fields.
 */
#include "app/ExSelDirF.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/FileSearchPresets.h"
#include "app/GuiDateTime.h"
#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"
#include "app/UpDownEdit.h"
#include "text/RepLib.h"

namespace {

// A group of radio buttons in two columns, filled top to bottom.
QGroupBox* RadioColumns(const QString& title, const QStringList& entries, QButtonGroup* group,
                        QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(2);
    // Rounded up so that an odd count puts the extra entry in the first column. Eight entries give
    // 4 rows, and entry 5 lands in row 1 of column 1. An empty list gives 0 rows, but then the
    // loop that divides by it never runs.
    int rows = (entries.size() + 1) / 2;
    for (int i = 0; i < entries.size(); ++i) {
        auto* radio = new QRadioButton(entries[i], box);
        // The button id is the index in the list, so checkedId() can be used directly as the
        // stored date choice or the size preset index. Reordering the entries changes what the ids
        // mean.
        group->addButton(radio, i);
        grid->addWidget(radio, i % rows, i / rows);
    }
    return box;
}

}  // namespace

TExSelDirF::TExSelDirF(const TSearchProperties& values, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("File Search Properties"));
    SaveBtn = new QPushButton(QStringLiteral("Ok"), this);
    CloseBtn = new QPushButton(QStringLiteral("   Cancel   "), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    SaveBtn->setDefault(true);
    auto* toolBar = new QHBoxLayout;
    toolBar->addWidget(SaveBtn);
    toolBar->addWidget(CloseBtn);
    toolBar->addStretch(1);

    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("File Search Properties"));

    FileModifyR = new QButtonGroup(this);
    FileSizeR = new QButtonGroup(this);
    QGroupBox* dates =
        RadioColumns(QStringLiteral("File modified dates"), FileDateEntries(), FileModifyR, page);
    QGroupBox* sizes =
        RadioColumns(QStringLiteral("File Sizes"), FileSizeEntries(), FileSizeR, page);

    CustomFileModifyG = new QGroupBox(QStringLiteral("Custom File Modified Dates"), page);
    FileModifyAfterChk = new QCheckBox(QStringLiteral("Modified on or after"), CustomFileModifyG);
    FileModifyBeforeChk = new QCheckBox(QStringLiteral("Modified on or before"), CustomFileModifyG);
    FileModifyAfterDate = new QDateEdit(CustomFileModifyG);
    FileModifyBeforeDate = new QDateEdit(CustomFileModifyG);
    FileModifyAfterTime = new QTimeEdit(CustomFileModifyG);
    FileModifyBeforeTime = new QTimeEdit(CustomFileModifyG);
    for (QDateEdit* d : {FileModifyAfterDate, FileModifyBeforeDate}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setMinimumDate(QDate(1899, 12, 30));
        d->setCalendarPopup(true);
    }
    for (QTimeEdit* t : {FileModifyAfterTime, FileModifyBeforeTime})
        t->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    auto* dateGrid = new QGridLayout(CustomFileModifyG);
    dateGrid->addWidget(FileModifyAfterChk, 0, 0, 1, 2);
    dateGrid->addWidget(FileModifyAfterDate, 1, 0);
    dateGrid->addWidget(FileModifyAfterTime, 1, 1);
    dateGrid->addWidget(FileModifyBeforeChk, 2, 0, 1, 2);
    dateGrid->addWidget(FileModifyBeforeDate, 3, 0);
    dateGrid->addWidget(FileModifyBeforeTime, 3, 1);

    CustomFileSizeG = new QGroupBox(QStringLiteral("Custom File Sizes"), page);
    CustomFileSizeBiggerChk =
        new QCheckBox(QStringLiteral("This size or bigger (KB)"), CustomFileSizeG);
    CustomFileSizeSmallerChk =
        new QCheckBox(QStringLiteral("This size or smaller (KB)"), CustomFileSizeG);
    CustomFileSizeBiggerE = new TUpDownEdit(0, 100, CustomFileSizeG);
    CustomFileSizeSmallerE = new TUpDownEdit(0, 100, CustomFileSizeG);
    CustomFileSizeBiggerE->setObjectName(QStringLiteral("CustomFileSizeBiggerE"));
    CustomFileSizeSmallerE->setObjectName(QStringLiteral("CustomFileSizeSmallerE"));
    auto* sizeGrid = new QGridLayout(CustomFileSizeG);
    sizeGrid->addWidget(CustomFileSizeBiggerChk, 0, 0);
    sizeGrid->addWidget(CustomFileSizeBiggerE, 0, 1);
    sizeGrid->addWidget(CustomFileSizeSmallerChk, 1, 0);
    sizeGrid->addWidget(CustomFileSizeSmallerE, 1, 1);
    sizeGrid->setRowStretch(2, 1);

    auto* grid = new QGridLayout(page);
    grid->addWidget(dates, 0, 0);
    grid->addWidget(sizes, 0, 1);
    grid->addWidget(CustomFileModifyG, 1, 0, Qt::AlignTop);
    grid->addWidget(CustomFileSizeG, 1, 1, Qt::AlignTop);
    grid->setRowStretch(2, 1);
    // Hidden widgets take no space in a layout; this minimum keeps the lower row's height when
    // both custom groups are hidden.
    grid->setRowMinimumHeight(1, 150);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(toolBar);
    layout->addWidget(tabs, 1);

    // Opening: sizes as 32-bit values, negatives as 0.
    int32_t minSize = std::max<int32_t>(0, static_cast<int32_t>(values.MinSize));
    int32_t maxSize = std::max<int32_t>(0, static_cast<int32_t>(values.MaxSize));
    // Sizes that match no preset select the custom button: 2048 and 8192, for example, equal none
    // of the preset pairs. The index must have a button, as button() returns null for an unknown
    // id.
    FileSizeR->button(FileSizePresetOf(minSize, maxSize))->setChecked(true);
    // A choice outside 0 to 7 has no button, and button() would return null for it; 9, for
    // instance, opens as choice 0.
    int dateChoice = values.DateChoice >= 0 && values.DateChoice <= 7 ? values.DateChoice : 0;
    FileModifyR->button(dateChoice)->setChecked(true);
    FileModifyAfterDate->setDate(DayOfDateTime(values.ModifiedAfter));
    FileModifyAfterTime->setTime(TimeOfDateTime(values.ModifiedAfter));
    FileModifyBeforeDate->setDate(DayOfDateTime(values.ModifiedBefore));
    FileModifyBeforeTime->setTime(TimeOfDateTime(values.ModifiedBefore));
    // A value below 1 holds no full day, only a time of day or nothing, so the box starts cleared.
    FileModifyAfterChk->setChecked(values.ModifiedAfter >= 1);
    FileModifyBeforeChk->setChecked(values.ModifiedBefore >= 1);
    // Integer division shows whole KB only: 2560 bytes appear as 2. SaveBtnClick multiplies by
    // 1024 on the way back.
    CustomFileSizeBiggerE->setText(QString::number(minSize / 1024));
    CustomFileSizeSmallerE->setText(QString::number(maxSize / 1024));
    CustomFileSizeBiggerChk->setChecked(minSize > 0);
    CustomFileSizeSmallerChk->setChecked(maxSize > 0);
    // idClicked is emitted for user clicks, not for the setChecked() calls above, so the first
    // visibility has to be set by hand.
    UpdateCustomGroups();

    connect(FileModifyR, &QButtonGroup::idClicked, this, &TExSelDirF::UpdateCustomGroups);
    connect(FileSizeR, &QButtonGroup::idClicked, this, &TExSelDirF::UpdateCustomGroups);
    connect(SaveBtn, &QPushButton::clicked, this, &TExSelDirF::SaveBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(540, 400);
}

// Hiding a group keeps the contents of its fields, so switching to a preset and back to the custom
// choice brings the typed values back.
void TExSelDirF::UpdateCustomGroups() {
    CustomFileModifyG->setVisible(FileModifyR->checkedId() == kCustomFileDate);
    CustomFileSizeG->setVisible(FileSizeR->checkedId() == kCustomFileSize);
}

// Starts from empty bounds, so a date choice other than the custom one saves both dates as 0, even
// if custom dates were loaded. The custom fields count only while their choice is checked.
void TExSelDirF::SaveBtnClick() {
    TSearchProperties v;
    // checkedId() is -1 when no button is checked; that becomes choice 0.
    v.DateChoice = std::max(0, FileModifyR->checkedId());
    if (v.DateChoice == kCustomFileDate) {
        v.ModifiedAfter = ToDateTime(FileModifyAfterDate->date(), FileModifyAfterTime->time());
        v.ModifiedBefore = ToDateTime(FileModifyBeforeDate->date(), FileModifyBeforeTime->time());
    }
    int sizeChoice = std::max(0, FileSizeR->checkedId());
    if (sizeChoice == kCustomFileSize) {
        v.MinSize = ParseInt(FromQString(CustomFileSizeBiggerE->text())) * 1024;
        v.MaxSize = ParseInt(FromQString(CustomFileSizeSmallerE->text())) * 1024;
    } else {
        std::tie(v.MinSize, v.MaxSize) = FileSizePresetBounds(sizeChoice);
    }
    QString message;
    // The first failing check supplies the message. A size of 0 means no bound, so the two are
    // compared only when both are set: 5120 with 0 passes, while 5120 with 5120 is refused because
    // equal bounds fail too.
    if (v.MinSize < 0)
        message = QStringLiteral("Error ! Check file sizes (\"This size or bigger\">=0).");
    else if (v.MaxSize < 0)
        message = QStringLiteral("Error ! Check file sizes (\"This size or smaller\">=0).");
    else if (v.MinSize > 0 && v.MaxSize > 0 && v.MinSize >= v.MaxSize)
        message = QStringLiteral(
            "Error ! Check file sizes (\"This size or bigger\"<\"This size or smaller\").");
    // On an error the dialog stays open with the user's input, and out_ and result_ are left as
    // they were.
    if (!message.isEmpty()) {
        ShowErrorText(message);
        return;
    }
    // Both are set before accept(), so code reacting to its signals sees the confirmed values just
    // as the caller does after exec().
    out_ = v;
    result_ = true;
    accept();
}
