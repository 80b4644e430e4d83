#pragma once
// The "Words" page: the search item grid WordGrid with its buttons. It adds, edits,
// deletes and moves the session's search items through the window's dialogs.
// User-interface thread only.

#include <QWidget>
#include <functional>
#include <vector>

#include "model/WordObj.h"

class QLabel;
class QPushButton;
class QTableWidget;
class TProjectWindowServices;

// What the words page works on; the window sets it once, before the page is used.
struct TWordsContext {
    TWordList* Words = nullptr;  // the session's
    TProjectWindowServices* Services = nullptr;
    std::function<int()> Mode;      // the project mode
    std::function<void()> Changed;  // the list was changed
};

class TWordsPage : public QWidget {
    Q_OBJECT
public:
    explicit TWordsPage(QWidget* parent = nullptr);

    void SetContext(TWordsContext context);

    // Columns and titles for the mode (sub-match and replace text in replace modes).
    void SetColumns(int mode);
    void ShowList(const TWordList& words);
    void WriteRow(int index, const TWordObj& item);
    // The data rows of the selection, in ascending order.
    std::vector<int> SelectedRows() const;
    // Makes item index the current, selected row.
    void SelectItem(int index);

    // The search item editor for a new item, appended and selected when confirmed.
    void AddWordItem();
    // The editor on the current row's item.
    void EditWordItem();
    // Asks, then removes the selected items (or the current one).
    void DeleteWordItems();
    // Moves an item from one row to another (a row dragged by its header).
    void MoveWordItem(int from, int to);

    QLabel* WordsSayfaLbl = nullptr;
    QPushButton* AddWordBtn = nullptr;
    QPushButton* EditWordBtn = nullptr;
    QPushButton* EraseWordBtn = nullptr;
    QPushButton* Next3Btn = nullptr;
    QTableWidget* WordGrid = nullptr;

private:
    TWordsContext context_;
    bool replaceColumns_ = false;
};
