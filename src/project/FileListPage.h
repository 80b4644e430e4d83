#pragma once
// The "File List" page of a project window: the result tree over the session's result
// list (rows added in batches while a run goes on), "Remove", "Shell Open", the exports
// and the commands that open the other result windows through their hooks.
// User-interface thread only.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "search/ResultList.h"
#include "text/PString.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidgetItem;
class TProjectWindowServices;
class TRepFrmF;
class TSearchSession;
class TSysImageList;
class TTreeList;
class TpTree;

// The result windows opened from the "File List" page. A command whose hook is empty
// stays disabled. viewKind: 0 normal, 1 80-column text, 2 hex.
struct TResultViewHooks {
    std::function<void(int recordIndex, int viewKind)> ViewDetail;
    std::function<void(int recordIndex, int viewKind)> ViewDiff;
    std::function<void()> ShowRemovedFiles;
    std::function<void()> ShowMatches;
    std::function<void(const std::vector<PString>& words)> ShowMatchedWords;
    std::function<void(const std::vector<PString>& lines)> ShowMatchedLines;
    std::function<void()> PrintFileList;
};

class TFileListPage : public QObject {
    Q_OBJECT
public:
    // Builds the page into window's "File List" body; status is the window's status text.
    TFileListPage(TRepFrmF& window, TSearchSession& session, TProjectWindowServices& services,
                  QLabel& status, QObject* parent);
    ~TFileListPage() override;

    // The status text while the result tree is being filled.
    static QString PreparingListText() {
        return QStringLiteral("Preparing the list of founded files");
    }

    void SetViewHooks(TResultViewHooks hooks);
    bool HasViewDiff() const { return bool(viewHooks_.ViewDiff); }
    // Enables the result-window commands that have hooks (and "View Diff" by the mode).
    void UpdateViewCommands();

    // A run starts: its rows go.
    void ClearRows();
    // The session took found files during a run: a batch of rows when one is due.
    void FilesTaken();
    // The run has ended: the rows still waiting; marked records were marked removed.
    void RunFinished(int marked);
    void RebuildResultTree();

    void RemoveSelected();
    void ShellOpenSelected();
    void ExportList(TExportKind kind);
    // The record of the current row; -1 for a directory row or none.
    int CurrentRecord() const;
    // The commands of the other result windows (enabled only with their hooks).
    void ViewDetail(int viewKind);
    void ViewDiff(int viewKind);
    // The difference view on the record at recordIndex; false without its hook.
    bool ViewDiffOfRecord(int recordIndex);
    void ShowRemovedFiles();
    void ShowMatches();
    void ShowMatchedWords();
    void ShowMatchedLines();
    void PrintFileList();

    TSysImageList* Images() const { return images_.get(); }
    TpTree* ResultTree() const { return resultTree_; }
    TTreeList* Tree() const;
    // Made on first use: a file dialog watches its folder from the moment it exists.
    QFileDialog* SaveDialog();
    QPushButton* RemoveButton() const { return RemoveBtn_; }

Q_SIGNALS:
    // The user removed a file from the result list.
    void fileRemoved(const PString& fileName);

private:
    // Rows made apart from the tree and put in together (TTreeList::NewRow): the new
    // folder rows, and the file rows still to go under the last folder row.
    struct TRowBatch {
        QList<QTreeWidgetItem*> Folders;
        QList<QTreeWidgetItem*> Files;
    };
    // What a record's row shows: its folder (the folder row it goes under), the texts of
    // its columns and its icon.
    struct TRowTexts {
        QString Dir;
        QString Text;
        int Image = -1;
    };
    // What the rows made one after another share with the row before: most rows have
    // the folder, the icon and the time of the one before, whose texts are reused.
    struct TRowTextCache {
        PString DirKey;  // the folder as the result list has it
        QString Dir;
        PString ExtKey;  // the extension ("" none) and its icon, -1 unknown
        int ExtImage = -1;
        TDateTime Date = 0;
        QString DateText;
    };
    TRowTexts MakeRowTexts(const TFoundFileRec& rec, TRowTextCache& cache) const;
    // The texts of the rows of the records taken since the last call, made while the run
    // goes on (each record is then fresh in memory), for the rows made later.
    void PrepareRowTexts();
    void ForgetPreparedRows();
    void AddPendingRows();
    // Adds the rows of records [from, to) (between BeginRows and EndRows).
    void AddRecordRows(int from, int to);
    void AddRecordRows(int index, TRowBatch& batch);
    // Puts the file rows of the batch under the last folder row.
    void PlaceFileRows(TRowBatch& batch);
    TResultList& Results();
    void SetStatus(const QString& text);

    TRepFrmF& window_;
    TSearchSession& session_;
    TProjectWindowServices& services_;
    QLabel& status_;
    TResultViewHooks viewHooks_;

    // Rows of the current pass over the records: the last folder row and its folder.
    QTreeWidgetItem* lastDirRow_ = nullptr;
    QString lastDir_;
    TRowTextCache rowCache_;  // of the texts made in the pass
    // The texts of the rows of records [preparedFrom_, preparedFrom_ + size), made as the
    // records were taken.
    std::vector<TRowTexts> prepared_;
    int preparedFrom_ = 0;
    TRowTextCache preparedCache_;

    std::unique_ptr<TSysImageList> images_;
    TpTree* resultTree_ = nullptr;
    QPushButton* RemoveBtn_ = nullptr;
    QPushButton* ViewDetailBtn_ = nullptr;
    QPushButton* ViewDiffBtn_ = nullptr;
    QPushButton* ViewDetPBtn_ = nullptr;
    QPushButton* ViewDiffPBtn_ = nullptr;
    QMenu* ViewDetailPUP_ = nullptr;
    QMenu* ViewDiffPUP_ = nullptr;
    QPushButton* OtherActBtn_ = nullptr;
    QPushButton* PrintBtn_ = nullptr;
    QMenu* OtherActPUP_ = nullptr;
    QAction* ShowMatchedWordsAct_ = nullptr;
    QAction* ShowMatchedLinesAct_ = nullptr;
    QFileDialog* saveDialog_ = nullptr;
};
