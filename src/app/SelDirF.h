#pragma once
// "Select File Source": one file source, either a directory with patterns ("Select
// Directory") or one file ("Select File"); the page active at closing decides.

#include <QDialog>

#include "app/ExSelDirF.h"
#include "model/SrcFileSelRec.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

// "Destination Directory Options" with its field, label and browse button.
struct TDestControls {
    QGroupBox* Options = nullptr;
    QRadioButton* Default = nullptr;
    QRadioButton* Specific = nullptr;
    QLabel* Label = nullptr;
    QLineEdit* Edit = nullptr;
    QToolButton* Browse = nullptr;
    QFrame* Separator = nullptr;
};

class TSelDirF : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSearchPageHeight = 185;
    static constexpr int kReplacePageHeight = 308;

    // Starts with the settings' defaults and the caller's default destination.
    TSelDirF(const PString& defaultDest, int projectMode, QWidget* parent = nullptr);

    // Takes an existing source's values (for editing).
    void LoadSource(const TSrcFileSelRec& source);
    bool Result() const { return result_; }
    // The source as read back from the page active at closing.
    TSrcFileSelRec Values() const;
    const TSearchProperties& Properties() const { return props_; }

    QTabWidget* PGCtrl;
    QLineEdit* DirE;
    QToolButton* DirBtn;
    QLineEdit* InMaskE;
    QLineEdit* ExMaskE;
    QCheckBox* SubsChk;
    QCheckBox* FileNameOprChk1;
    QPushButton* BitBtn1;
    TDestControls Dest1;
    QPushButton* OkBtn1;
    QPushButton* CancelBtn1;
    QLineEdit* FileNameE;
    QToolButton* FileBtn;
    TDestControls Dest2;
    QPushButton* OkBtn2;
    QPushButton* CancelBtn2;

private:
    void OkBtnClick();
    void UpdateDefaultButton();
    PString DestOf(const TDestControls& dest) const;

    PString defaultDest_;
    int mode_;
    TSearchProperties props_;
    bool result_ = false;
};

// Shared by the file source dialogs: the destination group, wired so that
// "Specific Destination Directory" enables the field and its browse button.
TDestControls MakeDestControls(QWidget* parent, const PString& defaultDest);
// The destination a source gets: the field when "Specific", else defaultDest,
// with a trailing separator ensured.
PString ChosenDest(const TDestControls& dest, const PString& defaultDest);
// Opens "File Search Properties" on props; true when it was confirmed.
bool EditSearchProperties(TSearchProperties& props, QWidget* parent);
// The properties copy that a new source starts with: the settings' bounds.
TSearchProperties DefaultSearchProperties();
// Whether an edited source may be stored back: a pattern that is not blank and, in
// the replace modes, a destination that is not blank.
bool SourceValuesUsable(const TSrcFileSelRec& source, int projectMode);
