#pragma once
// The "Words" page: the search item grid WordGrid with its buttons. It only shows; the
// project window changes the list and tells the page which rows to write.

#include <QWidget>
#include <vector>

#include "model/WordObj.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TWordsPage : public QWidget {
    Q_OBJECT
public:
    explicit TWordsPage(QWidget* parent = nullptr);

    // Columns and titles for the mode (sub-match and replace text in replace modes).
    void SetColumns(int mode);
    void ShowList(const TWordList& words);
    void WriteRow(int index, const TWordObj& item);
    // The data rows of the selection, in ascending order.
    std::vector<int> SelectedRows() const;
    // Makes item index the current, selected row.
    void SelectItem(int index);

    QLabel* WordsSayfaLbl = nullptr;
    QPushButton* AddWordBtn = nullptr;
    QPushButton* EditWordBtn = nullptr;
    QPushButton* EraseWordBtn = nullptr;
    QPushButton* Next3Btn = nullptr;
    QTableWidget* WordGrid = nullptr;

Q_SIGNALS:
    void rowMoved(int from, int to);

private:
    bool replaceColumns_ = false;
};
