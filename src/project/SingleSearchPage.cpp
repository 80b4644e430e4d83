/*
 * Builds the page for a single search item and a single file source, and translates between its
 * controls and the project's data. PageItem reads the controls into a TWordObj; ShowSource writes
 * the first entry of the source list into the file boxes. Changes to the source, by button, drop
 * or paste, go out through the context, so SetContext must come before the user can act on the
 * page. The three text boxes are known by index, 0 for search, 1 for sub match and 2 for replace,
 * and the labels, the menu and the signal share it.
 */
#include "project/SingleSearchPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cassert>
#include <utility>

#include "model/AppDefRec.h"
#include "project/ClickLabel.h"
#include "project/ProjectWindowServices.h"
#include "project/SourceListPage.h"
#include "text/QtText.h"

namespace {

// A menu entry: the caption is what the user sees, the code is what AppendSysVar writes after
// "@sv".
struct TSysVarEntry {
    const char* caption;
    const char* code;
};

// The menu shows the entries in this order. The codes end up in the user's search and replace
// texts, so changing one changes what newly inserted variables say, while texts that already exist
// keep the old code.
const TSysVarEntry kFileInfoEntries[] = {
    {"File Directory", "FILEDIR"},
    {"Full File Name", "FULLFILENAME"},
    {"File Name With Extension", "FILENAMEWITHEXT"},
    {"File Name Without Extension", "FILENAMENOEXT"},
    {"File Extension", "FILEEX"},
    {"File Size", "FILESIZE"},
    {"Modify Date", "FILEMODIFYDATE"},
    {"Modify Year", "FILEMODIFYYEAR"},
    {"Modify Month", "FILEMODIFYMONTH"},
    {"Modify Day", "FILEMODIFYDAY"},
};

const TSysVarEntry kDateTimeEntries[] = {
    {"Current Date", "CURRENTDATE"},   {"Current Year", "CURRENTYEAR"},
    {"Current Month", "CURRENTMONTH"}, {"Current Day", "CURRENTDAY"},
    {"Current Time", "CURRENTTIME"},
};

// The texts are read as Latin-1, so a caption with other characters would come out wrong.
QLabel* NewLabel(const char* text, const char* name, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit* NewEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QCheckBox* NewCheck(const char* text, const char* name, QWidget* parent) {
    auto* check = new QCheckBox(QString::fromLatin1(text), parent);
    check->setObjectName(QString::fromLatin1(name));
    return check;
}

}  // namespace

// The controls are made first, then filled from the settings, and the menu is built last, before
// any label can be clicked.
TSingleSearchPage::TSingleSearchPage(QWidget* parent) : QWidget(parent) {
    SingleWordPan = new QFrame(this);
    SingleWordPan->setObjectName(QStringLiteral("SingleWordPan"));
    SingleWordPan->setFrameShape(QFrame::StyledPanel);
    auto* wordLayout = new QVBoxLayout(SingleWordPan);
    wordLayout->setContentsMargins(8, 6, 8, 6);
    wordLayout->setSpacing(3);

    const char* boxLabels[3] = {"  Search Text", "  Sub Match Text", "  Replace Text"};
    const char* boxLabelNames[3] = {"SingleOldL", "SubMatchL", "SingleNewL"};
    const char* boxNames[3] = {"SingleOldE", "SubMatchE", "SingleNewE"};
    QLabel* labels[3] = {};
    QLineEdit* boxes[3] = {};
    // Each turn builds one box with its label row. The index i is captured by value in both
    // connections, so each link label keeps acting on its own box. Object names count from 1, so
    // box 0 has SysVarL1 and HexLbl1.
    for (int i = 0; i < 3; ++i) {
        boxRow_[i] = new QWidget(SingleWordPan);
        auto* row = new QHBoxLayout(boxRow_[i]);
        row->setContentsMargins(0, 0, 0, 0);
        labels[i] = NewLabel(boxLabels[i], boxLabelNames[i], boxRow_[i]);
        SysVarL[i] = new TClickLabel(QStringLiteral("Use Sys.Var"), boxRow_[i]);
        SysVarL[i]->setObjectName(QStringLiteral("SysVarL%1").arg(i + 1));
        HexLbl[i] = new TClickLabel(QStringLiteral("Enter Hex Data"), boxRow_[i]);
        HexLbl[i]->setObjectName(QStringLiteral("HexLbl%1").arg(i + 1));
        row->addWidget(labels[i]);
        row->addStretch(1);
        row->addWidget(SysVarL[i]);
        row->addSpacing(12);
        row->addWidget(HexLbl[i]);
        boxes[i] = NewEdit(boxNames[i], SingleWordPan);
        wordLayout->addWidget(boxRow_[i]);
        wordLayout->addWidget(boxes[i]);
        connect(SysVarL[i], &TClickLabel::clicked, this, [this, i] { ShowSysVarMenu(i); });
        connect(HexLbl[i], &TClickLabel::clicked, this, [this, i] { Q_EMIT hexDataRequested(i); });
    }
    SingleOldL = labels[0];
    SubMatchL = labels[1];
    SingleNewL = labels[2];
    SingleOldE = boxes[0];
    SubMatchE = boxes[1];
    SingleNewE = boxes[2];

    auto* checks = new QGridLayout;
    checks->setContentsMargins(0, 4, 0, 0);
    checks->setVerticalSpacing(2);
    SingleCaseChk = NewCheck("Case Sensitive", "SingleCaseChk", SingleWordPan);
    SingleKeepCase = NewCheck("Keep Case Options", "SingleKeepCase", SingleWordPan);
    SingleRegExChk = NewCheck("Regular Expressions", "SingleRegExChk", SingleWordPan);
    SingleWordsOnlyChk = NewCheck("Whole Words Only", "SingleWordsOnlyChk", SingleWordPan);
    checks->addWidget(SingleCaseChk, 0, 0);
    checks->addWidget(SingleKeepCase, 0, 1);
    checks->addWidget(SingleRegExChk, 1, 0);
    checks->addWidget(SingleWordsOnlyChk, 1, 1);
    wordLayout->addLayout(checks);

    auto* matchRow = new QHBoxLayout;
    onmatchedlbl = NewLabel(" on matched", "onmatchedlbl", SingleWordPan);
    SingleOnMatching = new QComboBox(SingleWordPan);
    SingleOnMatching->setObjectName(QStringLiteral("SingleOnMatching"));
    const std::vector<const char*>& entries = OnMatchedEntries();
    // At most four entries are taken, as PageItem knows the meaning of positions 0 to 3 only.
    // Their order must match the decoding there.
    for (size_t i = 0; i < 4 && i < entries.size(); ++i)
        SingleOnMatching->addItem(QString::fromLatin1(entries[i]));
    SingleOnMatching->setCurrentIndex(0);
    BitBtn3 = new QPushButton(QStringLiteral("File Format Options"), SingleWordPan);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    matchRow->addWidget(onmatchedlbl);
    matchRow->addWidget(SingleOnMatching, 1);
    matchRow->addWidget(BitBtn3);
    wordLayout->addLayout(matchRow);
    wordLayout->addStretch(1);

    SingleFilePan = new QFrame(this);
    SingleFilePan->setObjectName(QStringLiteral("SingleFilePan"));
    SingleFilePan->setFrameShape(QFrame::StyledPanel);
    auto* fileLayout = new QVBoxLayout(SingleFilePan);
    fileLayout->setContentsMargins(8, 6, 8, 6);
    fileLayout->setSpacing(3);
    SingleSourceL = NewLabel("  Source File(s)", "SingleSourceL", SingleFilePan);
    SingleSourceE = NewEdit("SingleSourceE", SingleFilePan);
    // The user cannot type here: the box only describes the first source entry, and typed text
    // would not reach the source list.
    SingleSourceE->setReadOnly(true);
    SingleSelDirBtn = new QToolButton(SingleFilePan);
    SingleSelDirBtn->setObjectName(QStringLiteral("SingleSelDirBtn"));
    SingleSelDirBtn->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SingleSelDirBtn->setToolTip(QStringLiteral("Select File Source"));
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(SingleSourceE, 1);
    sourceRow->addWidget(SingleSelDirBtn);
    SingleDestinationL = NewLabel("  Destination Directory", "SingleDestinationL", SingleFilePan);
    SingleDestinationE = NewEdit("SingleDestinationE", SingleFilePan);
    SingleDestinationE->setReadOnly(true);
    fileLayout->addWidget(SingleSourceL);
    fileLayout->addLayout(sourceRow);
    fileLayout->addWidget(SingleDestinationL);
    fileLayout->addWidget(SingleDestinationE);
    fileLayout->addStretch(1);

    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->addWidget(SingleWordPan);
    pageLayout->addWidget(SingleFilePan);
    pageLayout->addStretch(1);

    // The defaults are read once, here, so a later change of the settings does not alter a page
    // that already exists. The whole words box has no default and starts unticked.
    const TAppDefRec& settings = AppDef();
    SingleCaseChk->setChecked(settings.CaseSensChk);
    SingleKeepCase->setChecked(settings.KeepCaseDefault);
    SingleRegExChk->setChecked(settings.RegExUseChk);
    SingleDestinationE->setText(ToQString(settings.DestDir));

    BuildSysVarMenu();

    connect(SingleSelDirBtn, &QAbstractButton::clicked, this,
            &TSingleSearchPage::SingleSelDirBtnClick);
    // Without this the box would get no drag events, and the filter below would have nothing to
    // handle. The filter sees the events before the box does.
    SingleSourceE->setAcceptDrops(true);
    SingleSourceE->installEventFilter(this);
}

void TSingleSearchPage::SetContext(TSingleSourceContext context) { context_ = std::move(context); }

// Shows the first entry only; further entries are not visible on this page. With an empty list the
// source box is cleared but the destination keeps its text, which SingleSelDirBtnClick then offers
// for the next source.
void TSingleSearchPage::ShowSource(const TSrcFileList& sources) {
    if (sources.Empty()) {
        SingleSourceE->clear();
        return;
    }
    const TSrcFileSelRec& source = sources[0];
    QString text = ToQString(source.SourceDir);
    // For kind 'F' the mask holds the file name and is joined on directly: "C:/a/" and "b.txt"
    // give "C:/a/b.txt". No separator is added, so SourceDir has to end with one.
    if (source.SourceKind == 'F') {
        text += ToQString(source.IncludeMask);
    } else {
        // Other kinds show both masks and the sub directory setting: "C:/a/" with "*.txt" and
        // "*.bak" gives "C:/a/ +(*.txt) -(*.bak) /Sub Dirs=" followed by the SubDirs character.
        text += QStringLiteral(" +(") + ToQString(source.IncludeMask) + QStringLiteral(") -(") +
                ToQString(source.ExcludeMask) + QStringLiteral(") /Sub Dirs=") +
                QLatin1Char(source.SubDirs);
    }
    SingleSourceE->setText(text);
    SingleDestinationE->setText(ToQString(source.DestDir));
}

// Adds a source when the list is empty and otherwise edits its first entry. Sources and Services
// must be set; the assert checks this in debug builds only.
void TSingleSearchPage::SingleSelDirBtnClick() {
    assert(context_.Sources && context_.Services);
    TSrcFileList& sources = *context_.Sources;
    TProjectWindowServices& services = *context_.Services;
    const PString destination = FromQString(SingleDestinationE->text());
    if (sources.Empty()) {
        // The new entry is fetched by TakeEntries only when the service reports success, so a
        // refused dialog changes nothing here.
        if (services.AddFileSource(destination, context_.Mode())) context_.TakeEntries();
        return;
    }
    // The edit works on a copy. If it is refused, the entry in the list stays as it was; if not,
    // the copy is stored first and the change reported after, so that SourceChanged finds the new
    // values.
    TSrcFileSelRec source = sources[0];
    if (!services.EditFileSource(destination, context_.Mode(), source)) return;
    sources.AddOrUpdate(0, source);
    context_.SourceChanged(0);
}

// Returning true ends the event here; whatever is not handled falls through to the base class and
// then reaches the box as usual.
bool TSingleSearchPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != SingleSourceE) return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove) {
        // The enter and move events derive from QDropEvent, so one cast serves both. Both must be
        // accepted, or the drop itself would not be delivered.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!TSourceListPage::LocalPaths(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = TSourceListPage::LocalPaths(drop->mimeData());
        if (!paths.isEmpty()) {
            drop->acceptProposedAction();
            // A drop passes true and takes its destination from the context, while a paste passes
            // false and uses the destination shown on the page.
            context_.ImportPaths(paths, true, context_.DropDestination());
            return true;
        }
    }
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Insert is tested on its own because not every platform lists it among its paste
        // keys.
        const bool paste = key->matches(QKeySequence::Paste) ||
                           (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier);
        // When the page is not the current one, the key goes on to the box. When it is, the key is
        // used up even if the clipboard holds no paths; ImportPaths then gets an empty list.
        if (paste && context_.IsCurrent()) {
            context_.ImportPaths(TSourceListPage::LocalPaths(QApplication::clipboard()->mimeData()),
                                 false, FromQString(SingleDestinationE->text()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Builds one menu that serves all three boxes. Its actions do not know which box they are for:
// ShowSysVarMenu records that in sysVarBox_ and AppendSysVar reads it.
void TSingleSearchPage::BuildSysVarMenu() {
    sysVarPUP_ = new QMenu(this);
    sysVarPUP_->setObjectName(QStringLiteral("SysVarPUP"));
    auto addEntries = [this](QMenu* menu, const TSysVarEntry* begin, const TSysVarEntry* end) {
        for (const TSysVarEntry* e = begin; e != end; ++e) {
            QAction* action = menu->addAction(QString::fromLatin1(e->caption));
            // Copied into a QString that the connection holds by value, so the entry may go away
            // afterwards, as the local array curCell below does.
            const QString code = QString::fromLatin1(e->code);
            action->setData(code);
            connect(action, &QAction::triggered, this, [this, code] { AppendSysVar(code); });
        }
    };
    addEntries(sysVarPUP_->addMenu(QStringLiteral("File Informations")),
               std::begin(kFileInfoEntries), std::end(kFileInfoEntries));
    addEntries(sysVarPUP_->addMenu(QStringLiteral("Current DateTime")),
               std::begin(kDateTimeEntries), std::end(kDateTimeEntries));
    QMenu* specific = sysVarPUP_->addMenu(QStringLiteral("Specific"));
    // A submenu is shown through its menu action, so hiding that action hides the whole "Specific"
    // branch.
    specific->menuAction()->setVisible(false);
    const TSysVarEntry curCell[] = {{"Current Cell", "CURCELL"}};
    addEntries(specific, std::begin(curCell), std::end(curCell));
    // Kept so that ShowSysVarMenu can enable or disable this entry for each box.
    curCellAct_ = specific->actions().constFirst();
}

// Search modes show only the search text, box 0; the loops start at 1 to leave it alone. Hidden
// boxes keep their text, so it is there again when a replace mode returns.
void TSingleSearchPage::ArrangeForMode(int mode) {
    const bool replace = IsReplaceMode(mode);
    for (int i = 1; i < 3; ++i) {
        boxRow_[i]->setVisible(replace);
        TextBox(i)->setVisible(replace);
    }
    SubMatchL->setVisible(replace);
    SingleNewL->setVisible(replace);
    for (int i = 1; i < 3; ++i) {
        SysVarL[i]->setVisible(replace);
        HexLbl[i]->setVisible(replace);
    }
    SingleDestinationL->setVisible(replace);
    SingleDestinationE->setVisible(replace);
    // The heights are fixed for each mode, so a control added to either panel needs both of its
    // numbers changed.
    SingleFilePan->setFixedHeight(replace ? 116 : 70);
    SingleWordPan->setFixedHeight(replace ? 281 : 171);
}

// Reads the controls whatever the mode, so sub match and replace texts are filled in even while
// their boxes are hidden.
TWordObj TSingleSearchPage::PageItem() const {
    TWordObj item;
    item.SearchText = FromQString(SingleOldE->text());
    item.SubMatchText = FromQString(SubMatchE->text());
    item.ReplaceText = FromQString(SingleNewE->text());
    item.CaseSensitive = SingleCaseChk->isChecked();
    item.KeepCase = SingleKeepCase->isChecked();
    item.RegularExpression = SingleRegExChk->isChecked();
    item.WholeWordsOnly = SingleWordsOnlyChk->isChecked();
    const int onMatched = SingleOnMatching->currentIndex();
    // The list position combines two switches: 0 sets neither, 1 once per file, 2 stop after the
    // first file, 3 both. With no selection, position -1, both stay off.
    item.OncePerFile = onMatched == 1 || onMatched == 3;
    item.StopAfterFirstFile = onMatched == 2 || onMatched == 3;
    return item;
}

// Any index other than 1 or 2 gives the search box.
QLineEdit* TSingleSearchPage::TextBox(int box) const {
    return box == 1 ? SubMatchE : box == 2 ? SingleNewE : SingleOldE;
}

void TSingleSearchPage::ShowSysVarMenu(int box) {
    // Must be set before the menu opens: popup returns at once, and the chosen action runs later
    // and finds its box through this field.
    sysVarBox_ = box;
    // The current cell variable can be used in the search text only.
    curCellAct_->setEnabled(box == 0);
    const QLabel* label = SysVarL[box];
    // The label's lower left corner in screen coordinates, so the menu opens right below the
    // clicked label.
    sysVarPUP_->popup(label->mapToGlobal(QPoint(0, label->height())));
}

void TSingleSearchPage::AppendSysVar(const QString& code) {
    QLineEdit* box = TextBox(sysVarBox_);
    // The code goes to the end of the text, wherever the cursor is, and replaces no selection: "x"
    // with FILEDIR becomes "x@svFILEDIR".
    box->setText(box->text() + QStringLiteral("@sv") + code);
}
