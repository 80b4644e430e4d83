#pragma once
// The directory chooser: a folder tree and a field in which a folder that does not
// exist yet may be typed; it is created (after asking) when the user confirms.

#include <QDialog>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

class TSelectDirF : public QDialog {
    Q_OBJECT
public:
    explicit TSelectDirF(const QString& start, QWidget* parent = nullptr);

    // The chosen folder; empty unless the dialog was confirmed.
    QString Chosen() const { return chosen_; }

    QLineEdit* FolderE;
    QTreeView* FolderTree;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

private:
    void OkBtnClick();

    QFileSystemModel* model_;
    QString chosen_;
};
