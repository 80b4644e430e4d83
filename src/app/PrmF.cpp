/*
 * Lets the user edit the application settings on four tabs and hands the result to a save
 * function. The constructor builds each page from settings_, then connects the buttons; from then
 * on the edited state lives in the controls alone. SaveBtnClick checks the entries, gathers them
 * into a new record and passes it to saver_, while Close discards them. The two radio groups
 * decide whether the boxes for custom dates and sizes are visible. The pages have to be built
 * before the signals are connected, because the page functions create the controls involved.
 */
#include "app/PrmF.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/DialogServices.h"
#include "app/FileSearchPresets.h"
#include "app/GuiDateTime.h"
#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"
#include "model/AppSettings.h"
#include "text/RepLib.h"

namespace {

// The limit itself is refused: 1649 is the largest size, in MB, that can be saved.
constexpr int kMaxFileSizeLimit = 1650;
// Limits both what the spin box accepts and what it shows of a stored value.
constexpr int kMaxSearchThreads = 64;

QLabel* Explanation(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Without this Qt would guess from the content whether a text is HTML.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Lays out the entries as radio buttons in two columns, filled from top to bottom. Each button's
// id in the group is its list index, and this id is what the settings store as the option, so the
// order of the entries must match the stored numbers.
QGroupBox* RadioColumns(const QString& title, const QStringList& entries, QButtonGroup* group,
                        QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(2);
    // Rounded up so that an odd count makes the first column the longer one. Eight entries give 4
    // rows, and entry 5 lands in row 1 of the second column. An empty list gives 0 rows, but then
    // the loop with its divisions does not run.
    int rows = (entries.size() + 1) / 2;
    for (int i = 0; i < entries.size(); ++i) {
        auto* radio = new QRadioButton(entries[i], box);
        group->addButton(radio, i);
        grid->addWidget(radio, i % rows, i / rows);
    }
    return box;
}

QToolButton* DotsButton(const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(QStringLiteral("..."));
    b->setObjectName(name);
    // Lets a click give the button the focus too, not just the Tab key.
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// A value between -1 and 1 has no whole day and would show as 30.12.1899, so the picker offers
// today instead.
QDate DayOrToday(TDateTime value) {
    return value >= 1 || value <= -1 ? DayOfDateTime(value) : QDate::currentDate();
}

}  // namespace

TPrmF::TPrmF(const TAppDefRec& settings, QWidget* parent, TSaver saver)
    : QDialog(parent), settings_(settings), saver_(std::move(saver)) {
    setWindowTitle(QStringLiteral("Options"));
    // A caller can pass its own function to receive the record. If it passes none, the record goes
    // to SaveSettings, with UserMessages() for its messages.
    if (!saver_)
        saver_ = [](const TAppDefRec& record) { return SaveSettings(record, UserMessages()); };
    SaveBtn = new QPushButton(QStringLiteral("&Save && Close"), this);
    CloseBtn = new QPushButton(QStringLiteral("   &Close   "), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    auto* toolBar = new QHBoxLayout;
    toolBar->addWidget(SaveBtn);
    toolBar->addWidget(CloseBtn);
    toolBar->addStretch(1);

    Pages = new QTabWidget(this);
    // These calls create the radio groups and browse buttons that the connections below use.
    Pages->addTab(GeneralPage(), QStringLiteral("&General Options"));
    Pages->addTab(SearchPropertiesPage(), QStringLiteral("Default Search &properties"));
    Pages->addTab(FileSelectionPage(), QStringLiteral("Default &File Selection Options"));
    Pages->addTab(RegExPage(), QStringLiteral("&Regular Expressions"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(toolBar);
    layout->addWidget(Pages, 1);

    connect(SaveBtn, &QPushButton::clicked, this, &TPrmF::SaveBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    // idClicked comes from the user's clicks and not from setChecked, so the state set while
    // building the page does not reach these handlers.
    connect(FileModifyR, &QButtonGroup::idClicked, this, &TPrmF::FileModifyRClick);
    connect(FileSizeR, &QButtonGroup::idClicked, this, &TPrmF::FileSizeRClick);
    connect(DirBtn, &QToolButton::clicked, this, [this] {
        QString chosen = ToQString(SelectDir(FromQString(DirE->text()), this));
        // As in the file source dialog, an unchanged path is not written back, which keeps the
        // undo history of the edit.
        if (chosen != DirE->text()) DirE->setText(chosen);
    });
    connect(DestBtn1, &QToolButton::clicked, this, [this] {
        QString chosen = ToQString(SelectDir(FromQString(DestE1->text()), this));
        if (chosen != DestE1->text()) DestE1->setText(chosen);
    });
    // Brings both custom boxes in line with the stored options once, since no click has happened
    // yet.
    FileModifyRClick();
    FileSizeRClick();
    resize(780, 560);
}

// Builds the first tab: each setting has its control on the left and an explanation on the right.
// The grid row is counted in one variable throughout, so a new setting goes in at its place in the
// sequence without renumbering the others.
QWidget* TPrmF::GeneralPage() {
    const TAppDefRec& s = settings_;
    auto* page = new QWidget;
    OnExitAskSave1 = new QCheckBox(QStringLiteral("On exit ask to save a new project"), page);
    CaseSens1 = new QCheckBox(QStringLiteral("Using Case sensitive by default"), page);
    RegExUse1 = new QCheckBox(QStringLiteral("Use regular expressions by default"), page);
    WarmBeforeOpenPtr1 = new QLineEdit(ToQString(s.WarmBeforeOpenPtr), page);
    OleChk = new QCheckBox(QStringLiteral("Using Ole Automation"), page);
    PDFCheck = new QCheckBox(QStringLiteral("PDF Support"), page);
    // Takes any text; the range is checked when the user saves.
    MaxFileSizeE = new QLineEdit(QString::number(s.GenMaxFileSize), page);
    OnExitAskSave1->setObjectName(QStringLiteral("OnExitAskSave1"));
    CaseSens1->setObjectName(QStringLiteral("CaseSens1"));
    RegExUse1->setObjectName(QStringLiteral("RegExUse1"));
    WarmBeforeOpenPtr1->setObjectName(QStringLiteral("WarmBeforeOpenPtr1"));
    OleChk->setObjectName(QStringLiteral("OleChk"));
    PDFCheck->setObjectName(QStringLiteral("PDFCheck"));
    MaxFileSizeE->setObjectName(QStringLiteral("MaxFileSizeE"));
    OnExitAskSave1->setChecked(s.OnExitAskSaveChk);
    CaseSens1->setChecked(s.CaseSensChk);
    RegExUse1->setChecked(s.RegExUseChk);
    OleChk->setChecked(s.UseOLEAutomation);
    PDFCheck->setChecked(s.UsePDFFiles);
    auto* maxL = new QLabel(QStringLiteral("Max file si&ze (MB)"), page);
    maxL->setBuddy(MaxFileSizeE);
    MaxFileSizeE->setFixedWidth(80);

    auto* grid = new QGridLayout(page);
    grid->setColumnMinimumWidth(0, 230);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Captures row by reference, so each call fills one grid line and moves on to the next.
    auto add = [&](QWidget* control, const char* text) {
        grid->addWidget(control, row, 0, Qt::AlignTop);
        grid->addWidget(Explanation(QString::fromLatin1(text), page), row, 1);
        ++row;
    };
    add(OnExitAskSave1,
        "if you open or save a project and then modify it you will always be asked if you "
        "want to save it when closing. This setting controls whether you will be asked to "
        "save a new project.");
    add(CaseSens1, "Set this option so that new searches default using case sensitive.");
    add(RegExUse1, "Set this option so that new searches default using regular expressions.");
    add(WarmBeforeOpenPtr1,
        "Warn before opening files with the following paterns. Seperate multiple paterns with "
        "semi-colons. This protects against accidental running.");
    add(OleChk,
        "Set this option so that new searches using ole automation. If you want search word & "
        "excel files you must check tihis option.");
    add(PDFCheck,
        "Set this option so that new searches supporting PDF files. If you want search PDF "
        "files you must check this option.");
    auto* maxRow = new QHBoxLayout;
    maxRow->addWidget(maxL);
    maxRow->addWidget(MaxFileSizeE);
    maxRow->addStretch(1);
    // Spans both columns because this setting has no explanation beside it.
    grid->addLayout(maxRow, row++, 0, 1, 2);

    SearchThreadsE = new QSpinBox(page);
    SearchThreadsE->setObjectName(QStringLiteral("SearchThreadsE"));
    SearchThreadsE->setRange(0, kMaxSearchThreads);
    // Qt shows this text in place of the lowest value, so 0 reads as "One per core".
    SearchThreadsE->setSpecialValueText(QStringLiteral("One per core"));
    // A stored value outside the range is pulled to its nearer end: 100 shows as 64, and saving
    // then stores 64.
    SearchThreadsE->setValue(std::clamp(int(s.SearchWorkers), 0, kMaxSearchThreads));
    SearchThreadsE->setMinimumWidth(120);
    auto* threadsL = new QLabel(QStringLiteral("Search &threads"), page);
    threadsL->setBuddy(SearchThreadsE);
    auto* threadsRow = new QHBoxLayout;
    threadsRow->addWidget(threadsL);
    threadsRow->addWidget(SearchThreadsE);
    threadsRow->addStretch(1);
    // Does not advance row, so that the explanation added next lands on the same grid line; that
    // call does the counting.
    grid->addLayout(threadsRow, row, 0);
    grid->addWidget(Explanation(QStringLiteral("How many files are searched at the same time. "
                                               "0: one per processor core. Used from the next "
                                               "search on."),
                                page),
                    row++, 1);
    // At this point row is the first unused line. It takes the spare height and keeps the settings
    // together at the top.
    grid->setRowStretch(row, 1);
    return page;
}

// Builds the tab for the date and size limits: the two radio groups above, and below them the
// boxes with custom values, which show only while "Custom" is chosen. The boxes are filled in any
// case, so switching to "Custom" finds them ready.
QWidget* TPrmF::SearchPropertiesPage() {
    const TAppDefRec& s = settings_;
    auto* page = new QWidget;
    // The groups hold the buttons' ids and keep one button checked per group. They belong to the
    // dialog, not to the page, because they are no widgets.
    FileModifyR = new QButtonGroup(this);
    FileSizeR = new QButtonGroup(this);
    QGroupBox* dates =
        RadioColumns(QStringLiteral("File modified dates"), FileDateEntries(), FileModifyR, page);
    QGroupBox* sizes =
        RadioColumns(QStringLiteral("File Sizes"), FileSizeEntries(), FileSizeR, page);
    // An option outside 0 to 7 falls back to the first entry. The group has no button for such an
    // id and would return null, which the next lines would dereference. If the entry lists grow,
    // this range has to grow with them.
    int dateOption = s.DateOption >= 0 && s.DateOption <= 7 ? s.DateOption : 0;
    int sizeOption = s.FileSizeOption >= 0 && s.FileSizeOption <= 7 ? int(s.FileSizeOption) : 0;
    FileModifyR->button(dateOption)->setChecked(true);
    FileSizeR->button(sizeOption)->setChecked(true);

    CustomFileModifyG = new QGroupBox(QStringLiteral("Custom File Modified Dates"), page);
    FileModifyAfterChk = new QCheckBox(QStringLiteral("Modified on or after"), CustomFileModifyG);
    FileModifyBeforeChk = new QCheckBox(QStringLiteral("Modified on or before"), CustomFileModifyG);
    // A bound that is not set shows today's date, but that is just a starting point for the user.
    // Whether the date counts depends on the check box beside it.
    FileModifyAfterDate = new QDateEdit(DayOrToday(s.MinDate), CustomFileModifyG);
    FileModifyBeforeDate = new QDateEdit(DayOrToday(s.MaxDate), CustomFileModifyG);
    // A bound of 0 has no fraction, so its time starts at 00:00:00.
    FileModifyAfterTime = new QTimeEdit(TimeOfDateTime(s.MinDate), CustomFileModifyG);
    FileModifyBeforeTime = new QTimeEdit(TimeOfDateTime(s.MaxDate), CustomFileModifyG);
    for (QDateEdit* d : {FileModifyAfterDate, FileModifyBeforeDate}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
    }
    for (QTimeEdit* t : {FileModifyAfterTime, FileModifyBeforeTime})
        t->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    // A bound counts as set from one whole day on. SaveBtnClick stores 0 for a bound that is not
    // ticked, and that comes back here as unticked.
    FileModifyAfterChk->setChecked(s.MinDate >= 1);
    FileModifyBeforeChk->setChecked(s.MaxDate >= 1);
    auto* dateGrid = new QGridLayout(CustomFileModifyG);
    dateGrid->addWidget(FileModifyAfterChk, 0, 0, 1, 2);
    dateGrid->addWidget(FileModifyAfterDate, 1, 0);
    dateGrid->addWidget(FileModifyAfterTime, 1, 1);
    dateGrid->addWidget(FileModifyBeforeChk, 2, 0, 1, 2);
    dateGrid->addWidget(FileModifyBeforeDate, 3, 0);
    dateGrid->addWidget(FileModifyBeforeTime, 3, 1);

    CustomFileSizeG = new QGroupBox(QStringLiteral("Custom File Sizes"), page);
    CustomFileSizeBiggerChk =
        new QCheckBox(QStringLiteral("This size or bigger (Byte)"), CustomFileSizeG);
    CustomFileSizeSmallerChk =
        new QCheckBox(QStringLiteral("This size or smaller (Byte)"), CustomFileSizeG);
    CustomFileSizeBiggerE = new QLineEdit(CustomFileSizeG);
    CustomFileSizeSmallerE = new QLineEdit(CustomFileSizeG);
    CustomFileSizeBiggerE->setObjectName(QStringLiteral("CustomFileSizeBiggerE"));
    CustomFileSizeSmallerE->setObjectName(QStringLiteral("CustomFileSizeSmallerE"));
    // A bound of 0 or less means none and shows as 0. Saving a preset also stores its bounds, so
    // after that these fields open with the numbers of the preset, and a user who switches to
    // "Custom" can adjust them.
    CustomFileSizeBiggerChk->setChecked(s.MinFileSize > 0);
    CustomFileSizeBiggerE->setText(s.MinFileSize > 0 ? QString::number(s.MinFileSize)
                                                     : QStringLiteral("0"));
    CustomFileSizeSmallerChk->setChecked(s.MaxFileSize > 0);
    CustomFileSizeSmallerE->setText(s.MaxFileSize > 0 ? QString::number(s.MaxFileSize)
                                                      : QStringLiteral("0"));
    auto* sizeGrid = new QGridLayout(CustomFileSizeG);
    sizeGrid->addWidget(CustomFileSizeBiggerChk, 0, 0);
    sizeGrid->addWidget(CustomFileSizeBiggerE, 1, 0);
    sizeGrid->addWidget(CustomFileSizeSmallerChk, 2, 0);
    sizeGrid->addWidget(CustomFileSizeSmallerE, 3, 0);

    auto* grid = new QGridLayout(page);
    grid->addWidget(dates, 0, 0);
    grid->addWidget(sizes, 0, 1);
    // Top alignment keeps each box at its own height, even when the one beside it is taller or
    // hidden.
    grid->addWidget(CustomFileModifyG, 1, 0, Qt::AlignTop);
    grid->addWidget(CustomFileSizeG, 1, 1, Qt::AlignTop);
    grid->setRowStretch(2, 1);
    return page;
}

// Builds the tab with the default folders and file patterns. The browse buttons are only created
// here; the constructor connects them to the directory dialog.
QWidget* TPrmF::FileSelectionPage() {
    const TAppDefRec& s = settings_;
    auto* page = new QWidget;
    DirE = new QLineEdit(ToQString(s.SourceDir), page);
    DirBtn = DotsButton(QStringLiteral("DirBtn"), page);
    InMaskE = new QLineEdit(ToQString(s.IncFilePtr), page);
    ExMaskE = new QLineEdit(ToQString(s.ExcFilePtr), page);
    DestE1 = new QLineEdit(ToQString(s.DestDir), page);
    DestBtn1 = DotsButton(QStringLiteral("DestBtn1"), page);
    SubsChk = new QCheckBox(QStringLiteral("S&ub Directories"), page);
    SubsChk->setChecked(s.SubDirs);
    DirE->setObjectName(QStringLiteral("DirE"));
    InMaskE->setObjectName(QStringLiteral("InMaskE"));
    ExMaskE->setObjectName(QStringLiteral("ExMaskE"));
    DestE1->setObjectName(QStringLiteral("DestE1"));
    SubsChk->setObjectName(QStringLiteral("SubsChk"));
    auto* grid = new QGridLayout(page);
    auto addRow = [&](int row, const char* caption, QLineEdit* edit, QToolButton* button) {
        auto* label = new QLabel(QString::fromLatin1(caption), page);
        // The letter after & in the caption moves the focus to this edit.
        label->setBuddy(edit);
        grid->addWidget(label, row * 2, 0, 1, 2);
        // An edit without a browse button also covers the button's column, so all edits start at
        // the same left edge and fill the width.
        grid->addWidget(edit, row * 2 + 1, 0, 1, button ? 1 : 2);
        if (button) grid->addWidget(button, row * 2 + 1, 1);
    };
    addRow(0, "  Default Source &Directory", DirE, DirBtn);
    addRow(1, "  &Include File Patern", InMaskE, nullptr);
    addRow(2, "  &Exclude File Patern", ExMaskE, nullptr);
    addRow(3, "  Default Des&tination Directory", DestE1, DestBtn1);
    grid->addWidget(SubsChk, 8, 0);
    grid->setRowStretch(9, 1);
    return page;
}

// Builds the tab with the regular expression defaults, laid out like the general tab. Every check
// box here takes part in saving, whether it is visible or not.
QWidget* TPrmF::RegExPage() {
    const TAppDefRec& s = settings_;
    auto* page = new QWidget;
    RegExGreedy1 = new QCheckBox(QStringLiteral("Greedy"), page);
    RegExMultiLineChk1 = new QCheckBox(QStringLiteral("MultiLine"), page);
    RegExSingleLineChk1 = new QCheckBox(QStringLiteral("SingleLine "), page);
    RegExExtendedChk1 = new QCheckBox(QStringLiteral("Extended"), page);
    RegExAnchoredChk1 = new QCheckBox(QStringLiteral("Anchored"), page);
    RegExGreedy1->setObjectName(QStringLiteral("RegExGreedy1"));
    RegExMultiLineChk1->setObjectName(QStringLiteral("RegExMultiLineChk1"));
    RegExSingleLineChk1->setObjectName(QStringLiteral("RegExSingleLineChk1"));
    RegExExtendedChk1->setObjectName(QStringLiteral("RegExExtendedChk1"));
    RegExAnchoredChk1->setObjectName(QStringLiteral("RegExAnchoredChk1"));
    RegExGreedy1->setChecked(s.RegExGreedyChk);
    RegExMultiLineChk1->setChecked(s.RegExMultiLineChk);
    RegExSingleLineChk1->setChecked(s.RegExSingleLineChk);
    RegExExtendedChk1->setChecked(s.RegExExtendedChk);
    RegExAnchoredChk1->setChecked(s.RegExAnchoredChk);
    // Read and written with the others, but nothing uses it: not shown.
    RegExAnchoredChk1->hide();

    auto* grid = new QGridLayout(page);
    grid->setColumnMinimumWidth(0, 110);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Counts the rows in the same way as on the general tab.
    auto add = [&](QCheckBox* box, const char* text) {
        grid->addWidget(box, row, 0, Qt::AlignTop);
        grid->addWidget(Explanation(QString::fromLatin1(text), page), row, 1);
        ++row;
    };
    add(RegExGreedy1,
        "The greedy setting controls whether an expression matches the maximum (greedy) or "
        "minimum it can (non greedy), e.g. With the text \"123{abc}567{xyz}89\" and the "
        "search text \"\\{.*\\}\" then greedy will only find one match (between the first and "
        "last bracket) and non greedy will find two matches.");
    add(RegExMultiLineChk1,
        "The ^ (beginning of string) and $ (ending of string) regex operaters will also match "
        "right after and right before a newline in the Subject string.  This effectively "
        "treats one string with multiple lines as multiple strings.  Equivalent to Perl's /m "
        "modifier.");
    add(RegExSingleLineChk1,
        "Normally, dot (.) matches anything but a newline (\\n).  With preSingleLine, dot (.) "
        "will match anything, including newlines.  This allows a multiline string to be "
        "regarded as a single entity.  Equivalent to Perl's /s modifier.");
    add(RegExExtendedChk1,
        "Allows the use of Perl 5 regex extensions, such as \\b wourd boundary, (?:) "
        "non-backreferencing parenthesis, etc.");
    // Being hidden it takes no space in the layout, though it still uses up a row number.
    grid->addWidget(RegExAnchoredChk1, row++, 0);
    grid->addWidget(
        Explanation(
            QStringLiteral("Note that preMultiLine and preSingleLine can be used together."), page),
        row++, 0, 1, 2);
    grid->setRowStretch(row, 1);
    return page;
}

// With no button checked checkedId() is -1, which is not the custom entry, so the box stays
// hidden.
void TPrmF::FileModifyRClick() {
    CustomFileModifyG->setVisible(FileModifyR->checkedId() == kCustomFileDate);
}

void TPrmF::FileSizeRClick() {
    // Hiding the box does not clear its fields, so numbers typed there are still present if the
    // user goes to another entry and back.
    CustomFileSizeG->setVisible(FileSizeR->checkedId() == kCustomFileSize);
}

// Checks the input, collects it and saves it. An error shows a message and returns before the
// saver is called, with the dialog still open and the entries as they were, so the user can
// correct them.
void TPrmF::SaveBtnClick() {
    // Held in 64 bits until the checks have passed. Only 1 to 1649 gets through, so the later
    // conversion to int32_t can't lose anything.
    int64_t maxFileSize = ParseInt(FromQString(MaxFileSizeE->text()));
    if (maxFileSize >= kMaxFileSizeLimit) {
        ShowErrorText(QStringLiteral("Max filesize must be less than $size")
                          .replace(QStringLiteral("$size"), QString::number(kMaxFileSizeLimit)));
        return;
    }
    if (maxFileSize < 1) {
        ShowErrorText(QStringLiteral("Max filesize must be up to 0"));
        return;
    }
    // Starts from the given settings, so that a field with no control in this dialog keeps its
    // value. The work is done on a separate record, which leaves settings_ as it was if a later
    // check fails.
    TAppDefRec r = settings_;
    r.IncFilePtr = FromQString(InMaskE->text());
    r.ExcFilePtr = FromQString(ExMaskE->text());
    r.SourceDir = FromQString(DirE->text());
    r.DestDir = FromQString(DestE1->text());
    r.WarmBeforeOpenPtr = FromQString(WarmBeforeOpenPtr1->text());
    r.OnExitAskSaveChk = OnExitAskSave1->isChecked();
    r.CaseSensChk = CaseSens1->isChecked();
    r.RegExUseChk = RegExUse1->isChecked();
    r.RegExGreedyChk = RegExGreedy1->isChecked();
    r.RegExMultiLineChk = RegExMultiLineChk1->isChecked();
    r.RegExSingleLineChk = RegExSingleLineChk1->isChecked();
    r.RegExExtendedChk = RegExExtendedChk1->isChecked();
    r.RegExAnchoredChk = RegExAnchoredChk1->isChecked();
    r.SubDirs = SubsChk->isChecked();
    r.UseOLEAutomation = OleChk->isChecked();
    r.UsePDFFiles = PDFCheck->isChecked();
    r.GenMaxFileSize = static_cast<int32_t>(maxFileSize);
    r.SearchWorkers = SearchThreadsE->value();
    // With nothing checked checkedId() is -1, which is stored as 0, the first entry.
    r.FileSizeOption = std::max(0, FileSizeR->checkedId());
    r.DateOption = std::max(0, FileModifyR->checkedId());

    // Only custom dates are stored as dates. For a preset its number in DateOption is enough, and
    // clearing the bounds keeps earlier custom dates from staying in the record.
    r.MinDate = 0;
    r.MaxDate = 0;
    // Each bound can be set without the other. Noon on 1 January 1900 becomes 2.5: two days after
    // 30 December 1899, plus half a day.
    if (r.DateOption == kCustomFileDate) {
        if (FileModifyAfterChk->isChecked())
            r.MinDate = ToDateTime(FileModifyAfterDate->date(), FileModifyAfterTime->time());
        if (FileModifyBeforeChk->isChecked())
            r.MaxDate = ToDateTime(FileModifyBeforeDate->date(), FileModifyBeforeTime->time());
    }
    // Custom sizes need their own branch, because FileSizePresetBounds returns (0, 0) for "Custom"
    // and would drop the typed numbers.
    if (r.FileSizeOption == kCustomFileSize) {
        r.MinFileSize = ParseInt(FromQString(CustomFileSizeBiggerE->text()));
        r.MaxFileSize = ParseInt(FromQString(CustomFileSizeSmallerE->text()));
    } else {
        // Fills both bounds from the returned pair, lower bound first. "Any Size" gives 0 for
        // both, meaning no limit.
        std::tie(r.MinFileSize, r.MaxFileSize) = FileSizePresetBounds(int(r.FileSizeOption));
    }
    // Keeps the first rule that is broken. The bounds are compared only if both are above 0, since
    // 0 means no bound: 500 and 0 pass, while 500 and 500 are refused because the lower bound must
    // be the smaller one.
    QString message;
    if (r.MinFileSize < 0)
        message = QStringLiteral("Error ! Check file sizes (\"This size or bigger\">=0).");
    else if (r.MaxFileSize < 0)
        message = QStringLiteral("Error ! Check file sizes (\"This size or smaller\">=0).");
    else if (r.MinFileSize > 0 && r.MaxFileSize > 0 && r.MinFileSize >= r.MaxFileSize)
        message = QStringLiteral(
            "Error ! Check file sizes (\"This size or bigger\"<\"This size or smaller\").");
    if (!message.isEmpty()) {
        ShowErrorText(message);
        return;
    }
    // The dialog closes either way; a failed save reports itself.
    saved_ = saver_(r);
    // Comes after saved_ is set, because accept() emits the dialog's signals and ends its event
    // loop, and code that runs then may already ask for the outcome.
    accept();
}
