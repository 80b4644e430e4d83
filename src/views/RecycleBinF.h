#pragma once
// The "Removed Files" window: lists the records of the result list that the user
// removed and puts selected ones back ("&Restore" or a double click). It changes only
// the records' Removed flag, never the files. Modal; user-interface thread only.

#include <QDialog>

class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidgetItem;
class TResultList;
class TSysImageList;
class TTreeList;
class TpTree;

class TRecycleBinF : public QDialog {
    Q_OBJECT
public:
    // list stays owned by the project window; images may be null (no icons).
    TRecycleBinF(TResultList& list, TSysImageList* images, QWidget* parent = nullptr);

    // Fills the tree with a folder row per run of files of one folder and a row per
    // removed record.
    void BuildTree();
    // Restores the selected file rows (folder rows are skipped).
    void RestoreSelected();
    // Set when at least one file was restored.
    bool Changed() const { return changed_; }

    TTreeList* Tree() const;
    QPushButton* RestoreButton() const { return restoreBtn_; }

private:
    TResultList& list_;
    TSysImageList* images_;
    TpTree* tree_ = nullptr;
    QPushButton* restoreBtn_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QStatusBar* status_ = nullptr;
    bool changed_ = false;
};

// "Show Removed Files": shows the window modally over list; returns whether files were
// restored (the caller then rebuilds its tree and the Matches window's page).
bool ShowRemovedFiles(TResultList& list, TSysImageList* images, QWidget* parent = nullptr);
