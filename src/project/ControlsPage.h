#pragma once
// The "Controls" page: the check for search items whose text a later item would match
// (the faulty rows) and the button that starts the run.

#include <QWidget>

#include "model/WordObj.h"
#include "project/CheckPairMatcher.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TControlsPage : public QWidget {
    Q_OBJECT
public:
    explicit TControlsPage(QWidget* parent = nullptr);

    // The title for the mode and the grid's columns.
    void ArrangeForMode(int mode);
    // Empties WrongRowsGrid to one empty row and clears ErrMsgBox.
    void ClearResults();
    // Runs the check over words (which must not be empty) and shows the faulty rows and
    // the result text. Returns the number of faulty rows.
    int RunCheck(const TWordList& words, const TPairMatcher& matcher);
    // The 0-based item number a double click on row/column of WrongRowsGrid leads to,
    // -1 when the cell names none.
    int ItemAt(int row, int column) const;

    QLabel* CheckHeadL = nullptr;
    QLabel* ControlPgNotLbl = nullptr;
    QTableWidget* WrongRowsGrid = nullptr;
    QLabel* CheckResultLbl = nullptr;
    QPlainTextEdit* ErrMsgBox = nullptr;
    QPushButton* KontrolBtn = nullptr;
    QPushButton* SearchBtn = nullptr;
};
