#pragma once
// "Options": shows the application settings and, on "Save & Close", checks them,
// builds a complete settings record and saves it.

#include <QDialog>
#include <functional>

#include "model/AppDefRec.h"

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;

class TPrmF : public QDialog {
    Q_OBJECT
public:
    // Saves a record and returns success; by default SaveSettings with UserMessages().
    using TSaver = std::function<bool(const TAppDefRec&)>;

    // Fills the controls from settings.
    explicit TPrmF(const TAppDefRec& settings, QWidget* parent = nullptr, TSaver saver = {});

    // Shows or hides the custom date and size groups for the current choices.
    void FileModifyRClick();
    void FileSizeRClick();
    bool Saved() const { return saved_; }

    QTabWidget* Pages;
    QPushButton* SaveBtn;
    QPushButton* CloseBtn;
    // "General Options"
    QCheckBox* OnExitAskSave1;
    QCheckBox* CaseSens1;
    QCheckBox* RegExUse1;
    QLineEdit* WarmBeforeOpenPtr1;
    QCheckBox* OleChk;
    QCheckBox* PDFCheck;
    QLineEdit* MaxFileSizeE;
    // Threads that search files in the next run; 0 shows "One per core".
    QSpinBox* SearchThreadsE;
    // "Default Search properties"
    QButtonGroup* FileModifyR;
    QButtonGroup* FileSizeR;
    QGroupBox* CustomFileModifyG;
    QCheckBox* FileModifyAfterChk;
    QDateEdit* FileModifyAfterDate;
    QTimeEdit* FileModifyAfterTime;
    QCheckBox* FileModifyBeforeChk;
    QDateEdit* FileModifyBeforeDate;
    QTimeEdit* FileModifyBeforeTime;
    QGroupBox* CustomFileSizeG;
    QCheckBox* CustomFileSizeBiggerChk;
    QLineEdit* CustomFileSizeBiggerE;
    QCheckBox* CustomFileSizeSmallerChk;
    QLineEdit* CustomFileSizeSmallerE;
    // "Default File Selection Options"
    QLineEdit* DirE;
    QToolButton* DirBtn;
    QLineEdit* InMaskE;
    QLineEdit* ExMaskE;
    QLineEdit* DestE1;
    QToolButton* DestBtn1;
    QCheckBox* SubsChk;
    // "Regular Expressions"
    QCheckBox* RegExGreedy1;
    QCheckBox* RegExMultiLineChk1;
    QCheckBox* RegExSingleLineChk1;
    QCheckBox* RegExExtendedChk1;
    QCheckBox* RegExAnchoredChk1;

private:
    void SaveBtnClick();
    QWidget* GeneralPage();
    QWidget* SearchPropertiesPage();
    QWidget* FileSelectionPage();
    QWidget* RegExPage();

    TAppDefRec settings_;
    TSaver saver_;
    bool saved_ = false;
};
