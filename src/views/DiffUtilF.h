#pragma once
// The "Diff Utility" window: compares a "From" text (a file as it is on disk) with a
// "To" text (what the replace run would write for it) line by line and lets the user
// step through the changes. The texts are shown as lines, in lines of 80 characters or
// as a hex dump. Created for one use; it frees itself when closed.

#include <QWidget>
#include <vector>

#include "search/TextDiff.h"
#include "text/PString.h"

class QAction;
class QActionGroup;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;

// How the window cuts the two texts into the lines it compares.
enum class TDiffLayout { Normal, EightyColumn, Hex };

class TDiffUtilF : public QWidget {
    Q_OBJECT
public:
    // fileName names the file compared (caption and "Shell Open"); it may be empty.
    TDiffUtilF(PStringView fromText, PStringView toText, PStringView fileName,
               TDiffLayout layout = TDiffLayout::Normal, QWidget* parent = nullptr);

    QTabWidget* Pg1() const { return pg1_; }
    QTableWidget* FromGrd() const { return fromGrd_; }
    QTableWidget* ToGrd() const { return toGrd_; }
    QTableWidget* Grd1() const { return grd1_; }
    QPlainTextEdit* LinePane() const { return linePane_; }
    QToolBar* ToolBar() const { return toolBar_; }
    QToolButton* EditBtn() const { return editBtn_; }
    QToolButton* ViewStyleBtn() const { return viewStyleBtn_; }

    QAction* DiffAct() const { return diffAct_; }
    QAction* ShellOpenAct() const { return shellOpenAct_; }
    QAction* CloseAct() const { return closeAct_; }
    QAction* NextDiffAct() const { return nextDiffAct_; }
    QAction* PrevChangeAct() const { return prevChangeAct_; }
    QAction* FirstChangeAct() const { return firstChangeAct_; }
    QAction* LastChangeAct() const { return lastChangeAct_; }
    QAction* BothViewAct() const { return bothViewAct_; }
    QAction* CombinedViewAct() const { return combinedViewAct_; }
    QAction* FullDiffAct() const { return fullDiffAct_; }
    QAction* ContextDiffAct() const { return contextDiffAct_; }
    QAction* DiffsOnlyAct() const { return diffsOnlyAct_; }

    // The rows "Diff View" shows, in order, and the change hunks among them.
    const std::vector<TDiffRow>& ShownRows() const { return shown_; }
    const std::vector<THunkSpan>& ShownHunks() const { return hunks_; }

    // Unchanged lines kept around each change by "Context Diff".
    static constexpr int kContextLines = 3;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildActions();
    void BuildPages();
    // Compares the lines of the "From" and "To" grids (the "To" grid is editable).
    void DiffActExecute();
    // Rebuilds "Diff View" from the compared rows in the chosen view style.
    void ShowRows();
    void FillGrid(QTableWidget* grid, const std::vector<PString>& lines);
    void GoToRow(int row);
    void Grd1CurrentChanged(int row);
    void ShellOpenClick();
    void ResizeTimTimer();

    PString fileName_;
    std::vector<TDiffRow> bothRows_;      // every line, deleted and inserted apart
    std::vector<TDiffRow> combinedRows_;  // every line, changed pairs on one row
    std::vector<TDiffRow> shown_;
    std::vector<THunkSpan> hunks_;

    QTabWidget* pg1_ = nullptr;
    QTableWidget* fromGrd_ = nullptr;
    QTableWidget* toGrd_ = nullptr;
    QTableWidget* grd1_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QPlainTextEdit* linePane_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QToolButton* editBtn_ = nullptr;
    QToolButton* viewStyleBtn_ = nullptr;
    QTimer* resizeTim_ = nullptr;

    QAction* diffAct_ = nullptr;
    QAction* shellOpenAct_ = nullptr;
    QAction* closeAct_ = nullptr;
    QAction* nextDiffAct_ = nullptr;
    QAction* prevChangeAct_ = nullptr;
    QAction* firstChangeAct_ = nullptr;
    QAction* lastChangeAct_ = nullptr;
    QAction* bothViewAct_ = nullptr;
    QAction* combinedViewAct_ = nullptr;
    QAction* fullDiffAct_ = nullptr;
    QAction* contextDiffAct_ = nullptr;
    QAction* diffsOnlyAct_ = nullptr;
};

// Opens a diff window of fromText against toText for fileName in layout and returns it
// (shown, deleted on close). parent keeps the window alive no longer than itself.
TDiffUtilF* OpenDiffWindow(QWidget* parent, PStringView fromText, PStringView toText,
                           PStringView fileName, TDiffLayout layout = TDiffLayout::Normal);
