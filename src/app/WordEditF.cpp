/*
 * Builds the dialog for one search item and turns its widgets back into a TWordObj. The
 * constructor creates the widgets, lays them out, hides those that search modes do not use, loads
 * the given values and connects the buttons last. The numbers 1, 2 and 3 tie a link button to its
 * text field through Field(), for the system variable menu and the hex editor alike. scope_ starts
 * as a copy of the item and carries whatever no widget shows, so Values() begins with it and
 * writes the widget states over it. Ok checks the input before it sets result_.
 */
#include "app/WordEditF.h"

#include "model/AppDefRec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/DialogServices.h"
#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"
#include "app/UpDownEdit.h"
#include "text/RepLib.h"

namespace {

// Caption is the menu text and Token is what lands in the field. Both are read as Latin-1 when the
// menu is built, so they must stay within that character set.
struct SysVarEntry {
    const char* Caption;
    const char* Token;
};

// The order here is the order in the menu. Each token is inserted exactly as written.
const SysVarEntry kFileEntries[] = {
    {"File Directory", "@svFILEDIR"},
    {"Full File Name", "@svFULLFILENAME"},
    {"File Name With Extension", "@svFILENAMEWITHEXT"},
    {"File Name Without Extension", "@svFILENAMENOEXT"},
    {"File Extension", "@svFILEEX"},
    {"File Size", "@svFILESIZE"},
    {"Modify Date", "@svFILEMODIFYDATE"},
    {"Modify Year", "@svFILEMODIFYYEAR"},
    {"Modify Month", "@svFILEMODIFYMONTH"},
    {"Modify Day", "@svFILEMODIFYDAY"},
};
const SysVarEntry kDateEntries[] = {
    {"Current Date", "@svCURRENTDATE"},   {"Current Year", "@svCURRENTYEAR"},
    {"Current Month", "@svCURRENTMONTH"}, {"Current Day", "@svCURRENTDAY"},
    {"Current Time", "@svCURRENTTIME"},
};

// A flat tool button that looks like a link but still takes the keyboard focus. The palette is
// copied, changed and set back, because palette() gives no way to alter the widget's own one in
// place.
QToolButton* LinkButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setCursor(Qt::PointingHandCursor);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, p.color(QPalette::Link));
    b->setPalette(p);
    return b;
}

// Tab moves on to the next widget instead of being inserted, so the dialog can be walked through
// by keyboard; without this the focus would stay caught in the field.
QPlainTextEdit* TextField(const QString& name, QWidget* parent) {
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    e->setTabChangesFocus(true);
    e->setMinimumHeight(34);
    return e;
}

}  // namespace

// editing decides two things: the title and where the regular expression box starts. The mode is
// kept because Values() needs it again after the dialog has closed.
TWordEditF::TWordEditF(int projectMode, bool editing, const TWordObj& values, QWidget* parent)
    : QDialog(parent), mode_(projectMode), scope_(values) {
    setWindowTitle(editing ? QStringLiteral("Edit Word") : QStringLiteral("Add Word"));
    // This replaces the whole set of window flags, so the title and the close button have to be
    // asked for by name. It is done before the dialog is shown, since changing the flags hides a
    // visible window.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // Tab visits widgets in the order they are created: the three text fields first, then the
    // links, the check boxes and the rest. Moving a creation line changes that path.
    SearchE = TextField(QStringLiteral("SearchE"), this);
    SubMatchE = TextField(QStringLiteral("SubMatchE"), this);
    NewE = TextField(QStringLiteral("NewE"), this);
    SearchL = new QLabel(QStringLiteral(" Search Text"), this);
    SubMatchL = new QLabel(QStringLiteral(" Sub Match Text"), this);
    NewL = new QLabel(QStringLiteral(" Replace Text"), this);
    SysVarL1 = LinkButton(QStringLiteral("Use Sys.Var"), QStringLiteral("SysVarL1"), this);
    SysVarL2 = LinkButton(QStringLiteral("Use Sys.Var"), QStringLiteral("SysVarL2"), this);
    SysVarL3 = LinkButton(QStringLiteral("Use Sys.Var"), QStringLiteral("SysVarL3"), this);
    HexLbl1 = LinkButton(QStringLiteral("Enter Hex Data"), QStringLiteral("HexLbl1"), this);
    HexLbl2 = LinkButton(QStringLiteral("Enter Hex Data"), QStringLiteral("HexLbl2"), this);
    HexLbl3 = LinkButton(QStringLiteral("Enter Hex Data"), QStringLiteral("HexLbl3"), this);

    CaseChk = new QCheckBox(QStringLiteral("Case &Sensitive"), this);
    RegExChk = new QCheckBox(QStringLiteral("&Regular Expressions"), this);
    SingleWordsOnlyChk = new QCheckBox(QStringLiteral("&Whole Words Only"), this);
    SearchOnlyChk = new QCheckBox(QStringLiteral("Search On&ly"), this);
    KeepCaseChk = new QCheckBox(QStringLiteral("&Keep Case Option"), this);
    MatchReqC = new QComboBox(this);
    // Row numbers of this box are what RequirementIndex and SetRequirementIndex exchange with the
    // item, so the entries go in unsorted and without extra rows. The same holds for
    // SingleOnMatching below.
    for (const char* entry : RequirementEntries()) MatchReqC->addItem(QString::fromLatin1(entry));
    GroupE = new TUpDownEdit(0, 10000, this);
    SingleOnMatching = new QComboBox(this);
    for (const char* entry : OnMatchedEntries())
        SingleOnMatching->addItem(QString::fromLatin1(entry));
    FileFormatOptBtn = new QPushButton(QStringLiteral("&File Format Options"), this);
    OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    OkBtn->setDefault(true);
    CaseChk->setObjectName(QStringLiteral("CaseChk"));
    RegExChk->setObjectName(QStringLiteral("RegExChk"));
    SingleWordsOnlyChk->setObjectName(QStringLiteral("SingleWordsOnlyChk"));
    SearchOnlyChk->setObjectName(QStringLiteral("SearchOnlyChk"));
    KeepCaseChk->setObjectName(QStringLiteral("KeepCaseChk"));
    MatchReqC->setObjectName(QStringLiteral("MatchReqC"));
    GroupE->setObjectName(QStringLiteral("GroupE"));
    SingleOnMatching->setObjectName(QStringLiteral("SingleOnMatching"));
    FileFormatOptBtn->setObjectName(QStringLiteral("FileFormatOptBtn"));
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto* reqL = new QLabel(QStringLiteral("Re&quirement"), this);
    auto* groupL = new QLabel(QStringLiteral("&Group No "), this);
    auto* onMatchedL = new QLabel(QStringLiteral("O&n matched"), this);
    reqL->setBuddy(MatchReqC);
    // The buddy is the inner line edit, so the label's shortcut puts the cursor into the number
    // itself and not on the widget around it.
    groupL->setBuddy(GroupE->Edit());
    onMatchedL->setBuddy(SingleOnMatching);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(3);
    layout->setContentsMargins(8, 6, 8, 8);
    // One block: a row with the label on the left and the two links pushed right, then the field
    // below. Each field gets stretch 1, so visible fields share spare height equally and hidden
    // ones take none. The lambda refers to the local layout and must not outlive the constructor.
    auto addText = [&](QLabel* label, QToolButton* sysVar, QToolButton* hex, QPlainTextEdit* e) {
        label->setBuddy(e);
        auto* head = new QHBoxLayout;
        head->setSpacing(2);
        head->addWidget(label);
        head->addStretch(1);
        head->addWidget(sysVar);
        head->addWidget(hex);
        layout->addLayout(head);
        layout->addWidget(e, 1);
    };
    addText(SearchL, SysVarL1, HexLbl1, SearchE);
    addText(SubMatchL, SysVarL2, HexLbl2, SubMatchE);
    addText(NewL, SysVarL3, HexLbl3, NewE);

    auto* checks = new QGridLayout;
    checks->setVerticalSpacing(2);
    checks->addWidget(CaseChk, 0, 0);
    checks->addWidget(RegExChk, 0, 1);
    checks->addWidget(SingleWordsOnlyChk, 0, 2);
    checks->addWidget(SearchOnlyChk, 1, 0);
    checks->addWidget(KeepCaseChk, 1, 1);
    layout->addLayout(checks);

    auto* choices = new QGridLayout;
    choices->setVerticalSpacing(3);
    choices->addWidget(reqL, 0, 0);
    choices->addWidget(MatchReqC, 0, 1);
    choices->addWidget(groupL, 0, 2, Qt::AlignRight);
    choices->addWidget(GroupE, 0, 3);
    choices->addWidget(onMatchedL, 1, 0);
    choices->addWidget(SingleOnMatching, 1, 1, 1, 3);
    choices->setColumnStretch(1, 1);
    GroupE->setFixedWidth(90);
    layout->addLayout(choices);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FileFormatOptBtn);
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // The system-variable menu: two sub-menus; each entry appends its token.
    SysVarPUP = new QMenu(this);
    SysVarPUP->setObjectName(QStringLiteral("SysVarPUP"));
    // last points one past the final entry, as std::end gives it.
    auto addEntries = [this](QMenu* menu, const SysVarEntry* first, const SysVarEntry* last) {
        for (const SysVarEntry* e = first; e != last; ++e) {
            QAction* action = menu->addAction(QString::fromLatin1(e->Caption));
            QString token = QString::fromLatin1(e->Token);
            // The token is copied into the lambda, but sysVarTarget_ is read when the entry is
            // chosen. That lets one menu serve three fields: after a click on SysVarL2 it is 2,
            // and "Current Date" adds @svCURRENTDATE to SubMatchE.
            connect(action, &QAction::triggered, this,
                    [this, token] { AppendToken(sysVarTarget_, token); });
        }
    };
    addEntries(SysVarPUP->addMenu(QStringLiteral("File Informations")), std::begin(kFileEntries),
               std::end(kFileEntries));
    addEntries(SysVarPUP->addMenu(QStringLiteral("Current DateTime")), std::begin(kDateEntries),
               std::end(kDateEntries));

    // Search modes have no replacement: hide what belongs to it.
    bool replace = IsReplaceMode(projectMode);
    // showEvent later looks at NewE's hidden state to choose the height, so NewE has to stay in
    // this list.
    for (QWidget* w :
         std::initializer_list<QWidget*>{SubMatchE, SubMatchL, NewE, NewL, SearchOnlyChk,
                                         KeepCaseChk, SysVarL2, SysVarL3, HexLbl2, HexLbl3})
        w->setVisible(replace);

    SearchE->setPlainText(ToQString(values.SearchText));
    SubMatchE->setPlainText(ToQString(values.SubMatchText));
    NewE->setPlainText(ToQString(values.ReplaceText));
    CaseChk->setChecked(values.CaseSensitive);
    SingleWordsOnlyChk->setChecked(values.WholeWordsOnly);
    // SearchOnly and KeepCase are loaded even when their boxes are hidden. Values() reads both
    // boxes in every mode, so skipping them here would reset the item's flags in a search project.
    SearchOnlyChk->setChecked(values.SearchOnly);
    KeepCaseChk->setChecked(values.KeepCase);
    // A new item starts from the "Use regular expressions by default" option, an edited
    // one from its own flag; the box stays open, so a plain-text item such as "3.5" can
    // be made here and an edit does not turn plain text into a pattern.
    RegExChk->setChecked(editing ? values.RegularExpression : AppDef().RegExUseChk);
    SingleOnMatching->setCurrentIndex(OnMatchedIndex(values));
    MatchReqC->setCurrentIndex(RequirementIndex(values));
    // The number is shown as stored; the range 0 to 10000 is applied when Position() reads it
    // back.
    GroupE->setText(QString::number(values.GroupNo));

    // Ok goes through OkBtnClick, which can refuse and keep the dialog open. Cancel goes straight
    // to reject and leaves result_ false.
    connect(OkBtn, &QPushButton::clicked, this, &TWordEditF::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(FileFormatOptBtn, &QPushButton::clicked, this, &TWordEditF::FileFormatOptBtnClick);
    // Each pair gives a link its target number for Field(). The lambdas capture by value because
    // the loop variables and the array are gone by the time of a click.
    const std::pair<QToolButton*, int> sysVars[] = {{SysVarL1, 1}, {SysVarL2, 2}, {SysVarL3, 3}};
    for (auto [label, target] : sysVars) {
        connect(label, &QToolButton::clicked, this,
                [this, label, target] { SysVarClick(target, label); });
    }
    const std::pair<QToolButton*, int> hexes[] = {{HexLbl1, 1}, {HexLbl2, 2}, {HexLbl3, 3}};
    for (auto [label, target] : hexes) {
        connect(label, &QToolButton::clicked, this,
                [this, target] { EditHexData(Field(target), this); });
    }
    resize(560, replace ? kReplaceHeight : kSearchHeight);
}

// Sets the height anew whenever the dialog is shown and keeps the width, so a height dragged by
// the user does not survive hiding and showing. isVisibleTo asks whether NewE would appear along
// with the dialog, which does not depend on the dialog being on screen already: 420 with the
// replace fields, 301 without.
void TWordEditF::showEvent(QShowEvent* event) {
    resize(width(), NewE->isVisibleTo(this) ? kReplaceHeight : kSearchHeight);
    QDialog::showEvent(event);
}

// Any number other than 2 or 3 means the search field, so the result is never null.
QPlainTextEdit* TWordEditF::Field(int target) const {
    if (target == 2) return SubMatchE;
    if (target == 3) return NewE;
    return SearchE;
}

// popup() returns at once and the choice arrives later through the action's signal, so the target
// has to be stored before the menu opens. The menu's corner is placed at the lower left of the
// clicked link.
void TWordEditF::SysVarClick(int target, QToolButton* label) {
    sysVarTarget_ = target;
    SysVarPUP->popup(label->mapToGlobal(QPoint(0, label->height())));
}

// The token goes to the end of the text, not to the cursor: "log_" becomes "log_@svCURRENTDATE".
// setPlainText replaces the whole document, which drops the undo history and puts the cursor at
// the start, hence the move to the end.
void TWordEditF::AppendToken(int target, const QString& token) {
    QPlainTextEdit* field = Field(target);
    field->setPlainText(field->toPlainText() + token);
    field->moveCursor(QTextCursor::End);
}

// The options are edited on a copy that replaces scope_ only when EditFileFormat returns true, so
// a cancelled edit changes nothing. Mind the argument order: ScopeValue4 comes before ScopeValue2
// and ScopeValue3.
void TWordEditF::FileFormatOptBtnClick() {
    TWordObj copy = scope_;
    if (EditFileFormat(copy.ScopeKind, copy.ScopeValue1, copy.CsvSeparator, copy.ScopeValue4,
                       copy.ScopeValue2, copy.ScopeValue3, this))
        scope_ = copy;
}

// Reports one problem at a time, the group number first. A value such as "-3" is refused here,
// while 20000 passes and is held to 10000 by Position() in Values(). A search text of blanks
// counts as text.
void TWordEditF::OkBtnClick() {
    QString message;
    if (ParseInt(FromQString(GroupE->text())) < 0)
        message = QStringLiteral("Wrong group number. Group number must be 0 or positive value.");
    else if (SearchE->toPlainText().isEmpty())
        message = QStringLiteral("Please enter the search text.");
    // Returning without accept() keeps the dialog open with everything the user typed.
    if (!message.isEmpty()) {
        ShowMessageText(message);
        return;
    }
    // Set before accept(), so that code reacting to the dialog's finished or accepted signal
    // already sees Result() as true.
    result_ = true;
    accept();
}

// Builds a new item on each call and changes nothing in the dialog. Starting from scope_ keeps the
// file format options and other members that have no widget here.
TWordObj TWordEditF::Values() const {
    TWordObj item = scope_;
    item.SearchText = FromQString(SearchE->toPlainText());
    if (IsReplaceMode(mode_)) {
        item.SubMatchText = FromQString(SubMatchE->toPlainText());
        item.ReplaceText = FromQString(NewE->toPlainText());
    } else {
        // In a search mode the replacement is the search text itself: searching "cat" gives
        // ReplaceText "cat". The sub match text is cleared even if the item came in with one,
        // since its field is hidden.
        item.ReplaceText = item.SearchText;
        item.SubMatchText.clear();
    }
    item.CaseSensitive = CaseChk->isChecked();
    item.RegularExpression = RegExChk->isChecked();
    item.WholeWordsOnly = SingleWordsOnlyChk->isChecked();
    item.SearchOnly = SearchOnlyChk->isChecked();
    item.KeepCase = KeepCaseChk->isChecked();
    SetOnMatchedIndex(item, SingleOnMatching->currentIndex());
    SetRequirementIndex(item, MatchReqC->currentIndex());
    // Position() is used instead of the raw text, so the stored number lies within the field's
    // range whatever was typed.
    item.GroupNo = GroupE->Position();
    return item;
}
