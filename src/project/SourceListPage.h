#pragma once
// The "File Selection List" page: the file source grid SelList1 with its buttons and the
// project's default destination (ProjectDestDirPan). It only shows; the project window
// changes the list and tells the page which rows to write.

#include <QWidget>

#include "model/SrcFileSelRec.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

class TSourceListPage : public QWidget {
    Q_OBJECT
public:
    // Grid columns.
    enum {
        colId,
        colEdit,
        colDelete,
        colSource,
        colInclude,
        colExclude,
        colKind,
        colSubDirs,
        colDest
    };

    explicit TSourceListPage(QWidget* parent = nullptr);

    // Columns and titles for the mode (the destination column only in replace modes).
    void SetColumns(int mode);
    // Rewrites every row from the list (one empty row when it is empty).
    void ShowList(const TSrcFileList& sources);
    // Writes the row of source index, adding rows when needed.
    void WriteRow(int index, const TSrcFileSelRec& source);

    QLabel* FileSelPgLbl = nullptr;
    QPushButton* SrcAddBtn = nullptr;
    QPushButton* SrcEditBtn = nullptr;
    QPushButton* SrcDelBtn = nullptr;
    QPushButton* SrcNext1Btn = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QTableWidget* SelList1 = nullptr;
    QGroupBox* ProjectDestDirPan = nullptr;
    QLineEdit* ProjectDestE1 = nullptr;
    QToolButton* DestBtn1 = nullptr;

Q_SIGNALS:
    // A row was dragged from one data row to another.
    void rowMoved(int from, int to);

private:
    void SectionMoved(int logical, int oldVisual, int newVisual);
};
