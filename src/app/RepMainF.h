#pragma once
// The main window: opens project windows in one of the four modes or from saved
// project files, takes files dropped onto its drop area, and owns what all project
// windows share (folders, highlight styles, the shared file dialogs, the dropped
// files and source entry lists, two locks). One per process, user-interface thread.

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <mutex>

#include "app/MainWindowHooks.h"
#include "app/ProjectWindowHost.h"

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class THighlightStyles;

class TRepMainF : public QMainWindow {
    Q_OBJECT
public:
    // factory nullptr: real project windows with the program's own dialogs.
    explicit TRepMainF(std::unique_ptr<TProjectWindowFactory> factory = nullptr,
                       TMainWindowHooks hooks = {});
    ~TRepMainF() override;

    // The one main window of the process (nullptr before it is made and after it is gone).
    static TRepMainF* Instance();

    // --- Program-wide state shared with the project windows and views.
    const QString& ExeDir() const { return exeDir_; }    // ends with "/"
    const QString& TempDir() const { return tempDir_; }  // this process's folder, ends with "/"
    QString PdfConverterName() const { return QStringLiteral("pdftotext"); }
    // nullptr until the first tick after start-up.
    const THighlightStyles* HighlightStyle() const { return highlightStyle_.get(); }
    QStringList& DroppedFiles() { return droppedFiles_; }
    QStringList& SourceEntries() { return sourceEntries_; }
    std::mutex& QueueLock() { return queueLock_; }
    std::mutex& StatusLock() { return statusLock_; }
    // The file dialogs, each made when first asked for: a file dialog watches its
    // folder from the moment it exists.
    QFileDialog* OD2() const;  // open project
    QFileDialog* SD1() const;  // save project
    QFileDialog* OD3() const;  // pick one source file

    int ProjectCounter() const { return projectCounter_; }
    bool StartHidden() const { return startHidden_; }
    void SetStartHidden(bool hidden) { startHidden_ = hidden; }
    // The project windows still open, oldest first.
    QList<QWidget*> ProjectWindows() const;

    // --- Commands.
    // Opens a new project window in the mode given by the sender's "Tag" property;
    // a sender that is no button or action, or a tag outside 1..4, does nothing.
    void StartBtn1Click(QObject* sender);
    QWidget* OpenNewProject(int mode);
    QWidget* OpenProjectFile(const QString& path);
    void Open1Click();
    void OptionsMClick();
    void About1Click();
    // What a drop onto the drop area does with its paths, in order.
    void DropDownAreaDropMsg(const QStringList& paths);
    // Paths named on the command line: like a drop, but a missing path is reported.
    void OpenCommandLinePaths(const QStringList& paths);
    // Asks every project window to close; true when none is left open.
    bool CloseProjectWindows();

    QFrame* DropDownAreaPnl() const { return dropDownAreaPnl_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void FirstTimerTimer();
    QWidget* AddProjectWindow(int mode, const QString& projectFile);
    void ShowProjectWindow(QWidget* window);

    std::unique_ptr<TProjectWindowFactory> factory_;
    TMainWindowHooks hooks_;
    std::unique_ptr<THighlightStyles> highlightStyle_;
    QList<QPointer<QWidget>> projectWindows_;
    QStringList droppedFiles_;
    QStringList sourceEntries_;
    std::mutex queueLock_;
    std::mutex statusLock_;
    QString exeDir_;
    QString tempDir_;
    int projectCounter_ = 0;
    int firstTickCount_ = 0;
    bool startHidden_ = false;

    QFrame* dropDownAreaPnl_ = nullptr;
    QLabel* dropDownAreaLbl_ = nullptr;
    QLabel* dropDownAreaCaption_ = nullptr;
    QAction* optionsM_ = nullptr;
    mutable QFileDialog* od2_ = nullptr;  // made by OD2() and the two below
    mutable QFileDialog* sd1_ = nullptr;
    mutable QFileDialog* od3_ = nullptr;
    QTimer* firstTimer_ = nullptr;
};
