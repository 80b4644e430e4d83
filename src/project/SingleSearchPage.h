#pragma once
// The "Single Search" page of the project window: the one search item of a single-mode
// project (SingleWordPan) and its one file source (SingleFilePan), with the
// system-variable menu of the three text boxes.

#include <QWidget>

#include "model/WordObj.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TClickLabel;

class TSingleSearchPage : public QWidget {
    Q_OBJECT
public:
    explicit TSingleSearchPage(QWidget* parent = nullptr);

    // Shows the fields of the mode and sets the panel heights.
    void ArrangeForMode(int mode);

    // The page's values as a search item: texts, the four check boxes and the
    // on-matched entry; every other field keeps its default.
    TWordObj PageItem() const;

    // The search (0), sub-match (1) or replace (2) box.
    QLineEdit* TextBox(int box) const;

    // Remembers the box, enables "Current Cell" only for the search box and opens the
    // system-variable menu just below that box's "Use Sys.Var" label.
    void ShowSysVarMenu(int box);
    // Appends "@sv" + code to the end of the remembered box's text.
    void AppendSysVar(const QString& code);
    QMenu* SysVarMenu() const { return sysVarPUP_; }

    QFrame* SingleWordPan = nullptr;
    QFrame* SingleFilePan = nullptr;
    QLineEdit* SingleOldE = nullptr;
    QLineEdit* SubMatchE = nullptr;
    QLineEdit* SingleNewE = nullptr;
    QLabel* SingleOldL = nullptr;
    QLabel* SubMatchL = nullptr;
    QLabel* SingleNewL = nullptr;
    QCheckBox* SingleCaseChk = nullptr;
    QCheckBox* SingleKeepCase = nullptr;
    QCheckBox* SingleRegExChk = nullptr;
    QCheckBox* SingleWordsOnlyChk = nullptr;
    QLabel* onmatchedlbl = nullptr;
    QComboBox* SingleOnMatching = nullptr;
    QPushButton* BitBtn3 = nullptr;
    TClickLabel* SysVarL[3] = {};
    TClickLabel* HexLbl[3] = {};
    QLabel* SingleSourceL = nullptr;
    QLineEdit* SingleSourceE = nullptr;
    QToolButton* SingleSelDirBtn = nullptr;
    QLabel* SingleDestinationL = nullptr;
    QLineEdit* SingleDestinationE = nullptr;

Q_SIGNALS:
    // An "Enter Hex Data" label was clicked for box 0, 1 or 2.
    void hexDataRequested(int box);

private:
    void BuildSysVarMenu();

    QWidget* boxRow_[3] = {};  // label line of each text box
    QMenu* sysVarPUP_ = nullptr;
    QAction* curCellAct_ = nullptr;
    int sysVarBox_ = 0;
};
