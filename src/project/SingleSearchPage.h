#pragma once
// The "Single Search" page of the project window: the one search item of a single-mode
// project (SingleWordPan) and its one file source (SingleFilePan), with the
// system-variable menu of the three text boxes. The source field edits the project's
// first file source and takes files dropped onto it or pasted into it.
// User-interface thread only.

#include <QStringList>
#include <QWidget>
#include <functional>

#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"
#include "text/PString.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TClickLabel;
class TProjectWindowServices;

// What the source field works on; the window sets it once, before the page is used.
struct TSingleSourceContext {
    TSrcFileList* Sources = nullptr;  // the session's
    TProjectWindowServices* Services = nullptr;
    std::function<int()> Mode;  // the project mode
    // A dialog left entry lines in Services->SourceEntries(): take them over as sources.
    std::function<void()> TakeEntries;
    // Source index was changed in the list: write it out and count the change.
    std::function<void(int index)> SourceChanged;
    // Hands paths to the import dialog; checkExists drops paths that name nothing.
    std::function<void(const QStringList& paths, bool checkExists, const PString& destination)>
        ImportPaths;
    // Where dropped files go by default.
    std::function<PString()> DropDestination;
    // True while this page is the window's current page (pasting works only then).
    std::function<bool()> IsCurrent;
};

class TSingleSearchPage : public QWidget {
    Q_OBJECT
public:
    explicit TSingleSearchPage(QWidget* parent = nullptr);

    void SetContext(TSingleSourceContext context);
    // Shows the list's first source in SingleSourceE and its destination (empty list: clears).
    void ShowSource(const TSrcFileList& sources);
    // The file source dialog on the first source, or for a new one when there is none.
    void SingleSelDirBtnClick();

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

protected:
    // Drops of files onto SingleSourceE, and Ctrl+V / Shift+Insert in it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSysVarMenu();

    TSingleSourceContext context_;
    QWidget* boxRow_[3] = {};  // label line of each text box
    QMenu* sysVarPUP_ = nullptr;
    QAction* curCellAct_ = nullptr;
    int sysVarBox_ = 0;
};
