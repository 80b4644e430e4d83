#pragma once
// The search item editor ("Add Word" / "Edit Word"): works on a private copy of one
// item's values; Values() gives them back once the editor was confirmed.

#include <QDialog>

#include "model/WordObj.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TUpDownEdit;

class TWordEditF : public QDialog {
    Q_OBJECT
public:
    static constexpr int kReplaceHeight = 420;
    static constexpr int kSearchHeight = 301;

    // editing: "Edit Word" (the regular-expression box stays enabled), else "Add Word".
    TWordEditF(int projectMode, bool editing, const TWordObj& values, QWidget* parent = nullptr);

    bool Result() const { return result_; }
    // The values as the user left them (read back by the editor's rules).
    TWordObj Values() const;
    // Appends a system variable token to the end of a field (1 search, 2 sub match,
    // 3 replace).
    void AppendToken(int target, const QString& token);

    QPlainTextEdit* SearchE;
    QPlainTextEdit* SubMatchE;
    QPlainTextEdit* NewE;
    QLabel* SearchL;
    QLabel* SubMatchL;
    QLabel* NewL;
    QCheckBox* CaseChk;
    QCheckBox* RegExChk;
    QCheckBox* SingleWordsOnlyChk;
    QCheckBox* SearchOnlyChk;
    QCheckBox* KeepCaseChk;
    QComboBox* MatchReqC;
    TUpDownEdit* GroupE;
    QComboBox* SingleOnMatching;
    QPushButton* FileFormatOptBtn;
    QToolButton* SysVarL1;
    QToolButton* SysVarL2;
    QToolButton* SysVarL3;
    QToolButton* HexLbl1;
    QToolButton* HexLbl2;
    QToolButton* HexLbl3;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QMenu* SysVarPUP;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OkBtnClick();
    void FileFormatOptBtnClick();
    void SysVarClick(int target, QToolButton* label);
    QPlainTextEdit* Field(int target) const;

    int mode_;
    TWordObj scope_;  // the scope copy: only the file format options change it
    int sysVarTarget_ = 1;
    bool result_ = false;
};
