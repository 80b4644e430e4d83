#pragma once
// The "File Selection List" page: the file source grid SelList1 with its buttons and the
// project's default destination (ProjectDestDirPan). It adds, edits, deletes and moves the
// session's file sources and takes files dropped onto the grid or pasted into it; the
// project window gives it the list, the dialogs and what to do with new entry lines.
// User-interface thread only.

#include <QStringList>
#include <QWidget>
#include <functional>

#include "model/SrcFileSelRec.h"
#include "text/PString.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTableWidget;
class QToolButton;
class TProjectWindowServices;

// What the source page works on; the window sets it once, before the page is used.
struct TSourceListContext {
    TSrcFileList* Sources = nullptr;  // the session's
    TProjectWindowServices* Services = nullptr;
    std::function<int()> Mode;  // the project mode
    // The list was changed; firstChanged when source 0 may differ (the single page shows it).
    std::function<void(bool firstChanged)> Changed;
    // A dialog left entry lines in Services->SourceEntries(): take them over as sources.
    std::function<void()> TakeEntries;
};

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

    void SetContext(TSourceListContext context);

    // The local files of a drag or the clipboard, in their order.
    static QStringList LocalPaths(const QMimeData* mime);

    // Columns and titles for the mode (the destination column only in replace modes).
    void SetColumns(int mode);
    // Rewrites every row from the list (one empty row when it is empty).
    void ShowList(const TSrcFileList& sources);
    // Writes the row of source index, adding rows when needed.
    void WriteRow(int index, const TSrcFileSelRec& source);
    // Writes the row of source index from the list and reports the change.
    void WriteSource(int index);

    // The file source dialog for a new source; its lines go to TakeEntries.
    void AddSource();
    // The dialog on source row (no source yet: AddSource; a row out of range: a message).
    void EditSource(int row);
    // Asks, then removes source row.
    void DeleteSource(int row);
    int CurrentRow() const;
    // Moves a source from one row to another (a row dragged by its header).
    void MoveSource(int from, int to);
    // Hands paths to the import dialog; checkExists drops paths that name nothing.
    void ImportPaths(const QStringList& paths, bool checkExists, const PString& destination);
    // The clipboard's local files to the import dialog.
    void PasteFiles(const PString& destination);
    // The default destination field's text.
    PString Destination() const;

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

protected:
    // Drops of files onto the grid, and Ctrl+V / Shift+Insert in it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SectionMoved(int logical, int oldVisual, int newVisual);
    void DestBtn1Click();

    TSourceListContext context_;
};
