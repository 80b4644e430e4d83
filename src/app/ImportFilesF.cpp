/*
 * Turns a list of paths into search or replace sources that share one set of patterns, bounds and
 * destination. The constructor lists the paths, all ticked, and fills the other fields from the
 * application settings. The user's choices then stay in the controls and in props_, which is
 * handed to the properties dialog for editing. OK checks the destination and sets the result flag;
 * Sources() reads the controls when it is called, so it belongs after the dialog has been
 * confirmed and before it is destroyed.
 */
#include "app/ImportFilesF.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/DialogServices.h"
#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"
#include "model/AppDefRec.h"
#include "model/WordObj.h"
#include "text/RepLib.h"

TImportFilesF::TImportFilesF(const std::vector<PString>& paths, const PString& defaultDest,
                             int projectMode, QWidget* parent)
    : QDialog(parent), defaultDest_(defaultDest) {
    setWindowTitle(QStringLiteral("Select File Source"));
    // These bounds start from the defaults and go into every source, even if the user never opens
    // "Other Properties".
    props_ = DefaultSearchProperties();
    const TAppDefRec& settings = AppDef();

    PGCtrl = new QTabWidget(this);
    auto* page = new QWidget;
    PGCtrl->addTab(page, QStringLiteral("Select Directory"));
    SourceList = new QListWidget(page);
    SourceList->setObjectName(QStringLiteral("SourceList"));
    for (const PString& path : paths) {
        auto* item = new QListWidgetItem(ToQString(path), SourceList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only for an item that has a check state, so the flag alone is not
        // enough.
        item->setCheckState(Qt::Checked);
    }
    SelAllBtn = new QPushButton(QStringLiteral("Select &All"), page);
    DeSelAllBtn = new QPushButton(QStringLiteral("U&nselect All"), page);
    InMaskE = new QLineEdit(ToQString(settings.IncFilePtr), page);
    ExMaskE = new QLineEdit(ToQString(settings.ExcFilePtr), page);
    SubsChk = new QCheckBox(QStringLiteral("S&ub Directories"), page);
    SubsChk->setChecked(settings.SubDirs);
    BitBtn1 = new QPushButton(QStringLiteral("&Other Properties"), page);
    Dest1 = MakeDestControls(page, defaultDest);
    OkBtn1 = new QPushButton(QStringLiteral("OK"), page);
    CancelBtn1 = new QPushButton(QStringLiteral("Cancel"), page);
    OkBtn1->setDefault(true);
    SelAllBtn->setObjectName(QStringLiteral("SelAllBtn"));
    DeSelAllBtn->setObjectName(QStringLiteral("DeSelAllBtn"));
    InMaskE->setObjectName(QStringLiteral("InMaskE"));
    ExMaskE->setObjectName(QStringLiteral("ExMaskE"));
    SubsChk->setObjectName(QStringLiteral("SubsChk"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    Dest1.Edit->setObjectName(QStringLiteral("DestE1"));
    Dest1.Browse->setObjectName(QStringLiteral("DestBtn1"));
    OkBtn1->setObjectName(QStringLiteral("OkBtn1"));
    CancelBtn1->setObjectName(QStringLiteral("CancelBtn1"));

    auto* listL = new QLabel(QStringLiteral("  Source &List"), page);
    listL->setBuddy(SourceList);
    auto* inL = new QLabel(QStringLiteral("  &Include File Patern"), page);
    auto* exL = new QLabel(QStringLiteral("  &Exclude File Patern"), page);
    inL->setBuddy(InMaskE);
    exL->setBuddy(ExMaskE);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setVerticalSpacing(4);
    grid->addWidget(listL, 0, 0, 1, 3);
    grid->addWidget(SourceList, 1, 0, 1, 3);
    auto* selRow = new QHBoxLayout;
    selRow->addWidget(SelAllBtn);
    selRow->addWidget(DeSelAllBtn);
    selRow->addStretch(1);
    grid->addLayout(selRow, 2, 0, 1, 3);
    grid->addWidget(inL, 3, 0);
    grid->addWidget(InMaskE, 3, 1, 1, 2);
    grid->addWidget(exL, 4, 0);
    grid->addWidget(ExMaskE, 4, 1, 1, 2);
    auto* checks = new QHBoxLayout;
    checks->addWidget(SubsChk);
    checks->addStretch(1);
    checks->addWidget(BitBtn1);
    grid->addLayout(checks, 5, 0, 1, 3);
    grid->addWidget(Dest1.Separator, 6, 0, 1, 3);
    grid->addWidget(Dest1.Options, 7, 0, 1, 3);
    grid->addWidget(Dest1.Label, 8, 0);
    grid->addWidget(Dest1.Edit, 8, 1);
    grid->addWidget(Dest1.Browse, 8, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn1);
    buttons->addWidget(CancelBtn1);
    grid->addLayout(buttons, 9, 0, 1, 3);
    grid->setRowStretch(1, 1);

    // Only the replacing modes need a destination. Hiding the controls also switches off the check
    // in OkBtn1Click, which looks at whether the edit is visible.
    bool replace = IsReplaceMode(projectMode);
    for (QWidget* w : std::initializer_list<QWidget*>{Dest1.Options, Dest1.Label, Dest1.Edit,
                                                      Dest1.Browse, Dest1.Separator})
        w->setVisible(replace);
    // The page is 444 high with the destination rows and 316 without them, so a search shows no
    // empty gap.
    PGCtrl->setFixedSize(540, replace ? kReplacePageHeight : kSearchPageHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(PGCtrl);
    // The dialog takes its size from the fixed page and the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SelAllBtn, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(DeSelAllBtn, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { EditSearchProperties(props_, this); });
    connect(Dest1.Browse, &QToolButton::clicked, this, [this] {
        QString chosen = ToQString(SelectDir(FromQString(Dest1.Edit->text()), this));
        // Setting the text clears the undo history of the edit and moves its cursor, so an
        // unchanged path is left alone.
        if (chosen != Dest1.Edit->text()) Dest1.Edit->setText(chosen);
    });
    connect(OkBtn1, &QPushButton::clicked, this, &TImportFilesF::OkBtn1Click);
    connect(CancelBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

// Puts the focus on OK whenever the window becomes active, which includes coming back from the
// properties or directory dialog. The base class handles the event first, so its own focus work
// can't override this.
bool TImportFilesF::event(QEvent* event) {
    bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) OkBtn1->setFocus();
    return handled;
}

void TImportFilesF::CheckAll(bool on) {
    for (int i = 0; i < SourceList->count(); ++i)
        SourceList->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TImportFilesF::OkBtn1Click() {
    // isVisibleTo(this) tells whether the edit would show inside the dialog, whether or not the
    // dialog itself is on screen. In the search modes the edit is hidden, so an empty destination
    // is accepted there.
    if (Dest1.Edit->isVisibleTo(this) && Dest1.Edit->text().isEmpty()) {
        ShowMessageText(QStringLiteral("Please select destination directory."));
        return;
    }
    // Set only on this path, so Cancel, closing the window or a refused OK leaves Result() false.
    result_ = true;
    accept();
}

// Builds the sources afresh on each call. With no path checked the list is empty, which OK does
// not prevent.
std::vector<TSrcFileSelRec> TImportFilesF::Sources() const {
    std::vector<TSrcFileSelRec> sources;
    // Worked out once, because every source gets the same destination.
    PString dest = ChosenDest(Dest1, defaultDest_);
    for (int i = 0; i < SourceList->count(); ++i) {
        const QListWidgetItem* item = SourceList->item(i);
        if (item->checkState() != Qt::Checked) continue;
        PString path = FromQString(item->text());
        TSrcFileSelRec s;
        // The file system is asked now, not when the path was listed. Anything that is not an
        // existing file, including a path that has since disappeared, takes the folder branch.
        QFileInfo info(item->text());
        if (info.isFile()) {
            // A single file becomes a search of its folder with the file name as the only pattern:
            // "/a/b.txt" has its last slash at 2 and gives the folder "/a/" and the pattern
            // "b.txt". A path without a slash gives an empty folder and is itself the pattern.
            size_t slash = path.rfind(PChar('/'));
            s.SourceDir = slash == PString::npos ? PString() : path.substr(0, slash + 1);
            s.IncludeMask = slash == PString::npos ? path : path.substr(slash + 1);
            s.SourceKind = 'F';
            // A file of the same name in a deeper folder must not be picked up. The patterns typed
            // in the dialog are not applied to single files either.
            s.SubDirs = 'N';
        } else {
            s.SourceDir = AddBackslash(path);
            s.IncludeMask = FromQString(InMaskE->text());
            s.ExcludeMask = FromQString(ExMaskE->text());
            s.SourceKind = 'D';
            s.SubDirs = SubsChk->isChecked() ? 'Y' : 'N';
        }
        s.DestDir = dest;
        // The size and date bounds count for single files as well as for folders.
        s.MinSize = props_.MinSize;
        s.MaxSize = props_.MaxSize;
        s.DateChoice = props_.DateChoice;
        s.ModifiedAfter = props_.ModifiedAfter;
        s.ModifiedBefore = props_.ModifiedBefore;
        sources.push_back(std::move(s));
    }
    return sources;
}
