#pragma once
// A stand-in project window that shows its mode, project file and source entries,
// used while no real project window factory is given to the main window.

#include <QWidget>

#include "app/ProjectWindowHost.h"

class QLabel;

class TPlaceholderProjectWindow : public QWidget {
    Q_OBJECT
public:
    TPlaceholderProjectWindow(int mode, const QString& projectFile);

    int Mode() const { return mode_; }
    QString ProjectFile() const { return projectFile_; }
    QStringList SourceEntries() const { return entries_; }
    void AddSourceEntries(const QStringList& entries);

private:
    void UpdateText();

    int mode_;
    QString projectFile_;
    QStringList entries_;
    QLabel* text_ = nullptr;
};

class TPlaceholderProjectWindowFactory : public TProjectWindowFactory {
public:
    QWidget* Create(int mode, const QString& projectFile) override;
    void TakeSourceEntries(QWidget* window, const QStringList& entries) override;
};
