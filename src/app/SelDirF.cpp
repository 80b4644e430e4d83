/*
 * Builds the dialog in which one file source is entered, edited and read back, with helpers for
 * destinations and search properties. The constructor fills the tabs from the settings, and
 * LoadSource() may then overwrite them with an existing source. OkBtnClick() checks the current
 * tab and Values() turns that same tab into a record, so the tab index decides which fields count.
 * The size and date bounds live in props_, apply to both tabs and are changed through a nested
 * dialog. In search modes the destination controls are hidden but still hold a value.
 */
#include "app/SelDirF.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/DialogServices.h"
#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"
#include "model/AppDefRec.h"
#include "text/RepLib.h"

namespace {

QFrame* Separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QToolButton* BrowseButton(const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(QStringLiteral("..."));
    b->setObjectName(name);
    // A tool button takes the focus only by Tab unless told otherwise; StrongFocus lets a click
    // move it there too.
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// Blank means empty or spaces only: "" and "   " are blank, while " *.txt" and a lone tab are not.
bool IsBlank(const PString& text) { return text.find_first_not_of(PChar(' ')) == PString::npos; }

}  // namespace

// Only the two radio buttons get a layout here. The caller must place Options, Label, Edit, Browse
// and Separator in its own layout; parent owns them, and the returned struct is just a set of
// pointers.
TDestControls MakeDestControls(QWidget* parent, const PString& defaultDest) {
    TDestControls d;
    d.Options = new QGroupBox(QStringLiteral("Destination Directory Options"), parent);
    // Both radio buttons have Options as their parent, which makes them exclude each other without
    // a button group.
    d.Default = new QRadioButton(QStringLiteral("De&fault Destination Directory"), d.Options);
    d.Specific = new QRadioButton(QStringLiteral("S&pecific Destination Directory"), d.Options);
    auto* row = new QHBoxLayout(d.Options);
    row->setContentsMargins(8, 2, 8, 2);
    row->addWidget(d.Default);
    row->addWidget(d.Specific);
    row->addStretch(1);
    d.Label = new QLabel(QStringLiteral("  &Destination Directory"), parent);
    d.Edit = new QLineEdit(ToQString(defaultDest), parent);
    d.Browse = BrowseButton(QStringLiteral("DestBtn"), parent);
    d.Label->setBuddy(d.Edit);
    d.Separator = Separator(parent);
    // The lambda copies these two pointers. A reference to d would dangle, because d is a local
    // that is gone when the button is toggled.
    QLineEdit* edit = d.Edit;
    QToolButton* browse = d.Browse;
    QObject::connect(d.Specific, &QRadioButton::toggled, parent, [edit, browse](bool on) {
        edit->setEnabled(on);
        browse->setEnabled(on);
    });
    // Specific is unchecked from the start, so checking Default sends no toggled signal from it;
    // the field and its button have to be disabled by hand.
    d.Default->setChecked(true);
    edit->setEnabled(false);
    browse->setEnabled(false);
    return d;
}

// Text left in the field is ignored while "Default" is checked. With "Specific" and "/out" in the
// field the result is "/out/".
PString ChosenDest(const TDestControls& dest, const PString& defaultDest) {
    PString chosen = dest.Specific->isChecked() ? FromQString(dest.Edit->text()) : defaultDest;
    return AddBackslash(chosen);
}

// Works on the dialog's own values and assigns props only after a confirmed close, so a cancelled
// dialog leaves the caller's values as they were.
bool EditSearchProperties(TSearchProperties& props, QWidget* parent) {
    TExSelDirF dialog(props, parent);
    dialog.exec();
    if (!dialog.Result()) return false;
    props = dialog.Values();
    return true;
}

TSearchProperties DefaultSearchProperties() {
    const TAppDefRec& s = AppDef();
    // The values are matched by position, so their order must follow the members of
    // TSearchProperties: the two sizes, the date choice, the two dates.
    return {s.MinFileSize, s.MaxFileSize, s.DateOption, s.MinDate, s.MaxDate};
}

// Creates every control before the first signal is connected, so no handler can run while a member
// pointer is still unset.
TSelDirF::TSelDirF(const PString& defaultDest, int projectMode, QWidget* parent)
    : QDialog(parent), defaultDest_(defaultDest), mode_(projectMode) {
    setWindowTitle(QStringLiteral("Select File Source"));
    props_ = DefaultSearchProperties();
    const TAppDefRec& settings = AppDef();

    PGCtrl = new QTabWidget(this);
    PGCtrl->setObjectName(QStringLiteral("PGCtrl"));

    // "Select Directory"
    auto* dirPage = new QWidget;
    DirE = new QLineEdit(ToQString(settings.SourceDir), dirPage);
    DirBtn = BrowseButton(QStringLiteral("DirBtn"), dirPage);
    InMaskE = new QLineEdit(ToQString(settings.IncFilePtr), dirPage);
    ExMaskE = new QLineEdit(ToQString(settings.ExcFilePtr), dirPage);
    SubsChk = new QCheckBox(QStringLiteral("S&ub Dirs"), dirPage);
    SubsChk->setChecked(settings.SubDirs);
    FileNameOprChk1 = new QCheckBox(QStringLiteral("&By File Name"), dirPage);
    BitBtn1 = new QPushButton(QStringLiteral("&Other Properties"), dirPage);
    Dest1 = MakeDestControls(dirPage, defaultDest);
    OkBtn1 = new QPushButton(QStringLiteral("OK"), dirPage);
    CancelBtn1 = new QPushButton(QStringLiteral("Cancel"), dirPage);
    DirE->setObjectName(QStringLiteral("DirE"));
    InMaskE->setObjectName(QStringLiteral("InMaskE"));
    ExMaskE->setObjectName(QStringLiteral("ExMaskE"));
    SubsChk->setObjectName(QStringLiteral("SubsChk"));
    FileNameOprChk1->setObjectName(QStringLiteral("FileNameOprChk1"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    Dest1.Edit->setObjectName(QStringLiteral("DestE1"));
    Dest1.Browse->setObjectName(QStringLiteral("DestBtn1"));
    OkBtn1->setObjectName(QStringLiteral("OkBtn1"));
    CancelBtn1->setObjectName(QStringLiteral("CancelBtn1"));
    {
        auto* dirL = new QLabel(QStringLiteral("  &Source Directory"), dirPage);
        auto* inL = new QLabel(QStringLiteral("  &Include File Patern"), dirPage);
        auto* exL = new QLabel(QStringLiteral("  &Exclude File Patern"), dirPage);
        dirL->setBuddy(DirE);
        inL->setBuddy(InMaskE);
        exL->setBuddy(ExMaskE);
        auto* grid = new QGridLayout;
        grid->setVerticalSpacing(3);
        grid->addWidget(dirL, 0, 0);
        grid->addWidget(DirE, 0, 1);
        grid->addWidget(DirBtn, 0, 2);
        grid->addWidget(inL, 1, 0);
        // The pattern fields have no browse button and therefore span columns 1 and 2.
        grid->addWidget(InMaskE, 1, 1, 1, 2);
        grid->addWidget(exL, 2, 0);
        grid->addWidget(ExMaskE, 2, 1, 1, 2);
        auto* checks = new QHBoxLayout;
        checks->addWidget(SubsChk);
        checks->addWidget(FileNameOprChk1);
        checks->addStretch(1);
        checks->addWidget(BitBtn1);
        grid->addLayout(checks, 3, 0, 1, 3);
        grid->addWidget(Dest1.Separator, 4, 0, 1, 3);
        grid->addWidget(Dest1.Options, 5, 0, 1, 3);
        grid->addWidget(Dest1.Label, 6, 0);
        grid->addWidget(Dest1.Edit, 6, 1);
        grid->addWidget(Dest1.Browse, 6, 2);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(OkBtn1);
        buttons->addWidget(CancelBtn1);
        auto* page = new QVBoxLayout(dirPage);
        page->setContentsMargins(8, 6, 8, 6);
        page->setSpacing(4);
        page->addLayout(grid);
        page->addStretch(1);
        page->addLayout(buttons);
    }
    // The order of the addTab() calls is a contract: index 0 is the directory page and index 1 the
    // file page, and the other methods test these numbers.
    PGCtrl->addTab(dirPage, QStringLiteral("Select Directory"));

    // "Select File"
    auto* filePage = new QWidget;
    FileNameE = new QLineEdit(filePage);
    FileBtn = BrowseButton(QStringLiteral("FileBtn"), filePage);
    Dest2 = MakeDestControls(filePage, defaultDest);
    OkBtn2 = new QPushButton(QStringLiteral("OK"), filePage);
    CancelBtn2 = new QPushButton(QStringLiteral("Cancel"), filePage);
    FileNameE->setObjectName(QStringLiteral("FileNameE"));
    Dest2.Edit->setObjectName(QStringLiteral("DestE2"));
    Dest2.Browse->setObjectName(QStringLiteral("DestBtn2"));
    OkBtn2->setObjectName(QStringLiteral("OkBtn2"));
    CancelBtn2->setObjectName(QStringLiteral("CancelBtn2"));
    {
        auto* fileL = new QLabel(QStringLiteral("   Source &File"), filePage);
        fileL->setBuddy(FileNameE);
        auto* grid = new QGridLayout;
        grid->setVerticalSpacing(3);
        grid->addWidget(fileL, 0, 0);
        grid->addWidget(FileNameE, 0, 1);
        grid->addWidget(FileBtn, 0, 2);
        grid->addWidget(Dest2.Separator, 1, 0, 1, 3);
        grid->addWidget(Dest2.Options, 2, 0, 1, 3);
        grid->addWidget(Dest2.Label, 3, 0);
        grid->addWidget(Dest2.Edit, 3, 1);
        grid->addWidget(Dest2.Browse, 3, 2);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(OkBtn2);
        buttons->addWidget(CancelBtn2);
        auto* page = new QVBoxLayout(filePage);
        page->setContentsMargins(8, 6, 8, 6);
        page->setSpacing(4);
        page->addLayout(grid);
        page->addStretch(1);
        page->addLayout(buttons);
    }
    PGCtrl->addTab(filePage, QStringLiteral("Select File"));

    // Search modes need no destination; the hidden fields still hold the default.
    bool replace = IsReplaceMode(projectMode);
    // Hiding has a second effect: OkBtnClick() asks whether the destination field is visible and
    // so skips its check in the search modes.
    for (const TDestControls* d : {&Dest1, &Dest2})
        for (QWidget* w : std::initializer_list<QWidget*>{d->Options, d->Label, d->Edit, d->Browse,
                                                          d->Separator})
            w->setVisible(replace);
    PGCtrl->setFixedHeight(replace ? kReplacePageHeight : kSearchPageHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(PGCtrl);
    // Ties the dialog to the size its layout asks for, so the user can not resize it; the fixed
    // width and height of PGCtrl thus set the dialog's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    PGCtrl->setFixedWidth(520);

    connect(DirBtn, &QToolButton::clicked, this, [this] {
        PString chosen = SelectDir(FromQString(DirE->text()), this);
        // The separator is added only to a path that is not empty, so an empty result can not turn
        // into the root directory.
        if (!chosen.empty()) chosen = AddBackslash(chosen);
        if (ToQString(chosen) != DirE->text()) DirE->setText(ToQString(chosen));
    });
    connect(Dest1.Browse, &QToolButton::clicked, this, [this] {
        // This one browse button keeps its field when the chooser is cancelled.
        PString chosen = SelectDir(FromQString(Dest1.Edit->text()), this);
        if (!chosen.empty() && ToQString(chosen) != Dest1.Edit->text())
            Dest1.Edit->setText(ToQString(chosen));
    });
    connect(Dest2.Browse, &QToolButton::clicked, this, [this] {
        QString chosen = ToQString(SelectDir(FromQString(Dest2.Edit->text()), this));
        if (chosen != Dest2.Edit->text()) Dest2.Edit->setText(chosen);
    });
    connect(FileBtn, &QToolButton::clicked, this, [this] {
        QString chosen = ToQString(OpenSourceFile(FromQString(FileNameE->text()), this));
        if (chosen != FileNameE->text()) FileNameE->setText(chosen);
    });
    // Edits props_ in place; Values() copies it into the record later, whichever tab is current.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { EditSearchProperties(props_, this); });
    connect(OkBtn1, &QPushButton::clicked, this, &TSelDirF::OkBtnClick);
    connect(OkBtn2, &QPushButton::clicked, this, &TSelDirF::OkBtnClick);
    connect(CancelBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(CancelBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(PGCtrl, &QTabWidget::currentChanged, this, &TSelDirF::UpdateDefaultButton);
    // The first tab became current before the signal was connected, so the initial state has to be
    // set by a direct call.
    UpdateDefaultButton();
}

// Enter presses the default button, so that role must follow the tab: otherwise it could belong to
// the OK button on the hidden page.
void TSelDirF::UpdateDefaultButton() {
    bool filePage = PGCtrl->currentIndex() == 1;
    OkBtn1->setDefault(!filePage);
    OkBtn2->setDefault(filePage);
}

// Fills the dialog from a record, the reverse of Values(). It sets the bounds and both destination
// groups first, then the page that fits the source kind, and makes that page current.
void TSelDirF::LoadSource(const TSrcFileSelRec& source) {
    props_ = {source.MinSize, source.MaxSize, source.DateChoice, source.ModifiedAfter,
              source.ModifiedBefore};
    // A source does not record which radio button was chosen, so it is derived: with the default
    // "/out/", a stored "/out/" selects "Default" and "/other/" selects "Specific".
    bool specific = source.DestDir != defaultDest_;
    for (TDestControls* d : {&Dest1, &Dest2}) {
        (specific ? d->Specific : d->Default)->setChecked(true);
        // Both pages receive the destination, even when "Default" is checked, so it is still there
        // if the user changes the tab or the radio button.
        d->Edit->setText(ToQString(source.DestDir));
    }
    if (source.SourceKind == 'F') {
        // A single file is stored in two parts that are joined again here: "/a/" and "b.txt" give
        // "/a/b.txt".
        FileNameE->setText(ToQString(source.SourceDir + source.IncludeMask));
        // The directory page is not in use for this source and gets neutral values; DirE keeps
        // what the constructor put there.
        InMaskE->setText(QStringLiteral("*.*"));
        ExMaskE->clear();
        SubsChk->setChecked(true);
        FileNameOprChk1->setChecked(false);
        PGCtrl->setCurrentIndex(1);
    } else {
        DirE->setText(ToQString(source.SourceDir));
        InMaskE->setText(ToQString(source.IncludeMask));
        ExMaskE->setText(ToQString(source.ExcludeMask));
        SubsChk->setChecked(source.SubDirs == 'Y');
        FileNameOprChk1->setChecked(source.ByFileName);
        PGCtrl->setCurrentIndex(0);
    }
}

PString TSelDirF::DestOf(const TDestControls& dest) const { return ChosenDest(dest, defaultDest_); }

// Checks only the current page and keeps the dialog open after a message. The test is for empty
// text, so a field of spaces passes here; SourceValuesUsable() is the stricter check for blanks.
void TSelDirF::OkBtnClick() {
    QString message;
    if (PGCtrl->currentIndex() == 1) {
        if (FileNameE->text().isEmpty())
            message = QStringLiteral("Please select source file.");
        else if (Dest2.Edit->isVisibleTo(this) && Dest2.Edit->text().isEmpty())
            message = QStringLiteral("Please select destination directory.");
    } else {
        // isVisibleTo(this) tells whether the field itself was hidden by the mode, and unlike
        // isVisible() does not depend on the dialog being on screen.
        if (DirE->text().isEmpty())
            message = QStringLiteral("Please select source directory.");
        else if (Dest1.Edit->isVisibleTo(this) && Dest1.Edit->text().isEmpty())
            message = QStringLiteral("Please select destination directory.");
    }
    if (!message.isEmpty()) {
        ShowMessageText(message);
        return;
    }
    // Set before accept(), which ends the dialog, so that a caller reading Result() afterwards
    // sees it.
    result_ = true;
    accept();
}

// Reads the controls directly, so the dialog object must still exist and its tab must not have
// been changed since it closed.
TSrcFileSelRec TSelDirF::Values() const {
    TSrcFileSelRec s;
    if (PGCtrl->currentIndex() == 1) {
        PString full = FromQString(FileNameE->text());
        // Splits at the last slash, which stays with the directory: "/a/b/c.txt" gives "/a/b/" and
        // "c.txt". A name without a slash gets an empty directory and becomes the whole pattern.
        size_t slash = full.rfind(PChar('/'));
        s.SourceDir = slash == PString::npos ? PString() : full.substr(0, slash + 1);
        s.IncludeMask = slash == PString::npos ? full : full.substr(slash + 1);
        s.SourceKind = 'F';
        s.SubDirs = 'N';
        s.ByFileName = false;
        s.DestDir = DestOf(Dest2);
    } else {
        s.SourceDir = AddBackslash(FromQString(DirE->text()));
        s.IncludeMask = FromQString(InMaskE->text());
        s.ExcludeMask = FromQString(ExMaskE->text());
        s.SourceKind = 'D';
        s.SubDirs = SubsChk->isChecked() ? 'Y' : 'N';
        s.ByFileName = FileNameOprChk1->isChecked();
        s.DestDir = DestOf(Dest1);
    }
    s.MinSize = props_.MinSize;
    s.MaxSize = props_.MaxSize;
    s.DateChoice = props_.DateChoice;
    s.ModifiedAfter = props_.ModifiedAfter;
    s.ModifiedBefore = props_.ModifiedBefore;
    return s;
}

// Whether EditFileSource may store the values back.
bool SourceValuesUsable(const TSrcFileSelRec& s, int projectMode) {
    // A file path that ends in a slash, such as "/a/", is split into "/a/" and an empty pattern,
    // so it is refused here.
    if (IsBlank(s.IncludeMask)) return false;
    if (IsReplaceMode(projectMode) && IsBlank(s.DestDir)) return false;
    return true;
}
