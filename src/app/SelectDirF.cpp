/*
 * Lets the user pick a folder from a tree or type one, and creates a typed folder that is missing.
 * The tree writes its selection into the field, and the field alone is what OkBtnClick() reads. It
 * turns the text into a clean absolute path, checks or creates the folder, and only then stores it
 * and closes the dialog.
 */
#include "app/SelectDirF.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "widgets/GuiUserMessages.h"

TSelectDirF::TSelectDirF(const QString& start, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select Directory"));
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The model starts reading and watching the file system only once a root path is set.
    model_->setRootPath(QDir::rootPath());
    FolderTree = new QTreeView(this);
    FolderTree->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column) FolderTree->hideColumn(column);
    FolderTree->header()->hide();
    FolderE = new QLineEdit(start, this);
    FolderE->setObjectName(QStringLiteral("FolderE"));
    auto* folderL = new QLabel(QStringLiteral("&Folder:"), this);
    folderL->setBuddy(FolderE);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    OkBtn->setDefault(true);

    auto* field = new QHBoxLayout;
    field->addWidget(folderL);
    field->addWidget(FolderE, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FolderTree, 1);
    layout->addLayout(field);
    layout->addLayout(buttons);

    QString existing = start;
    // Climbs to the nearest folder that exists: if only "/a" exists, "/a/b/c/" goes to "/a/b" and
    // then "/a". cleanPath() drops the trailing slash, without which path() would return the same
    // folder and the climb would stall.
    while (!existing.isEmpty() && !QFileInfo(existing).isDir())
        existing = QFileInfo(QDir::cleanPath(existing)).path();
    if (!existing.isEmpty()) {
        QModelIndex index = model_->index(existing);
        FolderTree->setCurrentIndex(index);
        FolderTree->scrollTo(index);
    }
    // Connected after the first selection, so that preselecting a parent folder does not overwrite
    // the start text in the field.
    connect(FolderTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) FolderE->setText(model_->filePath(current));
            });
    connect(OkBtn, &QPushButton::clicked, this, &TSelectDirF::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 440);
    FolderE->setFocus();
}

void TSelectDirF::OkBtnClick() {
    QString folder = FolderE->text().trimmed();
    if (folder.isEmpty()) return;
    // A relative entry counts from the current directory: with "/home/u", the text "../x" becomes
    // "/home/x".
    folder = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(folder));
    QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        ShowErrorText(QStringLiteral("\"%1\" is not a folder.").arg(folder));
        return;
    }
    if (!info.exists()) {
        std::string question =
            QStringLiteral("The folder \"%1\" does not exist. Do you want to create it?")
                .arg(folder)
                .toStdString();
        if (UserMessages().Ask(question, false) != TUserMessages::Yes) return;
        // mkpath() also creates missing parent folders.
        if (!QDir().mkpath(folder)) {
            ShowErrorText(QStringLiteral("The folder \"%1\" can not be created.").arg(folder));
            return;
        }
    }
    chosen_ = folder;
    accept();
}
