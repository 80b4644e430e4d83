#pragma once
// The "Preview" of the Change page: every file the replace would write, with its target
// and number of changes and a tick, and the unified diff of the current row below. "View
// Diff" opens the difference view on the current file. "OK" leaves the unticked files
// out of the following "Start Replace". (Accepting or rejecting single matches of a
// file would add a list of the file's changes beside the diff.) User-interface thread.

#include <QDialog>
#include <functional>
#include <set>
#include <vector>

#include "search/ReplacePreview.h"
#include "text/PString.h"

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TReplacePreviewDialog : public QDialog {
    Q_OBJECT
public:
    // files: the preview's files; leftOut: the files unticked so far; viewDiff opens the
    // difference view on a listed file (empty: no "View Diff").
    TReplacePreviewDialog(std::vector<TReplacePreview::TFile> files,
                          const std::set<PString>& leftOut,
                          std::function<void(const PString& fileName)> viewDiff, QWidget* parent);

    // The listed files whose tick is off.
    std::set<PString> LeftOut() const;

    QTableWidget* Table() const { return table_; }
    QPlainTextEdit* DiffText() const { return diff_; }
    QPushButton* ViewDiffButton() const { return viewDiffBtn_; }

private:
    void ShowRow(int row);

    std::vector<TReplacePreview::TFile> files_;
    std::function<void(const PString&)> viewDiff_;
    QTableWidget* table_ = nullptr;
    QPlainTextEdit* diff_ = nullptr;
    QPushButton* viewDiffBtn_ = nullptr;
};
